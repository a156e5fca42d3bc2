#include "engine/com/core/script_text.h"

#include <exception>

#include "engine/export/character_facts.h"
#include "engine/export/document_handle.h"
#include "platform/sys/thread.h"

size_t GetScriptText(CDocumentHandle* handle, uint32_t id, std::string& text, const TagRecord* record) {
  text.clear();
  const CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc || (id == 0 && !record)) return 0;
  std::string made;
  const bool ran = sys::RunOnWorkerStack([&] {
    try {
      made = RecordScriptText(*doc, id, record);
    } catch (const std::exception&) {
      made.clear();  // a text that could not be made is no text
    }
  });
  if (!ran) return 0;
  text = std::move(made);
  return text.size();
}

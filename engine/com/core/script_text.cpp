#include "engine/com/core/script_text.h"

#include <exception>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/as1/script_file.h"
#include "engine/document/records/actions.h"
#include "engine/document/records/display_list.h"
#include "engine/export/document_handle.h"
#include "platform/sys/thread.h"

namespace {

std::string RecordText(const TagRecord& record) {
  if (const auto* action = dynamic_cast<const DoActionTag*>(&record)) return DecompileActions(action->m_Actions, 0);
  if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(&record)) {
    // A placement without clip actions falls through to the empty result.
    if (place->m_nHasClipActions) return ClipEventsText(place->m_ClipActions);
  }
  return {};
}

}  // namespace

size_t GetScriptText(CDocumentHandle* handle, uint32_t id, std::string& text, const TagRecord* record) {
  text.clear();
  const CInputScript* doc = handle ? handle->Document() : nullptr;
  // With id 0 the record is the only source, so a null record gives nothing.
  if (!doc || (id == 0 && !record)) return 0;
  std::string made;
  const bool ran = sys::RunOnWorkerStack([&] {
    try {
      made = id != 0 ? ScriptText(*doc, id, 0) : RecordText(*record);
    } catch (const std::exception&) {
      made.clear();  // a text that could not be made is no text
    }
  });
  // When the worker did not run, `text` stays cleared from the start.
  if (!ran) return 0;
  text = std::move(made);
  return text.size();
}

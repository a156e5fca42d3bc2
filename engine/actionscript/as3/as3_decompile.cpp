#include "engine/actionscript/as3/as3_decompile.h"

#include <memory>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/document/catalogue.h"
#include "engine/document/document.h"
#include "engine/document/records/abc.h"
#include "engine/document/tag_codes.h"

uint32_t DecompileAbc(CInputScript& doc, const uint8_t* payload, size_t length) {
  auto model = std::make_shared<CAbcModel>();
  // For any tag other than TagDoABCOld the payload starts with a name string, so Attach is used;
  // the old tag holds the block alone.
  const bool hasName = doc.m_CurrentTag.m_nTagCode != TagDoABCOld;
  if ((hasName ? model->Attach(payload, length) : model->AttachBlock(payload, length)) == 0) return 0;
  model->Parse();
  // The document keeps the shared model, so the raw model and trait pointers given to
  // AddScriptItem stay valid after this function returns.
  doc.m_vecAbcModels.push_back(model);
  uint32_t items = 0;
  for (const auto& script : model->m_vecScripts) {
    for (const auto& trait : script->m_vecTraits) {
      // Item numbers run across the whole block, so scripts with 3 and 2 traits give items 0 to 4.
      AddScriptItem(doc, items, TagDoABC, trait.get(), model.get(), trait->FullName().c_str());
      ++items;
    }
  }
  return items;
}

void RegisterAbcDecompiler() { SetAbcParseHook(&DecompileAbc); }

namespace {
// The shared library registers at load as well; the static core relies on the document's constructor.
const bool g_bRegistered = (RegisterAbcDecompiler(), true);
}  // namespace

// A bare ABC block parsed, and the text of every trait of every script of it written as the catalogue's AS3
// script items write theirs.
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAbcModel model;
  if (model.AttachBlock(data, size) == 0) return 0;
  model.Parse();
  for (const auto& script : model.m_vecScripts) {
    if (!script) continue;
    for (const auto& trait : script->m_vecTraits) {
      if (trait) As3ScriptText(model, *trait);
    }
  }
  return 0;
}

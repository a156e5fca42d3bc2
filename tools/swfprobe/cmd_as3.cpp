// swfprobe as3: every class of the movie's ABC blocks as its .as file would hold it, each after a line
// "// NAME.as" naming the file.
#include <cstdio>
#include <optional>
#include <string>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/document/items/items.h"
#include "engine/actionscript/print/text_forms.h"
#include "tools/swfprobe/probe.h"

int CmdAs3(const ProbeArgs& args) {
  std::optional<flow::CRawForms> raw;
  if (args.raw) raw.emplace();
  std::unique_ptr<CInputScript> doc = LoadMovie(args);
  if (!doc) return 1;
  bool ok = true;
  for (const auto& script : doc->m_Items.m_vecScripts) {
    if (script->m_nOwnerType != 13 || !script->m_pAbcModel || !script->m_pActionRecord) continue;
    const auto* trait = static_cast<const AbcTrait*>(script->m_pActionRecord);
    std::printf("// %s.as\n", trait->FullName().c_str());
    EngineFailure failure = EngineFailure::kNone;
    const std::string text = As3ScriptText(*script->m_pAbcModel, *trait, &failure);
    ok = ReportFailure("decompiling " + trait->FullName(), failure) && ok;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::printf("\n");
  }
  return ok ? 0 : 1;
}

#include "engine/actionscript/as3/as3_method_body.h"

#include <algorithm>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_body.h"

bool DecompileMethodBody(const CAbcModel& model, const AbcMethod& method, std::string& out, int level,
                         const As3BodyContext& context) {
  if (!method.m_bHasBody) return false;
  // Used only when the context gives no budget. It is declared before `shared` so it outlives
  // every use of that reference.
  CTextBudget own;
  as3::BodyShared shared(context.budget ? *context.budget : own);
  shared.imports = context.imports;
  shared.inProgress.insert(&method);
  // The global object of a script holds the script's slots: they name what its code stores there.
  if (const AbcClassInfo* script = method.m_pScript) shared.globalSlots = &script->m_mapSlots;
  as3::CAs3Body body(model, method, shared, 0);
  body.SetContext(context);
  if (body.BadTargets()) {
    // A negative level is clamped to no indentation.
    out.append(static_cast<size_t>(std::max(level, 0)), '\t');
    out += "// some branches of this method go outside its code\n";
  }
  const size_t start = out.size();
  body.Run(out, level);
  // This is only known after Run, so the warning is inserted at `start`. That puts it above the
  // body's statements but below the branch warning.
  if (body.ReadsBelowTheStack()) {
    out.insert(start, std::string(static_cast<size_t>(std::max(level, 0)), '\t') +
                          "// this code reads below its stack (the player refuses to run it): what is not there "
                          "prints undefined\n");
  }
  return true;
}

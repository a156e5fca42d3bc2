#include "engine/actionscript/as3/as3_local_names.h"

#include <set>
#include <string_view>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_decode.h"

namespace as3 {

namespace {

using Op = Avm2Op;
constexpr uint8_t kDebugLocal = 1;

}  // namespace

bool IsReservedWord(std::string_view name) {
  static const std::set<std::string_view> kWords = {
      "as",        "break",    "case",      "catch",     "class",      "const",    "continue", "default",
      "delete",    "do",       "else",      "extends",   "false",      "finally",  "for",      "function",
      "if",        "implements", "import",  "in",        "instanceof", "interface", "internal", "is",
      "native",    "new",      "null",      "package",   "private",    "protected", "public",  "return",
      "super",     "switch",   "this",      "throw",     "true",     "try",      "typeof",
      "use",       "var",      "void",      "while",     "with",       "each",     "get",      "set",
      "namespace", "include",  "dynamic",   "final",     "override",   "static",   "undefined", "NaN",
      "Infinity"};
  return kWords.count(name) != 0;
}

namespace {

// Names this decompiler makes itself, or that stand for another register: a debug name may not take them.
bool LooksNumbered(std::string_view name) {
  for (const std::string_view prefix : {"param", "_local_", "_temp_", "_slot"}) {
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos)
      return true;
  }
  return name == "rest" || name == "arguments";
}

}  // namespace

std::string CLocalNames::NumberedName(const AbcMethod& method, uint32_t r) {
  if (r == 0) return "this";
  if (r <= static_cast<uint32_t>(method.m_nParamCount)) return "param" + std::to_string(r);
  if (r == static_cast<uint32_t>(method.m_nParamCount) + 1) {
    if (method.m_nFlags & kMethodNeedRest) return "rest";
    if (method.m_nFlags & kMethodNeedArguments) return "arguments";
  }
  return "_local_" + std::to_string(r);
}

std::string CLocalNames::Name(uint32_t r) const {
  if (const auto it = m_mapNames.find(r); it != m_mapNames.end()) return it->second;
  return m_pMethod ? NumberedName(*m_pMethod, r) : "_local_" + std::to_string(r);
}

CLocalNames::CLocalNames(const CAbcModel& model, const AbcMethod& method) : m_pMethod(&method) {
  const std::vector<uint8_t>& code = method.m_vecCode;
  // the names each register is given, and the names the body looks up in its scopes
  std::map<uint32_t, std::set<std::string>> given;
  std::set<std::string> taken, properties;
  bool any = false, global = false;
  for (size_t offset = 0; offset < code.size();) {
    const Avm2Instruction ins = DecodeAvm2Instruction(code.data(), code.size(), offset);
    offset = ins.m_nEnd > offset ? ins.m_nEnd : offset + 1;
    if (ins.m_bTruncated) break;
    const Avm2Op op = ins.m_nOpcode;
    if (op == Op::Debug && ins.m_nOperand[0] == kDebugLocal) {
      const std::string* name = model.GetStringPtr(ins.m_nOperand[1]);
      // the register counts from the first parameter: register 0 is `this`
      if (name) given[ins.m_nOperand[2] + 1].insert(*name);
      any = true;
    } else if (op == Op::FindPropStrict || op == Op::FindProperty ||
               op == Op::GetLex) {  // findpropstrict, findproperty, getlex
      if (const AbcMultiname* m = model.GetMultiname(ins.m_nOperand[0])) taken.insert(m->m_strName);
    } else if (op == Op::GetGlobalScope) {  // getglobalscope: its properties and slots print bare
      global = true;
    } else if (op == Op::GetProperty || op == Op::SetProperty || op == Op::InitProperty || op == Op::CallProperty ||
               op == Op::CallPropVoid || op == Op::CallPropLex || op == Op::ConstructProp || op == Op::DeleteProperty) {
      if (const AbcMultiname* m = model.GetMultiname(ins.m_nOperand[0])) properties.insert(m->m_strName);
    }
  }
  if (!any) return;
  // the names the code reads bare off the global object: the properties the body names, and the script's traits
  // (looked up in the script's own set, made once for all its bodies)
  const std::set<std::string>* scriptNames = global && method.m_pScript ? &method.m_pScript->m_setTraitNames : nullptr;
  if (global) taken.insert(properties.begin(), properties.end());
  for (const auto& trait : method.m_vecTraits) {  // the variables of the function's activation
    if (trait->m_pSlot) taken.insert(PlainName(trait->m_pSlot->m_pName.get()));
  }
  for (const AbcException& x : method.m_vecExceptions) {  // the names of catch variables
    if (x.m_pVarName) taken.insert(x.m_pVarName->m_strName);
  }
  std::map<std::string, int> uses;
  for (const auto& [r, names] : given) {
    for (const std::string& name : names) ++uses[name];
  }
  for (const auto& [r, names] : given) {
    if (names.size() != 1) continue;  // one register, two names: neither is its own
    const std::string& name = *names.begin();
    if (uses[name] != 1 || !IsIdentifier(name) || IsReservedWord(name) || taken.count(name) ||
        (scriptNames && scriptNames->count(name)))
      continue;
    if (LooksNumbered(name) && name != NumberedName(method, r)) continue;
    m_mapNames[r] = name;
  }
}

}  // namespace as3

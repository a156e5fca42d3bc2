#include "engine/actionscript/as3/as3_class_text.h"

#include <cstdio>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_method_body.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/document/document.h"

std::string MakeIndent(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), '\t'); }

std::string FormatMetadata(const AbcMetadata& entry) {
  std::string text = "[" + entry.m_strName + "(";
  for (size_t i = 0; i < entry.m_vecItems.size(); ++i) {
    if (i) text += ",";
    text += entry.m_vecItems[i].m_strKey + "=" + QuoteAs3String(entry.m_vecItems[i].m_strValue);
  }
  return text + ")]";
}

std::string FormatSlotValue(const AbcSlot& slot) { return slot.m_pValue ? FormatAbcValue(slot.m_pValue.get()) : ""; }

std::string FormatSlotDeclaration(const AbcSlot& slot) {
  std::string text = slot.m_pName ? slot.m_pName->AccessWord() : std::string();
  text += TraitKindKeywords(slot.m_nKindByte & 0x0F);
  text += " " + PlainName(slot.m_pName.get()) + ":";
  const std::string type = PlainName(slot.m_pType);
  text += type.empty() ? "*" : type;
  if (slot.m_pValue) {
    const std::string value = FormatSlotValue(slot);
    if (!value.empty()) text += "=" + value;
  }
  return text + ";";
}

std::string ClassNameText(const AbcClassInfo* info) { return info ? PlainName(info->m_pName) : std::string(); }

int WriteFunction(const CAbcModel& model, const AbcMethod* method, std::string& out, int level,
                  const std::string& prefix, As3TextState* state) {
  if (!method) return 0;
  As3TextState own;
  CTextBudget& budget = (state ? *state : own).budget;
  const std::string indent = MakeIndent(level);
  for (const AbcMetadata* entry : method->m_vecMetadata) out += indent + FormatMetadata(*entry) + "\n";
  out += indent + prefix + FormatMethodParams(method);
  if (method->m_bHasBody && !method->m_vecCode.empty()) {
    out += "\n" + indent + "{\n";
    DecompileMethodBody(model, *method, out, level + 1, false, nullptr, &budget);
    out += indent + "}\n";
  } else {
    out += ";\n";
  }
  return 0;
}

int WriteTraits(const CAbcModel& model, const AbcClassInfo& record, std::string& out, int level,
                const std::string& prefix, As3TextState* state) {
  As3TextState own;
  for (const auto& trait : record.m_vecTraits) WriteTrait(model, trait.get(), out, level, prefix, state ? state : &own);
  return 0;
}

namespace {

// The statements of an initialiser, without its closing return; "" when that is all it does.
std::string InitializerText(const CAbcModel& model, const AbcMethod* init, int level, const AbcClassInfo* owner,
                            CTextBudget& budget) {
  if (!init || !init->m_bHasBody) return "";
  std::string text;
  DecompileMethodBody(model, *init, text, level, true, owner, &budget);
  const std::string last = MakeIndent(level) + "return;\n";
  if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) {
    text.resize(text.size() - last.size());
  }
  return text;
}

std::string JoinNames(const std::vector<const AbcMultiname*>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += PlainName(names[i]);
  }
  return text;
}

}  // namespace

int WriteClassDefinition(const CAbcModel& model, const AbcSlot* slot, std::string& out, int level,
                         const std::string& prefix, As3TextState* state) {
  if (!slot) return 0;
  As3TextState own;
  if (!state) state = &own;
  std::string indent = MakeIndent(level);
  const int kind = slot->m_nKindByte & 0x0F;
  if (kind == 0 || kind == 6) {
    for (const AbcMetadata* entry : slot->m_vecMetadata) out += indent + FormatMetadata(*entry) + "\n";
    out += indent + prefix + FormatSlotDeclaration(*slot) + "\n";
    return 0;
  }
  const AbcClassInfo* classInfo = slot->m_pValue ? slot->m_pValue->m_pClass : nullptr;
  const AbcClassInfo* instance = classInfo ? classInfo->m_pInstance : nullptr;
  if (!classInfo || !instance) return 0;  // a class trait whose class was not read
  const auto [place, first] = state->classes.emplace(classInfo, false);
  if (!first || state->classDepth >= As3TextState::kMaxClassNesting) {
    const char* why = !first ? (place->second ? "written above" : "it contains itself") : "too deep";
    out += indent + "/* class " + PlainName(slot->m_pName.get()) + " omitted: " + why + " */\n";
    if (first) state->classes.erase(place);
    return 0;
  }
  ++state->classDepth;
  for (const AbcMetadata* entry : slot->m_vecMetadata) out += indent + FormatMetadata(*entry) + "\n";
  const std::string package = slot->m_pName && slot->m_pName->m_pNsList ? slot->m_pName->m_pNsList->Text() : "";
  out += indent + "package " + package + "\n" + indent + "{\n";
  ++level;
  indent = MakeIndent(level);
  for (const std::string& name : instance->m_vecImports) {
    // A type of the class's own package needs no import.
    if (!package.empty() && name == package + ".*") continue;
    out += indent + "import " + name + ";\n";
  }
  out += "\n";
  std::string word;
  const bool isInterface = instance->m_nFlags & 0x04;
  if (isInterface) {
    word = "public interface";
  } else {
    word = "public class";
    if (!(instance->m_nFlags & 0x01)) word = "dynamic " + word;
    if (instance->m_nFlags & 0x02) word = "final " + word;
  }
  out += indent + prefix + word + " " + PlainName(slot->m_pName.get());
  if (isInterface) {
    if (!instance->m_vecInterfaces.empty()) out += " extends " + JoinNames(instance->m_vecInterfaces);
  } else {
    const std::string base = PlainName(instance->m_pSuper);
    if (!base.empty() && base != "Object") out += " extends " + base;
    if (!instance->m_vecInterfaces.empty()) out += " implements " + JoinNames(instance->m_vecInterfaces);
  }
  out += "\n" + indent + "{\n";
  ++level;
  if (!isInterface) WriteFunction(model, instance->m_pInit, out, level, prefix, state);
  WriteTraits(model, *instance, out, level, prefix, state);
  WriteTraits(model, *classInfo, out, level, "static ", state);
  // Statements of the class body run when the class is set up (static values among them).
  out += InitializerText(model, classInfo->m_pInit, level, classInfo, state->budget);
  --level;
  out += MakeIndent(level) + "}\n";
  --level;
  out += MakeIndent(level) + "}\n";
  --state->classDepth;
  state->classes[classInfo] = true;
  return 0;
}

int WriteTrait(const CAbcModel& model, const AbcTrait* trait, std::string& out, int level, const std::string& prefix,
               As3TextState* state) {
  if (!trait) return 0;
  switch (trait->Kind()) {
    case 0:
    case 4:
    case 6:
      return WriteClassDefinition(model, trait->m_pSlot.get(), out, level, prefix, state);
    case 1:
    case 2:
    case 3:
      return WriteFunction(model, trait->m_pMethod, out, level, prefix, state);
    default:
      return 0;
  }
}

namespace {

std::string MakeScriptText(const CAbcModel& model, const AbcTrait& trait) {
  std::string out;
  if (!model.Complete() && !model.Error().empty()) out += "// the ABC block is damaged: " + model.Error() + "\n";
  As3TextState state;
  WriteTrait(model, &trait, out, 0, "", &state);
  // The first trait of a script carries the script's own statements: the code outside the package block.
  for (const auto& script : model.m_vecScripts) {
    if (script->m_vecTraits.empty() || script->m_vecTraits[0].get() != &trait) continue;
    const std::string statements = InitializerText(model, script->m_pInit, 0, script.get(), state.budget);
    if (statements.empty()) continue;
    out += '\n';
    out += statements;
  }
  return out;
}

}  // namespace

std::string As3ScriptText(const CAbcModel& model, const AbcTrait& trait, EngineFailure* failure) {
  return GuardedText([&] { return MakeScriptText(model, trait); }, failure);
}

int ExportAs3Script(CInputScript& doc, uint16_t id, int /*kind*/, const AbcTrait* trait, CAbcModel* model) {
  if (!trait || !model) return 0;
  doc.m_pAbcModel = model;
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = As3ScriptText(*model, *trait, &failure);
  if (failure != EngineFailure::kNone) return -2;
  const std::string path = doc.MakeOutputFileName("script", id, "txt");
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return -1;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !ok) return -1;
  return 1;
}

#include "engine/actionscript/as3/as3_class_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_local_names.h"
#include "engine/actionscript/as3/as3_method_body.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/actionscript/print/source_names.h"
#include "engine/actionscript/print/text_forms.h"
#include "engine/document/document.h"
#include "platform/sys/file_io.h"

std::string MakeIndent(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), '\t'); }

std::string FormatMetadata(const AbcMetadata& entry) {
  std::string text = "[" + entry.m_strName + "(";
  for (size_t i = 0; i < entry.m_vecItems.size(); ++i) {
    if (i) text += ",";
    // an item without a key is a value alone: [Bindable("change")]
    const std::string& key = entry.m_vecItems[i].m_strKey;
    text += (key.empty() ? "" : key + "=") + QuoteString(entry.m_vecItems[i].m_strValue);
  }
  return text + ")]";
}

namespace {

// The lines of a definition's metadata. Entries the compiler adds for the editor's navigation
// (__go_to_definition_help, __go_to_ctor_definition_help) are no part of the source.
void WriteMetadata(const std::vector<const AbcMetadata*>& entries, std::string& out, int level) {
  for (const AbcMetadata* entry : entries) {
    if (entry->m_strName.rfind("__go_to_", 0) == 0) continue;
    out += MakeIndent(level) + FormatMetadata(*entry) + "\n";
  }
}

}  // namespace

std::string FormatSlotValue(const AbcSlot& slot) { return slot.m_pValue ? FormatAbcValue(slot.m_pValue.get()) : ""; }

namespace {

// The declaration of a variable or constant with the given access word and value ("" for none). A constant
// whose value is a namespace declares that namespace.
std::string Declaration(const std::string& access, const AbcSlot& slot, const std::string& value) {
  const int kind = slot.m_nKindByte & 0x0F;
  const std::string name = PlainName(slot.m_pName.get());
  if (kind == 6 && slot.m_pValue && slot.m_pValue->m_nKind == kNsNamespace && value == FormatSlotValue(slot))
    return access + "namespace " + name + " = " + value + ";";
  const std::string type = PlainName(slot.m_pType);
  return access + TraitKindKeywords(kind) + " " + name + ":" + (type.empty() ? "*" : type) +
         (value.empty() ? "" : "=" + value) + ";";
}

}  // namespace

std::string FormatSlotDeclaration(const AbcSlot& slot) {
  return Declaration(slot.m_pName ? slot.m_pName->AccessWord() : std::string(), slot, FormatSlotValue(slot));
}

std::string ClassNameText(const AbcClassInfo* info) { return info ? PlainName(info->m_pName) : std::string(); }

namespace {

// How the members being written stand.
struct CWriteContext {
  bool fileLevel = false;  // declarations of a file outside its package: its own, with no access word
  // The namespace of the file the members' class is private to ("Test.as$38"): a member declared in it has no
  // access word either (it is internal to the file, not private to the class, whose namespace is another).
  const AbcNamespace* fileNamespace = nullptr;
  const std::map<std::string, std::string>* initialValues = nullptr;  // first values an initialiser gives
  const std::set<std::string>* functions = nullptr;  // those declared as functions
  std::string staticClass;  // static members: the class that `this` is in their code
  As3TextState* state = nullptr;  // that of the script text being written
};

const AbcNamespace* FirstNamespace(const AbcMultiname* name) {
  return name && name->m_pNsList && !name->m_pNsList->m_vecNamespaces.empty() ? name->m_pNsList->m_vecNamespaces[0]
                                                                              : nullptr;
}

// A definition of one file only (its private namespace, "Test.as$38"): it lives outside the package block.
bool IsFilePrivate(const AbcMultiname* name) {
  const AbcNamespace* ns = FirstNamespace(name);
  return ns && ns->m_nKind == kNsPrivate;
}

// Notes the imports a type name the writer prints needs.
void NoteType(const CAbcModel& model, const AbcMultiname* type, const CWriteContext& context) {
  if (context.state && context.state->imports) model.AddNameImports(type, *context.state->imports);
}

// The import lines at `level` for what `needed` holds and `have` does not; a name of `package` itself needs none.
std::string ImportLines(const std::vector<std::string>& needed, const std::vector<std::string>& have,
                        const std::string& package, int level) {
  std::string lines;
  for (const std::string& import : needed) {
    if ((!package.empty() && import == package + ".*") || std::find(have.begin(), have.end(), import) != have.end())
      continue;
    lines += MakeIndent(level) + "import " + import + ";\n";
  }
  return lines;
}

// The word before a declaration: its access word, or the name of the namespace it was declared in.
std::string AccessText(const CAbcModel& model, const AbcMultiname* name, const CWriteContext& context) {
  const AbcNamespace* ns = FirstNamespace(name);
  if (ns && ns->m_nKind == kNsNamespace && !ns->m_strName.empty()) {
    const std::string identifier = model.NamespaceIdentifier(ns);
    return identifier.empty() ? "" : identifier + " ";
  }
  if (ns && ns->m_nKind == kNsPrivate && (context.fileLevel || ns == context.fileNamespace)) return "";
  return name ? name->AccessWord() : std::string();
}

std::string SlotText(const CAbcModel& model, const AbcSlot& slot, const CWriteContext& context) {
  std::string value = slot.m_pValue ? FormatSlotValue(slot) : std::string();
  if (context.initialValues) {
    const std::string name = PlainName(slot.m_pName.get());
    const auto it = context.initialValues->find(name);
    if (it != context.initialValues->end()) value = it->second;
    constexpr std::string_view kFunction = "function(";  // a function expression's text
    if (it != context.initialValues->end() && context.functions && context.functions->count(name) &&
        value.compare(0, kFunction.size(), kFunction) == 0)
      return AccessText(model, slot.m_pName.get(), context) + "function " + name +
             value.substr(kFunction.size() - 1);
  }
  return Declaration(AccessText(model, slot.m_pName.get(), context), slot, value);
}

// The statements of an initialiser, without its closing return; "" when that is all it does.
std::string InitializerText(const CAbcModel& model, const AbcMethod* init, int level, As3BodyContext context) {
  if (!init || !init->m_bHasBody) return "";
  std::string text;
  context.initializer = true;
  DecompileMethodBody(model, *init, text, level, context);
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
    text += SourceName(PlainName(names[i]));
  }
  return text;
}

void WriteMethod(const CAbcModel& model, const AbcMethod* method, std::string& out, int level,
                 const std::string& prefix, const CWriteContext& context, const std::string& constructorOf = "") {
  if (!method) return;
  const std::string indent = MakeIndent(level);
  WriteMetadata(method->m_vecMetadata, out, level);
  out += indent + prefix;
  const as3::CLocalNames names = method->m_bHasBody ? as3::CLocalNames(model, *method) : as3::CLocalNames();
  if (!constructorOf.empty()) {  // a constructor: public, and it gives back no value
    out += "public function " + constructorOf + FormatMethodParamList(method, &names.Names());
  } else {
    // a method trait's attributes: final 0x10 (which every static method has), override 0x20
    if (method->m_pName && (method->m_nKindByte & 0x20)) out += "override ";
    if (method->m_pName && (method->m_nKindByte & 0x10) && prefix != "static ") out += "final ";
    out += AccessText(model, method->m_pName.get(), context);
    if (method->m_nFlags & kMethodNative) out += "native ";
    if (method->m_pName) out += std::string(TraitKindKeywords(method->m_nKindByte & 0x0F)) + " " + method->m_pName->m_strName;
    out += FormatMethodParamList(method, &names.Names()) + FormatReturnType(method);
  }
  for (const AbcMultiname* type : method->m_vecParamTypes) NoteType(model, type, context);
  if (constructorOf.empty()) NoteType(model, method->m_pReturnType, context);
  if (method->m_bHasBody && !method->m_vecCode.empty()) {
    out += "\n" + indent + "{\n";
    As3BodyContext body;
    body.staticClass = context.staticClass;
    body.budget = context.state ? &context.state->budget : nullptr;
    body.imports = context.state ? context.state->imports : nullptr;
    const size_t start = out.size();
    DecompileMethodBody(model, *method, out, level + 1, body);
    // A constructor that only calls super() without arguments: the call is implied.
    const std::string implied = MakeIndent(level + 1) + "super();\n";
    if (!constructorOf.empty() && !flow::CRawForms::On() && out.compare(start, std::string::npos, implied) == 0) {
      out.resize(start);
      if (context.state) context.state->budget.GiveBack(implied.size());
    }
    out += indent + "}\n";
  } else {
    out += ";\n";
  }
}

void WriteClass(const CAbcModel& model, const AbcSlot& slot, std::string& out, int level, const std::string& prefix,
                bool fileLevel, As3TextState& state);

void WriteMember(const CAbcModel& model, const AbcTrait* trait, std::string& out, int level, const std::string& prefix,
                 const CWriteContext& context) {
  if (!trait) return;
  switch (trait->Kind()) {
    case 0:
    case 6:
      if (!trait->m_pSlot) return;
      WriteMetadata(trait->m_pSlot->m_vecMetadata, out, level);
      out += MakeIndent(level) + prefix + SlotText(model, *trait->m_pSlot, context) + "\n";
      NoteType(model, trait->m_pSlot->m_pType, context);
      return;
    case 4:
      if (trait->m_pSlot) {
        As3TextState own;
        WriteClass(model, *trait->m_pSlot, out, level, prefix, context.fileLevel, context.state ? *context.state : own);
      }
      return;
    case 1:
    case 2:
    case 3:
      WriteMethod(model, trait->m_pMethod, out, level, prefix, context);
      return;
    default:
      return;
  }
}

void WriteClass(const CAbcModel& model, const AbcSlot& slot, std::string& out, int level, const std::string& prefix,
                bool fileLevel, As3TextState& state) {
  std::string indent = MakeIndent(level);
  const AbcClassInfo* classInfo = slot.m_pValue ? slot.m_pValue->m_pClass : nullptr;
  const AbcClassInfo* instance = classInfo ? classInfo->m_pInstance : nullptr;
  if (!classInfo || !instance) return;  // a class trait whose class was not read
  const std::string movieName = PlainName(slot.m_pName.get());
  const std::string name = SourceName(movieName);
  const auto [place, first] = state.classes.emplace(classInfo, false);
  if (!first || state.classDepth >= As3TextState::kMaxClassNesting) {
    const char* why = !first ? (place->second ? "written above" : "it contains itself") : "too deep";
    out += indent + "/* class " + name + " omitted: " + why + " */\n";
    if (first) state.classes.erase(place);
    return;
  }
  ++state.classDepth;
  WriteMetadata(slot.m_vecMetadata, out, level);
  const std::string package = slot.m_pName && slot.m_pName->m_pNsList ? slot.m_pName->m_pNsList->Text() : "";
  // The imports of a package block: those the parse found, then those the names written need besides; a class
  // of the file's own part adds them to the file's.
  std::vector<std::string> needed;
  std::vector<std::string>* outer = state.imports;
  size_t importsAt = 0;
  if (!fileLevel) {
    out += indent + "package " + PackageLineName(package) + "\n" + indent + "{\n";
    ++level;
    indent = MakeIndent(level);
    out += ImportLines(instance->m_vecImports, {}, package, level);  // (a type of its own package needs none)
    importsAt = out.size();
    out += "\n";
    state.imports = &needed;
  } else if (outer) {
    for (const std::string& import : instance->m_vecImports) {
      if (std::find(outer->begin(), outer->end(), import) == outer->end()) outer->push_back(import);
    }
  }
  // a class of its package alone (internal class C) is no public one
  const AbcNamespace* own = FirstNamespace(slot.m_pName.get());
  const bool internal = own && own->m_nKind == kNsPackageInternal;
  const std::string access = fileLevel ? "" : internal ? "internal " : "public ";
  std::string word;
  const bool isInterface = instance->m_nFlags & 0x04;
  if (isInterface) {
    word = access + "interface";
  } else {
    word = access + "class";
    if (!(instance->m_nFlags & 0x01)) word = "dynamic " + word;
    if (instance->m_nFlags & 0x02) word = "final " + word;
  }
  if (name != movieName) out += indent + "// named " + QuoteString(movieName) + " in the movie\n";
  out += indent + prefix + word + " " + name;
  CWriteContext members;
  members.state = &state;
  NoteType(model, instance->m_pSuper, members);
  for (const AbcMultiname* face : instance->m_vecInterfaces) NoteType(model, face, members);
  if (isInterface) {
    if (!instance->m_vecInterfaces.empty()) out += " extends " + JoinNames(instance->m_vecInterfaces);
  } else {
    const std::string base = SourceName(PlainName(instance->m_pSuper));
    if (!base.empty() && base != "Object") out += " extends " + base;
    if (!instance->m_vecInterfaces.empty()) out += " implements " + JoinNames(instance->m_vecInterfaces);
  }
  out += "\n" + indent + "{\n";
  ++level;
  // The class initialiser first: the constant values it gives its static members go to their declarations,
  // the rest are statements of the class body (they run when the class is set up).
  std::map<std::string, std::string> values;
  As3BodyContext init;
  init.owner = classInfo;
  init.initialValues = &values;
  init.staticClass = name;
  init.budget = &state.budget;
  init.imports = state.imports;
  const std::string statements = InitializerText(model, classInfo->m_pInit, level, init);
  const AbcNamespace* fileNamespace = own && own->m_nKind == kNsPrivate ? own : nullptr;
  members.fileNamespace = fileNamespace;
  if (!isInterface) WriteMethod(model, instance->m_pInit, out, level, prefix, members, name);
  for (const auto& trait : instance->m_vecTraits) WriteMember(model, trait.get(), out, level, prefix, members);
  CWriteContext statics;
  statics.initialValues = &values;
  statics.staticClass = name;
  statics.state = &state;
  statics.fileNamespace = fileNamespace;
  for (const auto& trait : classInfo->m_vecTraits) WriteMember(model, trait.get(), out, level, "static ", statics);
  out += statements;
  --level;
  out += MakeIndent(level) + "}\n";
  if (!fileLevel) {
    out += MakeIndent(level - 1) + "}\n";
    out.insert(importsAt, ImportLines(needed, instance->m_vecImports, package, level));
    state.imports = outer;
  }
  --state.classDepth;
  state.classes[classInfo] = true;
}

// The trait a script's file is named after: its first one outside the file's private namespace.
const AbcTrait* MainTrait(const AbcClassInfo& script) {
  for (const auto& t : script.m_vecTraits) {
    if (!IsFilePrivate(t->m_pName)) return t.get();
  }
  return script.m_vecTraits.empty() ? nullptr : script.m_vecTraits[0].get();
}

}  // namespace

int WriteFunction(const CAbcModel& model, const AbcMethod* method, std::string& out, int level,
                  const std::string& prefix, As3TextState* state) {
  CWriteContext context;
  context.state = state;
  WriteMethod(model, method, out, level, prefix, context);
  return 0;
}

int WriteTraits(const CAbcModel& model, const AbcClassInfo& record, std::string& out, int level,
                const std::string& prefix, As3TextState* state) {
  As3TextState own;
  for (const auto& trait : record.m_vecTraits) WriteTrait(model, trait.get(), out, level, prefix, state ? state : &own);
  return 0;
}

int WriteClassDefinition(const CAbcModel& model, const AbcSlot* slot, std::string& out, int level,
                         const std::string& prefix, As3TextState* state) {
  if (!slot) return 0;
  const int kind = slot->m_nKindByte & 0x0F;
  if (kind == 0 || kind == 6) {
    WriteMetadata(slot->m_vecMetadata, out, level);
    out += MakeIndent(level) + prefix + SlotText(model, *slot, CWriteContext{}) + "\n";
    return 0;
  }
  As3TextState own;
  WriteClass(model, *slot, out, level, prefix, false, state ? *state : own);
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

// The text of a script trait as its .as file holds it: a class in its package block, any other definition of
// a package in one of its own. The file named after the script's main trait also holds what the script keeps
// to itself (its private classes, variables and functions, outside the package block) and the script's own
// statements, which run when the script is set up; such a private definition, asked for alone, prints as it
// stands in that file.
std::string MakeScriptText(const CAbcModel& model, const AbcTrait& trait) {
  std::string out;
  As3TextState state;
  if (!model.Complete() && !model.Error().empty()) out += "// the ABC block is damaged: " + model.Error() + "\n";
  const AbcClassInfo* script = trait.m_pScript;
  const AbcTrait* main = script ? MainTrait(*script) : nullptr;
  // The constant values the script's initialiser gives its variables and constants, and its other statements.
  std::shared_ptr<const AbcScriptInitText> init;
  if (script && script->m_pInit) {
    init = model.ScriptInitText(script, [&](AbcScriptInitText& text) {
      As3BodyContext context;
      context.owner = script;
      context.initialValues = &text.m_mapValues;
      context.functions = &text.m_setFunctions;
      context.budget = &text.m_Budget;
      context.imports = &text.m_vecImports;
      text.m_strStatements = InitializerText(model, script->m_pInit, 0, context);
    });
    state.budget = init->m_Budget;
  }
  const std::map<std::string, std::string> noValues;
  const std::map<std::string, std::string>& values = init ? init->m_mapValues : noValues;
  CWriteContext fileLevel;
  fileLevel.fileLevel = true;
  fileLevel.initialValues = &values;
  fileLevel.functions = init ? &init->m_setFunctions : nullptr;
  fileLevel.state = &state;
  // The imports of the file's own part (before its first definition) and of a package block: what the names
  // written there need, and the initialiser's, whose values and statements stand there.
  const std::vector<std::string> noImports;
  const std::vector<std::string>& initImports = init ? init->m_vecImports : noImports;
  std::vector<std::string> imports = initImports;
  state.imports = &imports;
  if (IsFilePrivate(trait.m_pName) && &trait != main) {
    WriteMember(model, &trait, out, 0, "", fileLevel);
    const std::string lines = ImportLines(imports, {}, "", 0);
    if (!lines.empty()) out.insert(0, lines + "\n");
    return out;
  }
  if (trait.Kind() == 4) {
    state.imports = nullptr;  // the class's block has its own
    WriteTrait(model, &trait, out, 0, "", &state);
  } else {
    const std::string package = trait.m_pName && trait.m_pName->m_pNsList ? trait.m_pName->m_pNsList->Text() : "";
    out += "package " + PackageLineName(package) + "\n{\n";
    const size_t importsAt = out.size();
    CWriteContext inPackage;
    inPackage.initialValues = &values;
    inPackage.functions = fileLevel.functions;
    inPackage.state = &state;
    WriteMember(model, &trait, out, 1, "", inPackage);
    out += "}\n";
    const std::string lines = ImportLines(imports, {}, package, 1);
    if (!lines.empty()) out.insert(importsAt, lines + "\n");
  }
  if (&trait != main) return out;
  const size_t fileStart = out.size();
  imports = initImports;
  state.imports = &imports;
  for (const auto& other : script->m_vecTraits) {
    if (other.get() == &trait || !IsFilePrivate(other->m_pName)) continue;
    out += '\n';
    WriteMember(model, other.get(), out, 0, "", fileLevel);
  }
  if (init && !init->m_strStatements.empty()) {
    out += '\n';
    out += init->m_strStatements;
  }
  state.imports = nullptr;
  if (out.size() > fileStart) {
    const std::string lines = ImportLines(imports, {}, "", 0);
    if (!lines.empty()) out.insert(fileStart, "\n" + lines);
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
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return sys::WriteExportFile(path, bytes) ? 1 : -1;
}

// The ActionScript 3 text of one trait of a parsed ABC block: for a class, its whole package block (imports,
// class or interface head, constructor, instance and static members); for a slot, constant, method, getter or
// setter, its declaration and body.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/actionscript/print/text_budget.h"
#include "engine/document/engine_failure.h"

class CAbcModel;
class CInputScript;
struct AbcClassInfo;
struct AbcMetadata;
struct AbcMethod;
struct AbcSlot;
struct AbcTrait;

// n tab characters.
std::string MakeIndent(int n);
std::string FormatMetadata(const AbcMetadata& entry);
std::string FormatSlotValue(const AbcSlot& slot);
std::string FormatSlotDeclaration(const AbcSlot& slot);
std::string ClassNameText(const AbcClassInfo* info);

// What the writers of one script text share.
struct As3TextState {
  CTextBudget budget;  // what every method body of the text counts to
  // The classes written (true) or being written (false) in the text. A class trait may name any class read
  // before it, its own class too: each class is written once, and no deeper than kMaxClassNesting in another.
  std::map<const AbcClassInfo*, bool> classes;
  int classDepth = 0;
  static constexpr int kMaxClassNesting = 32;
  // Where the imports go that the names being written need: those of the package block or of the file's own
  // part being written (null: they are not noted).
  std::vector<std::string>* imports = nullptr;
};

// The writers append to `out`; `prefix` follows the indentation of each declaration line ("" or "static ").
// `state` is that of the script text being written; without one a writer starts a state of its own.
int WriteTrait(const CAbcModel& model, const AbcTrait* trait, std::string& out, int level, const std::string& prefix,
               As3TextState* state = nullptr);
int WriteTraits(const CAbcModel& model, const AbcClassInfo& record, std::string& out, int level,
                const std::string& prefix, As3TextState* state = nullptr);
int WriteClassDefinition(const CAbcModel& model, const AbcSlot* slot, std::string& out, int level,
                         const std::string& prefix, As3TextState* state = nullptr);
int WriteFunction(const CAbcModel& model, const AbcMethod* method, std::string& out, int level,
                  const std::string& prefix, As3TextState* state = nullptr);

// The text of a script trait as its .as file holds it; "" when it could not be made, and then `failure` (when
// given) says why.
std::string As3ScriptText(const CAbcModel& model, const AbcTrait& trait, EngineFailure* failure = nullptr);

// Writes the trait's text to the document's output file ("script", id, "txt"). 0 when the trait or the model
// is missing (nothing written), -1 when the file cannot be written, -2 when the text could not be made (memory
// ran out; nothing written), 1 after the text was written. The model becomes the document's current ABC model.
int ExportAs3Script(CInputScript& doc, uint16_t id, int kind, const AbcTrait* trait, CAbcModel* model);

// The AS3 method-body decompiler: the AVM2 byte code of one method body to ActionScript 3 statements. The work is
// done by as3::CAs3Body: the shared structurer over the body's flow, then its printer. Each instruction is printed
// at most once, so the text is bounded by the code and decompiling always ends; a branch that fits no statement
// prints as a label and goto comment. Nested functions (newfunction) are decompiled in memory, with a depth limit
// and a check for a function that contains itself.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct AbcClassInfo;
struct AbcMethod;
class CAbcModel;
class CTextBudget;

// What a body is, besides the code of a method.
struct As3BodyContext {
  // A class or script initialiser: the set-up of the classes it defines is left out, and so is the value it
  // gives back.
  bool initializer = false;
  // The record whose variables and constants an initialiser's stores of constant values at its top level give
  // their first values: those stores print nowhere, the values go to `initialValues` (name: value text).
  const AbcClassInfo* owner = nullptr;
  std::map<std::string, std::string>* initialValues = nullptr;
  // A script's initialiser: the names of `initialValues` whose value is a function it stores before anything
  // else, as a script's function declarations compile. They are declared as functions, which the text reads
  // as defined before any statement runs.
  std::set<std::string>* functions = nullptr;
  // A static method or a class initialiser: `this` is the class, by this name.
  std::string staticClass;
  // What the text made counts to; none: a budget of the call's own.
  CTextBudget* budget = nullptr;
  // Where the imports go that the names printed need (CAbcModel::AddNameImports); none: they are not noted.
  std::vector<std::string>* imports = nullptr;
};

// Appends the statements of `method`'s body to `out`, each line indented with `level` tabs and ended with a line
// feed. Returns false (and appends nothing) when the method has no body.
bool DecompileMethodBody(const CAbcModel& model, const AbcMethod& method, std::string& out, int level,
                         const As3BodyContext& context = {});

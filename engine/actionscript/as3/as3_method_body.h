// The AS3 method-body decompiler: the AVM2 byte code of one method body to ActionScript 3 statements. The work is
// done by as3::CAs3Body: the shared structurer over the body's flow, then its printer. Each instruction is printed
// at most once, so the text is bounded by the code and decompiling always ends; a branch that fits no statement
// prints as a label and goto comment. Nested functions (newfunction) are decompiled in memory, with a depth limit
// and a check for a function that contains itself.
#pragma once

#include <cstdint>
#include <string>

struct AbcClassInfo;
struct AbcMethod;
class CAbcModel;
class CTextBudget;

// Appends the statements of `method`'s body to `out`, each line indented with `level` tabs and ended with a line
// feed. Returns false (and appends nothing) when the method has no body. An initialiser (`initializer`) leaves
// out the set-up of the classes it defines, and the stores of the values that `owner`'s traits declare. The text
// made counts to `budget` (when given; otherwise to a budget of the call's own).
bool DecompileMethodBody(const CAbcModel& model, const AbcMethod& method, std::string& out, int level,
                         bool initializer = false, const AbcClassInfo* owner = nullptr,
                         CTextBudget* budget = nullptr);

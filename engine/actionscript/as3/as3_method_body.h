// The AS3 method-body decompiler: AVM2 byte code of one method body to ActionScript 3 statements.
//
// The body is decoded into instructions first; the statements come from symbolic execution of the instructions
// over a structured walk that recognises the shapes compilers emit (if, if/else, while, do/while, for-in,
// switch, try/catch, break, continue, && and ||, ?:). Each instruction is visited once, so the text is bounded
// by the code and decompiling always ends; a branch the walk cannot place prints as a label and goto comment.
// Nested functions (newfunction) are decompiled in memory, with a depth limit and a check for a function that
// contains itself.
#pragma once

#include <cstdint>
#include <string>

struct AbcClassInfo;
struct AbcMethod;
class CAbcModel;

// Appends the statements of `method`'s body to `out`, each line indented with `level` tabs and ended with a line
// feed. Returns false (and appends nothing) when the method has no body. An initialiser (`initializer`) leaves
// out the set-up of the classes it defines, and the stores of the values that `owner`'s traits declare.
bool DecompileMethodBody(const CAbcModel& model, const AbcMethod& method, std::string& out, int level,
                         bool initializer = false, const AbcClassInfo* owner = nullptr);

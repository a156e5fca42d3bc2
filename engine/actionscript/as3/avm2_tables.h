// The constant tables of the AVM2 side: opcode mnemonics, operand layouts, trait keywords and the four
// predefined namespaces. Built once, before any document is opened, and never changed.
#pragma once

#include <cstdint>
#include <string>

struct AbcNamespace;

// Operand layouts of the AVM2 instructions.
enum class Avm2Operands : uint8_t {
  kNone,
  kU8,         // one byte (pushbyte, getscopeobject)
  kU30,        // one variable-length integer
  kU30U30,     // two (a name or method index and an argument count; hasnext2's two registers)
  kS24,        // a branch offset
  kSwitch,     // lookupswitch: s24 default, u30 case count, count + 1 s24 offsets
  kDebug,      // debug: u8, u30, u8, u30
  kUnknown,    // no instruction has this code: decoded as one byte
};

// The mnemonic of every opcode byte, each exactly 14 characters (blank padded). Codes without a mnemonic read
// "OP_0xNN".
const std::string& Avm2OpcodeName(uint8_t opcode);
// The mnemonic without its padding.
std::string Avm2Mnemonic(uint8_t opcode);
Avm2Operands Avm2OperandLayout(uint8_t opcode);
// What an instruction does to the operand stack: the values it pops and pushes. `runtimeParts` is the number of
// values its multiname operand takes from the stack (a runtime name, a runtime namespace). False for an opcode
// whose effect is not known.
struct Avm2Instruction;
bool Avm2StackEffect(const Avm2Instruction& ins, int runtimeParts, int& pops, int& pushes);
// The register a getlocal instruction reads (`store`: a setlocal writes), in its short or its long form; -1 for
// any other instruction.
int64_t Avm2LocalRegister(const Avm2Instruction& ins, bool store);
// The declaration keyword of a trait kind (the low four bits of a kind byte); "" for kinds 7 to 15.
const char* TraitKindKeywords(int kind);

extern const AbcNamespace* AnyNamespace;
extern const AbcNamespace* EmptyNamespace;
extern const AbcNamespace* PackageNamespace;
extern const AbcNamespace* BuiltinNamespace;
// The indentation unit beside the tables; the writers indent with tabs.
extern const char* const IndentUnit;

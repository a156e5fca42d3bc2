// The constant tables of the AVM2 side: the instruction table (each opcode's name, operands, stack effect and
// family), trait keywords and the four predefined namespaces. Built once, before any document is opened, and
// never changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct AbcNamespace;

// Every AVM2 opcode. A byte without an enumerator here is no instruction.
enum class Avm2Op : uint8_t {
  Bkpt = 0x01, Nop = 0x02, Throw = 0x03, GetSuper = 0x04, SetSuper = 0x05, Dxns = 0x06, DxnsLate = 0x07,
  Kill = 0x08, Label = 0x09,
  IfNlt = 0x0C, IfNle = 0x0D, IfNgt = 0x0E, IfNge = 0x0F, Jump = 0x10, IfTrue = 0x11, IfFalse = 0x12,
  IfEq = 0x13, IfNe = 0x14, IfLt = 0x15, IfLe = 0x16, IfGt = 0x17, IfGe = 0x18, IfStrictEq = 0x19,
  IfStrictNe = 0x1A, LookupSwitch = 0x1B,
  PushWith = 0x1C, PopScope = 0x1D, NextName = 0x1E, HasNext = 0x1F, PushNull = 0x20, PushUndefined = 0x21,
  PushConstant = 0x22, NextValue = 0x23, PushByte = 0x24, PushShort = 0x25, PushTrue = 0x26, PushFalse = 0x27,
  PushNaN = 0x28, Pop = 0x29, Dup = 0x2A, Swap = 0x2B, PushString = 0x2C, PushInt = 0x2D, PushUInt = 0x2E,
  PushDouble = 0x2F, PushScope = 0x30, PushNamespace = 0x31, HasNext2 = 0x32,
  Li8 = 0x35, Li16 = 0x36, Li32 = 0x37, Lf32 = 0x38, Lf64 = 0x39, Si8 = 0x3A, Si16 = 0x3B, Si32 = 0x3C,
  Sf32 = 0x3D, Sf64 = 0x3E,
  NewFunction = 0x40, Call = 0x41, Construct = 0x42, CallMethod = 0x43, CallStatic = 0x44, CallSuper = 0x45,
  CallProperty = 0x46, ReturnVoid = 0x47, ReturnValue = 0x48, ConstructSuper = 0x49, ConstructProp = 0x4A,
  CallSuperId = 0x4B, CallPropLex = 0x4C, CallInterface = 0x4D, CallSuperVoid = 0x4E, CallPropVoid = 0x4F,
  Sxi1 = 0x50, Sxi8 = 0x51, Sxi16 = 0x52, ApplyType = 0x53,
  NewObject = 0x55, NewArray = 0x56, NewActivation = 0x57, NewClass = 0x58, GetDescendants = 0x59,
  NewCatch = 0x5A, FindPropStrict = 0x5D, FindProperty = 0x5E, FindDef = 0x5F, GetLex = 0x60,
  SetProperty = 0x61, GetLocal = 0x62, SetLocal = 0x63, GetGlobalScope = 0x64, GetScopeObject = 0x65,
  GetProperty = 0x66, GetOuterScope = 0x67, InitProperty = 0x68, DeleteProperty = 0x6A, GetSlot = 0x6C,
  SetSlot = 0x6D, GetGlobalSlot = 0x6E, SetGlobalSlot = 0x6F,
  ConvertS = 0x70, EscXElem = 0x71, EscXAttr = 0x72, ConvertI = 0x73, ConvertU = 0x74, ConvertD = 0x75,
  ConvertB = 0x76, ConvertO = 0x77, CheckFilter = 0x78,
  Coerce = 0x80, CoerceB = 0x81, CoerceA = 0x82, CoerceI = 0x83, CoerceD = 0x84, CoerceS = 0x85,
  AsType = 0x86, AsTypeLate = 0x87, CoerceU = 0x88, CoerceO = 0x89,
  Negate = 0x90, Increment = 0x91, IncLocal = 0x92, Decrement = 0x93, DecLocal = 0x94, TypeOf = 0x95,
  Not = 0x96, BitNot = 0x97, Concat = 0x9A, AddD = 0x9B,
  Add = 0xA0, Subtract = 0xA1, Multiply = 0xA2, Divide = 0xA3, Modulo = 0xA4, LShift = 0xA5, RShift = 0xA6,
  URShift = 0xA7, BitAnd = 0xA8, BitOr = 0xA9, BitXor = 0xAA, Equals = 0xAB, StrictEquals = 0xAC,
  LessThan = 0xAD, LessEquals = 0xAE, GreaterThan = 0xAF, GreaterEquals = 0xB0, InstanceOf = 0xB1,
  IsType = 0xB2, IsTypeLate = 0xB3, In = 0xB4,
  IncrementI = 0xC0, DecrementI = 0xC1, IncLocalI = 0xC2, DecLocalI = 0xC3, NegateI = 0xC4, AddI = 0xC5,
  SubtractI = 0xC6, MultiplyI = 0xC7,
  GetLocal0 = 0xD0, GetLocal1 = 0xD1, GetLocal2 = 0xD2, GetLocal3 = 0xD3, SetLocal0 = 0xD4, SetLocal1 = 0xD5,
  SetLocal2 = 0xD6, SetLocal3 = 0xD7,
  Debug = 0xEF, DebugLine = 0xF0, DebugFile = 0xF1, BkptLine = 0xF2, Timestamp = 0xF3,
  VerifyPass = 0xF5, Alloc = 0xF6, Mark = 0xF7, Wb = 0xF8, Prologue = 0xF9, SendEnter = 0xFA,
  DoubleToAtom = 0xFB, Sweep = 0xFC, CodeGenOp = 0xFD, VerifyOp = 0xFE, Decode = 0xFF,
};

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

// What an instruction does, as the decompiler's handlers are split.
enum class Avm2Family : uint8_t {
  kNone,        // no instruction, or the virtual machine's own: printed as a comment
  kDebug,       // nothing the source says
  kConstant,    // pushes a constant
  kStack,       // pop, dup, swap
  kLocal,       // registers
  kScope,       // the scope chain and the names found on it
  kProperty,    // properties and slots
  kCall,        // calls and constructions
  kObject,      // functions, classes, object and array literals
  kControl,     // branches, returns, throw
  kIteration,   // for-in
  kConversion,  // conversions and coercions
  kArithmetic,  // arithmetic, bitwise and logical operators, typeof
  kComparison,  // comparisons and type tests
  kXml,         // E4X
  kMemory,      // the memory instructions of compiled C code
};
inline constexpr int kAvm2FamilyCount = 16;

// How an instruction's stack effect grows with its operands.
enum class Avm2Count : uint8_t {
  kFixed,
  kArgs,      // plus its first operand's value (an argument count)
  kArgs2,     // plus its second operand's value
  kPairs,     // plus twice its first operand's value (newobject's name / value pairs)
};

// One row of the instruction table.
struct Avm2OpInfo {
  std::string_view name;     // the mnemonic, "" for codes that carry none
  Avm2Operands operands = Avm2Operands::kUnknown;
  int8_t pops = -1;          // -1: an unknown stack effect
  int8_t pushes = 0;
  Avm2Count count = Avm2Count::kFixed;  // what the operand counts add to the pops
  bool runtimeName = false;  // its multiname operand may take a runtime name or namespace from the stack
  Avm2Family family = Avm2Family::kNone;
};

const Avm2OpInfo& Avm2Info(Avm2Op op);
// The mnemonic of every opcode byte, each exactly 14 characters (blank padded). Codes without a mnemonic read
// "OP_0xNN".
const std::string& Avm2OpcodeName(Avm2Op op);
// The mnemonic without its padding.
std::string Avm2Mnemonic(Avm2Op op);
Avm2Operands Avm2OperandLayout(Avm2Op op);
// What an instruction does to the operand stack: the values it pops and pushes. `runtimeParts` is the number of
// values its multiname operand takes from the stack (a runtime name, a runtime namespace). False for an opcode
// whose effect is not known.
struct Avm2Instruction;
bool Avm2StackEffect(const Avm2Instruction& ins, int runtimeParts, int& pops, int& pushes);
// The register a getlocal instruction reads (`store`: a setlocal writes), in its short or its long form; -1 for
// any other instruction.
int64_t Avm2LocalRegister(const Avm2Instruction& ins, bool store);
// Instructions that change nothing the source text says (nop, label, the debug records).
bool Avm2DoesNothing(Avm2Op op);
// The declaration keyword of a trait kind (the low four bits of a kind byte); "" for kinds 7 to 15.
const char* TraitKindKeywords(int kind);

extern const AbcNamespace* AnyNamespace;
extern const AbcNamespace* EmptyNamespace;
extern const AbcNamespace* PackageNamespace;
extern const AbcNamespace* BuiltinNamespace;
// The indentation unit beside the tables; the writers indent with tabs.
extern const char* const IndentUnit;

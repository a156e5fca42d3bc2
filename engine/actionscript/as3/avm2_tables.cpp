#include "engine/actionscript/as3/avm2_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_decode.h"

namespace {

using Op = Avm2Op;
using O = Avm2Operands;
using C = Avm2Count;
using F = Avm2Family;

// One row an instruction: mnemonic, operands, pops, pushes, what the operand counts add to the pops, whether a
// runtime name adds to them, family. A code not listed is no instruction. The memory instructions, the sign
// extensions and applytype carry no mnemonic; the virtual machine's own codes (0xF5 on) have no known effect.
constexpr std::pair<Op, Avm2OpInfo> kInstructions[] = {
    {Op::Bkpt, {"bkpt", O::kNone, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::Nop, {"nop", O::kNone, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::Throw, {"throw", O::kNone, 1, 0, C::kFixed, false, F::kControl}},
    {Op::GetSuper, {"getsuper", O::kU30, 1, 1, C::kFixed, true, F::kProperty}},
    {Op::SetSuper, {"setsuper", O::kU30, 2, 0, C::kFixed, true, F::kProperty}},
    {Op::Dxns, {"dxns", O::kU30, 0, 0, C::kFixed, false, F::kXml}},
    {Op::DxnsLate, {"dxnslate", O::kNone, 1, 0, C::kFixed, false, F::kXml}},
    {Op::Kill, {"kill", O::kU30, 0, 0, C::kFixed, false, F::kLocal}},
    {Op::Label, {"label", O::kNone, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::IfNlt, {"ifnlt", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfNle, {"ifnle", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfNgt, {"ifngt", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfNge, {"ifnge", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::Jump, {"jump", O::kS24, 0, 0, C::kFixed, false, F::kControl}},
    {Op::IfTrue, {"iftrue", O::kS24, 1, 0, C::kFixed, false, F::kControl}},
    {Op::IfFalse, {"iffalse", O::kS24, 1, 0, C::kFixed, false, F::kControl}},
    {Op::IfEq, {"ifeq", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfNe, {"ifne", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfLt, {"iflt", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfLe, {"ifle", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfGt, {"ifgt", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfGe, {"ifge", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfStrictEq, {"ifstricteq", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::IfStrictNe, {"ifstrictne", O::kS24, 2, 0, C::kFixed, false, F::kControl}},
    {Op::LookupSwitch, {"lookupswitch", O::kSwitch, 1, 0, C::kFixed, false, F::kControl}},
    {Op::PushWith, {"pushwith", O::kNone, 1, 0, C::kFixed, false, F::kScope}},
    {Op::PopScope, {"popscope", O::kNone, 0, 0, C::kFixed, false, F::kScope}},
    {Op::NextName, {"nextname", O::kNone, 2, 1, C::kFixed, false, F::kIteration}},
    {Op::HasNext, {"hasnext", O::kNone, 2, 1, C::kFixed, false, F::kIteration}},
    {Op::PushNull, {"pushnull", O::kNone, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushUndefined, {"pushundefined", O::kNone, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushConstant, {"pushconstant", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::NextValue, {"nextvalue", O::kNone, 2, 1, C::kFixed, false, F::kIteration}},
    {Op::PushByte, {"pushbyte", O::kU8, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushShort, {"pushshort", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushTrue, {"pushtrue", O::kNone, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushFalse, {"pushfalse", O::kNone, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushNaN, {"pushnan", O::kNone, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::Pop, {"pop", O::kNone, 1, 0, C::kFixed, false, F::kStack}},
    {Op::Dup, {"dup", O::kNone, 1, 2, C::kFixed, false, F::kStack}},
    {Op::Swap, {"swap", O::kNone, 2, 2, C::kFixed, false, F::kStack}},
    {Op::PushString, {"pushstring", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushInt, {"pushint", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushUInt, {"pushuint", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushDouble, {"pushdouble", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::PushScope, {"pushscope", O::kNone, 1, 0, C::kFixed, false, F::kScope}},
    {Op::PushNamespace, {"pushnamespace", O::kU30, 0, 1, C::kFixed, false, F::kConstant}},
    {Op::HasNext2, {"hasnext2", O::kU30U30, 0, 1, C::kFixed, false, F::kIteration}},
    {Op::Li8, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Li16, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Li32, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Lf32, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Lf64, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Si8, {"", O::kNone, 2, 0, C::kFixed, false, F::kMemory}},
    {Op::Si16, {"", O::kNone, 2, 0, C::kFixed, false, F::kMemory}},
    {Op::Si32, {"", O::kNone, 2, 0, C::kFixed, false, F::kMemory}},
    {Op::Sf32, {"", O::kNone, 2, 0, C::kFixed, false, F::kMemory}},
    {Op::Sf64, {"", O::kNone, 2, 0, C::kFixed, false, F::kMemory}},
    {Op::NewFunction, {"newfunction", O::kU30, 0, 1, C::kFixed, false, F::kObject}},
    {Op::Call, {"call", O::kU30, 2, 1, C::kArgs, false, F::kCall}},
    {Op::Construct, {"construct", O::kU30, 1, 1, C::kArgs, false, F::kCall}},
    {Op::CallMethod, {"callmethod", O::kU30U30, 1, 1, C::kArgs2, false, F::kCall}},
    {Op::CallStatic, {"callstatic", O::kU30U30, 1, 1, C::kArgs2, false, F::kCall}},
    {Op::CallSuper, {"callsuper", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::CallProperty, {"callproperty", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::ReturnVoid, {"returnvoid", O::kNone, 0, 0, C::kFixed, false, F::kControl}},
    {Op::ReturnValue, {"returnvalue", O::kNone, 1, 0, C::kFixed, false, F::kControl}},
    {Op::ConstructSuper, {"constructsuper", O::kU30, 1, 0, C::kArgs, false, F::kCall}},
    {Op::ConstructProp, {"constructprop", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::CallSuperId, {"callsuperid", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::CallPropLex, {"callproplex", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::CallInterface, {"callinterface", O::kU30U30, 1, 1, C::kArgs2, true, F::kCall}},
    {Op::CallSuperVoid, {"callsupervoid", O::kU30U30, 1, 0, C::kArgs2, true, F::kCall}},
    {Op::CallPropVoid, {"callpropvoid", O::kU30U30, 1, 0, C::kArgs2, true, F::kCall}},
    {Op::Sxi1, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Sxi8, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::Sxi16, {"", O::kNone, 1, 1, C::kFixed, false, F::kMemory}},
    {Op::ApplyType, {"", O::kU30, 1, 1, C::kArgs, false, F::kObject}},
    {Op::NewObject, {"newobject", O::kU30, 0, 1, C::kPairs, false, F::kObject}},
    {Op::NewArray, {"newarray", O::kU30, 0, 1, C::kArgs, false, F::kObject}},
    {Op::NewActivation, {"newactivation", O::kNone, 0, 1, C::kFixed, false, F::kScope}},
    {Op::NewClass, {"newclass", O::kU30, 1, 1, C::kFixed, false, F::kObject}},
    {Op::GetDescendants, {"getdescendants", O::kU30, 1, 1, C::kFixed, true, F::kXml}},
    {Op::NewCatch, {"newcatch", O::kU30, 0, 1, C::kFixed, false, F::kScope}},
    {Op::FindPropStrict, {"findpropstrict", O::kU30, 0, 1, C::kFixed, true, F::kScope}},
    {Op::FindProperty, {"findproperty", O::kU30, 0, 1, C::kFixed, true, F::kScope}},
    {Op::FindDef, {"finddef", O::kU30, 0, 1, C::kFixed, false, F::kScope}},
    {Op::GetLex, {"getlex", O::kU30, 0, 1, C::kFixed, false, F::kScope}},
    {Op::SetProperty, {"setproperty", O::kU30, 2, 0, C::kFixed, true, F::kProperty}},
    {Op::GetLocal, {"getlocal", O::kU30, 0, 1, C::kFixed, false, F::kLocal}},
    {Op::SetLocal, {"setlocal", O::kU30, 1, 0, C::kFixed, false, F::kLocal}},
    {Op::GetGlobalScope, {"getglobalscope", O::kNone, 0, 1, C::kFixed, false, F::kScope}},
    {Op::GetScopeObject, {"getscopeobject", O::kU8, 0, 1, C::kFixed, false, F::kScope}},
    {Op::GetProperty, {"getproperty", O::kU30, 1, 1, C::kFixed, true, F::kProperty}},
    {Op::GetOuterScope, {"", O::kUnknown, 0, 1, C::kFixed, false, F::kNone}},
    {Op::InitProperty, {"initproperty", O::kU30, 2, 0, C::kFixed, true, F::kProperty}},
    {Op::DeleteProperty, {"deleteproperty", O::kU30, 1, 1, C::kFixed, true, F::kProperty}},
    {Op::GetSlot, {"getslot", O::kU30, 1, 1, C::kFixed, false, F::kProperty}},
    {Op::SetSlot, {"setslot", O::kU30, 2, 0, C::kFixed, false, F::kProperty}},
    {Op::GetGlobalSlot, {"getglobalslot", O::kU30, 0, 1, C::kFixed, false, F::kProperty}},
    {Op::SetGlobalSlot, {"setglobalslot", O::kU30, 1, 0, C::kFixed, false, F::kProperty}},
    {Op::ConvertS, {"convert_s", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::EscXElem, {"esc_xelem", O::kNone, 1, 1, C::kFixed, false, F::kXml}},
    {Op::EscXAttr, {"esc_xattr", O::kNone, 1, 1, C::kFixed, false, F::kXml}},
    {Op::ConvertI, {"convert_i", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::ConvertU, {"convert_u", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::ConvertD, {"convert_d", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::ConvertB, {"convert_b", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::ConvertO, {"convert_o", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CheckFilter, {"checkfilter", O::kNone, 1, 1, C::kFixed, false, F::kXml}},
    {Op::Coerce, {"coerce", O::kU30, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceB, {"coerce_b", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceA, {"coerce_a", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceI, {"coerce_i", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceD, {"coerce_d", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceS, {"coerce_s", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::AsType, {"astype", O::kU30, 1, 1, C::kFixed, false, F::kComparison}},
    {Op::AsTypeLate, {"astypelate", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::CoerceU, {"coerce_u", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::CoerceO, {"coerce_o", O::kNone, 1, 1, C::kFixed, false, F::kConversion}},
    {Op::Negate, {"negate", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Increment, {"increment", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::IncLocal, {"inclocal", O::kU30, 0, 0, C::kFixed, false, F::kLocal}},
    {Op::Decrement, {"decrement", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::DecLocal, {"declocal", O::kU30, 0, 0, C::kFixed, false, F::kLocal}},
    {Op::TypeOf, {"typeof", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Not, {"not", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::BitNot, {"bitnot", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Concat, {"concat", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::AddD, {"add_d", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Add, {"add", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Subtract, {"subtract", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Multiply, {"multiply", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Divide, {"divide", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Modulo, {"modulo", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::LShift, {"lshift", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::RShift, {"rshift", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::URShift, {"urshift", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::BitAnd, {"bitand", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::BitOr, {"bitor", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::BitXor, {"bitxor", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::Equals, {"equals", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::StrictEquals, {"strictequals", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::LessThan, {"lessthan", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::LessEquals, {"lessequals", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::GreaterThan, {"greaterthan", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::GreaterEquals, {"greaterequals", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::InstanceOf, {"instanceof", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::IsType, {"istype", O::kU30, 1, 1, C::kFixed, false, F::kComparison}},
    {Op::IsTypeLate, {"istypelate", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::In, {"in", O::kNone, 2, 1, C::kFixed, false, F::kComparison}},
    {Op::IncrementI, {"increment_i", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::DecrementI, {"decrement_i", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::IncLocalI, {"inclocal_i", O::kU30, 0, 0, C::kFixed, false, F::kLocal}},
    {Op::DecLocalI, {"declocal_i", O::kU30, 0, 0, C::kFixed, false, F::kLocal}},
    {Op::NegateI, {"negate_i", O::kNone, 1, 1, C::kFixed, false, F::kArithmetic}},
    {Op::AddI, {"add_i", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::SubtractI, {"subtract_i", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::MultiplyI, {"multiply_i", O::kNone, 2, 1, C::kFixed, false, F::kArithmetic}},
    {Op::GetLocal0, {"getlocal0", O::kNone, 0, 1, C::kFixed, false, F::kLocal}},
    {Op::GetLocal1, {"getlocal1", O::kNone, 0, 1, C::kFixed, false, F::kLocal}},
    {Op::GetLocal2, {"getlocal2", O::kNone, 0, 1, C::kFixed, false, F::kLocal}},
    {Op::GetLocal3, {"getlocal3", O::kNone, 0, 1, C::kFixed, false, F::kLocal}},
    {Op::SetLocal0, {"setlocal0", O::kNone, 1, 0, C::kFixed, false, F::kLocal}},
    {Op::SetLocal1, {"setlocal1", O::kNone, 1, 0, C::kFixed, false, F::kLocal}},
    {Op::SetLocal2, {"setlocal2", O::kNone, 1, 0, C::kFixed, false, F::kLocal}},
    {Op::SetLocal3, {"setlocal3", O::kNone, 1, 0, C::kFixed, false, F::kLocal}},
    {Op::Debug, {"debug", O::kDebug, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::DebugLine, {"debugline", O::kU30, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::DebugFile, {"debugfile", O::kU30, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::BkptLine, {"bkptline", O::kU30, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::Timestamp, {"timestamp", O::kNone, 0, 0, C::kFixed, false, F::kDebug}},
    {Op::VerifyPass, {"verifypass", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Alloc, {"alloc", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Mark, {"mark", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Wb, {"wb", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Prologue, {"prologue", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::SendEnter, {"sendenter", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::DoubleToAtom, {"doubletoatom", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Sweep, {"sweep", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::CodeGenOp, {"codegenop", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::VerifyOp, {"verifyop", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
    {Op::Decode, {"decode", O::kNone, -1, 0, C::kFixed, false, F::kNone}},
};

// Both arrays have one entry for every possible opcode byte, so any Avm2Op value, even one no
// instruction has, indexes them without a range check.
struct Tables {
  std::array<Avm2OpInfo, 256> info;
  std::array<std::string, 256> names;
  Tables() {
    // A byte with no row in kInstructions keeps a default-constructed Avm2OpInfo.
    for (const auto& [op, row] : kInstructions) info[static_cast<uint8_t>(op)] = row;
    // Names are made for all 256 bytes, not just the listed ones, so Avm2OpcodeName can return a
    // reference for any byte.
    for (int code = 0; code < 256; ++code) {
      char text[16];
      std::snprintf(text, sizeof text, "OP_0x%02X", code);
      // A row with an empty mnemonic (the memory instructions, the sign extensions, applytype,
      // getouterscope) is named by its byte in two hex digits after OP_0x.
      names[code] = info[code].name.empty() ? std::string(text) : std::string(info[code].name);
      // Every name is padded with spaces to 14 characters, the length of the longest mnemonics
      // such as getscopeobject and getdescendants, so the names printed one above another line up;
      // Avm2Mnemonic strips the padding again.
      names[code].resize(14, ' ');
    }
  }
};

// A function-local static: built on the first call, with the language making that first
// construction happen once even across threads, and reused after.
const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// Builds a namespace in one expression so that the constant namespaces below can be initialized at
// namespace scope.
AbcNamespace MakeNamespace(uint8_t kind, const char* name) {
  AbcNamespace ns;
  ns.Set(kind, name);
  return ns;
}

// Static, not leaked on the heap: the engine library may be unloaded and loaded again.
const AbcNamespace kAnyNamespace = MakeNamespace(kNsNamespace, "*");
// The empty namespace and the package namespace share an empty name and differ only in their kind.
const AbcNamespace kEmptyNamespace = MakeNamespace(kNsNamespace, "");
const AbcNamespace kPackageNamespace = MakeNamespace(kNsPackage, "");
const AbcNamespace kBuiltinNamespace = MakeNamespace(kNsNamespace, "http://builtin.as3/AS3/2006/builtin");

// Indexed by trait kind 0 to 6; kinds 1 and 5 both print as function, and kinds 2 and 3 add the
// accessor word.
constexpr const char* kKeywords[7] = {"var", "function", "function get", "function set", "class", "function",
                                      "const"};

}  // namespace

const char* const IndentUnit = "  ";
// The exported pointers refer to the objects above, which have static storage, so they stay valid
// for as long as the library is loaded.
const AbcNamespace* AnyNamespace = &kAnyNamespace;
const AbcNamespace* EmptyNamespace = &kEmptyNamespace;
const AbcNamespace* PackageNamespace = &kPackageNamespace;
const AbcNamespace* BuiltinNamespace = &kBuiltinNamespace;

// The opcode is cast to its byte, which is always a valid index into the 256 rows.
const Avm2OpInfo& Avm2Info(Avm2Op op) { return TheTables().info[static_cast<uint8_t>(op)]; }

// The name includes its padding to 14 characters, which suits columns in a listing.
const std::string& Avm2OpcodeName(Avm2Op op) { return TheTables().names[static_cast<uint8_t>(op)]; }

// Takes off the padding that the tables add: nop gives "nop", and an unnamed byte gives its OP_0x
// form.
std::string Avm2Mnemonic(Avm2Op op) {
  std::string name = Avm2OpcodeName(op);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// For a byte with no row, this is whatever operand layout a default-constructed row holds.
Avm2Operands Avm2OperandLayout(Avm2Op op) { return Avm2Info(op).operands; }

// Debug through BkptLine is taken as a range of Avm2Op values, so it covers debug, debugline,
// debugfile and bkptline only if they are consecutive in the enum; bkpt and timestamp are left out
// although their family is debug.
bool Avm2DoesNothing(Avm2Op op) {
  return op == Op::Nop || op == Op::Label || (op >= Op::Debug && op <= Op::BkptLine);
}

// A trait's kind is four bits and so can reach 15, but only 0 to 6 have keywords; any other kind
// gives an empty string, not a read past the table.
const char* TraitKindKeywords(int kind) {
  if (kind < 0 || kind > 6) return "";  // the table has seven kinds; a kind byte can hold sixteen
  return kKeywords[kind];
}

// With `store`, it looks at setlocal and its short forms, otherwise at getlocal and its short
// forms. The long form returns its u30 operand. A short form is found by its distance from
// getlocal0 or setlocal0, which counts on each set of four being consecutive in Avm2Op: setlocal2
// with store gives 2. A distance outside 0 to 3 gives -1.
int64_t Avm2LocalRegister(const Avm2Instruction& ins, bool store) {
  const Op op = ins.m_nOpcode, base = store ? Op::SetLocal0 : Op::GetLocal0;
  if (op == (store ? Op::SetLocal : Op::GetLocal)) return ins.m_nOperand[0];
  const int k = static_cast<int>(op) - static_cast<int>(base);
  return k >= 0 && k <= 3 ? k : -1;
}

// Returns false, leaving `pops` and `pushes` untouched, for a row whose pops are negative (the
// virtual machine's own codes). `runtimeParts` adds only to rows whose name may have runtime
// parts, and argument counts add by the row's count kind: callproperty with 3 arguments and one
// runtime part pops 1 + 1 + 3 = 5, and newobject with 2 pairs pops 4.
bool Avm2StackEffect(const Avm2Instruction& ins, int runtimeParts, int& pops, int& pushes) {
  const Avm2OpInfo& info = Avm2Info(ins.m_nOpcode);
  if (info.pops < 0) return false;
  // Counts are capped at 2^20 so that a huge u30 operand from damaged code cannot overflow an int,
  // even when doubled for newobject's pairs.
  const int argc = static_cast<int>(std::min<uint32_t>(ins.m_nOperand[0], 1u << 20));
  const int argc2 = static_cast<int>(std::min<uint32_t>(ins.m_nOperand[1], 1u << 20));
  pops = info.pops + (info.runtimeName ? runtimeParts : 0);
  switch (info.count) {
    case Avm2Count::kFixed: break;
    case Avm2Count::kArgs: pops += argc; break;
    // For the two-operand calls the first operand is the method or name index, so the argument
    // count is the second.
    case Avm2Count::kArgs2: pops += argc2; break;
    case Avm2Count::kPairs: pops += 2 * argc; break;
  }
  pushes = info.pushes;
  return true;
}

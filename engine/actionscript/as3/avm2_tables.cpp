#include "engine/actionscript/as3/avm2_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_decode.h"

namespace {

struct OpcodeInfo {
  uint8_t code;
  const char* name;
  Avm2Operands operands;
};

using enum Avm2Operands;

// Every code with a mnemonic; a code not listed has none. Operand layouts follow the AVM2 format, including
// the opcodes that carry operands but no mnemonic here (applytype 0x53 reads a u30).
constexpr OpcodeInfo kOpcodes[] = {
    {0x01, "bkpt", kNone}, {0x02, "nop", kNone}, {0x03, "throw", kNone}, {0x04, "getsuper", kU30},
    {0x05, "setsuper", kU30}, {0x06, "dxns", kU30}, {0x07, "dxnslate", kNone}, {0x08, "kill", kU30},
    {0x09, "label", kNone}, {0x0C, "ifnlt", kS24}, {0x0D, "ifnle", kS24}, {0x0E, "ifngt", kS24},
    {0x0F, "ifnge", kS24}, {0x10, "jump", kS24}, {0x11, "iftrue", kS24}, {0x12, "iffalse", kS24},
    {0x13, "ifeq", kS24}, {0x14, "ifne", kS24}, {0x15, "iflt", kS24}, {0x16, "ifle", kS24},
    {0x17, "ifgt", kS24}, {0x18, "ifge", kS24}, {0x19, "ifstricteq", kS24}, {0x1A, "ifstrictne", kS24},
    {0x1B, "lookupswitch", kSwitch}, {0x1C, "pushwith", kNone}, {0x1D, "popscope", kNone},
    {0x1E, "nextname", kNone}, {0x1F, "hasnext", kNone}, {0x20, "pushnull", kNone},
    {0x21, "pushundefined", kNone}, {0x22, "pushconstant", kU30}, {0x23, "nextvalue", kNone},
    {0x24, "pushbyte", kU8}, {0x25, "pushshort", kU30}, {0x26, "pushtrue", kNone}, {0x27, "pushfalse", kNone},
    {0x28, "pushnan", kNone}, {0x29, "pop", kNone}, {0x2A, "dup", kNone}, {0x2B, "swap", kNone},
    {0x2C, "pushstring", kU30}, {0x2D, "pushint", kU30}, {0x2E, "pushuint", kU30},
    {0x2F, "pushdouble", kU30}, {0x30, "pushscope", kNone}, {0x31, "pushnamespace", kU30},
    {0x32, "hasnext2", kU30U30}, {0x40, "newfunction", kU30}, {0x41, "call", kU30}, {0x42, "construct", kU30},
    {0x43, "callmethod", kU30U30}, {0x44, "callstatic", kU30U30}, {0x45, "callsuper", kU30U30},
    {0x46, "callproperty", kU30U30}, {0x47, "returnvoid", kNone}, {0x48, "returnvalue", kNone},
    {0x49, "constructsuper", kU30}, {0x4A, "constructprop", kU30U30}, {0x4B, "callsuperid", kU30U30},
    {0x4C, "callproplex", kU30U30}, {0x4D, "callinterface", kU30U30}, {0x4E, "callsupervoid", kU30U30},
    {0x4F, "callpropvoid", kU30U30}, {0x55, "newobject", kU30}, {0x56, "newarray", kU30},
    {0x57, "newactivation", kNone}, {0x58, "newclass", kU30}, {0x59, "getdescendants", kU30},
    {0x5A, "newcatch", kU30}, {0x5D, "findpropstrict", kU30}, {0x5E, "findproperty", kU30},
    {0x5F, "finddef", kU30}, {0x60, "getlex", kU30}, {0x61, "setproperty", kU30}, {0x62, "getlocal", kU30},
    {0x63, "setlocal", kU30}, {0x64, "getglobalscope", kNone}, {0x65, "getscopeobject", kU8},
    {0x66, "getproperty", kU30}, {0x68, "initproperty", kU30}, {0x6A, "deleteproperty", kU30},
    {0x6C, "getslot", kU30}, {0x6D, "setslot", kU30}, {0x6E, "getglobalslot", kU30},
    {0x6F, "setglobalslot", kU30}, {0x70, "convert_s", kNone}, {0x71, "esc_xelem", kNone},
    {0x72, "esc_xattr", kNone}, {0x73, "convert_i", kNone}, {0x74, "convert_u", kNone},
    {0x75, "convert_d", kNone}, {0x76, "convert_b", kNone}, {0x77, "convert_o", kNone},
    {0x78, "checkfilter", kNone}, {0x80, "coerce", kU30}, {0x81, "coerce_b", kNone}, {0x82, "coerce_a", kNone},
    {0x83, "coerce_i", kNone}, {0x84, "coerce_d", kNone}, {0x85, "coerce_s", kNone}, {0x86, "astype", kU30},
    {0x87, "astypelate", kNone}, {0x88, "coerce_u", kNone}, {0x89, "coerce_o", kNone}, {0x90, "negate", kNone},
    {0x91, "increment", kNone}, {0x92, "inclocal", kU30}, {0x93, "decrement", kNone},
    {0x94, "declocal", kU30}, {0x95, "typeof", kNone}, {0x96, "not", kNone}, {0x97, "bitnot", kNone},
    {0x9A, "concat", kNone}, {0x9B, "add_d", kNone}, {0xA0, "add", kNone}, {0xA1, "subtract", kNone},
    {0xA2, "multiply", kNone}, {0xA3, "divide", kNone}, {0xA4, "modulo", kNone}, {0xA5, "lshift", kNone},
    {0xA6, "rshift", kNone}, {0xA7, "urshift", kNone}, {0xA8, "bitand", kNone}, {0xA9, "bitor", kNone},
    {0xAA, "bitxor", kNone}, {0xAB, "equals", kNone}, {0xAC, "strictequals", kNone},
    {0xAD, "lessthan", kNone}, {0xAE, "lessequals", kNone}, {0xAF, "greaterthan", kNone},
    {0xB0, "greaterequals", kNone}, {0xB1, "instanceof", kNone}, {0xB2, "istype", kU30},
    {0xB3, "istypelate", kNone}, {0xB4, "in", kNone}, {0xC0, "increment_i", kNone},
    {0xC1, "decrement_i", kNone}, {0xC2, "inclocal_i", kU30}, {0xC3, "declocal_i", kU30},
    {0xC4, "negate_i", kNone}, {0xC5, "add_i", kNone}, {0xC6, "subtract_i", kNone},
    {0xC7, "multiply_i", kNone}, {0xD0, "getlocal0", kNone}, {0xD1, "getlocal1", kNone},
    {0xD2, "getlocal2", kNone}, {0xD3, "getlocal3", kNone}, {0xD4, "setlocal0", kNone},
    {0xD5, "setlocal1", kNone}, {0xD6, "setlocal2", kNone}, {0xD7, "setlocal3", kNone},
    {0xEF, "debug", kDebug}, {0xF0, "debugline", kU30}, {0xF1, "debugfile", kU30}, {0xF2, "bkptline", kU30},
    {0xF3, "timestamp", kNone}, {0xF5, "verifypass", kNone}, {0xF6, "alloc", kNone}, {0xF7, "mark", kNone},
    {0xF8, "wb", kNone}, {0xF9, "prologue", kNone}, {0xFA, "sendenter", kNone}, {0xFB, "doubletoatom", kNone},
    {0xFC, "sweep", kNone}, {0xFD, "codegenop", kNone}, {0xFE, "verifyop", kNone}, {0xFF, "decode", kNone},
};

// Instructions of real byte code that have no mnemonic in the table: the memory opcodes (0x35-0x3E),
// sign extensions (0x50-0x52) and applytype (0x53).
Avm2Operands ExtraLayout(uint8_t code) {
  if (code >= 0x35 && code <= 0x3E) return kNone;
  if (code >= 0x50 && code <= 0x52) return kNone;
  if (code == 0x53) return kU30;
  return kUnknown;
}

struct Tables {
  std::array<std::string, 256> names;
  std::array<Avm2Operands, 256> layouts;
  Tables() {
    for (int code = 0; code < 256; ++code) {
      char text[16];
      std::snprintf(text, sizeof text, "OP_0x%02X", code);
      names[code] = text;
      layouts[code] = ExtraLayout(static_cast<uint8_t>(code));
    }
    for (const OpcodeInfo& info : kOpcodes) {
      names[info.code] = info.name;
      layouts[info.code] = info.operands;
    }
    for (std::string& name : names) name.resize(14, ' ');
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

AbcNamespace MakeNamespace(uint8_t kind, const char* name) {
  AbcNamespace ns;
  ns.Set(kind, name);
  return ns;
}

// Static, not leaked on the heap: the engine library may be unloaded and loaded again.
const AbcNamespace kAnyNamespace = MakeNamespace(kNsNamespace, "*");
const AbcNamespace kEmptyNamespace = MakeNamespace(kNsNamespace, "");
const AbcNamespace kPackageNamespace = MakeNamespace(kNsPackage, "");
const AbcNamespace kBuiltinNamespace = MakeNamespace(kNsNamespace, "http://builtin.as3/AS3/2006/builtin");

constexpr const char* kKeywords[7] = {"var", "function", "function get", "function set", "class", "function",
                                      "const"};

}  // namespace

const char* const IndentUnit = "  ";
const AbcNamespace* AnyNamespace = &kAnyNamespace;
const AbcNamespace* EmptyNamespace = &kEmptyNamespace;
const AbcNamespace* PackageNamespace = &kPackageNamespace;
const AbcNamespace* BuiltinNamespace = &kBuiltinNamespace;

const std::string& Avm2OpcodeName(uint8_t opcode) { return TheTables().names[opcode]; }

std::string Avm2Mnemonic(uint8_t opcode) {
  std::string name = Avm2OpcodeName(opcode);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

Avm2Operands Avm2OperandLayout(uint8_t opcode) { return TheTables().layouts[opcode]; }

const char* TraitKindKeywords(int kind) {
  if (kind < 0 || kind > 6) return "";  // the table has seven kinds; a kind byte can hold sixteen
  return kKeywords[kind];
}

int64_t Avm2LocalRegister(const Avm2Instruction& ins, bool store) {
  const uint8_t op = ins.m_nOpcode, base = store ? 0xD4 : 0xD0, wide = store ? 0x63 : 0x62;
  if (op == wide) return ins.m_nOperand[0];
  return op >= base && op <= base + 3 ? op - base : -1;
}

bool Avm2StackEffect(const Avm2Instruction& ins, int runtimeParts, int& pops, int& pushes) {
  const uint8_t op = ins.m_nOpcode;
  const int argc = static_cast<int>(std::min<uint32_t>(ins.m_nOperand[0], 1u << 20));
  const int argc2 = static_cast<int>(std::min<uint32_t>(ins.m_nOperand[1], 1u << 20));
  auto set = [&](int p, int q) {
    pops = p;
    pushes = q;
    return true;
  };
  switch (op) {
    case 0x01: case 0x02: case 0x06: case 0x08: case 0x09: case 0x10: case 0x1D: case 0x47: case 0x92: case 0x94:
    case 0xC2: case 0xC3: case 0xEF: case 0xF0: case 0xF1: case 0xF2: case 0xF3:
      return set(0, 0);
    case 0x03: case 0x07: case 0x11: case 0x12: case 0x1B: case 0x1C: case 0x29: case 0x30: case 0x48: case 0x63:
    case 0x6F: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
      return set(1, 0);
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
    case 0x19: case 0x1A: case 0x6D: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E:
      return set(2, 0);
    case 0x04: case 0x59: case 0x66: case 0x6A: return set(1 + runtimeParts, 1);  // getsuper, descendants, get, delete
    case 0x05: case 0x61: case 0x68: return set(2 + runtimeParts, 0);             // setsuper, setproperty, init
    case 0x5D: case 0x5E: return set(runtimeParts, 1);                           // findpropstrict, findproperty
    case 0x1E: case 0x1F: case 0x23: case 0x87: case 0xB3: case 0xB4: case 0x9A: case 0x9B:
      return set(2, 1);
    case 0x20: case 0x21: case 0x22: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x2C: case 0x2D:
    case 0x2E: case 0x2F: case 0x31: case 0x32: case 0x40: case 0x57: case 0x5A: case 0x5F: case 0x60: case 0x62:
    case 0x64: case 0x65: case 0x67: case 0x6E: case 0xD0: case 0xD1: case 0xD2: case 0xD3:
      return set(0, 1);
    case 0x2A: return set(1, 2);
    case 0x2B: return set(2, 2);
    case 0x41: return set(argc + 2, 1);                      // call
    case 0x42: case 0x53: return set(argc + 1, 1);           // construct, applytype
    case 0x43: case 0x44: return set(argc2 + 1, 1);          // callmethod, callstatic
    case 0x45: case 0x46: case 0x4A: case 0x4B: case 0x4C: case 0x4D: return set(argc2 + 1 + runtimeParts, 1);
    case 0x4E: case 0x4F: return set(argc2 + 1 + runtimeParts, 0);
    case 0x49: return set(argc + 1, 0);                      // constructsuper
    case 0x55: return set(2 * argc, 1);                      // newobject
    case 0x56: return set(argc, 1);                          // newarray
    default:
      break;
  }
  // one operand in, one out: loads, sign extensions, newclass, getslot, conversions, unary operators
  if ((op >= 0x35 && op <= 0x39) || (op >= 0x50 && op <= 0x52) || op == 0x58 || op == 0x6C ||
      (op >= 0x70 && op <= 0x78) || (op >= 0x80 && op <= 0x86) || op == 0x88 || op == 0x89 ||
      (op >= 0x90 && op <= 0x97) || op == 0xB2 || op == 0xC0 || op == 0xC1 || op == 0xC4)
    return set(1, 1);
  if ((op >= 0xA0 && op <= 0xB1) || (op >= 0xC5 && op <= 0xC7)) return set(2, 1);  // binary operators
  return false;
}

#include "engine/actionscript/as3/as3_method_body.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/actionscript/as3/avm2_tables.h"

namespace {

constexpr int kMaxNesting = 32;        // nested functions deeper than this print as a comment
constexpr int kMaxBlockDepth = 200;    // structured blocks deeper than this print flat
constexpr size_t kMaxTextSize = 64u << 20;
constexpr int kMaxRecursion = 400;     // nested ranges being structured at once, over nested functions too

// Operator precedence: higher binds tighter.
enum Prec : int {
  kPrecAssign = 10,
  kPrecTernary = 20,
  kPrecOr = 30,
  kPrecAnd = 35,
  kPrecBitOr = 40,
  kPrecBitXor = 45,
  kPrecBitAnd = 50,
  kPrecEquality = 55,
  kPrecRelational = 60,
  kPrecShift = 65,
  kPrecAdditive = 70,
  kPrecMultiplicative = 80,
  kPrecUnary = 90,
  kPrecPrimary = 100,
};

enum class Role : uint8_t {
  kPlain,
  kThis,      // getlocal0
  kFound,     // the object findpropstrict/findproperty found: names on it print bare
  kGlobal,    // the global scope
  kScope,     // an activation or catch scope: its slots are the function's variables
  kHasNext,   // hasnext2's test
  kNextName,  // nextname: the key of a for-in
  kNextValue, // nextvalue: the value of a for-each
  kClass,     // newclass: a class being defined
};

struct Value {
  std::string text;
  int prec = kPrecPrimary;
  std::string type;  // a type word known from a push, conversion or coerce
  Role role = Role::kPlain;
  bool sideEffect = false;
  bool isNot = false;         // made by not: `inner` is its operand
  std::string inner;
  int innerPrec = kPrecPrimary;
  int scopeKind = 0;          // kScope: 1 activation, 2 catch
  std::string objText;        // kHasNext, kNextName, kNextValue: the object iterated
};

Value Text(std::string text, int prec = kPrecPrimary) {
  Value v;
  v.text = std::move(text);
  v.prec = prec;
  return v;
}

std::string Wrap(const Value& v, int minPrec) { return v.prec < minPrec ? "(" + v.text + ")" : v.text; }

Value Negate(const Value& v) {
  if (v.isNot) return Text(v.inner, v.innerPrec);
  Value out = Text("!" + Wrap(v, kPrecUnary), kPrecUnary);
  out.isNot = true;
  out.inner = v.text;
  out.innerPrec = v.prec;
  return out;
}

Value Binary(const Value& l, const char* op, const Value& r, int prec) {
  return Text(Wrap(l, prec) + op + Wrap(r, prec + 1), prec);
}

struct Stack {
  std::vector<Value> values;
  std::vector<Value> scopes;

  Value Pop() {
    if (values.empty()) return Text("");
    Value v = std::move(values.back());
    values.pop_back();
    return v;
  }
  void Push(Value v) { values.push_back(std::move(v)); }
};

struct LoopCtx {
  int64_t breakIdx = -1;
  int64_t continueIdx = -1;
};

struct BodyShared {
  size_t steps = 0;       // instructions executed, over every attempt at structuring
  size_t stepBudget = 0;  // beyond it, what is left prints flat
  int recursion = 0;      // nested structured ranges, nested functions included
  std::map<int32_t, std::string> globalSlots;  // slot id: name, of the script the method belongs to
  std::set<const AbcMethod*> inProgress;
  size_t textSize = 0;
};

class CBody {
 public:
  CBody(const CAbcModel& model, const AbcMethod& method, BodyShared& shared, int nesting)
      : m_model(model), m_method(method), m_shared(shared), m_nNesting(nesting) {
    m_code = DecodeAvm2Code(method.m_vecCode.data(), method.m_vecCode.size());
    m_index.assign(method.m_vecCode.size() + 1, -1);
    for (size_t i = 0; i < m_code.size(); ++i) m_index[m_code[i].m_nOffset] = static_cast<int64_t>(i);
    m_index[method.m_vecCode.size()] = static_cast<int64_t>(m_code.size());
    for (const auto& ins : m_code) {
      if (ins.IsBranch()) m_targets.insert(ins.m_nTarget);
      for (int64_t t : ins.m_vecCaseTargets) m_targets.insert(t);
    }
    for (size_t k = 0; k < m_code.size(); ++k) {
      if (!m_code[k].IsBranch()) continue;
      const int64_t t = IndexOf(m_code[k].m_nTarget);
      if (t >= 0 && t <= static_cast<int64_t>(k)) m_backEdges[static_cast<size_t>(t)].push_back(k);
    }
    for (size_t k = 0; k < method.m_vecTraits.size(); ++k) {
      const AbcTrait& trait = *method.m_vecTraits[k];
      if (!trait.m_pSlot) continue;
      const int32_t id = trait.m_pSlot->m_nId ? trait.m_pSlot->m_nId : static_cast<int32_t>(k + 1);
      m_slots[id] = {PlainName(trait.m_pSlot->m_pName.get()), PlainName(trait.m_pSlot->m_pType)};
    }
  }

  void SetInitializer(bool on, const AbcClassInfo* owner) {
    m_bInitializer = on;
    m_pOwner = owner;
  }
  bool DeclaresValue(const std::string& name) const {
    if (!m_pOwner) return false;
    for (const auto& trait : m_pOwner->m_vecTraits) {
      if (trait->m_pSlot && trait->m_pSlot->m_pValue && !trait->m_pSlot->m_pValue->m_pClass &&
          PlainName(trait->m_pName) == name) {
        return true;
      }
    }
    return false;
  }

  void Run(std::string& out, int level) {
    Stack stack;
    m_pOut = &out;
    EmitRange(0, m_code.size(), level, stack, nullptr);
    FlushEffects(stack, level);
  }

 private:
  // --- lines and names --------------------------------------------------------------------------------------
  void Line(int level, const std::string& text) {
    if (m_shared.textSize > kMaxTextSize) {
      if (!m_bCutNoted) *m_pOut += "/* output truncated */\n";
      m_bCutNoted = true;
      return;
    }
    const size_t before = m_pOut->size();
    m_pOut->append(static_cast<size_t>(std::max(level, 0)), '\t');
    *m_pOut += text;
    *m_pOut += '\n';
    m_shared.textSize += m_pOut->size() - before;
  }

  int64_t IndexOf(int64_t offset) const {
    if (offset < 0 || offset >= static_cast<int64_t>(m_index.size())) return -1;
    return m_index[static_cast<size_t>(offset)];
  }
  std::string LabelName(int64_t offset) const { return "L" + std::to_string(offset); }

  std::string RegisterName(uint32_t r) const {
    if (r == 0) return "this";
    if (r <= static_cast<uint32_t>(m_method.m_nParamCount)) return "param" + std::to_string(r);
    if (r == static_cast<uint32_t>(m_method.m_nParamCount) + 1) {
      if (m_method.m_nFlags & kMethodNeedRest) return "rest";
      if (m_method.m_nFlags & kMethodNeedArguments) return "arguments";
    }
    return "_local_" + std::to_string(r);
  }
  bool IsDeclared(uint32_t r) const {
    return r <= static_cast<uint32_t>(m_method.m_nParamCount) + ((m_method.m_nFlags & (kMethodNeedRest | kMethodNeedArguments)) ? 1 : 0) ||
           m_declared.count(r);
  }

  const AbcMultiname* Name(uint32_t index) const { return m_model.GetMultiname(index); }

  // The name of a property access, popping the runtime parts the multiname kind asks for.
  struct PropName {
    std::string name;     // a plain name
    std::string runtime;  // the text of a runtime name: o[runtime]
    bool isRuntime = false;
    bool attribute = false;
  };
  PropName PopName(uint32_t index, Stack& stack) {
    PropName p;
    const AbcMultiname* m = Name(index);
    if (!m) {
      p.name = "__multiname_" + std::to_string(index) + "__";
      return p;
    }
    p.attribute = m->m_nKind == kMnQNameA || m->m_nKind == kMnRTQNameA || m->m_nKind == kMnRTQNameLA ||
                  m->m_nKind == kMnMultinameA || m->m_nKind == kMnMultinameLA;
    if (m->IsRuntimeName()) {
      p.isRuntime = true;
      p.runtime = stack.Pop().text;
    }
    if (m->IsRuntimeNamespace()) stack.Pop();
    p.name = m->m_strName;
    return p;
  }
  std::string Member(const Value& obj, const PropName& p) const {
    if (p.isRuntime) {
      if (obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kScope) return p.runtime;
      return Wrap(obj, kPrecPrimary) + "[" + p.runtime + "]";
    }
    const std::string name = (p.attribute ? "@" : "") + p.name;
    if (obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kScope || obj.text.empty()) {
      return name;
    }
    return Wrap(obj, kPrecPrimary) + "." + name;
  }
  std::string Args(Stack& stack, uint32_t argc) {
    argc = std::min<uint32_t>(argc, 1u << 16);
    std::vector<std::string> args(argc);
    for (uint32_t k = argc; k-- > 0;) args[k] = Wrap(stack.Pop(), kPrecAssign + 1);
    std::string text;
    for (uint32_t k = 0; k < argc; ++k) {
      if (k) text += ",";
      text += args[k];
    }
    return text;
  }

  // --- straight-line instructions ----------------------------------------------------------------------------
  void StoreLocal(uint32_t r, Value v, int level) {
    if (v.role == Role::kScope || v.role == Role::kThis || v.role == Role::kGlobal) {
      m_aliases[r] = v;  // the compiler keeps a scope object in a register
      return;
    }
    if (v.role == Role::kNextName || v.role == Role::kNextValue) {
      if (m_pForIn && m_pForIn->var.empty()) {
        m_pForIn->var = IsDeclared(r) ? RegisterName(r) : "var " + RegisterName(r) + (v.type.empty() ? "" : ":" + v.type);
        m_pForIn->each = v.role == Role::kNextValue;
        m_pForIn->obj = v.objText;
        m_declared.insert(r);
        return;
      }
    }
    m_aliases.erase(r);
    ReplaceCopies(*m_pStack, v, RegisterName(r));
    if (IsDeclared(r)) {
      Line(level, RegisterName(r) + " = " + v.text + ";");
      return;
    }
    m_declared.insert(r);
    Line(level, "var " + RegisterName(r) + (v.type.empty() ? "" : ":" + v.type) + " = " + v.text + ";");
  }

  Value LoadLocal(uint32_t r) const {
    if (auto it = m_aliases.find(r); it != m_aliases.end()) return it->second;
    Value v = Text(RegisterName(r));
    if (r == 0) v.role = Role::kThis;
    return v;
  }

  std::string SlotName(uint32_t slot, const Value& obj) const {
    if (obj.role == Role::kScope && obj.scopeKind == 2) return obj.text;
    if (obj.role == Role::kGlobal) {
      if (auto it = m_shared.globalSlots.find(static_cast<int32_t>(slot)); it != m_shared.globalSlots.end()) {
        return it->second;
      }
    }
    if (auto it = m_slots.find(static_cast<int32_t>(slot)); it != m_slots.end() && !it->second.first.empty()) {
      return it->second.first;
    }
    return "_slot" + std::to_string(slot);
  }

  void NestedFunction(uint32_t index, Stack& stack, int level) {
    const AbcMethod* m = m_model.GetMethod(index);
    if (!m) {
      stack.Push(Text("function( ) { /* missing method " + std::to_string(index) + " */ }"));
      return;
    }
    std::string sig = FormatMethodParams(m);
    std::string body;
    if (m_nNesting + 1 > kMaxNesting) {
      body = std::string(static_cast<size_t>(level + 1), '\t') + "/* nested function omitted: too deep */\n";
    } else if (m_shared.inProgress.count(m)) {
      body = std::string(static_cast<size_t>(level + 1), '\t') + "/* nested function omitted: it contains itself */\n";
    } else if (m->m_bHasBody) {
      m_shared.stepBudget += 64 * m->m_vecCode.size();
      m_shared.inProgress.insert(m);
      CBody nested(m_model, *m, m_shared, m_nNesting + 1);
      nested.Run(body, level + 1);
      m_shared.inProgress.erase(m);
    }
    const std::string indent(static_cast<size_t>(std::max(level, 0)), '\t');
    Value v = Text("function" + sig + "\n" + indent + "{\n" + body + indent + "}");
    stack.Push(std::move(v));
  }

  // A value stored while a copy of it stays on the stack (dup, then a store): the copy is now the stored
  // variable, so a call in it is not printed twice.
  static void ReplaceCopies(Stack& stack, const Value& v, const std::string& target) {
    if (!v.sideEffect) return;
    for (Value& other : stack.values) {
      if (other.sideEffect && other.text == v.text) other = Text(target);
    }
  }

  // A call whose value is left on the stack when the function returns still ran: it is a statement.
  void FlushEffects(Stack& stack, int level) {
    for (const Value& v : stack.values) {
      if (v.sideEffect) Line(level, v.text + ";");
    }
    stack.values.clear();
  }

  // Executes one instruction that is not a branch.
  void Step(const Avm2Instruction& ins, Stack& stack, int level) {
    m_pStack = &stack;
    ++m_shared.steps;
    const uint32_t a = ins.m_nOperand[0], b = ins.m_nOperand[1];
    auto binary = [&](const char* op, int prec) {
      Value r = stack.Pop(), l = stack.Pop();
      stack.Push(Binary(l, op, r, prec));
    };
    auto typed = [&](const char* type) {
      Value v = stack.Pop();
      v.type = type;
      stack.Push(std::move(v));
    };
    auto push = [&](std::string text, const char* type) {
      Value v = Text(std::move(text));
      v.type = type;
      stack.Push(std::move(v));
    };
    switch (ins.m_nOpcode) {
      // pushes
      case 0x20: push("null", ""); break;
      case 0x21: push("undefined", ""); break;
      case 0x22: push("undefined", ""); break;
      case 0x24: push(std::to_string(static_cast<int8_t>(a)), "int"); break;
      case 0x25: push(std::to_string(static_cast<int32_t>(a)), "int"); break;
      case 0x26: push("true", "Boolean"); break;
      case 0x27: push("false", "Boolean"); break;
      case 0x28: push("NaN", "Number"); break;
      case 0x2C: {
        const std::string* s = m_model.GetStringPtr(a);
        push(s ? QuoteAs3String(*s) : "__constant_pool_missing_" + std::to_string(a) + "__", "String");
        break;
      }
      case 0x2D: push(std::to_string(m_model.GetInt(a)), "int"); break;
      case 0x2E: push(std::to_string(m_model.GetUInt(a)), "uint"); break;
      case 0x2F: push(FormatAs3Number(m_model.GetDouble(a)), "Number"); break;
      case 0x31: push(QuoteAs3String(PlainName(m_model.GetNamespace(a))), "Namespace"); break;
      case 0x30:  // pushscope
      case 0x1C:  // pushwith
        stack.scopes.push_back(stack.Pop());
        break;
      case 0x1D:
        if (!stack.scopes.empty()) stack.scopes.pop_back();
        break;
      case 0x29: {  // pop: a call or an assignment whose value goes unused is a statement
        Value v = stack.Pop();
        if (v.sideEffect) Line(level, v.text + ";");
        break;
      }
      case 0x2A: {
        Value v = stack.Pop();
        stack.Push(v);
        stack.Push(v);
        break;
      }
      case 0x2B: {
        Value x = stack.Pop(), y = stack.Pop();
        stack.Push(std::move(x));
        stack.Push(std::move(y));
        break;
      }
      // locals
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: stack.Push(LoadLocal(ins.m_nOpcode - 0xD0u)); break;
      case 0x62: stack.Push(LoadLocal(a)); break;
      case 0xD4: case 0xD5: case 0xD6: case 0xD7: StoreLocal(ins.m_nOpcode - 0xD4u, stack.Pop(), level); break;
      case 0x63: StoreLocal(a, stack.Pop(), level); break;
      case 0x08: break;  // kill: the register's value is dead; nothing to say
      case 0x92: case 0xC2: Line(level, LoadLocal(a).text + "++;"); break;
      case 0x94: case 0xC3: Line(level, LoadLocal(a).text + "--;"); break;
      // scope
      case 0x5D: case 0x5E: {
        Value v = Text(PlainName(Name(a)));
        v.role = Role::kFound;
        stack.Push(std::move(v));
        break;
      }
      case 0x5F: stack.Push(Text(PlainName(Name(a)))); break;
      case 0x60: stack.Push(Text(PlainName(Name(a)))); break;
      case 0x64: {
        Value v = Text("");
        v.role = Role::kGlobal;
        stack.Push(std::move(v));
        break;
      }
      case 0x65: {
        if (a < stack.scopes.size()) {
          Value v = stack.scopes[a];
          if (v.role == Role::kPlain && v.text == "this") v.role = Role::kThis;
          stack.Push(std::move(v));
        } else {
          Value v = Text("");
          v.role = Role::kGlobal;
          stack.Push(std::move(v));
        }
        break;
      }
      case 0x57: {  // newactivation
        Value v = Text("");
        v.role = Role::kScope;
        v.scopeKind = 1;
        stack.Push(std::move(v));
        break;
      }
      case 0x5A: {  // newcatch
        Value v = Text(m_strCatchName.empty() ? "e" : m_strCatchName);
        v.role = Role::kScope;
        v.scopeKind = 2;
        stack.Push(std::move(v));
        break;
      }
      // properties
      case 0x66: {
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        stack.Push(Text(Member(obj, p)));
        break;
      }
      case 0x61: case 0x68: {
        Value v = stack.Pop();
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        if (v.role == Role::kClass && m_bInitializer) break;  // the class definition itself
        if (m_bInitializer && DeclaresValue(p.name)) break;     // the declaration shows the value already
        ReplaceCopies(stack, v, Member(obj, p));
        if ((v.role == Role::kNextName || v.role == Role::kNextValue) && m_pForIn && m_pForIn->var.empty()) {
          m_pForIn->var = Member(obj, p);
          m_pForIn->each = v.role == Role::kNextValue;
          m_pForIn->obj = v.objText;
          break;
        }
        Line(level, Member(obj, p) + " = " + v.text + ";");
        break;
      }
      case 0x04: {
        PropName p = PopName(a, stack);
        stack.Pop();
        stack.Push(Text("super." + (p.isRuntime ? "[" + p.runtime + "]" : p.name)));
        break;
      }
      case 0x05: {
        Value v = stack.Pop();
        PropName p = PopName(a, stack);
        stack.Pop();
        Line(level, "super." + (p.isRuntime ? "[" + p.runtime + "]" : p.name) + " = " + v.text + ";");
        break;
      }
      case 0x59: {
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        stack.Push(Text(Wrap(obj, kPrecPrimary) + ".." + (p.isRuntime ? "[" + p.runtime + "]" : p.name)));
        break;
      }
      case 0x6A: {
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        Value v = Text("delete " + Member(obj, p), kPrecUnary);
        v.sideEffect = true;
        stack.Push(std::move(v));
        break;
      }
      case 0x6C: {
        Value obj = stack.Pop();
        if (obj.role == Role::kScope || obj.role == Role::kGlobal) {
          stack.Push(Text(SlotName(a, obj)));
        } else {
          stack.Push(Text(Wrap(obj, kPrecPrimary) + "._slot" + std::to_string(a)));
        }
        break;
      }
      case 0x6D: {
        Value v = stack.Pop();
        Value obj = stack.Pop();
        if (obj.role == Role::kScope && obj.scopeKind == 2) break;  // the handler stores its exception
        if (obj.role == Role::kScope || obj.role == Role::kGlobal) {
          const std::string name = SlotName(a, obj);
          if (v.role == Role::kNextName || v.role == Role::kNextValue) {
            if (m_pForIn && m_pForIn->var.empty()) {
              m_pForIn->var = name;
              m_pForIn->each = v.role == Role::kNextValue;
              m_pForIn->obj = v.objText;
              break;
            }
          }
          if (obj.role == Role::kScope && !m_declaredSlots.count(a)) {
            m_declaredSlots.insert(a);
            auto it = m_slots.find(static_cast<int32_t>(a));
            const std::string type = it != m_slots.end() && !it->second.second.empty() ? ":" + it->second.second : "";
            Line(level, "var " + name + type + " = " + v.text + ";");
          } else {
            Line(level, name + " = " + v.text + ";");
          }
        } else {
          Line(level, Wrap(obj, kPrecPrimary) + "._slot" + std::to_string(a) + " = " + v.text + ";");
        }
        break;
      }
      case 0x6E: stack.Push(Text("_global_slot" + std::to_string(a))); break;
      case 0x6F: Line(level, "_global_slot" + std::to_string(a) + " = " + stack.Pop().text + ";"); break;
      // calls
      case 0x41: {
        std::string args = Args(stack, a);
        Value receiver = stack.Pop();
        Value f = stack.Pop();
        Value v = Text(Wrap(f, kPrecPrimary) + "(" + args + ")");
        if (receiver.role == Role::kPlain && !receiver.text.empty() && receiver.text != "null") {
          v = Text(Wrap(f, kPrecPrimary) + ".call(" + receiver.text + (args.empty() ? "" : "," + args) + ")");
        }
        v.sideEffect = true;
        stack.Push(std::move(v));
        break;
      }
      case 0x42: {
        std::string args = Args(stack, a);
        Value f = stack.Pop();
        Value v = Text("new " + Wrap(f, kPrecPrimary) + "(" + args + ")");
        v.sideEffect = true;
        stack.Push(std::move(v));
        break;
      }
      case 0x43: case 0x44: {
        std::string args = Args(stack, b);
        Value receiver = stack.Pop();
        std::string name;
        if (ins.m_nOpcode == 0x44) {
          const AbcMethod* m = m_model.GetMethod(a);
          name = m && m->m_pName ? m->m_pName->m_strName : m && !m->m_strMethodName.empty() ? m->m_strMethodName
                                                                                           : "method" + std::to_string(a);
        } else {
          name = "method" + std::to_string(a);
        }
        Value v = Text(Member(receiver, PropName{name, "", false, false}) + "(" + args + ")");
        v.sideEffect = true;
        stack.Push(std::move(v));
        break;
      }
      case 0x45: case 0x4E: {
        std::string args = Args(stack, b);
        PropName p = PopName(a, stack);
        stack.Pop();
        Value v = Text("super." + (p.isRuntime ? "[" + p.runtime + "]" : p.name) + "(" + args + ")");
        v.sideEffect = true;
        if (ins.m_nOpcode == 0x4E) {
          Line(level, v.text + ";");
        } else {
          stack.Push(std::move(v));
        }
        break;
      }
      case 0x46: case 0x4C: case 0x4F: case 0x4B: case 0x4D: {
        std::string args = Args(stack, b);
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        Value v = Text(Member(obj, p) + "(" + args + ")");
        v.sideEffect = true;
        if (ins.m_nOpcode == 0x4F) {
          Line(level, v.text + ";");
        } else {
          stack.Push(std::move(v));
        }
        break;
      }
      case 0x4A: {
        std::string args = Args(stack, b);
        PropName p = PopName(a, stack);
        Value obj = stack.Pop();
        Value v = Text("new " + Member(obj, p) + "(" + args + ")");
        v.sideEffect = true;
        v.type = p.name;
        stack.Push(std::move(v));
        break;
      }
      case 0x49: {
        std::string args = Args(stack, a);
        stack.Pop();
        Line(level, "super(" + args + ");");
        break;
      }
      case 0x53: {  // applytype: Vector.<T>
        std::string args = Args(stack, a);
        Value base = stack.Pop();
        stack.Push(Text(Wrap(base, kPrecPrimary) + ".<" + args + ">"));
        break;
      }
      case 0x40: NestedFunction(a, stack, level); break;
      case 0x58: {
        stack.Pop();
        const AbcClassInfo* info = m_model.GetInstance(a);
        Value v = Text(info ? PlainName(info->m_pName) : "__class_" + std::to_string(a) + "__");
        v.role = Role::kClass;
        stack.Push(std::move(v));
        break;
      }
      case 0x55: {
        const uint32_t n = std::min<uint32_t>(a, 1u << 15);
        std::vector<std::string> pairs(n);
        for (uint32_t k = n; k-- > 0;) {
          Value v = stack.Pop();
          Value key = stack.Pop();
          std::string kt = key.text;
          if (kt.size() >= 2 && kt.front() == '"' && kt.back() == '"') kt = kt.substr(1, kt.size() - 2);
          pairs[k] = kt + ":" + v.text;
        }
        std::string text = "{";
        for (uint32_t k = 0; k < n; ++k) text += (k ? "," : "") + pairs[k];
        stack.Push(Text(text + "}"));
        break;
      }
      case 0x56: {
        std::string args = Args(stack, a);
        push("[" + args + "]", "Array");
        break;
      }
      case 0x47:
        FlushEffects(stack, level);
        Line(level, "return;");
        break;
      case 0x48: {
        Value v = stack.Pop();
        FlushEffects(stack, level);
        Line(level, "return " + v.text + ";");
        break;
      }
      case 0x03: Line(level, "throw " + stack.Pop().text + ";"); break;
      // iteration
      case 0x32: {
        Value v = Text("hasnext2(" + LoadLocal(a).text + "," + LoadLocal(b).text + ")");
        v.role = Role::kHasNext;
        v.objText = LoadLocal(a).text;
        stack.Push(std::move(v));
        break;
      }
      case 0x1F: {
        Value index = stack.Pop(), obj = stack.Pop();
        Value v = Text("hasnext(" + obj.text + "," + index.text + ")");
        v.role = Role::kHasNext;
        v.objText = obj.text;
        stack.Push(std::move(v));
        break;
      }
      case 0x1E: case 0x23: {
        Value index = stack.Pop(), obj = stack.Pop();
        Value v = Text((ins.m_nOpcode == 0x1E ? "nextname(" : "nextvalue(") + obj.text + "," + index.text + ")");
        v.role = ins.m_nOpcode == 0x1E ? Role::kNextName : Role::kNextValue;
        v.objText = obj.text;
        stack.Push(std::move(v));
        break;
      }
      // conversions keep the text and change the type
      case 0x70: case 0x85: typed("String"); break;
      case 0x73: case 0x83: typed("int"); break;
      case 0x74: case 0x88: typed("uint"); break;
      case 0x75: case 0x84: typed("Number"); break;
      case 0x76: case 0x81: typed("Boolean"); break;
      case 0x77: case 0x89: typed("Object"); break;
      case 0x82: typed("*"); break;
      case 0x80: {
        Value v = stack.Pop();
        if (v.role == Role::kPlain) v.type = PlainName(Name(a));
        stack.Push(std::move(v));
        break;
      }
      case 0x78: case 0x71: case 0x72: break;  // checkfilter, escapes: the text stays
      case 0x86: {
        Value v = stack.Pop();
        stack.Push(Text(Wrap(v, kPrecRelational) + " as " + PlainName(Name(a)), kPrecRelational));
        break;
      }
      case 0xB2: {
        Value v = stack.Pop();
        stack.Push(Text(Wrap(v, kPrecRelational) + " is " + PlainName(Name(a)), kPrecRelational));
        break;
      }
      case 0x87: binary(" as ", kPrecRelational); break;
      case 0xB3: binary(" is ", kPrecRelational); break;
      case 0xB1: binary(" instanceof ", kPrecRelational); break;
      case 0xB4: binary(" in ", kPrecRelational); break;
      // operators
      case 0x90: case 0xC4: stack.Push(Text("-" + Wrap(stack.Pop(), kPrecUnary), kPrecUnary)); break;
      case 0x96: stack.Push(Negate(stack.Pop())); break;
      case 0x97: stack.Push(Text("~" + Wrap(stack.Pop(), kPrecUnary), kPrecUnary)); break;
      case 0x95: stack.Push(Text("typeof(" + stack.Pop().text + ")")); break;
      case 0x91: case 0xC0: stack.Push(Binary(stack.Pop(), "+", Text("1"), kPrecAdditive)); break;
      case 0x93: case 0xC1: stack.Push(Binary(stack.Pop(), "-", Text("1"), kPrecAdditive)); break;
      case 0xA0: case 0xC5: case 0x9B: case 0x9A: binary("+", kPrecAdditive); break;
      case 0xA1: case 0xC6: binary("-", kPrecAdditive); break;
      case 0xA2: case 0xC7: binary("*", kPrecMultiplicative); break;
      case 0xA3: binary("/", kPrecMultiplicative); break;
      case 0xA4: binary("%", kPrecMultiplicative); break;
      case 0xA5: binary("<<", kPrecShift); break;
      case 0xA6: binary(">>", kPrecShift); break;
      case 0xA7: binary(">>>", kPrecShift); break;
      case 0xA8: binary("&", kPrecBitAnd); break;
      case 0xA9: binary("|", kPrecBitOr); break;
      case 0xAA: binary("^", kPrecBitXor); break;
      case 0xAB: binary("==", kPrecEquality); break;
      case 0xAC: binary("===", kPrecEquality); break;
      case 0xAD: binary("<", kPrecRelational); break;
      case 0xAE: binary("<=", kPrecRelational); break;
      case 0xAF: binary(">", kPrecRelational); break;
      case 0xB0: binary(">=", kPrecRelational); break;
      case 0x06: Line(level, "default xml namespace = " + QuoteAs3String(m_model.GetString(a)) + ";"); break;
      case 0x07: Line(level, "default xml namespace = " + stack.Pop().text + ";"); break;
      // memory opcodes of compiled C code
      case 0x35: case 0x36: case 0x37: case 0x38: case 0x39: {
        static const char* kLoads[] = {"li8", "li16", "li32", "lf32", "lf64"};
        stack.Push(Text(std::string(kLoads[ins.m_nOpcode - 0x35]) + "(" + stack.Pop().text + ")"));
        break;
      }
      case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: {
        static const char* kStores[] = {"si8", "si16", "si32", "sf32", "sf64"};
        Value addr = stack.Pop(), v = stack.Pop();
        Line(level, std::string(kStores[ins.m_nOpcode - 0x3A]) + "(" + v.text + "," + addr.text + ");");
        break;
      }
      case 0x50: case 0x51: case 0x52: {
        static const char* kExt[] = {"sxi1", "sxi8", "sxi16"};
        stack.Push(Text(std::string(kExt[ins.m_nOpcode - 0x50]) + "(" + stack.Pop().text + ")"));
        break;
      }
      // no effect on the source text
      case 0x01: case 0x02: case 0x09: case 0xEF: case 0xF0: case 0xF1: case 0xF2: case 0xF3:
        break;
      default:
        Line(level, "// " + Avm2Mnemonic(ins.m_nOpcode) + (ins.m_bUnknown ? " (unknown opcode)" : "") +
                        " at " + std::to_string(ins.m_nOffset));
        break;
    }
  }

  // The condition under which a branch is taken (`taken`) or falls through.
  Value Condition(const Avm2Instruction& ins, Stack& stack, bool taken) {
    if (ins.m_nOpcode == 0x11 || ins.m_nOpcode == 0x12) {
      Value v = stack.Pop();
      const bool whenTrue = (ins.m_nOpcode == 0x11) == taken;
      return whenTrue ? v : Negate(v);
    }
    Value r = stack.Pop(), l = stack.Pop();
    struct Op { const char* op; bool negated; int prec; };
    Op op{"==", false, kPrecEquality};
    switch (ins.m_nOpcode) {
      case 0x0C: op = {"<", true, kPrecRelational}; break;
      case 0x0D: op = {"<=", true, kPrecRelational}; break;
      case 0x0E: op = {">", true, kPrecRelational}; break;
      case 0x0F: op = {">=", true, kPrecRelational}; break;
      case 0x13: op = {"==", false, kPrecEquality}; break;
      case 0x14: op = {"!=", false, kPrecEquality}; break;
      case 0x15: op = {"<", false, kPrecRelational}; break;
      case 0x16: op = {"<=", false, kPrecRelational}; break;
      case 0x17: op = {">", false, kPrecRelational}; break;
      case 0x18: op = {">=", false, kPrecRelational}; break;
      case 0x19: op = {"===", false, kPrecEquality}; break;
      case 0x1A: op = {"!==", false, kPrecEquality}; break;
      default: break;
    }
    Value base = Binary(l, op.op, r, op.prec);
    // Equality tests flip their operator; ordered tests keep it and negate, since NaN makes both false.
    const bool wantNegated = op.negated == taken;
    if (!wantNegated) return base;
    if (op.prec == kPrecEquality) {
      static const std::map<std::string, std::string> kFlip = {{"==", "!="}, {"!=", "=="}, {"===", "!=="}, {"!==", "==="}};
      return Binary(l, kFlip.at(op.op).c_str(), r, op.prec);
    }
    return Negate(base);
  }

  struct ForIn {
    std::string var;
    std::string obj;
    bool each = false;
  };

  // --- structure -------------------------------------------------------------------------------------------
  // A backward branch at k < end whose target is the instruction at i; the last one.
  int64_t BackEdgeTo(size_t i, size_t end, bool conditional) const {
    auto it = m_backEdges.find(i);
    if (it == m_backEdges.end()) return -1;
    const std::vector<size_t>& edges = it->second;  // in code order
    for (size_t n = edges.size(); n-- > 0;) {
      const size_t k = edges[n];
      if (k >= end) continue;
      const Avm2Instruction& ins = m_code[k];
      if (conditional ? ins.IsConditional() : ins.IsJump()) return static_cast<int64_t>(k);
    }
    return -1;
  }

  void EmitLoop(const std::string& head, size_t bodyBegin, size_t bodyEnd, int level, Stack& stack, LoopCtx loop,
                bool doWhile, const Avm2Instruction* tail, const std::string& tailCond) {
    (void)tail;
    if (!doWhile) {
      Line(level, head);
      Line(level, "{");
      EmitRange(bodyBegin, bodyEnd, level + 1, stack, &loop);
      Line(level, "}");
      return;
    }
    Line(level, "do");
    Line(level, "{");
    EmitRange(bodyBegin, bodyEnd, level + 1, stack, &loop);
    Line(level, "}while( " + tailCond + " );");
  }

  // Runs [begin, end) into a buffer of its own on a copy of the stack.
  std::string Capture(size_t begin, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    std::string buffer;
    std::string* saved = m_pOut;
    m_pOut = &buffer;
    EmitRange(begin, end, level, stack, loop);
    m_pOut = saved;
    return buffer;
  }

  // The start of a loop update in [begin, end): the earliest target of a jump in the range from which the
  // code runs straight to the end, entered nowhere else; -1 when there is none.
  int64_t LoopUpdateStart(size_t begin, size_t end) const {
    int64_t best = -1;
    for (size_t p = begin; p < end; ++p) {
      const Avm2Instruction& x = m_code[p];
      if (!x.IsJump()) continue;
      const int64_t t = IndexOf(x.m_nTarget);
      if (t <= static_cast<int64_t>(p) + 1 || t >= static_cast<int64_t>(end) || (best >= 0 && t >= best)) continue;
      bool straight = true;
      for (size_t q = static_cast<size_t>(t); q < end && straight; ++q) {
        const Avm2Instruction& y = m_code[q];
        if (y.IsBranch() || y.m_nOpcode == 0x1B || EndsFlow(y)) straight = false;
        if (q > static_cast<size_t>(t) && m_targets.count(static_cast<int64_t>(y.m_nOffset))) straight = false;
      }
      if (straight) best = t;
    }
    return best;
  }

  // Statement lines as one comma list for a for head; false when one of them cannot stand there.
  static bool JoinStatements(const std::string& lines, std::string& out) {
    out.clear();
    size_t pos = 0;
    while (pos < lines.size()) {
      size_t nl = lines.find('\n', pos);
      if (nl == std::string::npos) nl = lines.size();
      std::string line = lines.substr(pos, nl - pos);
      pos = nl + 1;
      const size_t first = line.find_first_not_of('\t');
      if (first == std::string::npos) continue;
      line = line.substr(first);
      if (line.size() < 2 || line.back() != ';' || line.rfind("var ", 0) == 0 || line.rfind("//", 0) == 0 ||
          line.find_first_of("{}") != std::string::npos) {
        return false;
      }
      line.pop_back();
      if (!out.empty()) out += ", ";
      out += line;
    }
    return !out.empty();
  }

  bool TryWhileWithEntryJump(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* outer) {
    const Avm2Instruction& ins = m_code[i];
    const int64_t c = IndexOf(ins.m_nTarget);
    if (c <= static_cast<int64_t>(i) + 1 || c >= static_cast<int64_t>(end) || i + 1 >= end) return false;
    const int64_t bodyOffset = static_cast<int64_t>(m_code[i + 1].m_nOffset);
    int64_t k = -1;
    for (size_t j = static_cast<size_t>(c); j < end; ++j) {
      if (m_code[j].IsConditional() && m_code[j].m_nTarget == bodyOffset) {
        k = static_cast<int64_t>(j);
        break;
      }
    }
    if (k < 0) return false;
    LoopCtx loop{k + 1, c};
    Stack condStack = stack;
    std::string condLines = Capture(static_cast<size_t>(c), static_cast<size_t>(k), level + 1, condStack, &loop);
    Value cond = Condition(m_code[static_cast<size_t>(k)], condStack, true);
    (void)outer;
    // The update of a for loop: a straight run at the end of the body that a jump in the body goes to (a
    // continue); it moves into the head, so the continue stays one.
    int64_t bodyEnd = c;
    std::string update;
    bool isFor = false;
    if (cond.role != Role::kHasNext && condLines.empty()) {
      const int64_t incr = LoopUpdateStart(i + 1, static_cast<size_t>(c));
      if (incr >= 0) {
        const std::set<uint32_t> declared = m_declared;
        Stack updateStack = stack;
        const std::string lines = Capture(static_cast<size_t>(incr), static_cast<size_t>(c), 0, updateStack, nullptr);
        if (JoinStatements(lines, update)) {
          isFor = true;
          bodyEnd = incr;
          loop.continueIdx = incr;
        } else {
          m_declared = declared;
        }
      }
    }
    ForIn forIn;
    ForIn* savedForIn = m_pForIn;
    if (cond.role == Role::kHasNext) m_pForIn = &forIn;
    Stack bodyStack = stack;
    std::string body = Capture(i + 1, static_cast<size_t>(bodyEnd), level + 1, bodyStack, &loop);
    m_pForIn = savedForIn;
    if (cond.role == Role::kHasNext && !forIn.var.empty()) {
      Line(level, std::string(forIn.each ? "for each( " : "for( ") + forIn.var + " in " + forIn.obj + " )");
    } else if (isFor) {
      Line(level, "for( ; " + cond.text + "; " + update + " )");
    } else if (condLines.empty()) {
      Line(level, "while( " + cond.text + " )");
    } else {
      Line(level, "while( true )");
    }
    Line(level, "{");
    *m_pOut += body;
    if (!condLines.empty()) {
      *m_pOut += condLines;
      Line(level + 1, "if( " + Negate(cond).text + " ) break;");
    }
    Line(level, "}");
    i = static_cast<size_t>(k) + 1;
    return true;
  }

  bool TrySwitch(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* outer) {
    const Avm2Instruction& ins = m_code[i];
    const int64_t t = IndexOf(ins.m_nTarget);
    if (t <= static_cast<int64_t>(i) || t >= static_cast<int64_t>(end)) return false;
    int64_t s = -1;
    for (size_t j = static_cast<size_t>(t); j < end; ++j) {
      if (m_code[j].m_nOpcode == 0x1B) {
        s = static_cast<int64_t>(j);
        break;
      }
      if (m_code[j].IsBranch() && IndexOf(m_code[j].m_nTarget) <= static_cast<int64_t>(i)) return false;
    }
    if (s < 0) return false;
    const Avm2Instruction& sw = m_code[static_cast<size_t>(s)];
    if (sw.m_bTruncated || sw.m_vecCaseTargets.empty()) return false;
    std::vector<int64_t> targets;
    for (int64_t off : sw.m_vecCaseTargets) {
      const int64_t idx = IndexOf(off);
      if (idx < 0 || idx > static_cast<int64_t>(end)) return false;
      if (!(idx > static_cast<int64_t>(i) && idx <= t) && idx != s + 1) return false;
      targets.push_back(idx);
    }
    // The table: the subject stored in a register, then a test per case value giving the case's index.
    Stack table = stack;
    std::string subject;
    std::map<int64_t, std::string> caseValues;
    std::string pending;
    std::string tableLines;
    std::string* saved = m_pOut;
    m_pOut = &tableLines;
    for (size_t j = static_cast<size_t>(t); j < static_cast<size_t>(s); ++j) {
      const Avm2Instruction& x = m_code[j];
      const uint8_t op = x.m_nOpcode;
      if ((op == 0x63 || (op >= 0xD4 && op <= 0xD7)) && subject.empty()) {
        subject = table.Pop().text;
        continue;
      }
      if (op == 0x1A || op == 0x19) {
        Value r = table.Pop(), l = table.Pop();
        pending = l.text;
        continue;
      }
      if (op == 0x10 || op == 0x09 || op == 0x08) continue;
      if ((op == 0x24 || op == 0x25 || op == 0x2D) && !pending.empty()) {
        const int64_t k = op == 0x24 ? static_cast<int8_t>(x.m_nOperand[0])
                                     : op == 0x25 ? static_cast<int32_t>(x.m_nOperand[0]) : m_model.GetInt(x.m_nOperand[0]);
        caseValues[k] = pending;
        pending.clear();
        continue;
      }
      if ((op == 0x62 || (op >= 0xD0 && op <= 0xD3)) && j + 1 < static_cast<size_t>(s) &&
          (m_code[j + 1].m_nOpcode == 0x1A || m_code[j + 1].m_nOpcode == 0x19)) {
        table.Push(Text(""));  // the register holding the subject
        continue;
      }
      if (x.IsBranch()) {
        m_pOut = saved;
        return false;
      }
      Step(x, table, level);
    }
    m_pOut = saved;
    if (subject.empty()) {
      // No register copy: the index itself is the subject.
      subject = table.values.empty() ? std::string("?") : table.values.back().text;
    }
    // Case bodies in code order.
    std::set<int64_t> starts;
    for (int64_t idx : targets) {
      if (idx != s + 1) starts.insert(idx);
    }
    const int64_t defaultIdx = targets[0];
    LoopCtx loop{s + 1, outer ? outer->continueIdx : -1};
    Line(level, "switch( " + subject + " )");
    Line(level, "{");
    *m_pOut += tableLines;
    std::vector<int64_t> order(starts.begin(), starts.end());
    for (size_t n = 0; n < order.size(); ++n) {
      const int64_t from = order[n];
      const int64_t to = n + 1 < order.size() ? order[n + 1] : t;
      for (size_t k = 1; k < targets.size(); ++k) {
        if (targets[k] != from) continue;
        auto it = caseValues.find(static_cast<int64_t>(k - 1));
        if (it != caseValues.end()) Line(level + 1, "case " + it->second + ":");
        else if (from != defaultIdx) Line(level + 1, "case " + std::to_string(k - 1) + ":");
      }
      if (from == defaultIdx) Line(level + 1, "default:");
      Stack caseStack = stack;
      EmitRange(static_cast<size_t>(from), static_cast<size_t>(to), level + 2, caseStack, &loop);
    }
    Line(level, "}");
    i = static_cast<size_t>(s) + 1;
    return true;
  }

  // The other switch shape: a chain of `value, subject, ifstricteq case` tests, then a jump to the default case
  // or past the switch.
  bool TryStrictEqSwitch(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* outer) {
    const int64_t t = IndexOf(m_code[i].m_nTarget);
    if (t <= static_cast<int64_t>(i) + 1 || t >= static_cast<int64_t>(end)) return false;
    std::string subject;
    std::vector<std::pair<int64_t, std::string>> cases;  // body start, case value
    size_t j = static_cast<size_t>(t);
    std::string scratchLines;
    std::string* saved = m_pOut;
    m_pOut = &scratchLines;
    bool ok = false;
    int64_t defaultIdx = -1;
    while (j < end) {
      size_t q = j;
      while (q < end && !m_code[q].IsBranch() && m_code[q].m_nOpcode != 0x1B) ++q;
      if (q >= end) break;
      const Avm2Instruction& test = m_code[q];
      const int64_t target = IndexOf(test.m_nTarget);
      if (test.IsJump()) {
        if (q != j) break;  // the default jump stands alone
        if (target > static_cast<int64_t>(i) && target <= t) defaultIdx = target;
        else if (target != static_cast<int64_t>(q) + 1) break;
        ok = !cases.empty();
        break;
      }
      if (test.m_nOpcode != 0x19 || target <= static_cast<int64_t>(i) || target > t) break;
      Stack scratch = stack;
      const size_t depth = scratch.values.size();
      for (size_t k = j; k < q; ++k) Step(m_code[k], scratch, level);
      if (!scratchLines.empty() || scratch.values.size() != depth + 2) break;
      Value r = scratch.Pop(), l = scratch.Pop();
      if (subject.empty()) subject = r.text;
      if (r.text != subject) break;
      cases.push_back({target, l.text});
      j = q + 1;
    }
    m_pOut = saved;
    if (!ok) return false;
    const int64_t after = static_cast<int64_t>(j) + 1;
    std::set<int64_t> starts;
    for (const auto& c : cases) starts.insert(c.first);
    if (defaultIdx >= 0) starts.insert(defaultIdx);
    LoopCtx loop{after, outer ? outer->continueIdx : -1};
    Line(level, "switch( " + subject + " )");
    Line(level, "{");
    std::vector<int64_t> order(starts.begin(), starts.end());
    for (size_t n = 0; n < order.size(); ++n) {
      const int64_t from = order[n];
      const int64_t to = n + 1 < order.size() ? order[n + 1] : t;
      for (const auto& c : cases) {
        if (c.first == from) Line(level + 1, "case " + c.second + ":");
      }
      if (from == defaultIdx) Line(level + 1, "default:");
      Stack caseStack = stack;
      EmitRange(static_cast<size_t>(from), static_cast<size_t>(to), level + 2, caseStack, &loop);
    }
    Line(level, "}");
    i = static_cast<size_t>(after);
    return true;
  }

  // A lookupswitch on the case number itself, its cases after it: switch( x ) { case 0: ... }.
  bool TryDenseSwitch(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* outer) {
    const Avm2Instruction& sw = m_code[i];
    if (sw.m_bTruncated || sw.m_vecCaseTargets.empty()) return false;
    std::vector<int64_t> targets;
    int64_t maxStart = -1;
    for (int64_t off : sw.m_vecCaseTargets) {
      const int64_t idx = IndexOf(off);
      if (idx <= static_cast<int64_t>(i) || idx > static_cast<int64_t>(end)) return false;
      targets.push_back(idx);
      maxStart = std::max(maxStart, idx);
    }
    // The end of the switch: where the cases' breaks go, past the last case's start.
    std::map<int64_t, int> exits;
    for (size_t p = i + 1; p < static_cast<size_t>(maxStart); ++p) {
      if (!m_code[p].IsJump()) continue;
      const int64_t t = IndexOf(m_code[p].m_nTarget);
      if (t > maxStart && t <= static_cast<int64_t>(end)) ++exits[t];
    }
    int64_t after = maxStart;
    int best = 0;
    for (const auto& [t, n] : exits) {
      if (n > best) {
        best = n;
        after = t;
      }
    }
    std::set<int64_t> starts;
    for (int64_t t : targets) {
      if (t < after) starts.insert(t);
    }
    Value index = stack.Pop();
    LoopCtx loop{after, outer ? outer->continueIdx : -1};
    Line(level, "switch( " + index.text + " )");
    Line(level, "{");
    std::vector<int64_t> order(starts.begin(), starts.end());
    for (size_t n = 0; n < order.size(); ++n) {
      const int64_t from = order[n];
      const int64_t to = n + 1 < order.size() ? order[n + 1] : after;
      for (size_t k = 1; k < targets.size(); ++k) {
        if (targets[k] == from) Line(level + 1, "case " + std::to_string(k - 1) + ":");
      }
      if (targets[0] == from) Line(level + 1, "default:");
      Stack caseStack = stack;
      EmitRange(static_cast<size_t>(from), static_cast<size_t>(to), level + 2, caseStack, &loop);
    }
    Line(level, "}");
    i = static_cast<size_t>(after);
    return true;
  }

  bool TryTry(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    const int64_t offset = static_cast<int64_t>(m_code[i].m_nOffset);
    // The widest unhandled try that starts here and fits the range.
    int best = -1;
    int64_t bestTo = -1;
    for (size_t e = 0; e < m_method.m_vecExceptions.size(); ++e) {
      const AbcException& x = m_method.m_vecExceptions[e];
      if (m_handled.count(e) || x.m_nFrom != offset) continue;
      const int64_t to = IndexOf(x.m_nTo);
      if (to <= static_cast<int64_t>(i) || to >= static_cast<int64_t>(end)) continue;
      if (to > bestTo) {
        bestTo = to;
        best = static_cast<int>(e);
      }
    }
    if (best < 0) return false;
    const AbcException& first = m_method.m_vecExceptions[static_cast<size_t>(best)];
    // Every handler of the same range, in code order; the try ends with a jump over them.
    std::vector<std::pair<int64_t, size_t>> handlers;
    for (size_t e = 0; e < m_method.m_vecExceptions.size(); ++e) {
      const AbcException& x = m_method.m_vecExceptions[e];
      if (m_handled.count(e) || x.m_nFrom != first.m_nFrom || x.m_nTo != first.m_nTo) continue;
      const int64_t target = IndexOf(x.m_nTarget);
      if (target < bestTo || target >= static_cast<int64_t>(end)) return false;
      handlers.push_back({target, e});
    }
    std::sort(handlers.begin(), handlers.end());
    std::vector<size_t> ids;
    for (const auto& h : handlers) ids.push_back(h.second);
    // Two entries with one handler are one catch.
    handlers.erase(std::unique(handlers.begin(), handlers.end(),
                               [](const auto& x, const auto& y) { return x.first == y.first; }),
                   handlers.end());
    // After the try: debug lines, then (usually) the jump over the handlers.
    int64_t after = static_cast<int64_t>(end);
    int64_t j = bestTo;
    while (j < handlers.front().first && IsNoOp(m_code[static_cast<size_t>(j)])) ++j;
    if (j < handlers.front().first && m_code[static_cast<size_t>(j)].IsJump()) {
      const int64_t over = IndexOf(m_code[static_cast<size_t>(j)].m_nTarget);
      if (over > handlers.back().first && over <= static_cast<int64_t>(end)) after = over;
      ++j;
    } else if (handlers.size() > 1) {
      // A try that cannot end normally (it throws or returns): the first handler's closing jump says where the
      // statement ends.
      const Avm2Instruction& close = m_code[static_cast<size_t>(handlers[1].first - 1)];
      const int64_t over = close.IsJump() ? IndexOf(close.m_nTarget) : -1;
      if (over > handlers.back().first && over <= static_cast<int64_t>(end)) after = over;
    }
    if (j != handlers.front().first) return false;  // something else sits between the try and its first handler
    m_handled.insert(ids.begin(), ids.end());
    Line(level, "try");
    Line(level, "{");
    EmitRange(i, static_cast<size_t>(bestTo), level + 1, stack, loop);
    Line(level, "}");
    for (size_t n = 0; n < handlers.size(); ++n) {
      const AbcException& x = m_method.m_vecExceptions[handlers[n].second];
      const int64_t from = handlers[n].first;
      int64_t to = n + 1 < handlers.size() ? handlers[n + 1].first : after;
      // A handler ends with a jump past the whole statement.
      if (to - 1 > from && m_code[static_cast<size_t>(to - 1)].IsJump() &&
          IndexOf(m_code[static_cast<size_t>(to - 1)].m_nTarget) == after) {
        --to;
      }
      const std::string var = PlainName(x.m_pVarName).empty() ? "e" : PlainName(x.m_pVarName);
      const std::string type = PlainName(x.m_pType);
      Line(level, "catch( " + var + (type.empty() ? "" : ":" + type) + " )");
      Line(level, "{");
      Stack handlerStack;
      handlerStack.Push(Text(var));
      const std::string savedName = m_strCatchName;
      m_strCatchName = var;
      EmitRange(static_cast<size_t>(from), static_cast<size_t>(to), level + 1, handlerStack, loop);
      m_strCatchName = savedName;
      Line(level, "}");
    }
    i = static_cast<size_t>(after);
    return true;
  }

  static bool EndsFlow(const Avm2Instruction& ins) {
    return ins.m_nOpcode == 0x47 || ins.m_nOpcode == 0x48 || ins.m_nOpcode == 0x03;
  }

  static bool IsNoOp(const Avm2Instruction& ins) {
    switch (ins.m_nOpcode) {
      case 0x02: case 0x09: case 0xEF: case 0xF0: case 0xF1: case 0xF2: return true;
      default: return false;
    }
  }

  // A dup, a test on it and a pop: the left side of && or ||.
  bool TryShortCircuit(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    if (i + 3 > end) return false;
    const Avm2Instruction& test = m_code[i + 1];
    if (test.m_nOpcode != 0x11 && test.m_nOpcode != 0x12) return false;
    if (m_code[i + 2].m_nOpcode != 0x29) return false;
    const int64_t l = IndexOf(test.m_nTarget);
    if (l <= static_cast<int64_t>(i) + 2 || l > static_cast<int64_t>(end)) return false;
    Stack right = stack;
    Value left = right.Pop();
    const size_t depth = right.values.size();
    std::string lines = Capture(i + 3, static_cast<size_t>(l), level, right, loop);
    if (!lines.empty() || right.values.size() != depth + 1) return false;
    Value r = right.Pop();
    stack.Pop();
    stack.Push(test.m_nOpcode == 0x12 ? Binary(left, "&&", r, kPrecAnd) : Binary(left, "||", r, kPrecOr));
    i = static_cast<size_t>(l);
    return true;
  }

  bool TryIf(size_t& i, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    const Avm2Instruction& ins = m_code[i];
    const int64_t t = IndexOf(ins.m_nTarget);
    if (t <= static_cast<int64_t>(i) || t > static_cast<int64_t>(end)) return false;
    Value cond = Condition(ins, stack, false);
    const size_t depth = stack.values.size();
    int64_t thenEnd = t, elseEnd = -1;
    if (t - 1 > static_cast<int64_t>(i)) {
      const Avm2Instruction& last = m_code[static_cast<size_t>(t - 1)];
      if (last.IsJump()) {
        const int64_t u = IndexOf(last.m_nTarget);
        const bool isLoopExit = loop && (u == loop->breakIdx || u == loop->continueIdx) && u != static_cast<int64_t>(end);
        if (u > t && u <= static_cast<int64_t>(end) && !isLoopExit) {
          thenEnd = t - 1;
          elseEnd = u;
        }
      }
    }
    Stack thenStack = stack;
    std::string thenLines = Capture(i + 1, static_cast<size_t>(thenEnd), level + 1, thenStack, loop);
    if (elseEnd < 0) {
      Line(level, "if( " + cond.text + " )");
      Line(level, "{");
      *m_pOut += thenLines;
      Line(level, "}");
      i = static_cast<size_t>(t);
      return true;
    }
    Stack elseStack = stack;
    std::string elseLines = Capture(static_cast<size_t>(t), static_cast<size_t>(elseEnd), level + 1, elseStack, loop);
    if (thenLines.empty() && elseLines.empty() && thenStack.values.size() == depth + 1 &&
        elseStack.values.size() == depth + 1) {
      Value a = thenStack.Pop(), b = elseStack.Pop();
      Value v = Text(Wrap(cond, kPrecOr) + " ? " + Wrap(a, kPrecTernary + 1) + " : " + Wrap(b, kPrecTernary), kPrecTernary);
      v.type = a.type == b.type ? a.type : "";
      stack.Push(std::move(v));
    } else {
      Line(level, "if( " + cond.text + " )");
      Line(level, "{");
      *m_pOut += thenLines;
      Line(level, "}");
      Line(level, "else");
      Line(level, "{");
      *m_pOut += elseLines;
      Line(level, "}");
    }
    i = static_cast<size_t>(elseEnd);
    return true;
  }

  void EmitRange(size_t begin, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    if (level > kMaxBlockDepth || m_shared.recursion > kMaxRecursion) {
      EmitFlat(begin, end, level, stack);
      return;
    }
    ++m_shared.recursion;
    EmitStructured(begin, end, level, stack, loop);
    --m_shared.recursion;
  }

  void EmitStructured(size_t begin, size_t end, int level, Stack& stack, const LoopCtx* loop) {
    size_t i = begin;
    while (i < end) {
      if (m_shared.steps > m_shared.stepBudget) {
        // Structuring has retried too much of this body: the rest is printed as it comes.
        if (!m_bFlatNoted) Line(level, "// the rest of this method is printed without its structure");
        m_bFlatNoted = true;
        EmitFlat(i, end, level, stack);
        return;
      }
      const Avm2Instruction& ins = m_code[i];
      if (ins.m_bTruncated) {
        Line(level, "// the code ends inside an instruction at " + std::to_string(ins.m_nOffset));
        ++i;
        continue;
      }
      if (!m_method.m_vecExceptions.empty() && TryTry(i, end, level, stack, loop)) continue;
      // A loop closed by a backward jump: the head tests and leaves forward.
      if (const int64_t k = BackEdgeTo(i, end, false); k >= 0) {
        LoopCtx inner{k + 1, static_cast<int64_t>(i)};
        size_t j = i;
        while (j < static_cast<size_t>(k) && !m_code[j].IsBranch() && m_code[j].m_nOpcode != 0x1B) ++j;
        Stack headStack = stack;
        if (j < static_cast<size_t>(k) && m_code[j].IsConditional() && IndexOf(m_code[j].m_nTarget) == k + 1) {
          std::string headLines = Capture(i, j, level + 1, headStack, &inner);
          if (headLines.empty()) {
            Value cond = Condition(m_code[j], headStack, false);
            if (cond.role == Role::kHasNext) {
              ForIn forIn;
              ForIn* savedForIn = m_pForIn;
              m_pForIn = &forIn;
              std::string body = Capture(j + 1, static_cast<size_t>(k), level + 1, stack, &inner);
              m_pForIn = savedForIn;
              Line(level, forIn.var.empty() ? "while( " + cond.text + " )"
                                            : std::string(forIn.each ? "for each( " : "for( ") + forIn.var + " in " +
                                                  forIn.obj + " )");
              Line(level, "{");
              *m_pOut += body;
              Line(level, "}");
              i = static_cast<size_t>(k) + 1;
              continue;
            }
            EmitLoop("while( " + cond.text + " )", j + 1, static_cast<size_t>(k), level, stack, inner, false,
                     nullptr, "");
            i = static_cast<size_t>(k) + 1;
            continue;
          }
        }
        EmitLoop("while( true )", i, static_cast<size_t>(k), level, stack, inner, false, nullptr, "");
        i = static_cast<size_t>(k) + 1;
        continue;
      }
      // A loop closed by a backward test: do/while.
      if (const int64_t k = BackEdgeTo(i, end, true); k >= 0 && !(i > begin && m_code[i - 1].IsJump() &&
                                                                   IndexOf(m_code[i - 1].m_nTarget) > static_cast<int64_t>(i) &&
                                                                   IndexOf(m_code[i - 1].m_nTarget) <= k)) {
        LoopCtx inner{k + 1, k};
        Line(level, "do");
        Line(level, "{");
        EmitRange(i, static_cast<size_t>(k), level + 1, stack, &inner);
        Value cond = Condition(m_code[static_cast<size_t>(k)], stack, true);
        Line(level, "}while( " + cond.text + " );");
        i = static_cast<size_t>(k) + 1;
        continue;
      }
      if (ins.m_nOpcode == 0x2A && TryShortCircuit(i, end, level, stack, loop)) continue;
      if (ins.IsBranch()) {
        const int64_t t = IndexOf(ins.m_nTarget);
        if (loop && t >= 0 && (t == loop->breakIdx || t == loop->continueIdx) && t != static_cast<int64_t>(end)) {
          const char* word = t == loop->breakIdx ? "break;" : "continue;";
          if (ins.IsJump()) {
            Line(level, word);
          } else {
            Line(level, "if( " + Condition(ins, stack, true).text + " ) " + word);
          }
          ++i;
          continue;
        }
        if (ins.IsJump()) {
          if (t == static_cast<int64_t>(end) || t == static_cast<int64_t>(i) + 1) {
            ++i;  // to where the flow goes anyway
            continue;
          }
          if (i > begin && EndsFlow(m_code[i - 1]) && !m_targets.count(static_cast<int64_t>(ins.m_nOffset))) {
            ++i;  // compilers leave a jump after a return; nothing reaches it
            continue;
          }
          if (TryStrictEqSwitch(i, end, level, stack, loop)) continue;
          if (TryWhileWithEntryJump(i, end, level, stack, loop)) continue;
          if (TrySwitch(i, end, level, stack, loop)) continue;
          Line(level, "// goto " + LabelName(ins.m_nTarget));
          m_gotoTargets.insert(ins.m_nTarget);
          ++i;
          continue;
        }
        if (TryIf(i, end, level, stack, loop)) continue;
        Line(level, "// if( " + Condition(ins, stack, true).text + " ) goto " + LabelName(ins.m_nTarget));
        m_gotoTargets.insert(ins.m_nTarget);
        ++i;
        continue;
      }
      if (ins.m_nOpcode == 0x1B && TryDenseSwitch(i, end, level, stack, loop)) continue;
      if (ins.m_nOpcode == 0x1B) {
        Value index = stack.Pop();
        std::string text = "// switch( " + index.text + " ) goto";
        for (int64_t target : ins.m_vecCaseTargets) text += " " + LabelName(target);
        Line(level, text);
        ++i;
        continue;
      }
      if (m_targets.count(static_cast<int64_t>(ins.m_nOffset)) && m_gotoTargets.count(static_cast<int64_t>(ins.m_nOffset))) {
        Line(level, "// " + LabelName(static_cast<int64_t>(ins.m_nOffset)) + ":");
      }
      Step(ins, stack, level);
      ++i;
    }
  }

  // Every instruction in order, branches as comments.
  void EmitFlat(size_t begin, size_t end, int level, Stack& stack) {
    for (size_t i = begin; i < end; ++i) {
      const Avm2Instruction& ins = m_code[i];
      if (m_targets.count(static_cast<int64_t>(ins.m_nOffset))) Line(level, "// " + LabelName(static_cast<int64_t>(ins.m_nOffset)) + ":");
      if (ins.IsJump()) {
        Line(level, "// goto " + LabelName(ins.m_nTarget));
      } else if (ins.IsBranch()) {
        Line(level, "// if( " + Condition(ins, stack, true).text + " ) goto " + LabelName(ins.m_nTarget));
      } else if (ins.m_nOpcode == 0x1B) {
        Line(level, "// switch( " + stack.Pop().text + " )");
      } else {
        Step(ins, stack, level);
      }
    }
  }

 public:
  // Offsets that some unstructured branch goes to: their labels print.
  void FindGotoTargets() {
    for (size_t k = 0; k < m_code.size(); ++k) {
      const Avm2Instruction& ins = m_code[k];
      if (k > 0 && EndsFlow(m_code[k - 1]) && !m_targets.count(static_cast<int64_t>(ins.m_nOffset))) continue;
      if (ins.IsBranch() || ins.m_nOpcode == 0x1B) {
        if (IndexOf(ins.m_nTarget) < 0 && ins.IsBranch()) m_bBadTargets = true;
      }
    }
  }
  bool BadTargets() const { return m_bBadTargets; }

 private:
  const CAbcModel& m_model;
  const AbcMethod& m_method;
  BodyShared& m_shared;
  int m_nNesting;
  std::vector<Avm2Instruction> m_code;
  std::vector<int64_t> m_index;
  std::set<int64_t> m_targets;
  std::set<int64_t> m_gotoTargets;
  std::map<size_t, std::vector<size_t>> m_backEdges;  // instruction: the backward branches to it
  std::map<int32_t, std::pair<std::string, std::string>> m_slots;  // slot id: name, type
  std::set<uint32_t> m_declared;
  std::set<uint32_t> m_declaredSlots;
  std::map<uint32_t, Value> m_aliases;
  std::set<size_t> m_handled;
  std::string m_strCatchName;
  ForIn* m_pForIn = nullptr;
  Stack* m_pStack = nullptr;  // the stack of the instruction being executed
  std::string* m_pOut = nullptr;
  bool m_bCutNoted = false;
  bool m_bBadTargets = false;
  bool m_bInitializer = false;
  bool m_bFlatNoted = false;
  const AbcClassInfo* m_pOwner = nullptr;
};

}  // namespace

bool DecompileMethodBody(const CAbcModel& model, const AbcMethod& method, std::string& out, int level,
                         bool initializer, const AbcClassInfo* owner) {
  if (!method.m_bHasBody) return false;
  BodyShared shared;
  shared.inProgress.insert(&method);
  shared.stepBudget = 64 * method.m_vecCode.size() + 100000;
  // The global object of a script holds the script's slots: they name what its code stores there.
  for (const auto& script : model.m_vecScripts) {
    bool mine = script->m_pInit == &method;
    for (const auto& trait : script->m_vecTraits) mine = mine || trait->m_pMethod == &method;
    if (!mine) continue;
    for (size_t k = 0; k < script->m_vecTraits.size(); ++k) {
      const AbcTrait& trait = *script->m_vecTraits[k];
      if (!trait.m_pSlot) continue;
      const int32_t id = trait.m_pSlot->m_nId ? trait.m_pSlot->m_nId : static_cast<int32_t>(k + 1);
      shared.globalSlots[id] = PlainName(trait.m_pSlot->m_pName.get());
    }
    break;
  }
  CBody body(model, method, shared, 0);
  body.FindGotoTargets();
  body.SetInitializer(initializer, owner);
  if (body.BadTargets()) {
    out.append(static_cast<size_t>(std::max(level, 0)), '\t');
    out += "// some branches of this method go outside its code\n";
  }
  body.Run(out, level);
  return true;
}

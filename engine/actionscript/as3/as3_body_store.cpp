// Stores, and the values that wait on the stack while statements are printed. The text of a value is printed
// where it is used, which may be after statements that come later in the code: such a statement must not change
// what the value reads, and a value that does something (a call) must not run after it. Increments written back
// and assignments whose value is used again become expressions where their value is used (i++, ++i, a = b = c);
// anything else a statement could alter is kept in a variable of its own first.
#include <algorithm>
#include <cstring>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/actionscript/as3/as3_body.h"
#include "engine/actionscript/print/text_forms.h"

namespace as3 {

namespace {

using Op = Avm2Op;

bool IsNoOp(Avm2Op op) { return Avm2DoesNothing(op) || op == Op::Timestamp; }

// The register an instruction reads or writes, or -1.
int64_t LocalOf(const Avm2Instruction& ins, Op form) {
  if (form == Op::GetLocal || form == Op::SetLocal) return Avm2LocalRegister(ins, form == Op::SetLocal);
  return ins.m_nOpcode == form ? static_cast<int64_t>(ins.m_nOperand[0]) : -1;
}

bool IsScopeRole(const Value& v) { return v.role != Role::kPlain; }

// The value kept in variable `name`: it reads nothing that a statement changes and does nothing.
Value NamedValue(const Value& v, const std::string& name) {
  Value out = Text(name);
  out.type = v.type;
  out.id = v.id;
  out.temp = true;
  return out;
}

}  // namespace

std::optional<Avm2Instruction> CAs3Body::NextIns(uint32_t after) const {
  for (uint32_t k = after + 1; k < m_nExecEnd; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins) return std::nullopt;  // a try starts
    if (!IsNoOp(ins->m_nOpcode)) return ins;
  }
  return std::nullopt;
}

// A register the compiler only uses to hold a value for a moment: set here, read back and killed before the run
// ends (and before it is set again).
bool CAs3Body::IsTemporary(uint32_t r) const {
  // a register passing a part of an expression on to the next instruction (a source's variable is stored by a
  // statement of its own, with the stack empty)
  if (m_setPassing.count(r) && std::any_of(m_pStack->values.begin(), m_pStack->values.end(),
                                           [](const Value& v) { return v.role != Role::kDispatch; })) {
    const std::optional<Avm2Instruction> next = NextIns(m_nExecAt);
    if (next && LocalOf(*next, Op::GetLocal) == r) return true;
  }
  uint32_t end = m_nExecEnd;
  int reads = 0;
  bool through = false;
  for (uint32_t k = m_nExecAt + 1; k < end; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (ins && ins->IsJump()) {  // a way out through a finally block goes on with the code it leads to
      if (const FinallyExit* exit = FinallyExitAt(static_cast<size_t>(ItemAt(k).m_nIns))) {
        k = static_cast<uint32_t>(InsFlow(exit->m_nFrom)) - 1;
        end = static_cast<uint32_t>(InsFlow(exit->m_nTo));
        through = true;
        continue;
      }
    }
    if (!ins || ins->IsBranch() || ins->m_nOpcode == Op::LookupSwitch) return false;
    // the return a finally block goes on to, which reads it once
    if (through && ins->m_nOpcode == Op::ReturnValue && LocalOf(*Ins(k - 1), Op::GetLocal) == r) return reads == 1;
    if (LocalOf(*ins, Op::GetLocal) == r) ++reads;
    const Avm2Op op = ins->m_nOpcode;
    if (LocalOf(*ins, Op::Kill) == r) return true;
    if (LocalOf(*ins, Op::SetLocal) == r) return false;
    if ((op == Op::IncLocal || op == Op::DecLocal || op == Op::IncLocalI || op == Op::DecLocalI) &&
        ins->m_nOperand[0] == r)
      return false;
    if (op == Op::HasNext2 && (ins->m_nOperand[0] == r || ins->m_nOperand[1] == r)) return false;
  }
  return false;
}

bool CAs3Body::ReadAgain(uint32_t r) const {
  for (uint32_t k = m_nExecAt + 1; k < m_nExecEnd; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins) return true;
    if (LocalOf(*ins, Op::GetLocal) == r) return true;
    if (LocalOf(*ins, Op::Kill) == r || LocalOf(*ins, Op::SetLocal) == r) return false;
    if (ins->m_nOpcode == Op::ReturnVoid || ins->m_nOpcode == Op::ReturnValue || ins->m_nOpcode == Op::Throw)
      return false;  // the end
  }
  return true;
}

int64_t CAs3Body::TempReadNext(uint32_t id) const {
  if (id == 0) return -1;
  const std::optional<Avm2Instruction> next = NextIns(m_nExecAt);
  if (!next) return -1;
  const int64_t r = LocalOf(*next, Op::GetLocal);
  const auto it = r >= 0 ? m_temps.find(static_cast<uint32_t>(r)) : m_temps.end();
  return it != m_temps.end() && it->second.value.id == id ? r : -1;
}

std::string CAs3Body::ObjectKey(const Value& obj) {
  switch (obj.role) {
    case Role::kFound: return "found:" + obj.text;
    case Role::kGlobal: return "global";
    case Role::kScope: return "scope" + std::to_string(obj.scopeKind) + ":" + obj.text;
    case Role::kThis: return "this";
    default: return obj.id ? "#" + std::to_string(obj.id) : std::string();
  }
}

bool CAs3Body::CopyExists(uint32_t id) const {
  if (id == 0) return false;
  for (const Value& v : m_pStack->values) {
    if (v.id == id) return true;
  }
  for (const auto& [r, temp] : m_temps) {
    if (temp.value.id == id) return true;
  }
  return false;
}

void CAs3Body::Resolve(Value& v) const {
  if (v.id == 0) return;
  if (const auto it = m_mapNamed.find(v.id); it != m_mapNamed.end()) v = NamedValue(v, it->second);
}

void CAs3Body::Materialize(Value& v, int level) {
  if (v.id == 0) v.id = ++m_nLastId;
  Resolve(v);
  if (IsScopeRole(v)) return;
  if (m_mapNamed.count(v.id)) return;
  const std::string name = "_temp_" + std::to_string(++m_nTemps);
  Value shown = v;
  DropConversion(shown, v.type);  // the variable's type converts it
  Line(level, {"var ", name, TypeSuffix(v.type), " = ", shown.text, ";"});
  for (size_t k = 0; k < v.vecElements.size(); ++k)  // the elements of a vector stored so far
    Line(level, name + "[" + std::to_string(k) + "] = " + v.vecElements[k] + ";");
  m_mapNamed[v.id] = name;
  const Value named = NamedValue(v, name);
  for (Value& other : m_pStack->values) {
    if (other.id == v.id) other = named;
  }
  for (auto& [r, temp] : m_temps) {
    if (temp.value.id == v.id) temp.value = named;
  }
  v = named;
}

void CAs3Body::KeepPending(const Change& change, int level, uint32_t before) {
  auto unsafe = [&](const Value& v) {  // a copy without text goes with the literal it copies
    return !IsScopeRole(v) && !v.literalRef && v.id < before && !m_mapNamed.count(v.id) &&
           (v.sideEffect || (v.regs & change.regs) != 0 || (change.heap && v.heap));
  };
  // in the order they ran
  std::vector<std::pair<uint32_t, Value>> pending;
  for (const Value& v : m_pStack->values) {
    if (unsafe(v)) pending.push_back({v.id, v});
  }
  for (const auto& [r, temp] : m_temps) {
    if (unsafe(temp.value)) pending.push_back({temp.value.id, temp.value});
  }
  std::sort(pending.begin(), pending.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& [id, v] : pending) Materialize(v, level);
}

bool CAs3Body::VectorElement(Stack& stack, const std::string& index, const Value& v) {
  const size_t n = stack.values.size();
  if (n < 2) return false;
  const Value& obj = stack.values[n - 1];
  Value& copy = stack.values[n - 2];
  if (obj.id == 0 || copy.id != obj.id || copy.vecLength == 0 || index != std::to_string(copy.vecElements.size()) ||
      m_mapNamed.count(obj.id))
    return false;
  stack.values.pop_back();
  Value element = v;
  DropConversion(element, copy.vecType);  // the vector's element type converts it
  copy.vecElements.push_back(Wrap(element, kPrecAssign + 1));
  Depend(copy, v);
  if (copy.vecElements.size() == copy.vecLength) {  // all there: a vector literal
    std::string text = "new <" + copy.vecType + ">[";
    for (size_t k = 0; k < copy.vecElements.size(); ++k) text += (k ? "," : "") + copy.vecElements[k];
    copy.text = text + "]";
    copy.vecLength = 0;
    copy.vecElements.clear();
  }
  return true;
}

void CAs3Body::StartLiteral(Value& v, uint8_t kind, uint32_t count) const {
  if (flow::CRawForms::On()) return;
  v.literal = kind;
  v.literalCount = count;
  v.literalAt = m_nExecAt;
}

bool CAs3Body::LiteralElement(Stack& stack, const PropName& p, const Value& v) {
  const size_t n = stack.values.size();
  if (n < 1) return false;
  const Value& obj = stack.values[n - 1];
  if (obj.id == 0 || v.id == obj.id || m_mapNamed.count(obj.id)) return false;
  // Where the literal is kept: below its copy (dup), or in a compiler's temporary register that the store read
  // it from. A literal made by a call (new Object()) only: any other use of the register's copy keeps it in a
  // variable first, so the literal stops there.
  Value* holder = nullptr;
  bool inTemp = false;
  if (n >= 2 && obj.literalRef && stack.values[n - 2].id == obj.id) {
    holder = &stack.values[n - 2];
  } else if (obj.literal != Value::kNoLiteral && obj.sideEffect) {
    for (auto& [r, temp] : m_temps) {
      if (temp.value.id == obj.id && temp.value.literal != Value::kNoLiteral) holder = &temp.value;
    }
    inTemp = true;
  }
  if (!holder || holder->literal == Value::kNoLiteral) return false;
  for (size_t k = 0; k + 1 < n; ++k) {  // nothing else holds it
    if (stack.values[k].id == obj.id && &stack.values[k] != holder) return false;
  }
  size_t temps = 0;
  for (const auto& [r, temp] : m_temps) temps += temp.value.id == obj.id ? 1 : 0;
  if (temps != (inTemp ? 1u : 0u)) return false;
  Value& copy = *holder;
  // the stores run one after another: no branch leads between them
  const uint32_t last = m_code.Offset(static_cast<size_t>(ItemAt(copy.literalAt).m_nIns));
  const uint32_t here = m_code.Offset(static_cast<size_t>(ItemAt(m_nExecAt).m_nIns));
  const auto target = std::upper_bound(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), last);
  if (target != m_vecTargetOffsets.end() && *target <= here) return false;
  std::string element;
  if (copy.literal == Value::kArrayLiteral) {
    if (!p.isRuntime || !p.ns.empty() || p.runtime != std::to_string(copy.literalCount)) return false;
    element = Wrap(v, kPrecAssign + 1);
  } else {
    if (p.isRuntime || p.attribute || !p.ns.empty() || p.name.empty()) return false;
    element = (IsIdentifier(p.name) && !IsReservedWord(p.name) ? p.name : QuoteString(p.name)) + ":" +
              Wrap(v, kPrecAssign + 1);
  }
  stack.values.pop_back();
  const char open = copy.literal == Value::kArrayLiteral ? '[' : '{';
  const char close = copy.literal == Value::kArrayLiteral ? ']' : '}';
  if (copy.literalCount == 0) {
    copy.text.assign(1, open);
  } else {
    copy.text.pop_back();
    copy.text += ',';
  }
  copy.text += element;
  copy.text += close;
  copy.prec = kPrecPrimary;
  ++copy.literalCount;
  copy.literalAt = m_nExecAt;
  Depend(copy, v);
  return true;
}

Value CAs3Body::Take(Stack& stack, int level) {
  Value v = stack.Pop();
  Resolve(v);
  if (v.vecLength > 0) Materialize(v, level);  // a vector whose elements are not all there yet
  if (v.sideEffect && CopyExists(v.id)) {
    KeepPending(Change{}, level, v.id);  // what ran before it
    Materialize(v, level);
  }
  Depend(stack.popped, v);
  return v;
}

void CAs3Body::Effect(int level, const Change& change, const std::string& text) {
  KeepPending(change, level);
  Line(level, StatementText(text));
}

void CAs3Body::DropTemp(uint32_t r, int level) {
  const auto it = m_temps.find(r);
  if (it == m_temps.end()) return;
  Temp temp = std::move(it->second);
  m_temps.erase(it);
  // an assignment left in the register that nothing read still ran
  if (!temp.read && temp.value.sideEffect && !CopyExists(temp.value.id)) {
    Resolve(temp.value);
    if (temp.value.sideEffect) Effect(level, Change{0, true}, temp.value.text + ";");
  }
}

namespace {

// The compound form of the statement that stores v into target ("x += y", "x++" for x = x + 1 on a number) when
// v is an operation whose left operand reads target itself; empty when the store is a plain assignment.
std::string CompoundStoreText(const std::string& target, const Value& v, bool leftIsTarget) {
  if (!leftIsTarget || !v.binOp || !v.binOp->m_bCompound || !v.left || !v.right || flow::CRawForms::On()) return {};
  const std::string_view op = v.binOp->m_strText;
  const bool number = v.left->type == "int" || v.left->type == "uint" || v.left->type == "Number";
  if (number && v.right->text == "1" && (op == "+" || op == "-")) return target + (op == "+" ? "++;" : "--;");
  return target + " " + std::string(op) + "= " + Wrap(*v.right, kPrecAssign) + ";";
}

// The property that a value read, as StoreProperty and StoreSlot name it.
bool ReadsProperty(const Value* read, const std::string& key, const std::string& name, bool runtime, uint32_t id) {
  return read && !key.empty() && read->propObj == key && read->propName == name && read->propRuntime == runtime &&
         (!runtime || read->propIndex == id);
}

}  // namespace

void CAs3Body::StoreLine(const std::string& target, const Value& v, bool leftIsTarget, int level) {
  const std::string compound = CompoundStoreText(target, v, leftIsTarget);
  if (!compound.empty()) {
    Line(level, StatementText(compound));
  } else if (!target.empty() && target[0] == '{') {
    Line(level, {StatementText(target), " = ", v.text, ";"});
  } else {
    Line(level, {target, " = ", v.text, ";"});
  }
}

bool CAs3Body::StoreInPlace(const std::string& target, bool sameRead, Value& v, const Change& change, int level) {
  Stack& stack = *m_pStack;
  Value* top = stack.values.empty() ? nullptr : &stack.values.back();
  auto expression = [&](std::string text, int prec) {
    Value e = Text(std::move(text), prec);
    Depend(e, v);
    e.regs |= change.regs;
    e.heap = e.heap || change.heap;
    e.sideEffect = true;
    e.type = v.type;
    return e;
  };
  if (sameRead && v.stepOf) {
    const char* op = v.step > 0 ? "++" : "--";
    if (top && top->id != 0 && top->id == v.stepOf->id) {  // the value read stays: x++
      *top = expression(target + op, kPrecPostfix);
      return true;
    }
    if (top && top->id != 0 && top->id == v.id) {  // the new value stays: ++x
      *top = expression(op + target, kPrecUnary);
      return true;
    }
    if (const int64_t r = TempReadNext(v.id); r >= 0) {  // the new value goes on through a temporary
      m_temps[static_cast<uint32_t>(r)] = {expression(op + target, kPrecUnary), false};
      return true;
    }
    if (const int64_t r = TempReadNext(v.stepOf->id); r >= 0) {  // the value read goes on through one
      m_temps[static_cast<uint32_t>(r)] = {expression(target + op, kPrecPostfix), false};
      return true;
    }
    Effect(level, change, target + op + ";");
    return true;
  }
  if (v.id == 0) return false;
  if (top && top->id == v.id) {  // dup, then the store: the value stays as the assignment's
    *top = expression(target + " = " + Wrap(v, kPrecAssign), kPrecAssign);
    return true;
  }
  if (const int64_t r = TempReadNext(v.id); r >= 0) {
    m_temps[static_cast<uint32_t>(r)] = {expression(target + " = " + Wrap(v, kPrecAssign), kPrecAssign), false};
    return true;
  }
  return false;
}

bool CAs3Body::ForInVariable(const Value& v, const std::string& target, Value read) {
  if ((v.role != Role::kNextName && v.role != Role::kNextValue) || !m_pForIn || !m_pForIn->var.empty()) return false;
  m_pForIn->var = target;
  m_pForIn->each = v.role == Role::kNextValue;
  m_pForIn->obj = v.objText;
  // A copy the store left (dup, then the store) is the value just stored: it reads the variable, and is no
  // property read of the source where it goes unused.
  read.id = v.id;
  read.type = v.type;
  for (Value& other : m_pStack->values) {
    if (v.id != 0 && other.id == v.id) other = read;
  }
  for (auto& [r, temp] : m_temps) {
    if (v.id != 0 && temp.value.id == v.id) temp.value = read;
  }
  return true;
}

std::string CAs3Body::SlotTarget(const Value& obj, uint32_t slot) const {
  if (obj.role == Role::kScope || obj.role == Role::kGlobal) return SlotName(slot, obj);
  return Receiver(obj) + "._slot" + std::to_string(slot);
}

void CAs3Body::StoreLocal(uint32_t r, Value v, int level) {
  if (v.role == Role::kScope || v.role == Role::kGlobal || v.role == Role::kFound || v.role == Role::kDispatch) {
    m_aliases[r] = v;  // the compiler keeps a scope object or a finally block's way on in a register
    return;
  }
  // `nextvalue; dup; setlocal T; <store into the loop's variable>; getlocal T; kill T`: the compiler's temporary
  // holds the copy an assignment leaves, and the loop's variable is the other store.
  const bool tempCopy = v.id != 0 && CopyExists(v.id) && IsTemporary(r);
  if (!tempCopy &&
      ForInVariable(v, IsDeclared(r) ? RegisterName(r) : "var " + RegisterName(r) + TypeSuffix(DeclarationType(r, v)),
                    [&] {
                      Value read = Text(RegisterName(r));
                      read.reg = r;
                      read.regs = RegisterBit(r);
                      return read;
                    }())) {
    m_declared.emplace(r, DeclarationType(r, v));
    return;
  }
  Resolve(v);
  DropTemp(r, level);
  m_aliases.erase(r);
  if (static_cast<int64_t>(r) == m_nCompletion) {  // the value an initialiser gives back: only what it does stays
    if (v.sideEffect && !CopyExists(v.id)) Effect(level, Change{0, true}, v.text + ";");
    return;
  }
  if (!flow::CRawForms::On() && ForInRegister(r, v)) return;
  if (IsTemporary(r)) {
    if (v.id == 0) v.id = ++m_nLastId;
    // a copy of what stays on the stack that nothing reads back is no copy at all
    const bool dead = !ReadAgain(r) && !m_pStack->values.empty() && m_pStack->values.back().id == v.id;
    m_temps[r] = {dead ? Value() : std::move(v), dead};
    return;
  }
  const std::optional<Avm2Instruction> next = Ins(m_nExecAt + 1);  // the with block starts a run of its own
  if (next && next->m_nOpcode == Op::PushWith && !m_pStack->values.empty() && m_pStack->values.back().id == v.id &&
      v.id != 0) {
    m_aliases[r] = v;  // the object of a with statement, kept for the handlers that restore the scope
    return;
  }
  const bool declared = IsDeclared(r);
  const std::string type = declared ? DeclaredType(r) : DeclarationType(r, v);
  if (type == v.convType) DropConversion(v);  // the variable's type makes the conversion
  const Change change{RegisterBit(r), false};
  const bool sameRead = v.step != 0 && v.stepOf && v.stepOf->reg == static_cast<int64_t>(r);
  if (sameRead || (v.id != 0 && !m_pStack->values.empty() && m_pStack->values.back().id == v.id) ||
      TempReadNext(v.id) >= 0) {
    if (!declared && !sameRead) {
      m_declared.emplace(r, type);
      m_strHoisted += "var " + RegisterName(r) + TypeSuffix(type) + ";\n";
    }
    if (StoreInPlace(RegisterName(r), sameRead, v, change, level)) return;
  }
  if (!declared && ReplacedDefault(r, v)) return;
  KeepPending(change, level);
  Resolve(v);
  if (declared) {
    StoreLine(RegisterName(r), v, v.left && v.left->reg == static_cast<int64_t>(r), level);
    return;
  }
  m_declared.emplace(r, type);
  Line(level, {"var ", RegisterName(r), TypeSuffix(type), " = ", v.text, ";"});
}

bool CAs3Body::ForInRegister(uint32_t r, const Value& v) {
  if (m_setForInIndexes.count(r)) return v.role == Role::kPlain && v.text == "0" && !v.sideEffect;
  // A value that does something stays in its register: where the loop's variable is not found, the code that
  // reads the object prints it at each read.
  if (!m_setForInObjects.count(r) || v.role != Role::kPlain || v.sideEffect || CopyExists(v.id)) return false;
  // the loop's test comes next (the jump to it first): the object is evaluated where the head names it
  size_t i = static_cast<size_t>(ItemAt(m_nExecAt).m_nIns) + 1;
  auto pastNoOps = [&] {
    while (i < m_code.size() && IsNoOp(m_code[i].m_nOpcode)) ++i;
  };
  pastNoOps();
  // (the later compiler sets the index to 0 after the object)
  if (i + 1 < m_code.size() && m_code[i].m_nOpcode == Op::PushByte && m_code[i].m_nOperand[0] == 0) {
    const int64_t index = Avm2LocalRegister(m_code[i + 1], true);
    if (index >= 0 && m_setForInIndexes.count(static_cast<uint32_t>(index))) {
      i += 2;
      pastNoOps();
    }
  }
  if (i < m_code.size() && m_code[i].IsJump()) {
    const int64_t target = IndexOf(m_code[i].m_nTarget);
    if (target < 0) return false;
    i = static_cast<size_t>(target);
    pastNoOps();
  }
  if (i >= m_code.size() || m_code[i].m_nOpcode != Op::HasNext2 || m_code[i].m_nOperand[0] != r) return false;
  ++i;
  pastNoOps();
  if (i >= m_code.size() || m_code[i].m_nOpcode != Op::IfTrue) return false;  // the test of a loop
  m_aliases[r] = v;
  return true;
}

bool CAs3Body::ReplacedDefault(uint32_t r, const Value& v) const {
  if (flow::CRawForms::On() || v.role != Role::kPlain || v.sideEffect || v.heap || v.regs != 0 || v.temp ||
      CopyExists(v.id))
    return false;
  auto isConstant = [](Avm2Op op) {
    return (op >= Op::PushNull && op <= Op::PushNaN && op != Op::NextValue) ||
           (op >= Op::PushString && op <= Op::PushDouble);
  };
  auto isConversion = [](Avm2Op op) {
    return op == Op::ConvertS || (op >= Op::ConvertI && op <= Op::ConvertO) || op == Op::Coerce ||
           (op >= Op::CoerceA && op <= Op::CoerceS) || op == Op::CoerceU || op == Op::CoerceO;
  };
  const size_t at = static_cast<size_t>(ItemAt(m_nExecAt).m_nIns);
  if (at == 0) return false;
  // the instructions that made the value: a constant, perhaps converted
  size_t first = at - 1;
  if (isConversion(m_code[first].m_nOpcode) && first > 0) --first;
  if (!isConstant(m_code[first].m_nOpcode)) return false;
  const size_t made = at - first;
  const uint8_t* code = m_method.m_vecCode.data();
  const uint32_t from = m_code.Offset(first), length = m_code.Offset(at) - from;
  constexpr size_t kMaxScan = 4096;  // a bounded look ahead: hoisted defaults stand close to their stores
  for (size_t i = at + 1; i < m_code.size() && i - at <= kMaxScan; ++i) {
    if (static_cast<uint32_t>(InsFlow(i)) >= m_nExecEnd || FlowOf(i) != InsFlow(i)) return false;  // the run ends
    const Avm2Instruction ins = m_code[i];
    if (std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), ins.m_nOffset)) return false;
    const Avm2Op op = ins.m_nOpcode;
    if (ins.IsBranch() || op == Op::LookupSwitch || op == Op::ReturnVoid || op == Op::ReturnValue || op == Op::Throw)
      return false;
    if (LocalOf(ins, Op::GetLocal) == r || LocalOf(ins, Op::Kill) == r) return false;
    if ((op == Op::IncLocal || op == Op::DecLocal || op == Op::IncLocalI || op == Op::DecLocalI) &&
        ins.m_nOperand[0] == r)
      return false;
    if (op == Op::HasNext2 && (ins.m_nOperand[0] == r || ins.m_nOperand[1] == r)) return false;
    if (LocalOf(ins, Op::SetLocal) != r) continue;
    // the same constant stored again, with no handler that could see the first store in between
    if (i < made) return false;
    const uint32_t again = m_code.Offset(i - made);
    if (m_code.Offset(i) - again != length || std::memcmp(code + again, code + from, length) != 0) return false;
    for (const AbcException& x : m_method.m_vecExceptions) {
      if (x.m_nFrom < static_cast<int64_t>(ins.m_nOffset) && x.m_nTo > static_cast<int64_t>(m_code.Offset(at))) return false;
    }
    return true;
  }
  return false;
}

void CAs3Body::StoreProperty(Value obj, const PropName& p, Value v, int level) {
  Resolve(v);
  DropConversion(v);  // a conversion before a store is the property's type
  const std::string target = Member(obj, p);
  const std::string key = ObjectKey(obj);
  const Value* read = v.step != 0 ? v.stepOf.get() : nullptr;
  const bool sameRead = ReadsProperty(read, key, p.name, p.isRuntime, p.runtimeId);
  const Change change{0, true};
  if (StoreInPlace(target, sameRead, v, change, level)) return;
  KeepPending(change, level);
  Resolve(v);
  StoreLine(Member(obj, p), v, ReadsProperty(v.left.get(), key, p.name, p.isRuntime, p.runtimeId), level);
}

void CAs3Body::StoreSlot(Value obj, uint32_t slot, Value v, int level) {
  Resolve(v);
  DropConversion(v);  // a conversion before a store is the slot's type
  const std::string target = SlotTarget(obj, slot);
  const Value* read = v.step != 0 ? v.stepOf.get() : nullptr;
  const std::string key = ObjectKey(obj);
  const bool sameRead =
      read && !key.empty() && read->propObj == key && read->propName == "#slot" + std::to_string(slot);
  const Change change{0, true};
  std::string declaration;  // a variable of the function: declared at its first store
  if (obj.role == Role::kScope && !m_declaredSlots.count(slot)) {
    m_declaredSlots.insert(slot);
    auto it = m_slots.find(static_cast<int32_t>(slot));
    declaration = "var " + target + (it != m_slots.end() && !it->second.second.empty() ? ":" + it->second.second : "");
  }
  const bool inPlace = sameRead || (v.id != 0 && ((!m_pStack->values.empty() && m_pStack->values.back().id == v.id) ||
                                                  TempReadNext(v.id) >= 0));
  if (inPlace && !declaration.empty() && !sameRead) m_strHoisted += declaration + ";\n";
  if (inPlace && (declaration.empty() || !sameRead) && StoreInPlace(target, sameRead, v, change, level)) return;
  KeepPending(change, level);
  Resolve(v);
  if (!declaration.empty()) {
    Line(level, {declaration, " = ", v.text, ";"});
    return;
  }
  StoreLine(target, v, ReadsProperty(v.left.get(), key, "#slot" + std::to_string(slot), false, 0), level);
}

}  // namespace as3

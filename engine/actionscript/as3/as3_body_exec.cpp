// Symbolic execution of the straight runs of an AVM2 method body: expression instructions push the source text
// of their value, statement instructions pop their operands and write a line.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_body.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/actionscript/print/source_names.h"
#include "engine/actionscript/print/text_forms.h"

namespace as3 {

namespace {

constexpr int kMaxNesting = 32;  // nested functions deeper than this print as a comment
// Nor is a function decompiled inside more blocks than this, counted over the functions around it: the
// structuring and printing of nested code keep to a bounded stack.
constexpr int kMaxPrintDepth = 400;

// A name, or names joined by dots (a.b.c): a qualifier that stands without brackets.
bool IsNamePath(std::string_view text) {
  for (size_t start = 0;;) {
    const size_t dot = text.find('.', start);
    if (!IsIdentifier(text.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The variable a computed name names where no object is written before it (the global object, a scope): a
// text that spells an identifier is that name, a name path stands as it is, and any other expression stands in
// brackets, or it would bind to the operator around it (delete (x = new Date())).
std::string BareComputedName(const std::string& runtime) {
  if (runtime.size() >= 2 && runtime.front() == '"' && runtime.back() == '"') {
    const std::string_view inner = std::string_view(runtime).substr(1, runtime.size() - 2);
    if (IsIdentifier(inner) && !IsReservedWord(inner)) return std::string(inner);
  }
  if (IsNamePath(runtime)) return runtime;
  return "(" + runtime + ")";
}

}  // namespace

// dup, [convert_b], iftrue / iffalse to the join, pop, the right side: left || right, left && right. The
// conversion tests the copy; the value of the whole is the left side itself or the right side. The right side
// runs in the loop below as a run of its own that ends at the join, where the two are joined: spans inside spans
// (a || (b && c) + d, as deep as the code makes them) keep a frame each on a list, not on the call stack.
void CAs3Body::Exec(uint32_t from, uint32_t to, int level) {
  to = std::min<uint32_t>(to, static_cast<uint32_t>(ItemCount()));
  const uint32_t savedEnd = m_nExecEnd;
  m_nExecEnd = to;
  // An && / || span whose right side runs, or a filter whose condition runs.
  struct Span {
    Value left;  // the left side; a filter's object
    bool isAnd = false;
    const Filter* filter = nullptr;
    uint32_t outerTo = 0;  // the end of the run the span is in
  };
  std::vector<Span> spans;
  for (uint32_t k = from;;) {
    if (k >= to) {
      if (spans.empty()) break;
      Span span = std::move(spans.back());  // the right side ran to the join: the two sides make the value
      spans.pop_back();
      to = span.outerTo;
      m_nExecEnd = to;
      if (span.filter) {  // the condition ran to its test: the items it keeps
        const Value cond = Condition(span.filter->m_nBranch, false);
        Value v = Text(Receiver(span.left) + ".(" + cond.text + ")");
        Depend(v, span.left);
        Depend(v, cond);
        v.heap = true;
        m_stack.Push(std::move(v));
        k = span.filter->m_nEnd;
        continue;
      }
      Value right = m_stack.Pop();
      Resolve(right);
      DropConversion(right, "Boolean");
      m_stack.Push(Binary(span.left, span.isAnd ? "&&" : "||", right));
      continue;
    }
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins) {  // a try marker
      ++k;
      continue;
    }
    if (ins->m_bTruncated) {
      Line(level, "// the code ends inside an instruction at " + std::to_string(ins->m_nOffset));
      ++k;
      continue;
    }
    if (const FinallyExit* exit = FinallyExitAt(static_cast<size_t>(ItemAt(k).m_nIns))) {
      // through the finally block: the dispatch number goes, and the return it leads to is printed here
      m_stack.Pop();
      const uint32_t end = static_cast<uint32_t>(InsFlow(exit->m_nTo));
      m_nExecEnd = end;
      for (uint32_t c = static_cast<uint32_t>(InsFlow(exit->m_nFrom)); c < end; ++c) {
        const std::optional<Avm2Instruction> x = Ins(c);
        m_nExecAt = c;
        if (x && !x->IsBranch()) Step(*x, m_stack, level);
      }
      m_nExecEnd = to;
      ++k;
      continue;
    }
    if (std::binary_search(m_vecSilent.begin(), m_vecSilent.end(), k)) {
      ++k;
      continue;
    }
    if (ins->m_nOpcode == Avm2Op::CheckFilter) {
      const auto filter = m_mapFilters.find(k);
      if (filter != m_mapFilters.end() && filter->second.m_nEnd <= to) {
        Span span;
        span.filter = &filter->second;
        span.outerTo = to;
        m_stack.BeginOp();
        span.left = m_stack.Pop();
        Resolve(span.left);
        spans.push_back(std::move(span));
        to = filter->second.m_nBranch;
        m_nExecEnd = to;
        k = filter->second.m_nCondFrom;
        continue;
      }
    }
    if (ins->m_nOpcode == Avm2Op::Dup) {
      const int64_t test = ShortCircuitTest(k);
      if (test >= 0 && static_cast<uint32_t>(test) < to) {
        const uint32_t join = std::min<uint32_t>(static_cast<uint32_t>(ShortCircuitEnd(static_cast<size_t>(test))), to);
        Span span;
        span.isAnd = Ins(static_cast<uint32_t>(test))->m_nOpcode == Avm2Op::IfFalse;
        span.outerTo = to;
        m_stack.BeginOp();
        span.left = m_stack.Pop();
        Resolve(span.left);
        DropConversion(span.left, "Boolean");  // the conversion the test makes
        spans.push_back(std::move(span));
        to = join;
        m_nExecEnd = to;
        k = std::min<uint32_t>(static_cast<uint32_t>(test) + 2, join);  // past the pop: the right side
        continue;
      }
    }
    if (const auto part = m_mapOrTests.find(k); part != m_mapOrTests.end()) {  // a part of a || b
      m_nExecAt = k;
      Value v = OwnCondition(k, false);
      if (part->second) {
        Value before = m_stack.Pop();
        Resolve(before);
        v = Binary(before, "||", v);
      }
      m_stack.Push(std::move(v));
      ++k;
      continue;
    }
    // a branch the flow treats as straight: a jump nothing reaches, or a test of an && / || span met alone
    m_nExecAt = k;
    if (!ins->IsBranch() && ins->m_nOpcode != Avm2Op::LookupSwitch) Step(*ins, m_stack, level);
    ++k;
  }
  m_nExecEnd = savedEnd;
}

void CAs3Body::Line(int level, const std::string& text) { Line(level, {std::string_view(text)}); }

void CAs3Body::Line(int level, std::initializer_list<std::string_view> pieces) {
  m_bInitPrinted = m_bInitPrinted || m_bInitializer;
  const size_t indent = static_cast<size_t>(std::max(level, 0));
  size_t length = indent + 1;
  for (const std::string_view piece : pieces) length += piece.size();
  if (!m_shared.budget.TakeLine(length)) {
    if (!m_bCutNoted) *m_pOut += std::string(CTextBudget::kTruncated) + "\n";
    m_bCutNoted = true;
    return;
  }
  m_pOut->append(indent, '\t');
  for (const std::string_view piece : pieces) m_pOut->append(piece);
  *m_pOut += '\n';
}


std::string CAs3Body::RegisterName(uint32_t r) const { return m_names.Name(r); }
bool CAs3Body::IsDeclared(uint32_t r) const {
  const uint32_t extra = (m_method.m_nFlags & (kMethodNeedRest | kMethodNeedArguments)) ? 1 : 0;
  return r <= static_cast<uint32_t>(m_method.m_nParamCount) + extra ||
         m_declared.count(r);
}
std::string CAs3Body::DeclaredType(uint32_t r) const {
  if (r >= 1 && r <= m_method.m_vecParamTypes.size()) return PlainName(m_method.m_vecParamTypes[r - 1]);
  if (const auto it = m_mapLocalTypes.find(r); it != m_mapLocalTypes.end()) return it->second;
  const auto it = m_declared.find(r);
  return it != m_declared.end() ? it->second : std::string();
}
std::string CAs3Body::DeclarationType(uint32_t r, const Value& v) const {
  const auto it = m_mapLocalTypes.find(r);
  return it != m_mapLocalTypes.end() ? it->second : v.type;
}

// A store that is not taken is a statement that writes the variable: a constant stored after it would, given to
// the declaration, come before it (try { r = 5; } catch (e) {} r = ""; is no var r = "").
bool CAs3Body::TakeInitialValue(const Value& obj, const std::string& name, const Value& v, int level) {
  if (TakeFirstValue(obj, name, v, level)) return true;
  if (m_context.initialValues && (obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kThis))
    m_setNamesWritten.insert(name);
  return false;
}

bool CAs3Body::TakeFirstValue(const Value& obj, const std::string& name, const Value& v, int level) {
  if (!m_context.initialValues || !m_context.owner || level != m_nBaseLevel) return false;
  if (obj.role != Role::kFound && obj.role != Role::kGlobal && obj.role != Role::kThis) return false;
  if (v.role != Role::kPlain || v.temp || v.regs != 0) return false;  // it reads what the declaration cannot see
  if (!m_ownerSlots) {
    m_ownerSlots.emplace();
    for (size_t k = 0; k < m_context.owner->m_vecTraits.size(); ++k) {
      const auto& trait = m_context.owner->m_vecTraits[k];
      if ((trait->Kind() == 0 || trait->Kind() == 6) && trait->m_pSlot)
        (*m_ownerSlots)[PlainName(trait->m_pName)] = {trait->m_pSlot.get(), k};  // a name given twice: the last
    }
  }
  const auto found = m_ownerSlots->find(name);
  if (found == m_ownerSlots->end() || m_context.initialValues->count(name)) return false;
  const auto [slot, place] = found->second;
  // A constant value goes to the declaration unless the variable was read before (it would have seen none);
  // any other value while the initialiser has done nothing else yet. The declarations give their values in
  // their order: a value that does or reads something goes to a declaration after those given one already, and
  // once one was given, so does every other value (what it ran may have read the variable). A constant of the
  // language can only be given its value in its declaration.
  const bool constant = !v.sideEffect && !v.heap;
  if (v.closure && m_context.functions && m_nValuesUpTo == 0 && !m_bInitPrinted) {
    (*m_context.initialValues)[name] = v.text;
    m_context.functions->insert(name);
    return true;
  }
  const bool isConst = (slot->m_nKindByte & 0x0F) == 6;
  const bool inOrder = place >= m_nValuesUpTo;
  if (!isConst && (constant ? m_setNamesRead.count(name) != 0 || m_setNamesWritten.count(name) != 0 ||
                                  (m_bValueRan && !inOrder)
                            : m_bInitPrinted || !inOrder))
    return false;
  Value value = v;
  DropConversion(value, PlainName(slot->m_pType));  // the declaration's type converts it
  (*m_context.initialValues)[name] = value.text;
  m_nValuesUpTo = std::max(m_nValuesUpTo, place + 1);
  m_bValueRan = m_bValueRan || !constant;
  return true;
}

const AbcMultiname* CAs3Body::Name(uint32_t index) const { return m_model.GetMultiname(index); }

namespace {
// A name of an XML attribute: @name.
bool IsAttribute(const AbcMultiname& m) {
  return m.m_nKind == kMnQNameA || m.m_nKind == kMnRTQNameA || m.m_nKind == kMnRTQNameLA ||
         m.m_nKind == kMnMultinameA || m.m_nKind == kMnMultinameLA;
}
}  // namespace

void CAs3Body::NoteImports(const AbcMultiname* m) const {
  if (m_shared.imports && m && m_shared.imported.insert(m).second) m_model.AddNameImports(m, *m_shared.imports);
}

std::string CAs3Body::TypeName(const AbcMultiname* m) const {
  NoteImports(m);
  return PlainName(m);
}

// The namespace a name declared in one is qualified with (ns::name), "" for none. A name of a package prints
// without it: its import is noted.
std::string CAs3Body::Qualifier(const AbcMultiname& m, bool note) const {
  if (note) NoteImports(&m);
  if ((m.m_nKind != kMnQName && m.m_nKind != kMnQNameA) || !m.m_pNsList || m.m_pNsList->m_vecNamespaces.size() != 1)
    return "";
  const AbcNamespace* ns = m.m_pNsList->m_vecNamespaces[0];
  auto known = m_shared.namespaceIds.find(ns);
  if (known == m_shared.namespaceIds.end()) known = m_shared.namespaceIds.emplace(ns, m_model.NamespaceIdentifier(ns)).first;
  return known->second;
}

// The name of a property access, popping the runtime parts the multiname kind asks for.
CAs3Body::PropName CAs3Body::PopName(uint32_t index, Stack& stack, int level, bool note) {
  PropName p;
  const AbcMultiname* m = Name(index);
  if (!m) {
    p.name = "__multiname_" + std::to_string(index) + "__";
    return p;
  }
  p.attribute = IsAttribute(*m);
  if (m->IsRuntimeName()) {
    p.isRuntime = true;
    Value name = Take(stack, level);
    p.runtimeId = name.id;
    p.runtime = std::move(name.text);
  }
  if (m->IsRuntimeNamespace()) {
    // a qualifier other than a name reads as one in brackets: (new Namespace("u"))::x
    Value ns = Take(stack, level);
    p.ns = IsNamePath(ns.text) ? std::move(ns.text) : "(" + ns.text + ")";
  } else {
    p.ns = Qualifier(*m, note);
  }
  p.name = m->m_bAnyName ? "*" : m->m_strName;
  p.any = m->m_bAnyName;
  return p;
}
std::string CAs3Body::Member(const Value& obj, const PropName& p) const {
  const bool bare = obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kScope;
  const std::string qualifier = p.ns.empty() ? "" : p.ns + "::";
  if (p.isRuntime) {
    const std::string at = p.attribute ? "@" : "";  // an attribute by a computed name: x.@[n]
    if (!qualifier.empty() || p.attribute)
      return (bare || obj.text.empty() ? "" : Receiver(obj) + ".") + at + qualifier + "[" + p.runtime + "]";
    // the global object by a computed name: in the script's own code it is `this`, there is no other name for it
    if (obj.role == Role::kGlobal && m_bInitializer && m_context.functions) return "this[" + p.runtime + "]";
    if (bare) return BareComputedName(p.runtime);
    return Receiver(obj) + "[" + p.runtime + "]";
  }
  if (!p.attribute && !p.any && !p.name.empty() && !IsIdentifier(p.name) && !obj.text.empty() &&
      obj.role != Role::kFound && obj.role != Role::kGlobal && obj.role != Role::kScope) {
    // a name no identifier spells (an index, a text with blanks): o[0], o["a b"]
    const bool number = p.name.find_first_not_of("0123456789") == std::string::npos;
    return Receiver(obj) + "[" + (number ? p.name : QuoteString(p.name)) + "]";
  }
  const std::string name = (p.attribute ? "@" : "") + qualifier + p.name;
  if (obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kScope || obj.text.empty()) {
    return p.attribute || p.any || !qualifier.empty() ? name : SourceName(p.name);  // a class's name, as declared
  }
  return Receiver(obj) + "." + name;
}
std::string CAs3Body::SuperMember(const PropName& p) const {
  const std::string qualifier = p.ns.empty() ? "" : p.ns + "::";
  if (p.isRuntime) return (qualifier.empty() ? "super" : "super." + qualifier) + "[" + p.runtime + "]";
  return "super." + qualifier + p.name;
}
std::string CAs3Body::Args(Stack& stack, uint32_t argc, int level, std::string_view open, std::string_view close) {
  argc = std::min<uint32_t>(argc, 1u << 16);
  // A count past the bottom of the stack (damaged code) reads arguments below it: nothing is taken for them.
  const uint32_t held = std::min<uint32_t>(argc, static_cast<uint32_t>(stack.values.size()));
  const uint32_t missing = argc - held;
  std::vector<std::string> args(held);
  if (missing) m_bReadsBelow = true;
  const std::string below = MissingEntries(missing, "undefined", held > 0);
  size_t length = open.size() + close.size() + below.size();
  for (uint32_t k = held; k-- > 0;) {
    args[k] = Wrap(Take(stack, level), kPrecAssign + 1);
    length += args[k].size() + 1;
  }
  // The list grows in the first argument's text: a list of long arguments (rows of a table) is not held twice.
  std::string text = held && !missing ? std::move(args[0]) : std::string();
  text.reserve(length);
  text.insert(0, open);
  text += below;
  for (uint32_t k = missing ? 0 : 1; k < held; ++k) {
    if (k) text += ",";
    text += args[k];
    std::string().swap(args[k]);
  }
  text += close;
  return text;
}

// --- straight-line instructions ----------------------------------------------------------------------------
Value CAs3Body::LoadLocal(uint32_t r) {
  if (auto it = m_temps.find(r); it != m_temps.end()) {
    it->second.read = true;
    Value v = it->second.value;
    // read for the last time: the register no longer holds a copy that could be used again
    if (m_setPassing.count(r) || !ReadAgain(r)) it->second.value = Value();
    Resolve(v);
    return v;
  }
  if (auto it = m_aliases.find(r); it != m_aliases.end()) return it->second;
  Value v = Text(r == 0 && !m_context.staticClass.empty() ? m_context.staticClass : RegisterName(r));
  if (r == 0) v.role = Role::kThis;
  v.reg = r;
  v.regs = RegisterBit(r);
  return v;
}

std::string CAs3Body::SlotName(uint32_t slot, const Value& obj) const {
  if (obj.role == Role::kScope && obj.scopeKind == 2) return obj.text;
  if (obj.role == Role::kGlobal) {  // never a variable of the function's own activation
    if (m_shared.globalSlots) {
      const auto it = m_shared.globalSlots->find(static_cast<int32_t>(slot));
      if (it != m_shared.globalSlots->end()) return PlainName(it->second->m_pName.get());
    }
    return "_slot" + std::to_string(slot);
  }
  if (auto it = m_slots.find(static_cast<int32_t>(slot)); it != m_slots.end() && !it->second.first.empty()) {
    return it->second.first;
  }
  return "_slot" + std::to_string(slot);
}

void CAs3Body::NestedFunction(uint32_t index, Stack& stack, int level) {
  const AbcMethod* m = m_model.GetMethod(index);
  if (!m) {
    stack.Push(Text("function( ) { /* missing method " + std::to_string(index) + " */ }"));
    return;
  }
  // A method created again at the same place takes the text it was given the first time.
  const auto key = std::make_tuple(m, level, m_nNesting);
  auto made = m_shared.functions.find(key);
  if (made == m_shared.functions.end()) {
    std::string body;
    if (m_nNesting + 1 > kMaxNesting || m_shared.printDepth > kMaxPrintDepth) {
      body = std::string(static_cast<size_t>(level + 1), '\t') + "/* nested function omitted: too deep */\n";
    } else if (m_shared.inProgress.count(m)) {
      body = std::string(static_cast<size_t>(level + 1), '\t') + "/* nested function omitted: it contains itself */\n";
    } else if (m->m_bHasBody) {
      m_shared.inProgress.insert(m);
      CAs3Body nested(m_model, *m, m_shared, m_nNesting + 1);
      nested.Run(body, level + 1);
      m_shared.inProgress.erase(m);
    }
    const std::string indent(static_cast<size_t>(std::max(level, 0)), '\t');
    const CLocalNames names(m_model, *m);
    made = m_shared.functions.emplace(key, "function" + FormatMethodParams(m, &names.Names()) + "\n" + indent + "{\n" + body + indent + "}")
               .first;
  }
  Value v = Text(made->second);
  v.closure = true;
  stack.Push(std::move(v));
}

// A call whose value is left on the stack when the function returns still ran: it is a statement.
void CAs3Body::FlushEffects(Stack& stack, int level) {
  std::vector<Value> values = std::move(stack.values);
  stack.values.clear();
  std::set<uint32_t> printed;
  for (Value& v : values) {
    Resolve(v);
    DropConversion(v);
    if (!v.sideEffect || v.role != Role::kPlain || (v.id != 0 && !printed.insert(v.id).second)) continue;
    Line(level, {StatementText(v.text), ";"});
  }
}

// --- one handler per instruction family, reached through the instruction table ---------------------------------
namespace {

using Op = Avm2Op;

void PushConstant(Stack& stack, std::string text, const char* type) {
  const bool negative = !text.empty() && text.front() == '-';  // (-1).toString(): the sign binds less
  Value v = Text(std::move(text), negative ? kPrecUnary : kPrecPrimary);
  v.type = type;
  stack.Push(std::move(v));
}

void PushHeapValue(Stack& stack, std::string text, int prec = kPrecPrimary) {
  Value v = Text(std::move(text), prec);
  v.heap = true;
  stack.Push(std::move(v));
}

// The value on top keeps its text and takes the type.
void Retype(Stack& stack, const char* type) {
  Value v = stack.Pop();
  v.type = type;
  stack.Push(std::move(v));
}

Value CallValue(std::string text) {
  Value v = Text(std::move(text));
  v.sideEffect = true;
  v.heap = true;
  return v;
}

}  // namespace

void CAs3Body::PushBinary(Stack& stack, int level, const char* op) {
  Value r = Take(stack, level), l = Take(stack, level);
  if (std::string_view(op) == "^" && (r.text == "-1" || r.text == "4294967295") &&  // how ~x compiles
      !flow::CRawForms::On()) {
    Value v = Text("~" + Wrap(l, kPrecUnary), kPrecUnary);
    Depend(v, l);
    stack.Push(std::move(v));
    return;
  }
  stack.Push(Binary(l, op, r));
}

// increment and decrement: the value plus or minus one, remembering what it was read from
// (increment converts to Number, increment_i to int: a conversion to that type before it is its own)
void CAs3Body::PushStep(Stack& stack, int level, int delta, const char* type) {
  Value x = Take(stack, level);
  DropConversion(x, type);
  Value v = Binary(x, delta > 0 ? "+" : "-", Text("1"));
  v.type = x.type;
  v.step = delta;
  v.stepOf = std::make_shared<const Value>(std::move(x));
  stack.Push(std::move(v));
}

// Executes one instruction that is not a branch.
void CAs3Body::Step(const Avm2Instruction& ins, Stack& stack, int level) {
  using Handler = void (CAs3Body::*)(const Avm2Instruction&, Stack&, int);
  static constexpr std::array<Handler, kAvm2FamilyCount> kHandlers = {
      &CAs3Body::Unhandled,  &CAs3Body::DebugOps,    &CAs3Body::Constants,  &CAs3Body::StackOps,
      &CAs3Body::Locals,     &CAs3Body::Scopes,      &CAs3Body::Properties, &CAs3Body::Calls,
      &CAs3Body::Objects,    &CAs3Body::Control,     &CAs3Body::Iteration,  &CAs3Body::Conversions,
      &CAs3Body::Arithmetic, &CAs3Body::Comparisons, &CAs3Body::Xml,        &CAs3Body::Memory,
  };
  m_pStack = &stack;
  stack.BeginOp();
  (this->*kHandlers[static_cast<size_t>(Avm2Info(ins.m_nOpcode).family)])(ins, stack, level);
}

// An instruction no handler gives a meaning to: a comment where it stands.
void CAs3Body::Unhandled(const Avm2Instruction& ins, Stack&, int level) {
  Line(level, "// " + Avm2Mnemonic(ins.m_nOpcode) + (ins.m_bUnknown ? " (unknown opcode)" : "") + " at " +
                  std::to_string(ins.m_nOffset));
}

// nop, label and the debug records: nothing the source says.
void CAs3Body::DebugOps(const Avm2Instruction&, Stack&, int) {}

void CAs3Body::Constants(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  switch (ins.m_nOpcode) {
    case Op::PushNull: PushConstant(stack, "null", ""); break;
    case Op::PushUndefined: PushConstant(stack, "undefined", ""); break;
    case Op::PushConstant: PushConstant(stack, "undefined", ""); break;
    case Op::PushByte: PushConstant(stack, std::to_string(static_cast<int8_t>(a)), "int"); break;
    case Op::PushShort: PushConstant(stack, std::to_string(static_cast<int32_t>(a)), "int"); break;
    case Op::PushTrue: PushConstant(stack, "true", "Boolean"); break;
    case Op::PushFalse: PushConstant(stack, "false", "Boolean"); break;
    case Op::PushNaN: PushConstant(stack, "NaN", "Number"); break;
    case Op::PushString: {
      const std::string* s = m_model.GetStringPtr(a);
      PushConstant(stack, s ? QuoteString(*s) : "__constant_pool_missing_" + std::to_string(a) + "__", "String");
      break;
    }
    case Op::PushInt: PushConstant(stack, std::to_string(m_model.GetInt(a)), "int"); break;
    case Op::PushUInt: PushConstant(stack, std::to_string(m_model.GetUInt(a)), "uint"); break;
    case Op::PushDouble: PushConstant(stack, FormatAs3Number(m_model.GetDouble(a)), "Number"); break;
    case Op::PushNamespace: {  // the name it is declared by, else one made from its URI (a string is none)
      const AbcNamespace* ns = m_model.GetNamespace(a);
      const std::string known = m_model.NamespaceIdentifier(ns);
      PushConstant(stack, known.empty() ? "new Namespace(" + QuoteString(PlainName(ns)) + ")" : known, "Namespace");
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::StackOps(const Avm2Instruction& ins, Stack& stack, int level) {
  switch (ins.m_nOpcode) {
    case Op::Pop: {  // a call, an assignment or a property read whose value goes unused is a statement
      Value v = stack.Pop();
      if (v.vecLength > 0) Materialize(v, level);  // the elements stored so far are statements then
      if (v.role != Role::kPlain || (!v.sideEffect && !v.heap)) break;
      if (CopyExists(v.id)) break;  // a copy of it is still to be used
      Resolve(v);
      DropConversion(v);
      if (v.sideEffect || v.heap) Effect(level, kAnything, v.text + ";");
      break;
    }
    case Op::Dup:
      if (stack.values.empty()) {
        m_bReadsBelow = true;
        stack.values.push_back(BelowTheStack());
      }
      if (stack.values.back().id == 0) stack.values.back().id = ++m_nLastId;
      stack.PushCopy(stack.values.back());
      break;
    case Op::Swap:
      if (stack.values.size() >= 2) std::swap(stack.values.back(), stack.values[stack.values.size() - 2]);
      break;
    default: Unhandled(ins, stack, level); break;
  }
}

// inclocal / declocal: a value read from the register just before is the value of r++ / r--
void CAs3Body::StepLocal(Stack& stack, int level, uint32_t r, const char* op) {
  Value* top = stack.values.empty() ? nullptr : &stack.values.back();
  if (top && top->role == Role::kPlain && top->reg == static_cast<int64_t>(r) && !m_mapNamed.count(top->id)) {
    Value e = Text(top->text + op, kPrecPostfix);
    e.regs = RegisterBit(r);
    e.sideEffect = true;
    e.type = top->type;
    *top = std::move(e);
    return;
  }
  Effect(level, Change{RegisterBit(r), false}, LoadLocal(r).text + op + ";");
}

void CAs3Body::Locals(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  if (const int64_t r = Avm2LocalRegister(ins, false); r >= 0) {
    stack.Push(LoadLocal(static_cast<uint32_t>(r)));
    return;
  }
  if (const int64_t r = Avm2LocalRegister(ins, true); r >= 0) {
    StoreLocal(static_cast<uint32_t>(r), stack.Pop(), level);
    return;
  }
  switch (ins.m_nOpcode) {
    case Op::Kill: DropTemp(a, level); break;  // the register's value is dead
    case Op::IncLocal: case Op::IncLocalI: StepLocal(stack, level, a, "++"); break;
    case Op::DecLocal: case Op::DecLocalI: StepLocal(stack, level, a, "--"); break;
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Scopes(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  switch (ins.m_nOpcode) {
    case Op::PushScope: case Op::PushWith: stack.scopes.push_back(stack.Pop()); break;
    case Op::PopScope:
      if (!stack.scopes.empty()) stack.scopes.pop_back();
      break;
    case Op::FindPropStrict: case Op::FindProperty: {
      const PropName p = PopName(a, stack, level);  // a runtime name or namespace comes from the stack
      Value v = Text(p.isRuntime ? p.runtime : p.name);
      v.role = Role::kFound;
      stack.Push(std::move(v));
      break;
    }
    case Op::FindDef: PushHeapValue(stack, TypeName(Name(a))); break;
    case Op::GetLex: {  // a property of the scope that holds the name
      // what a store through findproperty names the same property by: its name without the namespace
      const AbcMultiname* name = Name(a);
      // (the classes an initialiser sets up, and their bases pushed as scopes, print nothing)
      const std::optional<Avm2Instruction> next = m_bInitializer ? NextIns(m_nExecAt) : std::nullopt;
      const bool setUp = next && (next->m_nOpcode == Op::PushScope || next->m_nOpcode == Op::NewClass);
      const std::string ns = name ? Qualifier(*name, !setUp) : "";
      const std::string plain = (name && IsAttribute(*name) ? "@" : "") + (name && name->m_bAnyName ? "*" : PlainName(name));
      const std::string printed = name && !IsAttribute(*name) && !name->m_bAnyName ? SourceName(plain) : plain;
      Value v = Text(ns.empty() ? printed : ns + "::" + plain);
      if (m_bInitializer) m_setNamesRead.insert(plain);
      v.heap = true;
      v.propObj = "found:" + plain;
      v.propName = plain;
      stack.Push(std::move(v));
      break;
    }
    case Op::GetGlobalScope: {
      Value v = Text("");
      v.role = Role::kGlobal;
      stack.Push(std::move(v));
      break;
    }
    case Op::GetScopeObject: {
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
    case Op::NewActivation: {
      Value v = Text("");
      v.role = Role::kScope;
      v.scopeKind = 1;
      stack.Push(std::move(v));
      break;
    }
    case Op::NewCatch: {
      Value v = Text(m_strCatchName.empty() ? "e" : m_strCatchName);
      v.role = Role::kScope;
      v.scopeKind = 2;
      stack.Push(std::move(v));
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Properties(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  switch (ins.m_nOpcode) {
    case Op::GetProperty: {
      PropName p = PopName(a, stack, level);
      Value obj = Take(stack, level);
      if (m_bInitializer && obj.role != Role::kPlain) m_setNamesRead.insert(p.name);
      Value v = Text(Member(obj, p));
      v.heap = true;
      v.propObj = ObjectKey(obj);
      v.propName = p.name;
      v.propRuntime = p.isRuntime;
      v.propIndex = p.runtimeId;
      stack.Push(std::move(v));
      break;
    }
    case Op::SetProperty: case Op::InitProperty: {
      Value v = stack.Pop();
      const bool setUp = v.role == Role::kClass && m_bInitializer;  // the class definition itself
      PropName p = PopName(a, stack, level, !setUp);
      if (p.isRuntime && VectorElement(stack, p.runtime, v)) break;
      if (LiteralElement(stack, p, v)) break;
      Value obj = Take(stack, level);
      if (setUp) break;
      if (TakeInitialValue(obj, p.name, v, level)) break;
      if (ForInVariable(v, Member(obj, p), Text(Member(obj, p)))) break;
      StoreProperty(std::move(obj), p, std::move(v), level);
      break;
    }
    case Op::GetSuper: {
      PropName p = PopName(a, stack, level);
      Take(stack, level);
      PushHeapValue(stack, SuperMember(p));
      break;
    }
    case Op::SetSuper: {
      Value v = Take(stack, level);
      DropConversion(v);
      PropName p = PopName(a, stack, level);
      Take(stack, level);
      Effect(level, kAnything, SuperMember(p) + " = " + v.text + ";");
      break;
    }
    case Op::DeleteProperty: {
      PropName p = PopName(a, stack, level);
      Value obj = Take(stack, level);
      Value v = CallValue("delete " + Member(obj, p));
      v.prec = kPrecUnary;
      stack.Push(std::move(v));
      break;
    }
    case Op::GetSlot: {
      Value obj = Take(stack, level);
      if (m_bInitializer && obj.role == Role::kGlobal) m_setNamesRead.insert(SlotName(a, obj));
      Value v = Text(SlotTarget(obj, a));
      v.heap = true;
      v.propObj = ObjectKey(obj);
      v.propName = "#slot" + std::to_string(a);
      stack.Push(std::move(v));
      break;
    }
    case Op::SetSlot: {
      Value v = stack.Pop();
      Value obj = Take(stack, level);
      if (obj.role == Role::kScope && obj.scopeKind == 2) break;  // the handler stores its exception
      if ((obj.role == Role::kScope || obj.role == Role::kGlobal) &&
          ForInVariable(v, SlotName(a, obj), Text(SlotName(a, obj))))
        break;
      if (obj.role == Role::kGlobal && TakeInitialValue(obj, SlotName(a, obj), v, level)) break;
      StoreSlot(std::move(obj), a, std::move(v), level);
      break;
    }
    case Op::GetGlobalSlot: PushHeapValue(stack, "_global_slot" + std::to_string(a)); break;
    case Op::SetGlobalSlot: {
      Value v = Take(stack, level);
      DropConversion(v);
      Effect(level, kAnything, "_global_slot" + std::to_string(a) + " = " + v.text + ";");
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Calls(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0], b = ins.m_nOperand[1];
  switch (ins.m_nOpcode) {
    case Op::Call: {
      std::string args = Args(stack, a, level);
      Value receiver = Take(stack, level);
      Value f = Take(stack, level);
      // A property read of an object, called as o.f(), takes o for `this`: so it is called when o is the
      // receiver, and (o.f)() is called on the global object.
      const bool member = (!f.propName.empty() || f.propRuntime) && f.propObj.rfind("found:", 0) != 0 && f.propObj != "global" &&
                          f.propObj.rfind("scope", 0) != 0;
      const bool onItsObject = member && ObjectKey(receiver) == f.propObj;
      Value v = CallValue(member && !onItsObject ? "(" + f.text + ")(" + args + ")"
                                                 : Receiver(f) + "(" + args + ")");
      if (!onItsObject && receiver.role == Role::kPlain && !receiver.text.empty() && receiver.text != "null") {
        v.text = Receiver(f) + ".call(" + receiver.text + (args.empty() ? "" : "," + args) + ")";
      }
      stack.Push(std::move(v));
      break;
    }
    case Op::Construct: {
      std::string args = Args(stack, a, level);
      Value f = Take(stack, level);
      Value v = CallValue("new " + Constructed(f) + "(" + args + ")");
      // new Vector.<T>(n): the start of a vector literal when its elements follow
      const size_t dot = f.text.find(".<");
      if (dot != std::string::npos && f.text.compare(0, dot, "Vector") == 0 && f.text.back() == '>' && a == 1 &&
          !args.empty() && args.size() < 7 && args.find_first_not_of("0123456789") == std::string::npos) {
        v.vecType = f.text.substr(dot + 2, f.text.size() - dot - 3);
        v.vecLength = static_cast<uint32_t>(std::stoul(args));
      }
      if (a == 0 && f.propObj == "found:" + f.text) {  // getlex Array / Object, construct 0
        if (f.text == "Array") StartLiteral(v, Value::kArrayLiteral, 0);
        if (f.text == "Object") StartLiteral(v, Value::kObjectLiteral, 0);
      }
      stack.Push(std::move(v));
      break;
    }
    case Op::CallMethod: case Op::CallStatic: {
      std::string args = Args(stack, b, level);
      Value receiver = Take(stack, level);
      std::string name;
      if (ins.m_nOpcode == Op::CallStatic) {
        const AbcMethod* m = m_model.GetMethod(a);
        name = m && m->m_pName ? m->m_pName->m_strName : m && !m->m_strMethodName.empty() ? m->m_strMethodName
                                                                                         : "method" + std::to_string(a);
      } else {
        name = "method" + std::to_string(a);
      }
      PropName method;
      method.name = name;
      stack.Push(CallValue(Member(receiver, method) + "(" + args + ")"));
      break;
    }
    case Op::CallSuper: case Op::CallSuperVoid: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      Take(stack, level);
      Value v = CallValue(SuperMember(p) + "(" + args + ")");
      if (ins.m_nOpcode == Op::CallSuperVoid) {
        Effect(level, kAnything, v.text + ";");
      } else {
        stack.Push(std::move(v));
      }
      break;
    }
    case Op::CallProperty: case Op::CallPropLex: case Op::CallPropVoid: case Op::CallSuperId: case Op::CallInterface: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      Value obj = Take(stack, level);
      Value v = CallValue(Member(obj, p) + "(" + args + ")");
      if (ins.m_nOpcode == Op::CallPropVoid) {
        Effect(level, kAnything, v.text + ";");
      } else {
        stack.Push(std::move(v));
      }
      break;
    }
    case Op::ConstructProp: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      Value obj = Take(stack, level);
      Value v = CallValue("new " + Constructed(Text(Member(obj, p))) + "(" + args + ")");
      v.type = p.name;
      if (b == 0 && obj.role == Role::kFound && !p.isRuntime && p.ns.empty()) {  // new Array(), new Object()
        if (p.name == "Array") StartLiteral(v, Value::kArrayLiteral, 0);
        if (p.name == "Object") StartLiteral(v, Value::kObjectLiteral, 0);
      }
      stack.Push(std::move(v));
      break;
    }
    case Op::ConstructSuper: {
      std::string args = Args(stack, a, level);
      Take(stack, level);
      Effect(level, kAnything, "super(" + args + ");");
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Objects(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  switch (ins.m_nOpcode) {
    case Op::ApplyType: {  // Vector.<T>, where null stands for any type
      const uint32_t n = std::min<uint32_t>(a, 1u << 16);
      // past the bottom of the stack nothing is taken for the parameters
      const uint32_t missing = n - std::min<uint32_t>(n, static_cast<uint32_t>(stack.values.size()));
      std::vector<std::string> params(n - missing);
      for (uint32_t k = n - missing; k-- > 0;) {
        Value t = Take(stack, level);
        params[k] = t.text == "null" ? "*" : t.text;
      }
      if (missing) m_bReadsBelow = true;
      std::string args = MissingEntries(missing, "undefined", !params.empty());
      for (uint32_t k = 0; k < params.size(); ++k) args += (k ? "," : "") + params[k];
      Value base = Take(stack, level);
      PushHeapValue(stack, Receiver(base) + ".<" + args + ">");
      break;
    }
    case Op::NewFunction: NestedFunction(a, stack, level); break;
    case Op::NewClass: {
      Take(stack, level);
      const AbcClassInfo* info = m_model.GetInstance(a);
      Value v = Text(info ? PlainName(info->m_pName) : "__class_" + std::to_string(a) + "__");
      v.role = Role::kClass;
      stack.Push(std::move(v));
      break;
    }
    case Op::NewObject: {
      const uint32_t n = std::min<uint32_t>(a, 1u << 15);
      // past the bottom of the stack nothing is taken for the pairs
      const uint32_t held = std::min<uint32_t>(n, static_cast<uint32_t>((stack.values.size() + 1) / 2));
      const uint32_t missing = n - held;
      std::vector<std::string> pairs(held);
      for (uint32_t k = held; k-- > 0;) {
        Value v = Take(stack, level);
        Value key = Take(stack, level);
        DropConversion(key, "String");  // a key is a name
        std::string kt = key.text;
        // a name an identifier spells stands bare; any other ("a b", "3gp") keeps its quotes
        if (kt.size() >= 2 && kt.front() == '"' && kt.back() == '"') {
          const std::string_view bare = std::string_view(kt).substr(1, kt.size() - 2);
          if (IsIdentifier(bare)) kt = std::string(bare);
        }
        pairs[k] = kt + ":" + v.text;
      }
      size_t length = 2 * n + 2;
      for (const std::string& pair : pairs) length += pair.size();
      std::string text;
      text.reserve(length);
      text += '{';
      if (missing) m_bReadsBelow = true;
      text += MissingEntries(missing, "undefined:undefined", held > 0);
      for (uint32_t k = 0; k < held; ++k) {
        if (k) text += ',';
        text += pairs[k];
        std::string().swap(pairs[k]);
      }
      text += '}';
      Value v = Text(std::move(text));
      StartLiteral(v, Value::kObjectLiteral, n);
      stack.Push(std::move(v));
      break;
    }
    case Op::NewArray: {
      Value v = Text(Args(stack, a, level, "[", "]"));
      v.type = "Array";
      StartLiteral(v, Value::kArrayLiteral, a);
      stack.Push(std::move(v));
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

// Returns and throw; the branches are the flow's, not executed here.
void CAs3Body::Control(const Avm2Instruction& ins, Stack& stack, int level) {
  switch (ins.m_nOpcode) {
    case Op::ReturnVoid:
      FlushEffects(stack, level);
      Line(level, "return;");
      break;
    case Op::ReturnValue: {
      Value v = Take(stack, level);
      DropConversion(v, PlainName(m_method.m_pReturnType));  // what the method's return type makes of it
      if (m_bInitializer) {  // what an initialiser gives back goes nowhere: only what it does stays
        stack.Push(std::move(v));
        FlushEffects(stack, level);
        break;
      }
      FlushEffects(stack, level);
      Line(level, {"return ", v.text, ";"});
      break;
    }
    case Op::Throw: {
      Value v = Take(stack, level);
      FlushEffects(stack, level);
      Line(level, {"throw ", v.text, ";"});
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Iteration(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0], b = ins.m_nOperand[1];
  switch (ins.m_nOpcode) {
    case Op::HasNext2: {
      Value v = Text("hasnext2(" + LoadLocal(a).text + "," + LoadLocal(b).text + ")");
      // a loop whose body reads or changes its index (a filter's loop that stores at it) is no for-in, which
      // has no index to read: it prints as it runs
      if (!m_setIndexedLoops.count(ins.m_nOffset)) v.role = Role::kHasNext;
      v.objText = LoadLocal(a).text;
      stack.Push(std::move(v));
      break;
    }
    case Op::HasNext: {
      Value index = Take(stack, level), obj = Take(stack, level);
      Value v = Text("hasnext(" + obj.text + "," + index.text + ")");
      v.role = Role::kHasNext;
      v.objText = obj.text;
      stack.Push(std::move(v));
      break;
    }
    case Op::NextName: case Op::NextValue: {
      const bool name = ins.m_nOpcode == Op::NextName;
      Value index = Take(stack, level), obj = Take(stack, level);
      Value v = Text((name ? "nextname(" : "nextvalue(") + obj.text + "," + index.text + ")");
      v.role = name ? Role::kNextName : Role::kNextValue;
      v.objText = obj.text;
      stack.Push(std::move(v));
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

// conversions: int(x), unless a store that converts the same way takes the value (the coercions keep null and
// undefined as they are, which no function of the language does: they keep the text and change the type)
void CAs3Body::Conversions(const Avm2Instruction& ins, Stack& stack, int level) {
  switch (ins.m_nOpcode) {
    case Op::ConvertS: stack.Push(Converted(stack.Pop(), "String")); break;
    case Op::ConvertI: stack.Push(Converted(stack.Pop(), "int")); break;
    case Op::ConvertU: stack.Push(Converted(stack.Pop(), "uint")); break;
    case Op::ConvertD: stack.Push(Converted(stack.Pop(), "Number")); break;
    case Op::ConvertB: stack.Push(Converted(stack.Pop(), "Boolean")); break;
    case Op::CoerceS: Retype(stack, "String"); break;
    case Op::CoerceI: Retype(stack, "int"); break;
    case Op::CoerceU: Retype(stack, "uint"); break;
    case Op::CoerceD: Retype(stack, "Number"); break;
    case Op::CoerceB: Retype(stack, "Boolean"); break;
    case Op::ConvertO: case Op::CoerceO: Retype(stack, "Object"); break;
    case Op::CoerceA: Retype(stack, "*"); break;
    case Op::Coerce: {
      Value v = stack.Pop();
      if (v.role == Role::kPlain) v.type = TypeName(Name(ins.m_nOperand[0]));
      stack.Push(std::move(v));
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Arithmetic(const Avm2Instruction& ins, Stack& stack, int level) {
  switch (ins.m_nOpcode) {
    case Op::Negate: case Op::NegateI:
      stack.Push(Text("-" + AfterSign("-", Wrap(Take(stack, level), kPrecUnary)), kPrecUnary));
      break;
    case Op::Not: {
      Value v = Take(stack, level);
      DropConversion(v, "Boolean");
      stack.Push(Negate(v));
      break;
    }
    case Op::BitNot: stack.Push(Text("~" + Wrap(Take(stack, level), kPrecUnary), kPrecUnary)); break;
    case Op::TypeOf:
      stack.Push(Text("typeof(" + Take(stack, level).text + ")", kPrecUnary));
      break;  // (typeof(x)).length
    case Op::Increment: PushStep(stack, level, 1, "Number"); break;
    case Op::IncrementI: PushStep(stack, level, 1, "int"); break;
    case Op::Decrement: PushStep(stack, level, -1, "Number"); break;
    case Op::DecrementI: PushStep(stack, level, -1, "int"); break;
    case Op::Add: case Op::AddI: case Op::AddD: case Op::Concat: PushBinary(stack, level, "+"); break;
    case Op::Subtract: case Op::SubtractI: PushBinary(stack, level, "-"); break;
    case Op::Multiply: case Op::MultiplyI: PushBinary(stack, level, "*"); break;
    case Op::Divide: PushBinary(stack, level, "/"); break;
    case Op::Modulo: PushBinary(stack, level, "%"); break;
    case Op::LShift: PushBinary(stack, level, "<<"); break;
    case Op::RShift: PushBinary(stack, level, ">>"); break;
    case Op::URShift: PushBinary(stack, level, ">>>"); break;
    case Op::BitAnd: PushBinary(stack, level, "&"); break;
    case Op::BitOr: PushBinary(stack, level, "|"); break;
    case Op::BitXor: PushBinary(stack, level, "^"); break;
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Comparisons(const Avm2Instruction& ins, Stack& stack, int level) {
  switch (ins.m_nOpcode) {
    case Op::Equals: PushBinary(stack, level, "=="); break;
    case Op::StrictEquals: PushBinary(stack, level, "==="); break;
    case Op::LessThan: PushBinary(stack, level, "<"); break;
    case Op::LessEquals: PushBinary(stack, level, "<="); break;
    case Op::GreaterThan: PushBinary(stack, level, ">"); break;
    case Op::GreaterEquals: PushBinary(stack, level, ">="); break;
    case Op::AsType: case Op::IsType: {
      Value v = Take(stack, level);
      const char* op = ins.m_nOpcode == Op::AsType ? " as " : " is ";
      stack.Push(Text(Wrap(v, kPrecRelational) + op + TypeName(Name(ins.m_nOperand[0])), kPrecRelational));
      break;
    }
    case Op::AsTypeLate: PushBinary(stack, level, " as "); break;
    case Op::IsTypeLate: PushBinary(stack, level, " is "); break;
    case Op::InstanceOf: PushBinary(stack, level, " instanceof "); break;
    case Op::In: PushBinary(stack, level, " in "); break;
    default: Unhandled(ins, stack, level); break;
  }
}

void CAs3Body::Xml(const Avm2Instruction& ins, Stack& stack, int level) {
  const uint32_t a = ins.m_nOperand[0];
  switch (ins.m_nOpcode) {
    case Op::CheckFilter: break;  // the text stays
    case Op::EscXElem: case Op::EscXAttr: {  // what an XML literal does to the values inside it: no function
      const bool element = ins.m_nOpcode == Op::EscXElem;
      Value v = Text((element ? "esc_xelem(" : "esc_xattr(") + Take(stack, level).text + ")");
      v.type = "String";
      stack.Push(std::move(v));
      break;
    }
    case Op::GetDescendants: {
      PropName p = PopName(a, stack, level);
      Value obj = Take(stack, level);
      const std::string name = (p.attribute ? "@" : "") + (p.ns.empty() ? "" : p.ns + "::") +
                               (p.isRuntime ? "[" + p.runtime + "]" : p.name);
      PushHeapValue(stack, Receiver(obj) + ".." + name);
      break;
    }
    case Op::Dxns:
      Effect(level, kAnything, "default xml namespace = " + QuoteString(m_model.GetString(a)) + ";");
      break;
    case Op::DxnsLate: {
      Value v = Take(stack, level);
      Effect(level, kAnything, "default xml namespace = " + v.text + ";");
      break;
    }
    default: Unhandled(ins, stack, level); break;
  }
}

// The memory instructions of compiled C code: loads, stores and sign extensions, printed as calls.
void CAs3Body::Memory(const Avm2Instruction& ins, Stack& stack, int level) {
  const Op op = ins.m_nOpcode;
  const auto from = [&](Op first) { return static_cast<size_t>(op) - static_cast<size_t>(first); };
  if (op >= Op::Li8 && op <= Op::Lf64) {
    static const char* kLoads[] = {"li8", "li16", "li32", "lf32", "lf64"};
    PushHeapValue(stack, std::string(kLoads[from(Op::Li8)]) + "(" + Take(stack, level).text + ")");
  } else if (op >= Op::Si8 && op <= Op::Sf64) {
    static const char* kStores[] = {"si8", "si16", "si32", "sf32", "sf64"};
    Value addr = Take(stack, level), v = Take(stack, level);
    Effect(level, kAnything, std::string(kStores[from(Op::Si8)]) + "(" + v.text + "," + addr.text + ");");
  } else if (op >= Op::Sxi1 && op <= Op::Sxi16) {
    static const char* kExt[] = {"sxi1", "sxi8", "sxi16"};
    stack.Push(Text(std::string(kExt[from(Op::Sxi1)]) + "(" + Take(stack, level).text + ")"));
  } else {
    Unhandled(ins, stack, level);
  }
}

// The condition under which a branch is taken (`taken`) or falls through.
Value CAs3Body::Condition(uint32_t branch, bool taken) {
  if (!m_setOrHeads.count(branch)) return OwnCondition(branch, taken);
  // the last test of a || b: the parts before wait on the stack, under what this test takes
  Value own = OwnCondition(branch, false);
  Value before = m_stack.Pop();
  Resolve(before);
  const Value both = Binary(before, "||", own);
  return taken ? Negate(both) : both;
}

Value CAs3Body::OwnCondition(uint32_t branch, bool taken) {
  const std::optional<Avm2Instruction> pIns = Ins(branch);
  if (!pIns) return Text("");
  const Avm2Instruction& ins = *pIns;
  Stack& stack = m_stack;
  if (ins.m_nOpcode == Avm2Op::Jump) return taken ? Text("true") : Negate(Text("true"));  // a jump: always taken
  if (ins.m_nOpcode == Avm2Op::IfTrue || ins.m_nOpcode == Avm2Op::IfFalse) {
    Value v = stack.Pop();
    DropConversion(v, "Boolean");
    const bool whenTrue = (ins.m_nOpcode == Avm2Op::IfTrue) == taken;
    return whenTrue ? v : Negate(v);
  }
  Value r = stack.Pop(), l = stack.Pop();
  struct Op { const char* op; bool negated; int prec; };
  Op op{"==", false, kPrecEquality};
  switch (ins.m_nOpcode) {
    case Avm2Op::IfNlt: op = {"<", true, kPrecRelational}; break;
    case Avm2Op::IfNle: op = {"<=", true, kPrecRelational}; break;
    case Avm2Op::IfNgt: op = {">", true, kPrecRelational}; break;
    case Avm2Op::IfNge: op = {">=", true, kPrecRelational}; break;
    case Avm2Op::IfEq: op = {"==", false, kPrecEquality}; break;
    case Avm2Op::IfNe: op = {"!=", false, kPrecEquality}; break;
    case Avm2Op::IfLt: op = {"<", false, kPrecRelational}; break;
    case Avm2Op::IfLe: op = {"<=", false, kPrecRelational}; break;
    case Avm2Op::IfGt: op = {">", false, kPrecRelational}; break;
    case Avm2Op::IfGe: op = {">=", false, kPrecRelational}; break;
    case Avm2Op::IfStrictEq: op = {"===", false, kPrecEquality}; break;
    case Avm2Op::IfStrictNe: op = {"!==", false, kPrecEquality}; break;
    default: break;
  }
  Value base = Binary(l, op.op, r);
  // Equality tests flip their operator; ordered tests keep it and negate, since NaN makes both false.
  const bool wantNegated = op.negated == taken;
  if (!wantNegated) return base;
  if (op.prec == kPrecEquality) {
    static const std::map<std::string, std::string> kFlip = {
        {"==", "!="}, {"!=", "=="}, {"===", "!=="}, {"!==", "==="}};
    return Binary(l, kFlip.at(op.op).c_str(), r);
  }
  return Negate(base);
}
}  // namespace as3

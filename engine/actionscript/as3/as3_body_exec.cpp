// Symbolic execution of the straight runs of an AVM2 method body: expression instructions push the source text
// of their value, statement instructions pop their operands and write a line.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_body.h"
#include "engine/actionscript/as3/avm2_tables.h"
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
        Value v = Text(Wrap(span.left, kPrecPrimary) + ".(" + cond.text + ")");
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
    if (ins->m_nOpcode == 0x78) {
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
    if (ins->m_nOpcode == 0x2A) {
      const int64_t test = ShortCircuitTest(k);
      if (test >= 0 && static_cast<uint32_t>(test) < to) {
        const uint32_t join = std::min<uint32_t>(static_cast<uint32_t>(ShortCircuitEnd(static_cast<size_t>(test))), to);
        Span span;
        span.isAnd = Ins(static_cast<uint32_t>(test))->m_nOpcode == 0x12;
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
    if (!ins->IsBranch() && ins->m_nOpcode != 0x1B) Step(*ins, m_stack, level);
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

bool CAs3Body::TakeInitialValue(const Value& obj, const std::string& name, const Value& v, int level) {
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
  if (!isConst && (constant ? m_setNamesRead.count(name) != 0 || (m_bValueRan && !inOrder)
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
    if (!qualifier.empty()) return (bare ? "" : Wrap(obj, kPrecPrimary) + ".") + qualifier + "[" + p.runtime + "]";
    // the global object by a computed name: in the script's own code it is `this`, there is no other name for it
    if (obj.role == Role::kGlobal && m_bInitializer && m_context.functions) return "this[" + p.runtime + "]";
    if (bare) return p.runtime;
    return Wrap(obj, kPrecPrimary) + "[" + p.runtime + "]";
  }
  if (!p.attribute && !p.any && !p.name.empty() && !IsIdentifier(p.name) && !obj.text.empty() &&
      obj.role != Role::kFound && obj.role != Role::kGlobal && obj.role != Role::kScope) {
    // a name no identifier spells (an index, a text with blanks): o[0], o["a b"]
    const bool number = p.name.find_first_not_of("0123456789") == std::string::npos;
    return Wrap(obj, kPrecPrimary) + "[" + (number ? p.name : QuoteString(p.name)) + "]";
  }
  const std::string name = (p.attribute ? "@" : "") + qualifier + p.name;
  if (obj.role == Role::kFound || obj.role == Role::kGlobal || obj.role == Role::kScope || obj.text.empty()) {
    return name;
  }
  return Wrap(obj, kPrecPrimary) + "." + name;
}
std::string CAs3Body::SuperMember(const PropName& p) const {
  const std::string qualifier = p.ns.empty() ? "" : p.ns + "::";
  if (p.isRuntime) return (qualifier.empty() ? "super" : "super." + qualifier) + "[" + p.runtime + "]";
  return "super." + qualifier + p.name;
}
std::string CAs3Body::Args(Stack& stack, uint32_t argc, int level, std::string_view open, std::string_view close) {
  argc = std::min<uint32_t>(argc, 1u << 16);
  // A count past the bottom of the stack (damaged code) reads empty arguments there: only their commas are
  // written, and nothing is taken for them.
  const uint32_t held = std::min<uint32_t>(argc, static_cast<uint32_t>(stack.values.size()));
  const uint32_t missing = argc - held;
  std::vector<std::string> args(held);
  size_t length = open.size() + close.size() + missing;
  for (uint32_t k = held; k-- > 0;) {
    args[k] = Wrap(Take(stack, level), kPrecAssign + 1);
    length += args[k].size() + 1;
  }
  // The list grows in the first argument's text: a list of long arguments (rows of a table) is not held twice.
  std::string text = held && !missing ? std::move(args[0]) : std::string();
  text.reserve(length);
  text.insert(0, open);
  if (missing) text.append(held ? missing : missing - 1, ',');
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
    const auto it = m_shared.globalSlots.find(static_cast<int32_t>(slot));
    return it != m_shared.globalSlots.end() ? it->second : "_slot" + std::to_string(slot);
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
    Line(level, {v.text, ";"});
  }
}

// Executes one instruction that is not a branch.
void CAs3Body::Step(const Avm2Instruction& ins, Stack& stack, int level) {
  m_pStack = &stack;
  stack.BeginOp();
  const uint32_t a = ins.m_nOperand[0], b = ins.m_nOperand[1];
  const Change anything{0, true};
  auto take = [&]() { return Take(stack, level); };
  auto binary = [&](const char* op) {
    Value r = take(), l = take();
    if (std::string_view(op) == "^" && (r.text == "-1" || r.text == "4294967295") &&  // how ~x compiles
        !flow::CRawForms::On()) {
      Value v = Text("~" + Wrap(l, kPrecUnary), kPrecUnary);
      Depend(v, l);
      stack.Push(std::move(v));
      return;
    }
    stack.Push(Binary(l, op, r));
  };
  auto typed = [&](const char* type) {
    Value v = stack.Pop();
    v.type = type;
    stack.Push(std::move(v));
  };
  auto push = [&](std::string text, const char* type) {
    const bool negative = !text.empty() && text.front() == '-';  // (-1).toString(): the sign binds less
    Value v = Text(std::move(text), negative ? kPrecUnary : kPrecPrimary);
    v.type = type;
    stack.Push(std::move(v));
  };
  auto heapValue = [&](std::string text, int prec = kPrecPrimary) {
    Value v = Text(std::move(text), prec);
    v.heap = true;
    stack.Push(std::move(v));
  };
  auto call = [&](std::string text) {
    Value v = Text(std::move(text));
    v.sideEffect = true;
    v.heap = true;
    return v;
  };
  // increment and decrement: the value plus or minus one, remembering what it was read from
  // (increment converts to Number, increment_i to int: a conversion to that type before it is its own)
  auto step = [&](int delta, const char* type) {
    Value x = take();
    DropConversion(x, type);
    Value v = Binary(x, delta > 0 ? "+" : "-", Text("1"));
    v.type = x.type;
    v.step = delta;
    v.stepOf = std::make_shared<const Value>(std::move(x));
    stack.Push(std::move(v));
  };
  // inclocal / declocal: a value read from the register just before is the value of r++ / r--
  auto stepLocal = [&](uint32_t r, const char* op) {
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
      push(s ? QuoteString(*s) : "__constant_pool_missing_" + std::to_string(a) + "__", "String");
      break;
    }
    case 0x2D: push(std::to_string(m_model.GetInt(a)), "int"); break;
    case 0x2E: push(std::to_string(m_model.GetUInt(a)), "uint"); break;
    case 0x2F: push(FormatAs3Number(m_model.GetDouble(a)), "Number"); break;
    case 0x31: {  // a namespace value: the name it is declared by, else one made from its URI (a string is none)
      const AbcNamespace* ns = m_model.GetNamespace(a);
      const std::string known = m_model.NamespaceIdentifier(ns);
      push(known.empty() ? "new Namespace(" + QuoteString(PlainName(ns)) + ")" : known, "Namespace");
      break;
    }
    case 0x30:  // pushscope
    case 0x1C:  // pushwith
      stack.scopes.push_back(stack.Pop());
      break;
    case 0x1D:
      if (!stack.scopes.empty()) stack.scopes.pop_back();
      break;
    case 0x29: {  // pop: a call, an assignment or a property read whose value goes unused is a statement
      Value v = stack.Pop();
      if (v.vecLength > 0) Materialize(v, level);  // the elements stored so far are statements then
      if (v.role != Role::kPlain || (!v.sideEffect && !v.heap)) break;
      if (CopyExists(v.id)) break;  // a copy of it is still to be used
      Resolve(v);
      DropConversion(v);
      if (v.sideEffect || v.heap) Effect(level, anything, v.text + ";");
      break;
    }
    case 0x2A: {
      if (stack.values.empty()) stack.values.push_back(Text(""));
      if (stack.values.back().id == 0) stack.values.back().id = ++m_nLastId;
      stack.PushCopy(stack.values.back());
      break;
    }
    case 0x2B:
      if (stack.values.size() >= 2) std::swap(stack.values.back(), stack.values[stack.values.size() - 2]);
      break;
    // locals
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: stack.Push(LoadLocal(ins.m_nOpcode - 0xD0u)); break;
    case 0x62: stack.Push(LoadLocal(a)); break;
    case 0xD4: case 0xD5: case 0xD6: case 0xD7: StoreLocal(ins.m_nOpcode - 0xD4u, stack.Pop(), level); break;
    case 0x63: StoreLocal(a, stack.Pop(), level); break;
    case 0x08: DropTemp(a, level); break;  // kill: the register's value is dead
    case 0x92: case 0xC2: stepLocal(a, "++"); break;
    case 0x94: case 0xC3: stepLocal(a, "--"); break;
    // scope
    case 0x5D: case 0x5E: {
      const PropName p = PopName(a, stack, level);  // a runtime name or namespace comes from the stack
      Value v = Text(p.isRuntime ? p.runtime : p.name);
      v.role = Role::kFound;
      stack.Push(std::move(v));
      break;
    }
    case 0x5F: heapValue(TypeName(Name(a))); break;
    case 0x60: {  // getlex: a property of the scope that holds the name
      // what a store through findproperty names the same property by: its name without the namespace
      const AbcMultiname* name = Name(a);
      // (the classes an initialiser sets up, and their bases pushed as scopes, print nothing)
      const std::optional<Avm2Instruction> next = m_bInitializer ? NextIns(m_nExecAt) : std::nullopt;
      const bool setUp = next && (next->m_nOpcode == 0x30 || next->m_nOpcode == 0x58);
      const std::string ns = name ? Qualifier(*name, !setUp) : "";
      const std::string plain = (name && IsAttribute(*name) ? "@" : "") + (name && name->m_bAnyName ? "*" : PlainName(name));
      Value v = Text(ns.empty() ? plain : ns + "::" + plain);
      if (m_bInitializer) m_setNamesRead.insert(plain);
      v.heap = true;
      v.propObj = "found:" + plain;
      v.propName = plain;
      stack.Push(std::move(v));
      break;
    }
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
      PropName p = PopName(a, stack, level);
      Value obj = take();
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
    case 0x61: case 0x68: {
      Value v = stack.Pop();
      const bool setUp = v.role == Role::kClass && m_bInitializer;  // the class definition itself
      PropName p = PopName(a, stack, level, !setUp);
      if (p.isRuntime && VectorElement(stack, p.runtime, v)) break;
      if (LiteralElement(stack, p, v)) break;
      Value obj = take();
      if (setUp) break;
      if (TakeInitialValue(obj, p.name, v, level)) break;
      if (ForInVariable(v, Member(obj, p), Text(Member(obj, p)))) break;
      StoreProperty(std::move(obj), p, std::move(v), level);
      break;
    }
    case 0x04: {
      PropName p = PopName(a, stack, level);
      take();
      heapValue(SuperMember(p));
      break;
    }
    case 0x05: {
      Value v = take();
      DropConversion(v);
      PropName p = PopName(a, stack, level);
      take();
      Effect(level, anything, SuperMember(p) + " = " + v.text + ";");
      break;
    }
    case 0x59: {
      PropName p = PopName(a, stack, level);
      Value obj = take();
      const std::string name = p.isRuntime ? "[" + p.runtime + "]" : (p.attribute ? "@" : "") + p.name;
      heapValue(Wrap(obj, kPrecPrimary) + ".." + name);
      break;
    }
    case 0x6A: {
      PropName p = PopName(a, stack, level);
      Value obj = take();
      Value v = call("delete " + Member(obj, p));
      v.prec = kPrecUnary;
      stack.Push(std::move(v));
      break;
    }
    case 0x6C: {
      Value obj = take();
      if (m_bInitializer && obj.role == Role::kGlobal) m_setNamesRead.insert(SlotName(a, obj));
      Value v = Text(SlotTarget(obj, a));
      v.heap = true;
      v.propObj = ObjectKey(obj);
      v.propName = "#slot" + std::to_string(a);
      stack.Push(std::move(v));
      break;
    }
    case 0x6D: {
      Value v = stack.Pop();
      Value obj = take();
      if (obj.role == Role::kScope && obj.scopeKind == 2) break;  // the handler stores its exception
      if ((obj.role == Role::kScope || obj.role == Role::kGlobal) &&
          ForInVariable(v, SlotName(a, obj), Text(SlotName(a, obj))))
        break;
      if (obj.role == Role::kGlobal && TakeInitialValue(obj, SlotName(a, obj), v, level)) break;
      StoreSlot(std::move(obj), a, std::move(v), level);
      break;
    }
    case 0x6E: heapValue("_global_slot" + std::to_string(a)); break;
    case 0x6F: {
      Value v = take();
      DropConversion(v);
      Effect(level, anything, "_global_slot" + std::to_string(a) + " = " + v.text + ";");
      break;
    }
    // calls
    case 0x41: {
      std::string args = Args(stack, a, level);
      Value receiver = take();
      Value f = take();
      // A property read of an object, called as o.f(), takes o for `this`: so it is called when o is the
      // receiver, and (o.f)() is called on the global object.
      const bool member = (!f.propName.empty() || f.propRuntime) && f.propObj.rfind("found:", 0) != 0 && f.propObj != "global" &&
                          f.propObj.rfind("scope", 0) != 0;
      const bool onItsObject = member && ObjectKey(receiver) == f.propObj;
      Value v = call(member && !onItsObject ? "(" + f.text + ")(" + args + ")"
                                            : Wrap(f, kPrecPrimary) + "(" + args + ")");
      if (!onItsObject && receiver.role == Role::kPlain && !receiver.text.empty() && receiver.text != "null") {
        v.text = Wrap(f, kPrecPrimary) + ".call(" + receiver.text + (args.empty() ? "" : "," + args) + ")";
      }
      stack.Push(std::move(v));
      break;
    }
    case 0x42: {
      std::string args = Args(stack, a, level);
      Value f = take();
      Value v = call("new " + Constructed(f) + "(" + args + ")");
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
    case 0x43: case 0x44: {
      std::string args = Args(stack, b, level);
      Value receiver = take();
      std::string name;
      if (ins.m_nOpcode == 0x44) {
        const AbcMethod* m = m_model.GetMethod(a);
        name = m && m->m_pName ? m->m_pName->m_strName : m && !m->m_strMethodName.empty() ? m->m_strMethodName
                                                                                         : "method" + std::to_string(a);
      } else {
        name = "method" + std::to_string(a);
      }
      PropName method;
      method.name = name;
      stack.Push(call(Member(receiver, method) + "(" + args + ")"));
      break;
    }
    case 0x45: case 0x4E: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      take();
      Value v = call(SuperMember(p) + "(" + args + ")");
      if (ins.m_nOpcode == 0x4E) {
        Effect(level, anything, v.text + ";");
      } else {
        stack.Push(std::move(v));
      }
      break;
    }
    case 0x46: case 0x4C: case 0x4F: case 0x4B: case 0x4D: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      Value obj = take();
      Value v = call(Member(obj, p) + "(" + args + ")");
      if (ins.m_nOpcode == 0x4F) {
        Effect(level, anything, v.text + ";");
      } else {
        stack.Push(std::move(v));
      }
      break;
    }
    case 0x4A: {
      std::string args = Args(stack, b, level);
      PropName p = PopName(a, stack, level);
      Value obj = take();
      Value v = call("new " + Constructed(Text(Member(obj, p))) + "(" + args + ")");
      v.type = p.name;
      if (b == 0 && obj.role == Role::kFound && !p.isRuntime && p.ns.empty()) {  // new Array(), new Object()
        if (p.name == "Array") StartLiteral(v, Value::kArrayLiteral, 0);
        if (p.name == "Object") StartLiteral(v, Value::kObjectLiteral, 0);
      }
      stack.Push(std::move(v));
      break;
    }
    case 0x49: {
      std::string args = Args(stack, a, level);
      take();
      Effect(level, anything, "super(" + args + ");");
      break;
    }
    case 0x53: {  // applytype: Vector.<T>, where null stands for any type
      const uint32_t n = std::min<uint32_t>(a, 1u << 16);
      // past the bottom of the stack the parameters are empty: nothing is taken for them
      const uint32_t missing = n - std::min<uint32_t>(n, static_cast<uint32_t>(stack.values.size()));
      std::vector<std::string> params(n - missing);
      for (uint32_t k = n - missing; k-- > 0;) {
        Value t = take();
        params[k] = t.text == "null" ? "*" : t.text;
      }
      std::string args(missing ? missing - 1 : 0, ',');
      for (uint32_t k = 0; k < params.size(); ++k) args += (k || missing ? "," : "") + params[k];
      Value base = take();
      heapValue(Wrap(base, kPrecPrimary) + ".<" + args + ">");
      break;
    }
    case 0x40: NestedFunction(a, stack, level); break;
    case 0x58: {
      take();
      const AbcClassInfo* info = m_model.GetInstance(a);
      Value v = Text(info ? PlainName(info->m_pName) : "__class_" + std::to_string(a) + "__");
      v.role = Role::kClass;
      stack.Push(std::move(v));
      break;
    }
    case 0x55: {
      const uint32_t n = std::min<uint32_t>(a, 1u << 15);
      // past the bottom of the stack the pairs are empty (":"): nothing is taken for them
      const uint32_t held = std::min<uint32_t>(n, static_cast<uint32_t>((stack.values.size() + 1) / 2));
      const uint32_t missing = n - held;
      std::vector<std::string> pairs(held);
      for (uint32_t k = held; k-- > 0;) {
        Value v = take();
        Value key = take();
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
      for (uint32_t k = 0; k < missing; ++k) text += k ? ",:" : ":";
      for (uint32_t k = 0; k < held; ++k) {
        if (k || missing) text += ',';
        text += pairs[k];
        std::string().swap(pairs[k]);
      }
      text += '}';
      Value v = Text(std::move(text));
      StartLiteral(v, Value::kObjectLiteral, n);
      stack.Push(std::move(v));
      break;
    }
    case 0x56: {
      Value v = Text(Args(stack, a, level, "[", "]"));
      v.type = "Array";
      StartLiteral(v, Value::kArrayLiteral, a);
      stack.Push(std::move(v));
      break;
    }
    case 0x47:
      FlushEffects(stack, level);
      Line(level, "return;");
      break;
    case 0x48: {
      Value v = take();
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
    case 0x03: {
      Value v = take();
      FlushEffects(stack, level);
      Line(level, {"throw ", v.text, ";"});
      break;
    }
    // iteration
    case 0x32: {
      Value v = Text("hasnext2(" + LoadLocal(a).text + "," + LoadLocal(b).text + ")");
      // a loop whose body reads or changes its index (a filter's loop that stores at it) is no for-in, which
      // has no index to read: it prints as it runs
      if (!m_setIndexedLoops.count(ins.m_nOffset)) v.role = Role::kHasNext;
      v.objText = LoadLocal(a).text;
      stack.Push(std::move(v));
      break;
    }
    case 0x1F: {
      Value index = take(), obj = take();
      Value v = Text("hasnext(" + obj.text + "," + index.text + ")");
      v.role = Role::kHasNext;
      v.objText = obj.text;
      stack.Push(std::move(v));
      break;
    }
    case 0x1E: case 0x23: {
      Value index = take(), obj = take();
      Value v = Text((ins.m_nOpcode == 0x1E ? "nextname(" : "nextvalue(") + obj.text + "," + index.text + ")");
      v.role = ins.m_nOpcode == 0x1E ? Role::kNextName : Role::kNextValue;
      v.objText = obj.text;
      stack.Push(std::move(v));
      break;
    }
    // conversions keep the text and change the type
    // conversions: int(x), unless a store that converts the same way takes the value (the coercions keep
    // null and undefined as they are, which no function of the language does: they keep the text)
    case 0x70: stack.Push(Converted(stack.Pop(), "String")); break;
    case 0x73: stack.Push(Converted(stack.Pop(), "int")); break;
    case 0x74: stack.Push(Converted(stack.Pop(), "uint")); break;
    case 0x75: stack.Push(Converted(stack.Pop(), "Number")); break;
    case 0x76: stack.Push(Converted(stack.Pop(), "Boolean")); break;
    case 0x85: typed("String"); break;
    case 0x83: typed("int"); break;
    case 0x88: typed("uint"); break;
    case 0x84: typed("Number"); break;
    case 0x81: typed("Boolean"); break;
    case 0x77: case 0x89: typed("Object"); break;
    case 0x82: typed("*"); break;
    case 0x80: {
      Value v = stack.Pop();
      if (v.role == Role::kPlain) v.type = TypeName(Name(a));
      stack.Push(std::move(v));
      break;
    }
    case 0x78: break;  // checkfilter: the text stays
    case 0x71: case 0x72: {  // what an XML literal does to the values inside it: no function of the language
      Value v = Text((ins.m_nOpcode == 0x71 ? "esc_xelem(" : "esc_xattr(") + take().text + ")");
      v.type = "String";
      stack.Push(std::move(v));
      break;
    }
    case 0x86: {
      Value v = take();
      stack.Push(Text(Wrap(v, kPrecRelational) + " as " + TypeName(Name(a)), kPrecRelational));
      break;
    }
    case 0xB2: {
      Value v = take();
      stack.Push(Text(Wrap(v, kPrecRelational) + " is " + TypeName(Name(a)), kPrecRelational));
      break;
    }
    case 0x87: binary(" as "); break;
    case 0xB3: binary(" is "); break;
    case 0xB1: binary(" instanceof "); break;
    case 0xB4: binary(" in "); break;
    // operators
    case 0x90: case 0xC4: stack.Push(Text("-" + AfterSign("-", Wrap(take(), kPrecUnary)), kPrecUnary)); break;
    case 0x96: {
      Value v = take();
      DropConversion(v, "Boolean");
      stack.Push(Negate(v));
      break;
    }
    case 0x97: stack.Push(Text("~" + Wrap(take(), kPrecUnary), kPrecUnary)); break;
    case 0x95: stack.Push(Text("typeof(" + take().text + ")", kPrecUnary)); break;  // (typeof(x)).length
    case 0x91: step(1, "Number"); break;
    case 0xC0: step(1, "int"); break;
    case 0x93: step(-1, "Number"); break;
    case 0xC1: step(-1, "int"); break;
    case 0xA0: case 0xC5: case 0x9B: case 0x9A: binary("+"); break;
    case 0xA1: case 0xC6: binary("-"); break;
    case 0xA2: case 0xC7: binary("*"); break;
    case 0xA3: binary("/"); break;
    case 0xA4: binary("%"); break;
    case 0xA5: binary("<<"); break;
    case 0xA6: binary(">>"); break;
    case 0xA7: binary(">>>"); break;
    case 0xA8: binary("&"); break;
    case 0xA9: binary("|"); break;
    case 0xAA: binary("^"); break;
    case 0xAB: binary("=="); break;
    case 0xAC: binary("==="); break;
    case 0xAD: binary("<"); break;
    case 0xAE: binary("<="); break;
    case 0xAF: binary(">"); break;
    case 0xB0: binary(">="); break;
    case 0x06: Effect(level, anything, "default xml namespace = " + QuoteString(m_model.GetString(a)) + ";"); break;
    case 0x07: {
      Value v = take();
      Effect(level, anything, "default xml namespace = " + v.text + ";");
      break;
    }
    // memory opcodes of compiled C code
    case 0x35: case 0x36: case 0x37: case 0x38: case 0x39: {
      static const char* kLoads[] = {"li8", "li16", "li32", "lf32", "lf64"};
      heapValue(std::string(kLoads[ins.m_nOpcode - 0x35]) + "(" + take().text + ")");
      break;
    }
    case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: {
      static const char* kStores[] = {"si8", "si16", "si32", "sf32", "sf64"};
      Value addr = take(), v = take();
      Effect(level, anything, std::string(kStores[ins.m_nOpcode - 0x3A]) + "(" + v.text + "," + addr.text + ");");
      break;
    }
    case 0x50: case 0x51: case 0x52: {
      static const char* kExt[] = {"sxi1", "sxi8", "sxi16"};
      stack.Push(Text(std::string(kExt[ins.m_nOpcode - 0x50]) + "(" + take().text + ")"));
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
  if (ins.m_nOpcode == 0x10) return taken ? Text("true") : Negate(Text("true"));  // a jump: always taken
  if (ins.m_nOpcode == 0x11 || ins.m_nOpcode == 0x12) {
    Value v = stack.Pop();
    DropConversion(v, "Boolean");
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

#include "engine/actionscript/as3/as3_body.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/actionscript/print/text_forms.h"

namespace as3 {

namespace {

using Op = Avm2Op;

bool EndsFlow(Avm2Op op) { return op == Op::ReturnVoid || op == Op::ReturnValue || op == Op::Throw; }

bool IsNoOp(Avm2Op op) { return Avm2DoesNothing(op); }

// What a compiler puts between the dup of an && / || span and its test: the copy tested becomes a Boolean.
bool IsTestConversion(Avm2Op op) { return op == Op::ConvertB || op == Op::CoerceA; }

// Instructions that only push a value (no statement): what a case test may hold.
bool IsPureValue(Avm2Op op) {
  return (op >= Op::PushNull && op <= Op::PushNaN) || (op >= Op::PushString && op <= Op::PushDouble) ||
         op == Op::PushNamespace || op == Op::GetLocal || (op >= Op::GetLocal0 && op <= Op::GetLocal3) ||
         op == Op::GetLex || op == Op::GetProperty || op == Op::FindPropStrict || op == Op::FindProperty ||
         op == Op::GetGlobalScope || op == Op::GetScopeObject || op == Op::GetSlot ||
         (op >= Op::ConvertS && op <= Op::ConvertO) || (op >= Op::Coerce && op <= Op::CoerceO) || IsNoOp(op);
}

// An instruction that only makes a value of those it takes: it stores nothing, prints no statement and goes on
// to the next one.
bool MakesValueOnly(const Avm2Instruction& x) {
  const Avm2Op op = x.m_nOpcode;
  const bool store = op == Op::SetLocal || (op >= Op::SetLocal0 && op <= Op::SetLocal3) || op == Op::Kill ||
                     op == Op::IncLocal || op == Op::DecLocal || op == Op::IncLocalI || op == Op::DecLocalI ||
                     op == Op::SetProperty || op == Op::InitProperty || op == Op::SetSlot || op == Op::SetGlobalSlot ||
                     op == Op::SetSuper || op == Op::Dxns || (op >= Op::Si8 && op <= Op::Sf64);
  return !x.m_bTruncated && !x.m_bUnknown && !x.IsBranch() && !EndsFlow(op) && op != Op::LookupSwitch && !store &&
         op != Op::PushScope && op != Op::PushWith && op != Op::PopScope && op != Op::CallSuperVoid &&
         op != Op::CallPropVoid && op != Op::Pop;
}

}  // namespace

CAs3Body::CAs3Body(const CAbcModel& model, const AbcMethod& method, BodyShared& shared, int nesting)
    : m_model(model), m_method(method), m_shared(shared), m_nNesting(nesting), m_names(model, method) {
  const size_t length = method.m_vecCode.size();
  shared.budget.Grant(length);
  m_stack.budget = &shared.budget;
  m_stack.ids = &m_nLastId;
  m_stack.below = &m_bReadsBelow;
  m_code = CAvm2Code(method.m_vecCode.data(), length);
  auto mark = [&](int64_t offset) {
    if (offset >= 0 && offset <= static_cast<int64_t>(length)) m_vecTargetOffsets.push_back(static_cast<uint32_t>(offset));
  };
  // The registers a for-in keeps its object and its index in: hasnext2 and the nextname / nextvalue reads of
  // its loop are all that use them.
  std::set<uint32_t> otherUse;
  std::vector<std::pair<uint32_t, uint32_t>> otherUses;  // (register, instruction index)
  std::vector<size_t> loopTests;                        // the hasnext2 instructions
  auto isNext = [](Avm2Op op) { return op == Op::NextName || op == Op::NextValue; };
  for (size_t i = 0; i < m_code.size(); ++i) {
    const Avm2Instruction ins = m_code[i];
    if (ins.IsBranch()) mark(ins.m_nTarget);
    for (const int64_t t : ins.m_vecCaseTargets) mark(t);
    const Avm2Op op = ins.m_nOpcode;
    if (op == Op::HasNext2) {
      m_setForInObjects.insert(ins.m_nOperand[0]);
      m_setForInIndexes.insert(ins.m_nOperand[1]);
      loopTests.push_back(i);
    } else if (const int64_t read = Avm2LocalRegister(ins, false); read >= 0) {
      const uint32_t r = static_cast<uint32_t>(read);
      const Avm2Op next = i + 1 < m_code.size() ? m_code[i + 1].m_nOpcode : Op{};
      const Avm2Op after = i + 2 < m_code.size() ? m_code[i + 2].m_nOpcode : Op{};
      if (!isNext(next) &&
          !((next == Op::GetLocal || (next >= Op::GetLocal0 && next <= Op::GetLocal3)) && isNext(after))) {
        otherUse.insert(r);
        otherUses.push_back({r, static_cast<uint32_t>(i)});
      }
    } else if (op == Op::IncLocal || op == Op::DecLocal || op == Op::IncLocalI || op == Op::DecLocalI) {
      otherUse.insert(ins.m_nOperand[0]);
      otherUses.push_back({ins.m_nOperand[0], static_cast<uint32_t>(i)});
    }
  }
  // A loop on hasnext2 whose body reads or changes its index (a filter's loop storing at it) is no for-in,
  // which has no index to read: it is printed as it runs.
  std::sort(otherUses.begin(), otherUses.end());
  for (const size_t i : loopTests) {
    size_t j = i + 1;
    while (j < m_code.size() && IsNoOp(m_code[j].m_nOpcode)) ++j;
    if (j >= m_code.size() || m_code[j].m_nOpcode != Op::IfTrue) continue;
    const int64_t body = IndexOf(m_code[j].m_nTarget);
    if (body < 0 || body >= static_cast<int64_t>(i)) continue;
    const uint32_t index = m_code[i].m_nOperand[1];
    const auto use = std::lower_bound(otherUses.begin(), otherUses.end(),
                                      std::make_pair(index, static_cast<uint32_t>(body)));
    if (use != otherUses.end() && use->first == index && use->second < i) m_setIndexedLoops.insert(m_code.Offset(i));
  }
  const uint32_t named = static_cast<uint32_t>(method.m_nParamCount) +
                         ((method.m_nFlags & (kMethodNeedRest | kMethodNeedArguments)) ? 1 : 0);
  for (const uint32_t r : m_setForInObjects) {
    if (m_setForInIndexes.count(r)) otherUse.insert(r);
  }
  for (auto* set : {&m_setForInObjects, &m_setForInIndexes}) {
    for (auto it = set->begin(); it != set->end();) it = otherUse.count(*it) || *it <= named ? set->erase(it) : std::next(it);
  }
  for (const AbcException& x : method.m_vecExceptions) mark(x.m_nTarget);
  std::sort(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end());
  m_vecTargetOffsets.erase(std::unique(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end()), m_vecTargetOffsets.end());
  m_vecTargetOffsets.shrink_to_fit();
  FindPassingRegisters(named);
  for (size_t k = 0; k < method.m_vecTraits.size(); ++k) {
    const AbcTrait& trait = *method.m_vecTraits[k];
    if (!trait.m_pSlot) continue;
    const int32_t id = trait.m_pSlot->m_nId ? trait.m_pSlot->m_nId : static_cast<int32_t>(k + 1);
    m_slots[id] = {PlainName(trait.m_pSlot->m_pName.get()), TypeName(trait.m_pSlot->m_pType)};
  }
  FindLocalTypes();
  FindTries();
  BuildItems();
  BuildFlow();
}

int64_t CAs3Body::IndexOf(int64_t offset) const { return m_code.IndexOf(offset); }

// The older compiler keeps the value of a part of an expression in a register of its own for a moment (the index
// of a[i++] as a store's target: setlocal T, getlocal T), never reading it anywhere else: each read of the
// register comes right after a store into it, with nothing that could go there from elsewhere. The debug names
// and the parameters are variables of the source.
void CAs3Body::FindPassingRegisters(uint32_t named) {
  std::set<uint32_t> readAlone;  // registers read, counted, or kept by a for-in otherwise
  int64_t stored = -1;            // the register the instruction before stores into
  for (size_t i = 0; i < m_code.size(); ++i) {
    const Avm2Instruction ins = m_code[i];
    const Avm2Op op = ins.m_nOpcode;
    const int64_t storedBefore = std::exchange(stored, Avm2LocalRegister(ins, true));
    if (const int64_t read = Avm2LocalRegister(ins, false); read >= 0) {
      const uint32_t r = static_cast<uint32_t>(read);
      const bool afterStore = storedBefore == read &&
                              !std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), ins.m_nOffset);
      if (afterStore && r > named && !m_names.Names().count(r)) {
        m_setPassing.insert(r);
      } else {
        readAlone.insert(r);
      }
    } else if (op == Op::IncLocal || op == Op::DecLocal || op == Op::IncLocalI || op == Op::DecLocalI) {
      readAlone.insert(ins.m_nOperand[0]);
    } else if (op == Op::HasNext2) {
      readAlone.insert(ins.m_nOperand[0]);
      readAlone.insert(ins.m_nOperand[1]);
    }
  }
  for (auto it = m_setPassing.begin(); it != m_setPassing.end();) it = readAlone.count(*it) ? m_setPassing.erase(it) : std::next(it);
}

// A compiler converts each value it stores into a typed local variable to the variable's type, unless the value
// is of that type already: a register that every store gives a value of one type (through a conversion to it,
// a parameter of it or a constant that fits it) holds a variable of that type. The parameters have theirs in the
// method's signature.
void CAs3Body::FindLocalTypes() {
  const uint32_t named = static_cast<uint32_t>(m_method.m_nParamCount) +
                         ((m_method.m_nFlags & (kMethodNeedRest | kMethodNeedArguments)) ? 1 : 0);
  enum Constant : uint8_t { kNumber = 1, kBoolean = 2, kString = 4, kNull = 8, kUndefined = 16 };
  struct Stores {
    std::string type;      // the conversions' type
    uint8_t constants = 0; // the kinds of constant stored without one
    bool mixed = false;    // conversions to two types, or a store of another value without one
  };
  std::map<uint32_t, Stores> stores;
  Avm2Op before{}, last{};  // the two instructions before this one
  uint32_t lastName = 0, beforeName = 0;
  for (size_t i = 0; i < m_code.size(); ++i) {
    const Avm2Instruction ins = m_code[i];
    const Avm2Op op = ins.m_nOpcode;
    const int64_t r = Avm2LocalRegister(ins, true);
    if (r > static_cast<int64_t>(named)) {
      const bool dup = last == Op::Dup;
      const Avm2Op from = dup ? before : last;
      std::string type;
      uint8_t constant = 0;
      switch (from) {
        case Op::ConvertS: case Op::CoerceS: type = "String"; break;
        case Op::ConvertI: case Op::CoerceI: type = "int"; break;
        case Op::ConvertU: case Op::CoerceU: type = "uint"; break;
        case Op::ConvertD: case Op::CoerceD: type = "Number"; break;
        case Op::ConvertB: case Op::CoerceB: type = "Boolean"; break;
        case Op::CoerceA: type = "*"; break;
        case Op::Coerce: type = TypeName(Name(dup ? beforeName : lastName)); break;
        case Op::PushUInt: type = "uint"; break;  // a constant past int's range: no int variable holds it
        case Op::PushByte: case Op::PushShort: case Op::PushNaN: case Op::PushInt: case Op::PushDouble: constant = kNumber; break;
        case Op::PushTrue: case Op::PushFalse: constant = kBoolean; break;
        case Op::PushString: constant = kString; break;
        case Op::PushNull: constant = kNull; break;
        case Op::PushUndefined: constant = kUndefined; break;
        default: {
          // a parameter's value is of the parameter's type
          const uint32_t read = from == Op::GetLocal ? (dup ? beforeName : lastName)
                                : from >= Op::GetLocal0 && from <= Op::GetLocal3
                                    ? static_cast<uint32_t>(from) - static_cast<uint32_t>(Op::GetLocal0)
                                    : 0;
          if (read >= 1 && read <= m_method.m_vecParamTypes.size())
            type = PlainName(m_method.m_vecParamTypes[read - 1]);
          break;
        }
      }
      Stores& s = stores[static_cast<uint32_t>(r)];
      if (!type.empty() && !s.type.empty() && s.type != type) s.mixed = true;
      if (!type.empty()) s.type = type;
      if (type.empty() && !constant) s.mixed = true;
      s.constants |= constant;
    }
    before = last;
    beforeName = lastName;
    last = op;
    lastName = ins.m_nOperand[0];
  }
  for (const auto& [r, s] : stores) {
    if (s.mixed || s.type.empty()) continue;
    const bool number = s.type == "int" || s.type == "uint" || s.type == "Number";
    const uint8_t fits = number ? kNumber : s.type == "Boolean" ? kBoolean : s.type == "String" ? kString | kNull
                         : s.type == "*" ? kNull | kUndefined : kNull;
    if ((s.constants & ~fits) == 0) m_mapLocalTypes.emplace(r, s.type);
  }
}

// Compilers leave a jump after a return or a jump that nothing reaches: it may open a switch (a jump to its
// table), and prints as nothing when it fits no statement.
bool CAs3Body::IsDeadJump(uint32_t flowIndex) const {
  const std::optional<Avm2Instruction> ins = Ins(flowIndex);
  const std::optional<Avm2Instruction> previous = flowIndex > 0 ? Ins(flowIndex - 1) : std::nullopt;
  return ins && previous && ins->IsJump() && (EndsFlow(previous->m_nOpcode) || previous->IsJump()) &&
         !std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), ins->m_nOffset);
}

bool CAs3Body::OnlyValues(uint32_t from, uint32_t to) const {
  for (uint32_t k = from; k < to; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins || !IsPureValue(ins->m_nOpcode)) return false;
  }
  return true;
}

std::optional<Avm2Instruction> CAs3Body::Ins(uint32_t flowIndex) const {
  if (flowIndex >= ItemCount() || ItemAt(flowIndex).m_nTry >= 0) return std::nullopt;
  return m_code[static_cast<size_t>(ItemAt(flowIndex).m_nIns)];
}

std::string CAs3Body::LabelName(int32_t flowIndex) {
  if (flowIndex < 0 || flowIndex >= static_cast<int64_t>(ItemCount()))
    return "L" + std::to_string(m_method.m_vecCode.size());
  return "L" + std::to_string(m_code.Offset(static_cast<size_t>(ItemAt(static_cast<size_t>(flowIndex)).m_nIns)));
}

// --- try statements -------------------------------------------------------------------------------------------

// Every try statement of the exception table, with its blocks as instruction ranges. An entry that catches
// everything without a name, whose range ends with `pushbyte; jump Lfinally`, is the finally block of the
// entries that start with it: the compiler runs the finally code from Lfinally and then picks, with a
// lookupswitch, where to go on (past the statement, or back to rethrow or return).
void CAs3Body::FindTries() {
  const auto& table = m_method.m_vecExceptions;
  const int64_t n = static_cast<int64_t>(m_code.size());
  std::vector<size_t> order;
  for (size_t e = 0; e < table.size(); ++e) {
    const AbcException& x = table[e];
    const int64_t from = IndexOf(x.m_nFrom), to = IndexOf(x.m_nTo), target = IndexOf(x.m_nTarget);
    if (from < 0 || from >= n || to < from || target < to || target >= n) continue;  // (an empty try: to == from)
    order.push_back(e);
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return table[a].m_nFrom != table[b].m_nFrom ? table[a].m_nFrom < table[b].m_nFrom : table[a].m_nTo > table[b].m_nTo;
  });
  std::vector<uint8_t> used(table.size(), 0);
  auto handlerOf = [&](size_t e) { return IndexOf(table[e].m_nTarget); };
  for (const size_t e : order) {
    if (used[e]) continue;
    const AbcException& x = table[e];
    const int64_t from = IndexOf(x.m_nFrom), to = IndexOf(x.m_nTo);
    TryInfo info;
    info.m_nFrom = x.m_nFrom;
    info.m_nTo = x.m_nTo;
    bool done = false;
    if (x.m_nTypeIndex == 0 && x.m_nVarNameIndex == 0 && to < n && m_code[static_cast<size_t>(to)].IsJump() &&
        to - 1 > from &&
        (m_code[static_cast<size_t>(to - 1)].m_nOpcode == Op::PushByte ||
         m_code[static_cast<size_t>(to - 1)].m_nOpcode == Op::PushShort)) {
      const int64_t exit = to - 1;
      const int64_t finallyStart = IndexOf(m_code[static_cast<size_t>(to)].m_nTarget);
      const int64_t handler = handlerOf(e);
      int64_t dispatch = -1;
      for (int64_t s = std::max<int64_t>(finallyStart, 0); finallyStart > handler && s < n && dispatch < 0; ++s) {
        const Avm2Instruction& ins = m_code[static_cast<size_t>(s)];
        if (ins.m_nOpcode != Op::LookupSwitch || ins.m_bTruncated || ins.m_vecCaseTargets.empty()) continue;
        bool back = true;
        for (size_t c = 1; c < ins.m_vecCaseTargets.size(); ++c) {
          const int64_t t = IndexOf(ins.m_vecCaseTargets[c]);
          if ((t < to || t >= finallyStart) && ContinuationEnd(t) < 0) back = false;
        }
        if (back) dispatch = s;
      }
      if (handler > to && finallyStart > handler && dispatch >= 0) {
        // The catch blocks: the entries from the same start that end last before this one, handled in it.
        int64_t inner = -1;
        for (const size_t c : order) {
          const AbcException& y = table[c];
          if (c == e || used[c] || y.m_nFrom != x.m_nFrom || y.m_nTo >= x.m_nTo || handlerOf(c) >= exit) continue;
          inner = std::max<int64_t>(inner, y.m_nTo);
        }
        std::vector<std::pair<int64_t, size_t>> handlers;
        for (const size_t c : order) {
          const AbcException& y = table[c];
          if (c != e && !used[c] && y.m_nFrom == x.m_nFrom && y.m_nTo == inner) handlers.push_back({handlerOf(c), c});
        }
        std::sort(handlers.begin(), handlers.end());
        int64_t previous = -1;
        for (const auto& [h, c] : handlers) {
          used[c] = 1;
          if (h == previous) continue;  // two entries with one handler are one catch
          info.m_vecCatches.push_back(c);
          info.m_vecEnds.push_back(h);
          previous = h;
        }
        // ends: the try block and each catch (at the next handler, the last at the exit), the glue, the
        // finally block, its dispatch
        info.m_vecEnds.push_back(exit);
        info.m_vecEnds.push_back(finallyStart);
        info.m_vecEnds.push_back(dispatch);
        info.m_vecEnds.push_back(dispatch + 1);
        info.m_vecFollow.assign(info.m_vecEnds.size(), exit);
        info.m_vecFollow[info.m_vecEnds.size() - 3] = finallyStart;
        info.m_vecFollow[info.m_vecEnds.size() - 2] = dispatch;
        info.m_vecFollow[info.m_vecEnds.size() - 1] = dispatch + 1;
        const size_t glue = info.m_vecEnds.size() - 3;
        info.m_nHidden = (1u << glue) | (1u << (glue + 2));
        info.m_bFinally = true;
        used[e] = 1;
        done = true;
        FindFinallyExits(from, exit, finallyStart, dispatch);
      }
    }
    if (!done) {
      // Every handler of the same range, in code order; the try ends with a jump over them.
      std::vector<std::pair<int64_t, size_t>> handlers;
      for (const size_t c : order) {
        if (!used[c] && table[c].m_nFrom == x.m_nFrom && table[c].m_nTo == x.m_nTo)
          handlers.push_back({handlerOf(c), c});
      }
      std::sort(handlers.begin(), handlers.end());
      for (const auto& h : handlers) used[h.second] = 1;
      const int64_t first = handlers.front().first, last = handlers.back().first;
      int64_t after = -1;
      int64_t j = to;
      while (j < first && IsNoOp(m_code[static_cast<size_t>(j)].m_nOpcode)) ++j;
      if (j < first && m_code[static_cast<size_t>(j)].IsJump())
        after = IndexOf(m_code[static_cast<size_t>(j)].m_nTarget);
      if (after <= last && handlers.size() > 1) {
        // A try that cannot end normally: the first handler's closing jump says where the statement ends.
        const size_t second = static_cast<size_t>(std::upper_bound(handlers.begin(), handlers.end(),
                                                                   std::make_pair(first, SIZE_MAX)) - handlers.begin());
        if (second < handlers.size()) {
          const Avm2Instruction& close = m_code[static_cast<size_t>(handlers[second].first - 1)];
          if (close.IsJump()) after = IndexOf(close.m_nTarget);
        }
      }
      if (after <= last) after = CatchScopeEnd(last);  // no jump says it: the last catch's scope does
      if (after <= last) after = n;
      int64_t previous = -1;
      for (const auto& [h, c] : handlers) {
        if (h == previous) continue;
        info.m_vecEnds.push_back(h);
        info.m_vecCatches.push_back(c);
        previous = h;
      }
      info.m_vecEnds.push_back(after);
      info.m_vecFollow.assign(info.m_vecEnds.size(), after);
    }
    m_vecTryMarkers.push_back({static_cast<int32_t>(from), static_cast<int32_t>(m_vecTries.size())});
    m_vecTries.push_back(std::move(info));
  }
  std::stable_sort(m_vecTryMarkers.begin(), m_vecTryMarkers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Where the code that a finally block's dispatch goes on to from inside the statement ends: a return
// ([getlocal r, kill r,] returnvalue, or returnvoid) or a jump out (break, continue); -1 for any other code.
int64_t CAs3Body::ContinuationEnd(int64_t start) const {
  const int64_t n = static_cast<int64_t>(m_code.size());
  int64_t k = start;
  while (k >= 0 && k < n && IsNoOp(m_code[static_cast<size_t>(k)].m_nOpcode)) ++k;
  if (k < 0 || k >= n) return -1;
  const Avm2Instruction first = m_code[static_cast<size_t>(k)];
  if (first.m_nOpcode == Op::ReturnVoid || first.IsJump()) return k + 1;
  if (first.m_nOpcode != Op::GetLocal && (first.m_nOpcode < Op::GetLocal1 || first.m_nOpcode > Op::GetLocal3))
    return -1;
  ++k;
  if (k < n && m_code[static_cast<size_t>(k)].m_nOpcode == Op::Kill) ++k;
  return k < n && m_code[static_cast<size_t>(k)].m_nOpcode == Op::ReturnValue ? k + 1 : -1;
}

// The ways out of a try statement with a finally block that go through it: a push of a dispatch number and a
// jump to the finally code, whose dispatch then goes on to a return or a jump right where it left.
void CAs3Body::FindFinallyExits(int64_t from, int64_t exit, int64_t finallyStart, int64_t dispatch) {
  const Avm2Instruction sw = m_code[static_cast<size_t>(dispatch)];
  for (int64_t k = from + 1; k < exit; ++k) {
    const Avm2Instruction jump = m_code[static_cast<size_t>(k)];
    if (!jump.IsJump() || IndexOf(jump.m_nTarget) != finallyStart) continue;
    const Avm2Instruction push = m_code[static_cast<size_t>(k - 1)];
    int64_t number = -1;
    if (push.m_nOpcode == Op::PushByte) number = static_cast<int8_t>(push.m_nOperand[0]);
    if (push.m_nOpcode == Op::PushShort) number = static_cast<int32_t>(push.m_nOperand[0]);
    if (number < 0 || static_cast<size_t>(number) + 1 >= sw.m_vecCaseTargets.size()) continue;
    const int64_t start = IndexOf(sw.m_vecCaseTargets[static_cast<size_t>(number) + 1]);
    const int64_t end = ContinuationEnd(start);
    if (end < 0 || (start >= exit && start < finallyStart)) continue;
    m_vecFinallyExits.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
  }
}

const CAs3Body::FinallyExit* CAs3Body::FinallyExitAt(size_t i) const {
  const auto it = std::lower_bound(m_vecFinallyExits.begin(), m_vecFinallyExits.end(), i,
                                   [](const FinallyExit& x, size_t j) { return x.m_nJump < j; });
  return it != m_vecFinallyExits.end() && it->m_nJump == i ? &*it : nullptr;
}

// A handler makes its catch scope (newcatch, then pushscope) and pops it where its block ends: the index past
// that popscope (and the kill of the register that held the scope), or -1.
int64_t CAs3Body::CatchScopeEnd(int64_t handler) const {
  const int64_t n = static_cast<int64_t>(m_code.size());
  int64_t k = handler;
  for (int steps = 0; k < n && steps < 16 && m_code[static_cast<size_t>(k)].m_nOpcode != Op::NewCatch; ++steps) ++k;
  if (k >= n || m_code[static_cast<size_t>(k)].m_nOpcode != Op::NewCatch) return -1;  // no newcatch in its prologue
  int depth = 0;
  bool pushed = false;
  for (++k; k < n; ++k) {
    const Avm2Op op = m_code[static_cast<size_t>(k)].m_nOpcode;
    if (op == Op::PushScope || op == Op::PushWith) {
      ++depth;
      pushed = true;
    } else if (op == Op::PopScope && pushed && --depth == 0) {
      ++k;
      if (k < n && m_code[static_cast<size_t>(k)].m_nOpcode == Op::Kill) ++k;
      return k;
    }
  }
  return -1;
}

std::span<const std::pair<int32_t, int32_t>> CAs3Body::Markers(size_t i) const {
  const auto range = std::equal_range(m_vecTryMarkers.begin(), m_vecTryMarkers.end(),
                                      std::make_pair(static_cast<int32_t>(i), 0),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
  return {m_vecTryMarkers.data() + (range.first - m_vecTryMarkers.begin()),
          static_cast<size_t>(range.second - range.first)};
}

void CAs3Body::BuildItems() {
  const size_t n = m_code.size();
  m_bPlainItems = m_vecTryMarkers.empty();
  if (m_bPlainItems) return;
  m_vecFlowOf.assign(n + 1, 0);
  m_vecInsFlow.assign(n + 1, 0);
  m_vecItems.reserve(n + m_vecTryMarkers.size());
  for (size_t i = 0; i < n; ++i) {
    m_vecFlowOf[i] = static_cast<int32_t>(m_vecItems.size());
    for (const auto& marker : Markers(i)) m_vecItems.push_back({static_cast<int32_t>(i), marker.second});
    m_vecInsFlow[i] = static_cast<int32_t>(m_vecItems.size());
    m_vecItems.push_back({static_cast<int32_t>(i), -1});
  }
  m_vecFlowOf[n] = m_vecInsFlow[n] = static_cast<int32_t>(m_vecItems.size());
}

// The flow index a branch at fromOffset to offset goes to: before the tries starting there that do not hold
// the branch, -1 outside the code or inside an instruction.
int32_t CAs3Body::FlowTarget(int64_t fromOffset, int64_t offset) const {
  const int64_t i = IndexOf(offset);
  if (i < 0) return -1;
  const size_t index = static_cast<size_t>(i);
  int32_t k = FlowOf(index);
  for (const auto& marker : Markers(index)) {
    const TryInfo& info = m_vecTries[static_cast<size_t>(marker.second)];
    if (fromOffset < info.m_nFrom || fromOffset >= info.m_nTo) return k;
    ++k;
  }
  return k;
}

// A switch on cases 0..n-1 as the ES4 compiler writes it: the subject x, then `dup, convert_i, dup, setlocal T,
// equals, getlocal T, kill T, swap, iffalse L, lookupswitch` and at L `pop` before the default case. Only a
// subject that is an integer goes through the table; whatever else goes to the default case, as the cases of
// a switch on x itself compare. The test and the pop are the table's own: the switch takes x.
void CAs3Body::FindIntegerSwitches() {
  static const Op kShape[] = {Op::Dup, Op::ConvertI, Op::Dup, Op{}, Op::Equals, Op{}, Op::Kill, Op::Swap, Op::IfFalse};
  constexpr size_t kLength = std::size(kShape);
  for (size_t i = kLength; i < m_code.size(); ++i) {
    const Avm2Instruction sw = m_code[i];
    if (sw.m_nOpcode != Op::LookupSwitch || sw.m_vecCaseTargets.empty() || FlowOf(i) != InsFlow(i)) continue;
    const size_t first = i - kLength;
    bool shape = true;
    for (size_t k = 0; k < kLength && shape; ++k) {
      const Avm2Instruction ins = m_code[first + k];
      shape = kShape[k] != Op{} ? ins.m_nOpcode == kShape[k] : Avm2LocalRegister(ins, k == 3) >= 0;
      // nothing enters the test but its start, and no try starts inside it
      if (k > 0 && (std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), ins.m_nOffset) ||
                    FlowOf(first + k) != InsFlow(first + k)))
        shape = false;
    }
    if (!shape) continue;
    const int64_t temp = Avm2LocalRegister(m_code[first + 3], true);
    if (Avm2LocalRegister(m_code[first + 5], false) != temp || m_code[first + 6].m_nOperand[0] != temp) continue;
    const int64_t pop = IndexOf(m_code[i - 1].m_nTarget);
    const int64_t fallback = IndexOf(sw.m_vecCaseTargets[0]);
    if (pop < 0 || static_cast<size_t>(pop) + 1 >= m_code.size() ||
        m_code[static_cast<size_t>(pop)].m_nOpcode != Op::Pop || fallback != pop + 1)
      continue;
    // the pop only the test reaches
    const auto reached = std::equal_range(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(),
                                          m_code.Offset(static_cast<size_t>(pop)));
    if (reached.first == reached.second) continue;
    size_t entries = 0;
    for (size_t j = 0; j < m_code.size() && entries < 2; ++j) {
      const Avm2Instruction ins = m_code[j];
      if (ins.IsBranch() && IndexOf(ins.m_nTarget) == pop) ++entries;
      for (const int64_t t : ins.m_vecCaseTargets) entries += IndexOf(t) == pop ? 1 : 0;
    }
    if (entries != 1) continue;
    flow::CFlowInstr& test = m_flow.m_vecInstrs[static_cast<size_t>(InsFlow(i - 1))];
    test.m_kind = flow::InstrKind::Plain;
    test.m_nTarget = -1;
    for (size_t k = first; k < i; ++k) m_vecSilent.push_back(static_cast<uint32_t>(InsFlow(k)));
    m_vecSilent.push_back(static_cast<uint32_t>(InsFlow(static_cast<size_t>(pop))));
  }
}

// An E4X filter `x.(cond)` as the compilers write it: x, checkfilter, x kept in a register O, an index register
// I at 0 (stored just before x, or just after O), a new XMLList("") kept in R, then a loop over the values of
// O: each value V goes on the scope stack with pushwith, the condition runs there, and when it holds
// `R[I] = V` (after hasnext2 moved I on); popscope, then hasnext2 O I and the loop's test, and at the end R read
// back. The kills of the registers may come after the popscope and after the loop. The condition may hold
// && / || spans and filters of its own, and nothing that stores anything: the whole is one expression.
void CAs3Body::FindFilters() {
  const size_t n = m_code.size();
  std::vector<size_t> checks;
  for (size_t i = 0; i < n; ++i) {
    if (m_code[i].m_nOpcode == Op::CheckFilter) checks.push_back(i);
  }
  if (checks.empty()) return;
  auto getLocal = [](const Avm2Instruction& x) { return Avm2LocalRegister(x, false); };
  auto setLocal = [](const Avm2Instruction& x) { return Avm2LocalRegister(x, true); };
  // Every branch and handler as (target, source) instruction indexes, a handler's source -1: what enters a
  // filter's code from outside it.
  std::vector<std::pair<int64_t, int64_t>> edges;
  for (size_t j = 0; j < n; ++j) {
    const Avm2Instruction x = m_code[j];
    if (x.IsBranch()) edges.push_back({IndexOf(x.m_nTarget), static_cast<int64_t>(j)});
    for (const int64_t t : x.m_vecCaseTargets) edges.push_back({IndexOf(t), static_cast<int64_t>(j)});
  }
  for (const AbcException& x : m_method.m_vecExceptions) edges.push_back({IndexOf(x.m_nTarget), -1});
  std::sort(edges.begin(), edges.end());
  std::map<size_t, size_t> ends;  // the filters found: checkfilter's instruction index, one past their end
  std::set<size_t> preludes;      // the instructions that set their indexes before their objects
  for (size_t c = checks.size(); c-- > 0;) {  // the filters inside a condition are found first
    const size_t start = checks[c];
    size_t p = start + 1;
    auto take = [&]() -> std::optional<Avm2Instruction> {
      while (p < n && IsNoOp(m_code[p].m_nOpcode)) ++p;
      if (p >= n) return std::nullopt;
      return m_code[p++];
    };
    auto is = [](const std::optional<Avm2Instruction>& x, Avm2Op op) { return x && x->m_nOpcode == op; };
    auto named = [&](const std::optional<Avm2Instruction>& x, const char* name) {
      return x && PlainName(Name(x->m_nOperand[0])) == name;
    };
    std::optional<Avm2Instruction> x = take();
    if (is(x, Op::CoerceA)) x = take();
    const int64_t obj = x ? setLocal(*x) : -1;
    x = take();
    int64_t index = -1;
    if (is(x, Op::PushByte) && x->m_nOperand[0] == 0) {  // the index set after the object
      x = take();
      index = x ? setLocal(*x) : -1;
      if (index < 0) continue;
      x = take();
    }
    if (is(x, Op::GetLex) && named(x, "XMLList")) {  // new XMLList("")
      if (!is(take(), Op::PushString) || !is(x = take(), Op::Construct) || x->m_nOperand[0] != 1) continue;
    } else if (is(x, Op::FindPropStrict) && named(x, "XMLList")) {
      if (!is(take(), Op::PushString) || !is(x = take(), Op::ConstructProp) || !named(x, "XMLList") ||
          x->m_nOperand[1] != 1)
        continue;
    } else {
      continue;
    }
    x = take();
    if (is(x, Op::Coerce) || is(x, Op::CoerceA)) x = take();
    const int64_t result = x ? setLocal(*x) : -1;
    const std::optional<Avm2Instruction> enter = take();
    const size_t enterAt = p - 1;
    if (obj < 0 || result < 0 || !is(enter, Op::Jump)) continue;
    while (p < n && IsNoOp(m_code[p].m_nOpcode)) ++p;
    const size_t bodyAt = p;
    if (!(x = take()) || getLocal(*x) != obj || !(x = take()) || getLocal(*x) < 0) continue;
    if (index < 0) index = getLocal(*x);
    if (getLocal(*x) != index || !is(take(), Op::NextValue)) continue;
    // the value kept in V: `dup, setlocal V` or `setlocal V, getlocal V`; copies of it kept in other registers
    // (`dup, setlocal W`), then pushwith
    int64_t value = -1;
    x = take();
    if (is(x, Op::Dup)) {
      value = (x = take()) ? setLocal(*x) : -1;
    } else {
      value = x ? setLocal(*x) : -1;
      if (value < 0 || !(x = take()) || getLocal(*x) != value) continue;
    }
    while (value >= 0 && is(x = take(), Op::Dup)) {
      if (!(x = take()) || setLocal(*x) < 0) value = -1;
    }
    if (value < 0 || !is(x, Op::PushWith)) continue;
    const size_t withAt = p - 1, condFrom = p;
    if (obj == index || obj == result || obj == value || index == result || index == value || result == value)
      continue;
    // the condition, up to the branch past the store
    int64_t branch = -1;
    bool ok = true;
    for (size_t q = condFrom; q < n && ok && branch < 0; ++q) {
      const Avm2Instruction y = m_code[q];
      const Avm2Op op = y.m_nOpcode;
      if (preludes.count(q)) continue;
      if (op == Op::CheckFilter) {
        const auto inner = ends.find(q);
        if (inner == ends.end()) ok = false;
        else q = inner->second - 1;
        continue;
      }
      if (y.IsConditional()) {
        // a && / || span: dup [, conversion], the test, pop, and a join further on in the condition
        const bool span = q >= 1 && q + 1 < n && m_code[q + 1].m_nOpcode == Op::Pop &&
                          (m_code[q - 1].m_nOpcode == Op::Dup || (q >= 2 && IsTestConversion(m_code[q - 1].m_nOpcode) &&
                                                                  m_code[q - 2].m_nOpcode == Op::Dup)) &&
                          IndexOf(y.m_nTarget) > static_cast<int64_t>(q + 1);
        if (!span) branch = static_cast<int64_t>(q);
        continue;
      }
      ok = MakesValueOnly(y) || (op == Op::Pop && q > condFrom && m_code[q - 1].IsConditional());
    }
    if (!ok || branch < 0) continue;
    p = static_cast<size_t>(branch) + 1;
    if (!(x = take()) || getLocal(*x) != result || !(x = take()) || getLocal(*x) != index || !(x = take()) ||
        getLocal(*x) != value || !is(x = take(), Op::SetProperty) || !Name(x->m_nOperand[0]) ||
        !Name(x->m_nOperand[0])->IsRuntimeName() || Name(x->m_nOperand[0])->IsRuntimeNamespace())
      continue;
    const size_t storeEnd = p;
    if (!is(take(), Op::PopScope)) continue;
    const int64_t skip = IndexOf(m_code[static_cast<size_t>(branch)].m_nTarget);
    if (skip < static_cast<int64_t>(storeEnd) || skip >= static_cast<int64_t>(p)) continue;
    while ((x = take()) && x->m_nOpcode == Op::Kill) {
    }
    const int64_t test = static_cast<int64_t>(p) - 1;
    const int64_t entered = IndexOf(m_code[enterAt].m_nTarget);
    if (!is(x, Op::HasNext2) || x->m_nOperand[0] != obj || x->m_nOperand[1] != index || entered <= skip ||
        entered > test)
      continue;
    const std::optional<Avm2Instruction> loop = take();
    const int64_t repeat = loop ? IndexOf(loop->m_nTarget) : -1;
    const size_t loopAt = p - 1;
    if (!is(loop, Op::IfTrue) || repeat <= static_cast<int64_t>(enterAt) || repeat > static_cast<int64_t>(bodyAt))
      continue;
    while ((x = take()) && x->m_nOpcode == Op::Kill) {
    }
    if (!x || getLocal(*x) != result) continue;
    size_t end = p;
    if (is(take(), Op::Kill) && m_code[p - 1].m_nOperand[0] == result) end = p;
    // nothing but the loop's own branches enters it, and inside the condition only its spans go
    const auto from = std::upper_bound(edges.begin(), edges.end(), std::make_pair(static_cast<int64_t>(start), INT64_MAX));
    for (auto e = from; ok && e != edges.end() && e->first < static_cast<int64_t>(end); ++e) {
      const auto [target, source] = *e;
      // a filter inside took its own: only its code goes into it
      auto inner = ends.upper_bound(static_cast<size_t>(target));
      if (inner != ends.begin() && static_cast<int64_t>((--inner)->first) > static_cast<int64_t>(start) &&
          target < static_cast<int64_t>(inner->second)) {
        e = std::lower_bound(edges.begin(), edges.end(), std::make_pair(static_cast<int64_t>(inner->second), INT64_MIN)) - 1;
        continue;
      }
      const bool own = (source == static_cast<int64_t>(enterAt) && target == entered) ||
                       (source == branch && target == skip) ||
                       (source == static_cast<int64_t>(loopAt) && target == repeat);
      // (the scan above let through no branches there but the spans' and those of the filters inside)
      const bool inCondition = source >= static_cast<int64_t>(condFrom) && source < branch &&
                               target >= static_cast<int64_t>(condFrom) && target <= branch;
      ok = own || inCondition;
    }
    // no try starts inside
    const auto marker = std::lower_bound(m_vecTryMarkers.begin(), m_vecTryMarkers.end(),
                                         std::make_pair(static_cast<int32_t>(start + 1), INT32_MIN));
    if (marker != m_vecTryMarkers.end() && marker->first < static_cast<int32_t>(end)) ok = false;
    if (!ok) continue;
    ends[start] = end;
    for (const size_t b : {enterAt, static_cast<size_t>(branch), loopAt}) {
      flow::CFlowInstr& in = m_flow.m_vecInstrs[static_cast<size_t>(InsFlow(b))];
      in.m_kind = flow::InstrKind::Plain;
      in.m_nTarget = -1;
    }
    Filter filter;
    filter.m_nCondFrom = static_cast<uint32_t>(InsFlow(condFrom));
    filter.m_nBranch = static_cast<uint32_t>(InsFlow(static_cast<size_t>(branch)));
    filter.m_nEnd = static_cast<uint32_t>(FlowOf(end));
    filter.m_nWith = static_cast<uint32_t>(withAt);
    m_mapFilters[static_cast<uint32_t>(InsFlow(start))] = filter;
    // the index set to 0 before the object: `pushbyte 0, setlocal I` in the same straight run, nothing else
    // touching I between
    for (size_t j = start; j-- > 1 && start - j < 4096;) {
      const Avm2Instruction y = m_code[j];
      if (y.IsBranch() || EndsFlow(y.m_nOpcode) || y.m_nOpcode == Op::LookupSwitch || FlowOf(j) != InsFlow(j)) break;
      if (std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), y.m_nOffset)) break;
      if (getLocal(y) == index) break;
      if (setLocal(y) != index) continue;
      const Avm2Instruction zero = m_code[j - 1];
      if (zero.m_nOpcode == Op::PushByte && zero.m_nOperand[0] == 0) {
        m_vecSilent.push_back(static_cast<uint32_t>(InsFlow(j - 1)));
        m_vecSilent.push_back(static_cast<uint32_t>(InsFlow(j)));
        preludes.insert({j - 1, j});
      }
      break;
    }
  }
}

void CAs3Body::AddCaseAndHandlerEntries(std::vector<uint32_t>& entries, uint32_t weight) const {
  for (const std::vector<int32_t>& targets : m_flow.m_vecCases) {
    for (const int32_t t : targets) {
      if (t >= 0 && static_cast<size_t>(t) < entries.size()) entries[static_cast<size_t>(t)] += weight;
    }
  }
  for (const AbcException& x : m_method.m_vecExceptions) {
    const int64_t h = IndexOf(x.m_nTarget);
    if (h >= 0) entries[static_cast<size_t>(FlowOf(static_cast<size_t>(h)))] += weight;
  }
}

// ESC writes `if (a || b)`, and the cases of a switch that share a body, as a test for each part that jumps to
// the body when it holds: `a, iffalse L1, jump body, L1: b, iffalse else, body:`. The tests are one condition:
// each but the last leaves the part it tests, joined with || to those before, on the stack (Exec), and the
// last one's condition takes it (Condition).
void CAs3Body::FindOrTests() {
  const size_t count = ItemCount();
  // the branches, cases and handlers that go to each index (a jump nothing reaches goes nowhere)
  std::vector<uint32_t> entries(count + 1, 0);
  for (size_t k = 0; k < count; ++k) {
    const flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (IsDeadJump(static_cast<uint32_t>(k))) continue;
    if ((in.m_kind == flow::InstrKind::Jump || in.m_kind == flow::InstrKind::Cond) && in.m_nTarget >= 0 &&
        static_cast<size_t>(in.m_nTarget) <= count)
      ++entries[static_cast<size_t>(in.m_nTarget)];
  }
  AddCaseAndHandlerEntries(entries, 2);
  auto kind = [&](size_t k) { return m_flow.m_vecInstrs[k].m_kind; };
  auto target = [&](size_t k) { return m_flow.m_vecInstrs[k].m_nTarget; };
  // where the jump at k goes on, past the forward jumps it goes to (each case's jump goes to the next one's)
  std::vector<size_t> hops;
  auto through = [&](size_t k, bool keep) -> int32_t {
    int32_t t = target(k);
    if (keep) hops.push_back(k);
    for (int n = 0; n < 16 && t > static_cast<int32_t>(k) && static_cast<size_t>(t) < count &&
                    kind(static_cast<size_t>(t)) == flow::InstrKind::Jump;
         ++n) {
      k = static_cast<size_t>(t);
      if (keep) hops.push_back(k);
      t = target(k);
    }
    return t;
  };
  // a test that jumps to `body` when it holds: the test, the jump, and the next test that only it enters
  auto isLink = [&](size_t k, int32_t body) {
    return k + 2 < count && kind(k) == flow::InstrKind::Cond && target(k) == static_cast<int32_t>(k + 2) &&
           entries[k + 2] == 1 && kind(k + 1) == flow::InstrKind::Jump && target(k + 1) > static_cast<int32_t>(k + 2) &&
           (body < 0 || through(k + 1, false) == body) && Ins(static_cast<uint32_t>(k)) &&
           Ins(static_cast<uint32_t>(k + 1));
  };
  for (size_t k = 0; k < count; ++k) {
    if (!isLink(k, -1)) continue;
    const int32_t body = through(k + 1, false);
    if (body <= static_cast<int32_t>(k + 2) || static_cast<size_t>(body) >= count) continue;
    std::vector<size_t> links = {k};
    int64_t head = -1;
    bool headJump = false;  // the last test's way into the body is a jump of its own
    size_t entered = k + 2;  // where the last link's test goes on: the next part
    for (size_t q = k + 2; q < count && head < 0;) {
      const std::optional<Avm2Instruction> x = Ins(static_cast<uint32_t>(q));
      if (!x || (q != entered && entries[q] != 0)) break;
      if (kind(q) == flow::InstrKind::Plain && MakesValueOnly(*x)) {
        ++q;
        continue;
      }
      if (isLink(q, body)) {
        links.push_back(q);
        q += 2;
        entered = q;
        continue;
      }
      size_t after = q + 1;
      while (after < static_cast<size_t>(body) && Ins(static_cast<uint32_t>(after)) &&
             IsNoOp(Ins(static_cast<uint32_t>(after))->m_nOpcode) && entries[after] == 0)
        ++after;
      // the last test goes on into the body, or jumps there (a body placed elsewhere)
      if (kind(q) == flow::InstrKind::Cond && target(q) > body && after == static_cast<size_t>(body)) head = static_cast<int64_t>(q);
      if (kind(q) == flow::InstrKind::Cond && target(q) > static_cast<int32_t>(q + 1) && q + 1 < count &&
          kind(q + 1) == flow::InstrKind::Jump && through(q + 1, false) == body) {
        head = static_cast<int64_t>(q);
        headJump = true;
      }
      break;
    }
    // a chain from a later link ends where this one did: the search goes on past it (once over the code)
    if (head < 0) {
      k = links.back();
      continue;
    }
    // nothing but the links' jumps enters the body and the jumps they go through
    hops.clear();
    for (const size_t l : links) through(l + 1, true);
    if (headJump) through(static_cast<size_t>(head) + 1, true);
    std::sort(hops.begin(), hops.end());
    hops.erase(std::unique(hops.begin(), hops.end()), hops.end());
    size_t entering = entries[static_cast<size_t>(body)];
    for (const size_t h : hops) entering += entries[h];
    if (entering != hops.size()) {
      k = links.back();
      continue;
    }
    for (size_t l = 0; l < links.size(); ++l) {
      m_mapOrTests[static_cast<uint32_t>(links[l])] = l > 0;
      for (const size_t b : {links[l], links[l] + 1}) {
        m_flow.m_vecInstrs[b].m_kind = flow::InstrKind::Plain;
        m_flow.m_vecInstrs[b].m_nTarget = -1;
      }
    }
    m_setOrHeads.insert(static_cast<uint32_t>(head));
    k = static_cast<size_t>(head);
  }
}

void CAs3Body::BuildFlow() {
  const size_t count = ItemCount();
  m_flow.m_vecInstrs.assign(count, {});
  for (size_t k = 0; k < count; ++k) {
    const Item item = ItemAt(k);
    if (item.m_nTry >= 0) {
      const TryInfo& info = m_vecTries[static_cast<size_t>(item.m_nTry)];
      flow::CFlowNest nest;
      for (size_t b = 0; b < info.m_vecEnds.size(); ++b) {
        nest.m_vecEnds.push_back(static_cast<uint32_t>(FlowOf(static_cast<size_t>(info.m_vecEnds[b]))));
        nest.m_vecFollow.push_back(static_cast<uint32_t>(FlowOf(static_cast<size_t>(info.m_vecFollow[b]))));
      }
      nest.m_nDetached = info.m_nHidden;
      m_flow.SetNest(k, std::move(nest));
      continue;
    }
    const size_t i = static_cast<size_t>(item.m_nIns);
    const Avm2Instruction& ins = m_code[i];
    flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (ins.m_bTruncated) continue;
    if (ins.IsBranch()) {
      in.m_nTarget = FlowTarget(static_cast<int64_t>(ins.m_nOffset), ins.m_nTarget);
      if (in.m_nTarget < 0) m_bBadTargets = true;
      in.m_kind = ins.IsJump() ? flow::InstrKind::Jump : flow::InstrKind::Cond;
    } else if (EndsFlow(ins.m_nOpcode)) {
      in.m_kind = flow::InstrKind::Exit;
    } else if (ins.m_nOpcode == Op::LookupSwitch && !ins.m_vecCaseTargets.empty()) {
      std::vector<int32_t> targets;
      for (const int64_t t : ins.m_vecCaseTargets)
        targets.push_back(FlowTarget(static_cast<int64_t>(ins.m_nOffset), t));
      m_flow.SetCases(k, std::move(targets));
    }
  }
  FindIntegerSwitches();
  FindFilters();
  // A way out through a finally block is the return or the jump that its dispatch goes on to; that code is
  // printed there and nowhere else.
  std::sort(m_vecFinallyExits.begin(), m_vecFinallyExits.end(),
            [](const FinallyExit& a, const FinallyExit& b) { return a.m_nJump < b.m_nJump; });
  for (const FinallyExit& x : m_vecFinallyExits) {
    flow::CFlowInstr& in = m_flow.m_vecInstrs[static_cast<size_t>(InsFlow(x.m_nJump))];
    const Avm2Instruction last = m_code[x.m_nTo - 1];
    if (last.IsJump()) {
      in.m_nTarget = FlowTarget(static_cast<int64_t>(last.m_nOffset), last.m_nTarget);
    } else {
      in.m_kind = flow::InstrKind::Exit;
      in.m_nTarget = -1;
    }
    for (uint32_t i = x.m_nFrom; i < x.m_nTo; ++i) m_vecSilent.push_back(static_cast<uint32_t>(InsFlow(i)));
  }
  std::sort(m_vecSilent.begin(), m_vecSilent.end());
  for (std::vector<int32_t>& targets : m_flow.m_vecCases) {
    for (int32_t& t : targets) {
      if (t >= 0 && std::binary_search(m_vecSilent.begin(), m_vecSilent.end(), static_cast<uint32_t>(t))) t = -1;
    }
  }
  // A jump to a jump back goes where that one goes: compilers enter loops and end their bodies with a jump to
  // the loop's closing jump. A chain of forward jumps that each only the one before enters, right after a
  // forward test (cases that fall through into the next, each a test and a jump), goes to where the last one
  // goes.
  // Instructions that do nothing (debug lines, labels) may lie between, and a jump over only such instructions
  // goes to the next one.
  FindOrTests();
  std::vector<uint8_t> entries(count + 1, 0);  // branches to each index, counted up to 2
  for (const flow::CFlowInstr& in : m_flow.m_vecInstrs) {
    if ((in.m_kind == flow::InstrKind::Jump || in.m_kind == flow::InstrKind::Cond) && in.m_nTarget >= 0 &&
        static_cast<size_t>(in.m_nTarget) <= count && entries[static_cast<size_t>(in.m_nTarget)] < 2)
      ++entries[static_cast<size_t>(in.m_nTarget)];
  }
  ComputeDepths();  // what the compiler's own jumps reach
  auto pastNoOps = [&](size_t t) {
    for (std::optional<Avm2Instruction> x = Ins(static_cast<uint32_t>(t)); x && IsNoOp(x->m_nOpcode) && t + 1 < count;
         x = Ins(static_cast<uint32_t>(t)))
      ++t;
    return t;
  };
  for (size_t k = 0; k < count; ++k) {
    flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (in.m_kind != flow::InstrKind::Jump || in.m_nTarget < 0 || static_cast<size_t>(in.m_nTarget) >= count) continue;
    if (static_cast<size_t>(in.m_nTarget) > k) {  // over nothing but no-ops and branches nothing reaches
      size_t p = pastNoOps(k + 1);
      // (only over code that prints nothing, branches and kills: statements that nothing reaches are printed
      // where they stand, in a block that never runs, and values that nothing reaches are left there too, or
      // they would be passed on: a conditional whose test the compiler worked out jumps over one arm's value)
      auto quiet = [&](size_t at) {
        const std::optional<Avm2Instruction> x = Ins(static_cast<uint32_t>(at));
        return x && (x->IsBranch() || x->m_nOpcode == Op::Kill);
      };
      while (p < static_cast<size_t>(in.m_nTarget) && m_vecDepth[p] == -1 && quiet(p)) p = pastNoOps(p + 1);
      if (p >= static_cast<size_t>(in.m_nTarget)) {
        in.m_nTarget = static_cast<int32_t>(k + 1);
        continue;
      }
    }
    for (int hops = 0; hops < 64; ++hops) {
      const size_t t = pastNoOps(static_cast<size_t>(in.m_nTarget));
      const flow::CFlowInstr& next = m_flow.m_vecInstrs[t];
      if (next.m_kind != flow::InstrKind::Jump || next.m_nTarget < 0 || next.m_nTarget == static_cast<int32_t>(k) ||
          static_cast<size_t>(next.m_nTarget) >= count)
        break;
      const bool back = next.m_nTarget < in.m_nTarget;
      const bool forward = in.m_nTarget > static_cast<int32_t>(k) && next.m_nTarget > static_cast<int32_t>(t) &&
                           entries[static_cast<size_t>(in.m_nTarget)] == 1 && t > 0 &&
                           m_flow.m_vecInstrs[t - 1].m_kind == flow::InstrKind::Cond &&
                           m_flow.m_vecInstrs[t - 1].m_nTarget > static_cast<int32_t>(t);
      if (!back && !forward) break;
      in.m_nTarget = next.m_nTarget;
      if (back) break;
    }
  }
  // A test that goes on at a jump back into the code between them, which only the test reaches (ESC puts a
  // switch's default block before the end of the tests and jumps back to it), goes there itself: the code it
  // runs then is the test's other arm, not a place a goto must reach.
  std::vector<uint32_t> otherEntry(count + 1, 0);  // the cases and handlers that go there
  AddCaseAndHandlerEntries(otherEntry, 1);
  for (size_t k = 0; k < count; ++k) {
    flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (in.m_kind != flow::InstrKind::Cond || in.m_nTarget <= static_cast<int32_t>(k) ||
        static_cast<size_t>(in.m_nTarget) >= count)
      continue;
    const size_t t = static_cast<size_t>(in.m_nTarget);
    flow::CFlowInstr& next = m_flow.m_vecInstrs[t];
    const flow::InstrKind before = m_flow.m_vecInstrs[t - 1].m_kind;
    if (next.m_kind == flow::InstrKind::Jump && next.m_nTarget > static_cast<int32_t>(k) &&
        static_cast<size_t>(next.m_nTarget) < t && entries[t] == 1 && !otherEntry[t] &&
        (before == flow::InstrKind::Jump || before == flow::InstrKind::Exit)) {
      in.m_nTarget = next.m_nTarget;
      m_vecDepth[t] = -1;  // nothing reaches the jump now: it leads nowhere new (below)
    }
  }
  // Branches that nothing reaches (a jump left after a return or after another jump) lead nowhere new: after a
  // jump they go where it goes, after a return they end the flow too, anywhere else they are straight. A jump
  // that goes to the one after it (over nothing but such code) goes on through it: that one is straight too,
  // not a jump to itself.
  for (size_t k = 0; k < count; ++k) {
    flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (m_vecDepth[k] != -1 || (in.m_kind != flow::InstrKind::Cond && in.m_kind != flow::InstrKind::Jump)) continue;
    const flow::CFlowInstr previous = k > 0 ? m_flow.m_vecInstrs[k - 1] : flow::CFlowInstr{};
    if (k > 0 && (previous.m_kind == flow::InstrKind::Exit ||
                  (previous.m_kind == flow::InstrKind::Jump && previous.m_nTarget != static_cast<int32_t>(k)))) {
      in = previous;
    } else {
      in.m_kind = flow::InstrKind::Plain;
      in.m_nTarget = -1;
    }
  }
  // The branches to each flow index, counted, then listed in index order. They are counted one place further
  // on than they start, so that placing them moves every start where it belongs.
  m_vecSourceStart.assign(count + 3, 0);
  auto forEachEdge = [&](auto&& edge) {
    for (size_t k = 0; k < count; ++k) {
      const flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
      if ((in.m_kind == flow::InstrKind::Cond || in.m_kind == flow::InstrKind::Jump) && in.m_nTarget >= 0)
        edge(static_cast<size_t>(in.m_nTarget), static_cast<uint32_t>(k));
      for (const int32_t t : m_flow.CasesOf(k)) {
        if (t >= 0) edge(static_cast<size_t>(t), static_cast<uint32_t>(k));
      }
    }
  };
  forEachEdge([&](size_t target, uint32_t) { ++m_vecSourceStart[target + 2]; });
  for (size_t k = 1; k < m_vecSourceStart.size(); ++k) m_vecSourceStart[k] += m_vecSourceStart[k - 1];
  m_vecSourceList.resize(m_vecSourceStart.back());
  forEachEdge([&](size_t target, uint32_t source) { m_vecSourceList[m_vecSourceStart[target + 1]++] = source; });
  m_vecSourceStart.pop_back();
  FindWiths();
  FindShortCircuits();
}

// The number of values on the operand stack before each entry, from the start and from each handler (which
// starts with its exception); -1 where nothing reaches, -2 where it is not known (reached with two depths, or
// past an instruction whose effect is not known).
void CAs3Body::ComputeDepths() {
  const size_t count = ItemCount();
  constexpr int16_t kUnknown = -1, kConflict = -2;
  m_vecDepth.assign(count + 1, kUnknown);
  std::vector<uint32_t> work;
  auto reach = [&](int64_t k, int depth) {
    if (k < 0 || static_cast<size_t>(k) > count) return;
    int16_t& d = m_vecDepth[static_cast<size_t>(k)];
    if (d == kUnknown) {
      d = static_cast<int16_t>(std::min(depth, 30000));
      work.push_back(static_cast<uint32_t>(k));
    } else if (d != depth && d != kConflict) {
      d = kConflict;
      work.push_back(static_cast<uint32_t>(k));  // what follows is reached at a depth not known either
    }
  };
  reach(0, 0);
  for (const AbcException& x : m_method.m_vecExceptions) {
    const int64_t handler = IndexOf(x.m_nTarget);
    if (handler >= 0) reach(InsFlow(static_cast<size_t>(handler)), 1);
  }
  while (!work.empty()) {
    const uint32_t k = work.back();
    work.pop_back();
    const int depth = m_vecDepth[k];
    if (k >= count) continue;
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins) {  // a try marker
      reach(k + 1, depth);
      continue;
    }
    int pops = 0, pushes = 0;
    const AbcMultiname* name =
        ins->m_nOpcode == Op::CallStatic || ins->m_nOpcode == Op::CallMethod ? nullptr : Name(ins->m_nOperand[0]);
    const int runtime = name ? (name->IsRuntimeName() ? 1 : 0) + (name->IsRuntimeNamespace() ? 1 : 0) : 0;
    // past an instruction whose effect is not known the code is still reached, at a depth not known
    const bool known = !ins->m_bTruncated && Avm2StackEffect(*ins, runtime, pops, pushes) && pops <= depth;
    const int after = known ? depth - pops + pushes : kConflict;
    const flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (in.m_kind == flow::InstrKind::Cond || in.m_kind == flow::InstrKind::Jump) reach(in.m_nTarget, after);
    for (const int32_t t : m_flow.CasesOf(k)) reach(t, after);
    if (in.m_kind != flow::InstrKind::Jump && in.m_kind != flow::InstrKind::Exit && in.m_kind != flow::InstrKind::Multi)
      reach(k + 1, after);
  }
}

// with (o) { ... }: pushwith carries the block up to the popscope that matches it.
void CAs3Body::FindWiths() {
  const size_t n = m_code.size();
  // A handler starts on an empty scope stack and pushes the scopes of its try statement again (getlocal,
  // pushscope or pushwith, for each): those pushes restore the with statements around the try, they neither
  // open one nor add to its depth.
  std::set<size_t> restores;
  for (const AbcException& x : m_method.m_vecExceptions) {
    const int64_t h = IndexOf(x.m_nTarget);
    for (size_t k = h < 0 ? n : static_cast<size_t>(h); k + 1 < n; k += 2) {
      const Avm2Op get = m_code[k].m_nOpcode, push = m_code[k + 1].m_nOpcode;
      if (!(get == Op::GetLocal || (get >= Op::GetLocal0 && get <= Op::GetLocal3)) ||
          (push != Op::PushScope && push != Op::PushWith))
        break;
      restores.insert(k + 1);
    }
  }
  std::set<size_t> filterWiths;  // the scope of a filter's condition is no with statement
  for (const auto& [at, filter] : m_mapFilters) filterWiths.insert(filter.m_nWith);
  for (size_t i = 0; i < n; ++i) {
    if (m_code[i].m_nOpcode != Op::PushWith || restores.count(i) || filterWiths.count(i)) continue;
    int depth = 0;
    size_t p = i + 1;
    for (; p < n; ++p) {
      const Avm2Op op = m_code[p].m_nOpcode;
      if (restores.count(p)) continue;
      if (op == Op::PushScope || op == Op::PushWith) ++depth;
      if (op == Op::PopScope && --depth < 0) break;
    }
    if (p >= n) continue;
    flow::CFlowNest nest;
    nest.m_vecEnds = {static_cast<uint32_t>(FlowOf(p))};
    m_flow.SetNest(static_cast<size_t>(InsFlow(i)), std::move(nest));
  }
}

// The compilers write `a && b` as a, dup, [convert_b,] iffalse L, pop, b, L: (iftrue for ||). Such a test is an
// expression, not a branch of the flow, when nothing but it and the tests of spans around it or inside it enter
// its span.
int64_t CAs3Body::ShortCircuitDup(size_t k) const {
  for (size_t d = k; d-- > 0 && k - d <= 3;) {
    const std::optional<Avm2Instruction> ins = Ins(static_cast<uint32_t>(d));
    if (!ins) return -1;
    if (ins->m_nOpcode == Op::Dup) return static_cast<int64_t>(d);
    if (!IsTestConversion(ins->m_nOpcode) || m_flow.m_vecInstrs[d].m_kind != flow::InstrKind::Plain) return -1;
  }
  return -1;
}

int64_t CAs3Body::ShortCircuitTest(size_t dup) const {
  for (size_t k = dup + 1; k < ItemCount() && k - dup <= 3; ++k) {
    if (ShortCircuitEnd(k) >= 0) return ShortCircuitDup(k) == static_cast<int64_t>(dup) ? static_cast<int64_t>(k) : -1;
    const std::optional<Avm2Instruction> ins = Ins(static_cast<uint32_t>(k));
    if (!ins || !IsTestConversion(ins->m_nOpcode)) return -1;
  }
  return -1;
}

void CAs3Body::FindShortCircuits() {
  const size_t count = ItemCount();
  m_mapShortCircuit.clear();
  auto shape = [&](size_t k) {
    const std::optional<Avm2Instruction> test = Ins(static_cast<uint32_t>(k));
    if (!test || (test->m_nOpcode != Op::IfTrue && test->m_nOpcode != Op::IfFalse) || k < 1 || k + 1 >= count)
      return false;
    const std::optional<Avm2Instruction> pop = Ins(static_cast<uint32_t>(k + 1));
    const int32_t join = m_flow.m_vecInstrs[k].m_nTarget;
    return ShortCircuitDup(k) >= 0 && pop && pop->m_nOpcode == Op::Pop &&
           m_flow.m_vecInstrs[k].m_kind == flow::InstrKind::Cond && join > static_cast<int32_t>(k + 1);
  };
  for (size_t k = count; k-- > 1;) {
    if (!shape(k)) continue;
    const size_t join = static_cast<size_t>(m_flow.m_vecInstrs[k].m_nTarget);
    bool ok = true;
    const int64_t dup = ShortCircuitDup(k);
    for (const uint32_t s : Sources(join)) {
      // the spans around this one may end here too, and so may the other arm of a conditional value that this
      // span ends (a ? b : c || d): a jump from before the span
      const bool arm = static_cast<int64_t>(s) < dup && m_flow.m_vecInstrs[s].m_kind == flow::InstrKind::Jump;
      if (s != k && !arm && !(s < k && shape(s)) && !(s > k && ShortCircuitEnd(s) == static_cast<int32_t>(join)))
        ok = false;
    }
    for (size_t p = k + 1; ok && p < join; ++p) {
      for (const uint32_t s : Sources(p)) {
        if (!(s > k && s < p && ShortCircuitEnd(s) == static_cast<int32_t>(p))) ok = false;
      }
      if (m_flow.m_vecInstrs[p].m_kind != flow::InstrKind::Plain || !Ins(static_cast<uint32_t>(p))) ok = false;
      // a span inside this one was found already, and what lies inside it passed the same tests: on past it
      // (spans inside spans, as deep as the code makes them, are looked through once)
      const int32_t inner = ShortCircuitEnd(p);
      if (inner > static_cast<int32_t>(p) + 1 && static_cast<size_t>(inner) <= join) p = static_cast<size_t>(inner) - 1;
    }
    if (!ok) continue;
    m_mapShortCircuit[static_cast<uint32_t>(k)] = static_cast<int32_t>(join);
    m_flow.m_vecInstrs[k].m_kind = flow::InstrKind::Plain;
    m_flow.m_vecInstrs[k].m_nTarget = -1;
  }
}

bool CAs3Body::IsCaseTest(uint32_t from, uint32_t branch) const {
  const std::optional<Avm2Instruction> test = Ins(branch);
  if (!test || (test->m_nOpcode != Op::IfStrictEq && test->m_nOpcode != Op::IfEq) || branch < from + 2) return false;
  // (a case value may be computed: case f():, case new T():)
  auto call = [](Op op) {
    return (op >= Op::Call && op <= Op::CallProperty) || op == Op::ConstructProp || op == Op::CallPropLex;
  };
  for (uint32_t k = from; k < branch; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins || !(IsPureValue(ins->m_nOpcode) || call(ins->m_nOpcode)) ||
        m_flow.m_vecInstrs[k].m_kind != flow::InstrKind::Plain)
      return false;
  }
  return true;
}

// The update of a for loop: a straight run at the end of the body [head, test) that only jumps from the body
// enter (its continue statements), none of them from inside an inner loop.
int64_t CAs3Body::LoopUpdate(uint32_t head, uint32_t test) const {
  auto straight = [&](uint32_t k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    return ins && m_flow.m_vecInstrs[k].m_kind == flow::InstrKind::Plain && !ins->IsBranch() &&
           ins->m_nOpcode != Op::LookupSwitch && ins->m_nOpcode != Op::Dup && ShortCircuitEnd(k) < 0 &&
           !IsTestConversion(ins->m_nOpcode);
  };
  uint32_t q = test;
  while (q > head + 1 && straight(q - 1) && Sources(q - 1).empty()) --q;
  const uint32_t u = q - 1;
  if (u <= head || !straight(u) || Sources(u).empty()) return -1;
  // Nothing in a for loop's body skips its update: a branch to the test makes the run the last arm of an if.
  for (const uint32_t s : Sources(test)) {
    if (s >= head && s < u) return -1;
  }
  // The body's end falls into the update, or a continue jumps to it: code that only tests reach, right after a
  // jump, is what those tests run when they do not fall through (an if's other arm).
  uint32_t before = u;
  while (before > head && Ins(before - 1) && IsNoOp(Ins(before - 1)->m_nOpcode)) --before;
  const flow::InstrKind last = m_flow.m_vecInstrs[before - 1].m_kind;
  bool jumped = false;
  for (const uint32_t s : Sources(u)) {
    const flow::InstrKind kind = m_flow.m_vecInstrs[s].m_kind;
    if (s < head || s >= u || (kind != flow::InstrKind::Jump && kind != flow::InstrKind::Cond)) return -1;
    if (m_vecDepth.size() > u && m_vecDepth[u] != 0) return -1;  // it goes on with a value the body left
    jumped = jumped || kind == flow::InstrKind::Jump;
    // a jump out of an inner loop that ends right here is that loop's break
    for (uint32_t b = s + 1; b < u; ++b) {
      const flow::CFlowInstr& in = m_flow.m_vecInstrs[b];
      if ((in.m_kind == flow::InstrKind::Cond || in.m_kind == flow::InstrKind::Jump) && in.m_nTarget >= 0 &&
          in.m_nTarget <= static_cast<int32_t>(s) && b + 1 == before)
        return -1;
    }
  }
  if (!jumped && (last == flow::InstrKind::Jump || last == flow::InstrKind::Exit)) return -1;
  return u;
}

void CAs3Body::Run(std::string& out, int level) {
  m_pOut = &out;
  m_nBaseLevel = level;
  const size_t bodyStart = out.size();
  if (m_bInitializer) {  // getlocal r, returnvalue at the end: r holds the value of the last statement
    size_t k = m_code.size();
    while (k > 0 && IsNoOp(m_code[k - 1].m_nOpcode)) --k;
    if (k >= 2 && m_code[k - 1].m_nOpcode == Op::ReturnValue) {
      const Avm2Instruction load = m_code[k - 2];
      if (load.m_nOpcode == Op::GetLocal) m_nCompletion = load.m_nOperand[0];
      if (load.m_nOpcode >= Op::GetLocal1 && load.m_nOpcode <= Op::GetLocal3)
        m_nCompletion = Avm2LocalRegister(load, false);
    }
  }
  flow::CFlowNode tree;
  {
    flow::CStructurer structurer(m_flow, flow::As3Forms());
    structurer.m_fnIsCaseTest = [this](uint32_t from, uint32_t branch) { return IsCaseTest(from, branch); };
    structurer.m_fnLoopUpdate = [this](uint32_t head, uint32_t test) { return LoopUpdate(head, test); };
    structurer.m_fnUnreached = [this](uint32_t from, uint32_t to) {
      for (uint32_t k = from; k < to; ++k) {
        if (k >= m_vecDepth.size() || m_vecDepth[k] != -1) return false;
      }
      return true;
    };
    tree = structurer.Structure(0, static_cast<uint32_t>(ItemCount()));
  }
  // Room for the text at once: a long body's text grown by doubling would be copied, and held twice, again and
  // again. Two characters a byte of code is about what compiled code gives.
  if (m_nNesting == 0) out.reserve(out.size() + 2 * m_method.m_vecCode.size());
  // Printing needs neither the structurer's tables nor the branch sources: a long body gives them back first.
  std::vector<uint32_t>().swap(m_vecSourceStart);
  std::vector<uint32_t>().swap(m_vecSourceList);
  std::vector<int16_t>().swap(m_vecDepth);
  std::vector<const flow::CFlowNode*> loops;
  FindLoopJumps(tree, loops);
  CollectLabels(tree);
  flow::CFlowPrinter printer(*this, flow::As3Forms(), m_setLabels);
  printer.CountNodes(m_shared.printDepth);
  printer.Print(tree, level);
  FlushEffects(m_stack, level);
  // The body ends by returning: the compiler's closing return is no statement of the source.
  const std::string closing = std::string(static_cast<size_t>(std::max(level, 0)), '\t') + "return;\n";
  if (!flow::CRawForms::On() && out.size() >= bodyStart + closing.size() &&
      out.compare(out.size() - closing.size(), closing.size(), closing) == 0 &&
      (out.size() == bodyStart + closing.size() || out[out.size() - closing.size() - 1] == '\n')) {
    out.resize(out.size() - closing.size());
    m_shared.budget.GiveBack(closing.size());
  }
  // variables first assigned inside an expression are declared where the body starts
  if (!m_strHoisted.empty()) {
    std::string declarations;
    for (size_t pos = 0; pos < m_strHoisted.size();) {
      const size_t end = m_strHoisted.find('\n', pos);
      declarations.append(static_cast<size_t>(std::max(level, 0)), '\t');
      declarations.append(m_strHoisted, pos, end - pos + 1);
      pos = end + 1;
    }
    out.insert(bodyStart, declarations);
    m_shared.budget.TakeLine(declarations.size());
  }
}

}  // namespace as3

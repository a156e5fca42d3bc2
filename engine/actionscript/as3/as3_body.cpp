#include "engine/actionscript/as3/as3_body.h"

#include <algorithm>

#include "engine/actionscript/as3/abc_model.h"

namespace as3 {

namespace {

constexpr uint8_t kJump = 0x10, kIfTrue = 0x11, kIfFalse = 0x12, kLookupSwitch = 0x1B, kPushWith = 0x1C;
constexpr uint8_t kPopScope = 0x1D, kPushScope = 0x30, kDup = 0x2A, kPop = 0x29;

bool EndsFlow(uint8_t op) { return op == 0x47 || op == 0x48 || op == 0x03; }

bool IsNoOp(uint8_t op) { return op == 0x02 || op == 0x09 || (op >= 0xEF && op <= 0xF2); }

// Instructions that only push a value (no statement): what a case test may hold.
bool IsPureValue(uint8_t op) {
  return (op >= 0x20 && op <= 0x28) || (op >= 0x2C && op <= 0x2F) || op == 0x31 || op == 0x62 ||
         (op >= 0xD0 && op <= 0xD3) || op == 0x60 || op == 0x66 || op == 0x5D || op == 0x5E || op == 0x64 ||
         op == 0x65 || op == 0x6C || (op >= 0x70 && op <= 0x77) || (op >= 0x80 && op <= 0x89) || IsNoOp(op);
}

}  // namespace

CAs3Body::CAs3Body(const CAbcModel& model, const AbcMethod& method, BodyShared& shared, int nesting)
    : m_model(model), m_method(method), m_shared(shared), m_nNesting(nesting) {
  m_stack.budget = &shared.budget;
  const size_t length = method.m_vecCode.size();
  m_code = CAvm2Code(method.m_vecCode.data(), length);
  auto mark = [&](int64_t offset) {
    if (offset >= 0 && offset <= static_cast<int64_t>(length)) m_vecTargetOffsets.push_back(static_cast<uint32_t>(offset));
  };
  for (size_t i = 0; i < m_code.size(); ++i) {
    const Avm2Instruction ins = m_code[i];
    if (ins.IsBranch()) mark(ins.m_nTarget);
    for (const int64_t t : ins.m_vecCaseTargets) mark(t);
  }
  for (const AbcException& x : method.m_vecExceptions) mark(x.m_nTarget);
  std::sort(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end());
  m_vecTargetOffsets.erase(std::unique(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end()), m_vecTargetOffsets.end());
  m_vecTargetOffsets.shrink_to_fit();
  for (size_t k = 0; k < method.m_vecTraits.size(); ++k) {
    const AbcTrait& trait = *method.m_vecTraits[k];
    if (!trait.m_pSlot) continue;
    const int32_t id = trait.m_pSlot->m_nId ? trait.m_pSlot->m_nId : static_cast<int32_t>(k + 1);
    m_slots[id] = {PlainName(trait.m_pSlot->m_pName.get()), PlainName(trait.m_pSlot->m_pType)};
  }
  FindTries();
  BuildItems();
  BuildFlow();
}

int64_t CAs3Body::IndexOf(int64_t offset) const { return m_code.IndexOf(offset); }

// Compilers leave a jump after a return or a jump that nothing reaches: it may open a switch (a jump to its
// table), and prints as nothing when it fits no statement.
bool CAs3Body::IsDeadJump(uint32_t flowIndex) const {
  const std::optional<Avm2Instruction> ins = Ins(flowIndex);
  const std::optional<Avm2Instruction> previous = flowIndex > 0 ? Ins(flowIndex - 1) : std::nullopt;
  return ins && previous && ins->IsJump() && (EndsFlow(previous->m_nOpcode) || previous->IsJump()) &&
         !std::binary_search(m_vecTargetOffsets.begin(), m_vecTargetOffsets.end(), ins->m_nOffset);
}

std::optional<Avm2Instruction> CAs3Body::Ins(uint32_t flowIndex) const {
  if (flowIndex >= ItemCount() || ItemAt(flowIndex).m_nTry >= 0) return std::nullopt;
  return m_code[static_cast<size_t>(ItemAt(flowIndex).m_nIns)];
}

std::string CAs3Body::LabelName(int64_t flowIndex) const {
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
    if (from < 0 || from >= n || to <= from || target < to || target >= n) continue;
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
        to - 1 > from && (m_code[static_cast<size_t>(to - 1)].m_nOpcode == 0x24 ||
                          m_code[static_cast<size_t>(to - 1)].m_nOpcode == 0x25)) {
      const int64_t exit = to - 1;
      const int64_t finallyStart = IndexOf(m_code[static_cast<size_t>(to)].m_nTarget);
      const int64_t handler = handlerOf(e);
      int64_t dispatch = -1;
      for (int64_t s = std::max<int64_t>(finallyStart, 0); finallyStart > handler && s < n && dispatch < 0; ++s) {
        const Avm2Instruction& ins = m_code[static_cast<size_t>(s)];
        if (ins.m_nOpcode != kLookupSwitch || ins.m_bTruncated || ins.m_vecCaseTargets.empty()) continue;
        bool back = true;
        for (size_t c = 1; c < ins.m_vecCaseTargets.size(); ++c) {
          const int64_t t = IndexOf(ins.m_vecCaseTargets[c]);
          if (t < to || t >= finallyStart) back = false;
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
    } else if (ins.m_nOpcode == kLookupSwitch && !ins.m_vecCaseTargets.empty()) {
      std::vector<int32_t> targets;
      for (const int64_t t : ins.m_vecCaseTargets)
        targets.push_back(FlowTarget(static_cast<int64_t>(ins.m_nOffset), t));
      m_flow.SetCases(k, std::move(targets));
    }
  }
  // A jump to a jump back goes where that one goes: compilers enter loops and end their bodies with a jump to
  // the loop's closing jump.
  for (size_t k = 0; k < count; ++k) {
    flow::CFlowInstr& in = m_flow.m_vecInstrs[k];
    if (in.m_kind != flow::InstrKind::Jump || in.m_nTarget < 0 || static_cast<size_t>(in.m_nTarget) >= count) continue;
    const flow::CFlowInstr& next = m_flow.m_vecInstrs[static_cast<size_t>(in.m_nTarget)];
    if (next.m_kind == flow::InstrKind::Jump && next.m_nTarget >= 0 && next.m_nTarget < in.m_nTarget &&
        next.m_nTarget != static_cast<int32_t>(k))
      in.m_nTarget = next.m_nTarget;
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

// with (o) { ... }: pushwith carries the block up to the popscope that matches it.
void CAs3Body::FindWiths() {
  const size_t n = m_code.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_code[i].m_nOpcode != kPushWith) continue;
    int depth = 0;
    size_t p = i + 1;
    for (; p < n; ++p) {
      const uint8_t op = m_code[p].m_nOpcode;
      if (op == kPushScope || op == kPushWith) ++depth;
      if (op == kPopScope && --depth < 0) break;
    }
    if (p >= n) continue;
    flow::CFlowNest nest;
    nest.m_vecEnds = {static_cast<uint32_t>(FlowOf(p))};
    m_flow.SetNest(static_cast<size_t>(InsFlow(i)), std::move(nest));
  }
}

// The compiler writes `a && b` as a, dup, iffalse L, pop, b, L: (iftrue for ||). Such a test is an expression,
// not a branch of the flow, when nothing but it and the tests of spans around it or inside it enter its span.
void CAs3Body::FindShortCircuits() {
  const size_t count = ItemCount();
  m_mapShortCircuit.clear();
  auto shape = [&](size_t k) {
    const std::optional<Avm2Instruction> test = Ins(static_cast<uint32_t>(k));
    if (!test || (test->m_nOpcode != kIfTrue && test->m_nOpcode != kIfFalse) || k < 1 || k + 1 >= count) return false;
    const std::optional<Avm2Instruction> dup = Ins(static_cast<uint32_t>(k - 1));
    const std::optional<Avm2Instruction> pop = Ins(static_cast<uint32_t>(k + 1));
    const int32_t join = m_flow.m_vecInstrs[k].m_nTarget;
    return dup && pop && dup->m_nOpcode == kDup && pop->m_nOpcode == kPop &&
           m_flow.m_vecInstrs[k].m_kind == flow::InstrKind::Cond && join > static_cast<int32_t>(k + 1);
  };
  for (size_t k = count; k-- > 1;) {
    if (!shape(k)) continue;
    const size_t join = static_cast<size_t>(m_flow.m_vecInstrs[k].m_nTarget);
    bool ok = true;
    for (const uint32_t s : Sources(join)) {
      // the spans around this one may end here too
      if (s != k && !(s < k && shape(s)) && !(s > k && ShortCircuitEnd(s) == static_cast<int32_t>(join))) ok = false;
    }
    for (size_t p = k + 1; ok && p < join; ++p) {
      for (const uint32_t s : Sources(p)) {
        if (!(s > k && s < p && ShortCircuitEnd(s) == static_cast<int32_t>(p))) ok = false;
      }
      if (m_flow.m_vecInstrs[p].m_kind != flow::InstrKind::Plain || !Ins(static_cast<uint32_t>(p))) ok = false;
    }
    if (!ok) continue;
    m_mapShortCircuit[static_cast<uint32_t>(k)] = static_cast<int32_t>(join);
    m_flow.m_vecInstrs[k].m_kind = flow::InstrKind::Plain;
    m_flow.m_vecInstrs[k].m_nTarget = -1;
  }
}

bool CAs3Body::IsCaseTest(uint32_t from, uint32_t branch) const {
  const std::optional<Avm2Instruction> test = Ins(branch);
  if (!test || (test->m_nOpcode != 0x19 && test->m_nOpcode != 0x13) || branch < from + 2) return false;
  for (uint32_t k = from; k < branch; ++k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    if (!ins || !IsPureValue(ins->m_nOpcode) || m_flow.m_vecInstrs[k].m_kind != flow::InstrKind::Plain) return false;
  }
  return true;
}

// The update of a for loop: a straight run at the end of the body [head, test) that only jumps from the body
// enter (its continue statements), none of them from inside an inner loop.
int64_t CAs3Body::LoopUpdate(uint32_t head, uint32_t test) const {
  auto straight = [&](uint32_t k) {
    const std::optional<Avm2Instruction> ins = Ins(k);
    return ins && m_flow.m_vecInstrs[k].m_kind == flow::InstrKind::Plain && !ins->IsBranch() &&
           ins->m_nOpcode != kLookupSwitch && ins->m_nOpcode != kDup && ShortCircuitEnd(k) < 0;
  };
  uint32_t q = test;
  while (q > head + 1 && straight(q - 1) && Sources(q - 1).empty()) --q;
  const uint32_t u = q - 1;
  if (u <= head || !straight(u) || Sources(u).empty()) return -1;
  for (const uint32_t s : Sources(u)) {
    if (s < head || s >= u || m_flow.m_vecInstrs[s].m_kind != flow::InstrKind::Jump) return -1;
    // a jump out of an inner loop is that loop's break
    for (uint32_t b = s + 1; b < u; ++b) {
      const flow::CFlowInstr& in = m_flow.m_vecInstrs[b];
      if ((in.m_kind == flow::InstrKind::Cond || in.m_kind == flow::InstrKind::Jump) && in.m_nTarget >= 0 &&
          in.m_nTarget <= static_cast<int32_t>(s))
        return -1;
    }
  }
  return u;
}

void CAs3Body::Run(std::string& out, int level) {
  m_pOut = &out;
  flow::CFlowNode tree;
  {
    flow::CStructurer structurer(m_flow);
    structurer.m_fnIsCaseTest = [this](uint32_t from, uint32_t branch) { return IsCaseTest(from, branch); };
    structurer.m_fnLoopUpdate = [this](uint32_t head, uint32_t test) { return LoopUpdate(head, test); };
    structurer.m_bSwitchTables = true;
    tree = structurer.Structure(0, static_cast<uint32_t>(ItemCount()));
  }
  // Room for the text at once: a long body's text grown by doubling would be copied, and held twice, again and
  // again. Two characters a byte of code is about what compiled code gives.
  if (m_nNesting == 0) out.reserve(out.size() + 2 * m_method.m_vecCode.size());
  // Printing needs neither the structurer's tables nor the branch sources: a long body gives them back first.
  std::vector<uint32_t>().swap(m_vecSourceStart);
  std::vector<uint32_t>().swap(m_vecSourceList);
  std::vector<const flow::CFlowNode*> loops;
  FindLoopJumps(tree, loops);
  CollectLabels(tree);
  Print(tree, level);
  FlushEffects(m_stack, level);
}

}  // namespace as3

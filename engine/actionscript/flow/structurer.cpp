#include "engine/actionscript/flow/structurer.h"

#include <algorithm>
#include <string>

namespace flow {

namespace {

const char* TypeName(CFlowNode::Type type) {
  switch (type) {
    case CFlowNode::Type::Seq: return "seq";
    case CFlowNode::Type::Leaf: return "leaf";
    case CFlowNode::Type::If: return "if";
    case CFlowNode::Type::While: return "while";
    case CFlowNode::Type::DoWhile: return "do-while";
    case CFlowNode::Type::Forever: return "forever";
    case CFlowNode::Type::Switch: return "switch";
    case CFlowNode::Type::Nest: return "nest";
    case CFlowNode::Type::Break: return "break";
    case CFlowNode::Type::Continue: return "continue";
    case CFlowNode::Type::Goto: return "goto";
    case CFlowNode::Type::Block: return "block";
  }
  return "?";
}

bool IsBranch(const CFlowInstr& in) { return in.m_kind == InstrKind::Cond || in.m_kind == InstrKind::Jump; }
bool IsStraight(const CFlowCode& code, size_t index) {
  const CFlowInstr& in = code.m_vecInstrs[index];
  if (in.m_kind != InstrKind::Nest) return in.m_kind == InstrKind::Plain || in.m_kind == InstrKind::Exit;
  const CFlowNest* nest = code.NestOf(index);
  return !nest || nest->m_vecEnds.empty();
}

CFlowNode MakeNode(CFlowNode::Type type, uint32_t from, uint32_t to) {
  CFlowNode node;
  node.m_type = type;
  node.m_nFrom = from;
  node.m_nTo = to;
  return node;
}

}  // namespace

std::string CFlowNode::Dump(int depth) const {
  std::string out(static_cast<size_t>(depth) * 2, ' ');
  out += TypeName(m_type);
  out += " " + std::to_string(m_nFrom) + ".." + std::to_string(m_nTo);
  if (m_type == Type::Goto) out += " -> " + std::to_string(m_nTarget);
  if (m_type == Type::If && m_bOnTaken) out += " on-taken";
  out += "\n";
  for (const CFlowNode& kid : m_vecKids) out += kid.Dump(depth + 1);
  return out;
}

CStructurer::CStructurer(const CFlowCode& flow, const CFlowForms& forms)
    : m_flow(flow), m_forms(forms), m_code(flow.m_vecInstrs) {
  const std::vector<CFlowInstr>& code = m_code;
  const size_t n = code.size();
  m_nRetryBudget = 4 * static_cast<int64_t>(n) + 1000;
  m_nScanBudget = 8 * static_cast<int64_t>(n) + 1000;
  // Counted one place further on than they start, so that placing them moves every start where it belongs.
  m_vecPredStart.assign(n + 3, 0);
  for (const CFlowInstr& in : code) {
    if (IsBranch(in) && in.m_nTarget >= 0 && static_cast<size_t>(in.m_nTarget) <= n) ++m_vecPredStart[in.m_nTarget + 2];
  }
  for (size_t i = 1; i < m_vecPredStart.size(); ++i) m_vecPredStart[i] += m_vecPredStart[i - 1];
  m_vecPreds.resize(m_vecPredStart.back());
  for (uint32_t i = 0; i < n; ++i) {
    const CFlowInstr& in = code[i];
    if (IsBranch(in) && in.m_nTarget >= 0 && static_cast<size_t>(in.m_nTarget) <= n)
      m_vecPreds[m_vecPredStart[in.m_nTarget + 1]++] = i;
  }
  m_vecPredStart.pop_back();
}

CFlowNode CStructurer::Structure(uint32_t from, uint32_t to) {
  to = std::min<uint32_t>(to, static_cast<uint32_t>(m_code.size()));
  CFlowNode seq = MakeNode(CFlowNode::Type::Seq, from, to);
  Context ctx;
  ctx.m_nFollow = to;
  Range(from, to, ctx, 0, seq);
  return seq;
}

int64_t CStructurer::LatestBackEdge(uint32_t header, uint32_t to) const {
  int64_t latest = -1;
  for (uint32_t k = m_vecPredStart[header]; k < m_vecPredStart[header + 1]; ++k) {
    const uint32_t source = m_vecPreds[k];
    if (source >= header && source < to) latest = std::max<int64_t>(latest, source);
  }
  return latest;
}

bool CStructurer::EnteredOnlyFrom(uint32_t index, uint32_t from, uint32_t to) const {
  for (uint32_t k = m_vecPredStart[index]; k < m_vecPredStart[index + 1]; ++k) {
    if (m_vecPreds[k] < from || m_vecPreds[k] > to) return false;
  }
  return true;
}

int64_t CStructurer::UpdateStart(uint32_t from, uint32_t to) const {
  for (uint32_t k = to; k-- > from + 1;) {
    if (!IsStraight(m_flow, k) || m_code[k].m_kind == InstrKind::Exit) return -1;
    if (IsTarget(k)) return EnteredOnlyFrom(k, from, k - 1) ? static_cast<int64_t>(k) : -1;
  }
  return -1;
}

uint32_t CStructurer::ContinuedTail(uint32_t head, uint32_t test) {
  const int64_t tail = UpdateStart(head, test);
  if (tail < 0) return test;
  const uint32_t u = static_cast<uint32_t>(tail);
  // a branch from the body to the test skips the run: it is no update then
  for (uint32_t k = m_vecPredStart[test]; k < m_vecPredStart[test + 1]; ++k) {
    if (m_vecPreds[k] >= head && m_vecPreds[k] < u) return test;
  }
  for (uint32_t k = m_vecPredStart[u]; k < m_vecPredStart[u + 1]; ++k) {
    const uint32_t jump = m_vecPreds[k];
    // (a jump to the instruction after it skips nothing: the empty arm of an if)
    if (jump <= head || jump + 1 >= u || m_code[jump].m_kind != InstrKind::Jump || IsTarget(jump) ||
        m_code[jump - 1].m_kind != InstrKind::Cond || m_code[jump - 1].m_nTarget != static_cast<int32_t>(jump + 1))
      continue;
    // a jump out of an inner loop that ends before the run is that loop's break
    bool inner = false;
    m_nScanBudget -= u - jump;
    for (uint32_t b = jump + 1; b < u && !inner && m_nScanBudget >= 0; ++b)
      inner = IsBranch(m_code[b]) && m_code[b].m_nTarget >= 0 && m_code[b].m_nTarget <= static_cast<int32_t>(jump);
    if (!inner && m_nScanBudget >= 0) return u;
  }
  return test;
}

void CStructurer::Range(uint32_t from, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  const bool flat = nesting > kMaxNesting;
  // Labelled blocks: the kid each step starts and the gotos made before it (in a language that names blocks).
  const bool blocks = !flat && !m_forms.m_strLoopLabel.empty() && !CRawForms::On();
  const uint32_t first = static_cast<uint32_t>(m_vecGotoTargets.size());
  std::vector<std::pair<size_t, uint32_t>> steps;
  m_vecContexts.push_back(&ctx);
  struct CPop {
    std::vector<const Context*>& contexts;
    ~CPop() { contexts.pop_back(); }
  } pop{m_vecContexts};
  uint32_t i = from;
  while (i < to) {
    if (blocks) {
      if (i > from) LabelBlock(i, first, steps, seq);
      steps.push_back({seq.m_vecKids.size(), static_cast<uint32_t>(m_vecGotoTargets.size())});
    }
    if (!flat) {
      const uint32_t next = Loop(i, to, ctx, nesting, seq);
      if (next != i) {
        i = next;
        continue;
      }
    }
    const CFlowInstr& in = m_code[i];
    if (IsStraight(m_flow, i) || (flat && in.m_kind == InstrKind::Nest && nesting > kMaxNesting + 50)) {
      uint32_t j = i + 1;
      // (a run ends where a goto made inside the range goes: a labelled block may end there)
      while (j < to && IsStraight(m_flow, j) && (flat || !IsTarget(j) || LatestBackEdge(j, to) < 0) &&
             !(blocks && IsTarget(j) && OpenGotoTo(j, first)))
        ++j;
      seq.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, i, j));
      i = j;
      continue;
    }
    if (in.m_kind == InstrKind::Nest) {
      i = Nest(i, to, ctx, nesting, seq);
      continue;
    }
    if (in.m_kind == InstrKind::Multi) {
      i = MultiSwitch(i, to, ctx, nesting, seq);
      continue;
    }
    if (in.m_kind == InstrKind::Cond) {
      if (flat) {
        AddGoto(i, in.m_nTarget, seq);
        ++i;
        continue;
      }
      uint32_t next = Switch(i, to, ctx, nesting, seq);
      if (next == i) next = IfChain(i, to, ctx, nesting, seq);
      if (next == i) next = Conditional(i, to, ctx, nesting, seq);
      i = next;
      continue;
    }
    if (!flat && in.m_kind == InstrKind::Jump) {
      const uint32_t next = TableSwitch(i, to, ctx, nesting, seq);
      if (next != i) {
        i = next;
        continue;
      }
    }
    if (!flat) {
      const uint32_t next = TestAtBottom(i, to, nesting, seq);
      if (next != i) {
        i = next;
        continue;
      }
    }
    i = Unconditional(i, to, ctx, nesting, seq);
  }
  // the end of the range is where its flow goes on: a block may end there too
  if (blocks && to > from && static_cast<int64_t>(to) == ctx.m_nFollow) LabelBlock(to, first, steps, seq);
}

bool CStructurer::LeavesFor(const CFlowNode& node, uint32_t target) {
  using Type = CFlowNode::Type;
  if (--m_nScanBudget < 0) return false;
  if (node.m_type == Type::Goto) {
    const uint32_t at = node.m_nBranch;
    const bool dead = at > 0 && !IsTarget(at) && m_code[at].m_kind == InstrKind::Jump &&
                      (m_code[at - 1].m_kind == InstrKind::Jump || m_code[at - 1].m_kind == InstrKind::Exit);
    return node.m_nTarget == static_cast<int32_t>(target) && m_code[at].m_kind != InstrKind::Multi && !dead;
  }
  // a loop ending there is left by breaks of its own
  const bool loop = node.m_type == Type::While || node.m_type == Type::DoWhile || node.m_type == Type::Forever;
  if (loop && node.m_nTo == target) return false;
  for (const CFlowNode& kid : node.m_vecKids) {
    if (LeavesFor(kid, target)) return true;
  }
  return false;
}

bool CStructurer::OpenGotoTo(uint32_t at, uint32_t first) const {
  const auto open = m_mapOpenGotos.find(at);
  return open != m_mapOpenGotos.end() && !open->second.empty() && open->second.back() >= first;
}

void CStructurer::LabelBlock(uint32_t at, uint32_t first, const std::vector<std::pair<size_t, uint32_t>>& steps,
                             CFlowNode& seq) {
  if (!OpenGotoTo(at, first)) return;
  const auto open = m_mapOpenGotos.find(at);
  // a goto to where a loop or switch around goes on is its break or continue
  for (const Context* c : m_vecContexts) {
    if (c->m_nBreak == at || c->m_nContinue == at || c->m_nUpdate == at) return;
  }
  std::vector<uint32_t>& serials = open->second;
  const auto inside = std::lower_bound(serials.begin(), serials.end(), first);
  // the step that made the first of them
  size_t step = 0;
  while (step + 1 < steps.size() && steps[step + 1].second <= *inside) ++step;
  size_t start = steps.empty() ? seq.m_vecKids.size() : steps[step].first;
  while (start < seq.m_vecKids.size() && !LeavesFor(seq.m_vecKids[start], at)) ++start;
  if (m_nScanBudget < 0) return;
  for (auto k = inside; k != serials.end(); ++k) m_vecGotoTargets[*k] = -1;
  serials.erase(inside, serials.end());
  if (start >= seq.m_vecKids.size()) return;  // breaks of loops ending there
  if (ElseParts(seq, start, at)) return;
  CFlowNode block = MakeNode(CFlowNode::Type::Block, seq.m_vecKids[start].m_nFrom, at);
  CFlowNode body = MakeNode(CFlowNode::Type::Seq, block.m_nFrom, at);
  body.m_vecKids.assign(std::make_move_iterator(seq.m_vecKids.begin() + static_cast<std::ptrdiff_t>(start)),
                        std::make_move_iterator(seq.m_vecKids.end()));
  seq.m_vecKids.resize(start);
  block.m_vecKids.push_back(std::move(body));
  seq.m_vecKids.push_back(std::move(block));
}

bool CStructurer::EndsAway(const CFlowNode& node, uint32_t end) const {
  using Type = CFlowNode::Type;
  switch (node.m_type) {
    case Type::Seq: return !node.m_vecKids.empty() && EndsAway(node.m_vecKids.back(), end);
    case Type::Leaf: return node.m_nTo > node.m_nFrom && m_code[node.m_nTo - 1].m_kind == InstrKind::Exit;
    case Type::Goto: return !node.m_bOnTaken && node.m_nTarget == static_cast<int32_t>(end);
    case Type::Break: case Type::Continue: return true;
    case Type::If:
      return node.m_vecKids.size() == 2 && EndsAway(node.m_vecKids[0], end) && EndsAway(node.m_vecKids[1], end);
    default: return false;
  }
}

void CStructurer::FoldElse(CFlowNode& seq, uint32_t end) {
  using Type = CFlowNode::Type;
  if (--m_nScanBudget < 0 || seq.m_type != Type::Seq) return;
  std::vector<CFlowNode>& kids = seq.m_vecKids;
  // the flow goes on at `end` anyway: a jump there that ends the sequence is the jump over an else part
  if (!kids.empty() && kids.back().m_type == Type::Goto && !kids.back().m_bOnTaken &&
      kids.back().m_nTarget == static_cast<int32_t>(end) && m_code[kids.back().m_nBranch].m_kind == InstrKind::Jump) {
    kids.pop_back();
    if (kids.empty()) seq.m_nTo = seq.m_nFrom;  // an arm with nothing in it
  }
  for (size_t k = 0; k < kids.size(); ++k) {
    CFlowNode& kid = kids[k];
    if (kid.m_type != Type::If || kid.m_bNeverRuns || kid.m_vecKids.empty()) continue;
    if (kid.m_vecKids.size() == 1 && k + 1 < kids.size() && EndsAway(kid.m_vecKids[0], end) &&
        LeavesFor(kid.m_vecKids[0], end)) {
      // if (c) { ...; break L; } rest: the rest is the else part
      CFlowNode rest = MakeNode(Type::Seq, kids[k + 1].m_nFrom, end);
      rest.m_vecKids.assign(std::make_move_iterator(kids.begin() + static_cast<std::ptrdiff_t>(k + 1)),
                            std::make_move_iterator(kids.end()));
      kids.resize(k + 1);
      kid.m_vecKids.push_back(std::move(rest));
      kid.m_nTo = end;
    }
    if (k + 1 == kids.size()) {  // the arms of the last if go on at the end too
      for (CFlowNode& arm : kid.m_vecKids) FoldElse(arm, end);
    }
  }
}

bool CStructurer::ElseParts(CFlowNode& seq, size_t start, uint32_t at) {
  // (worth trying only where an if's arm leaves for `at`)
  bool arm = false;
  for (size_t k = start; k < seq.m_vecKids.size() && !arm; ++k)
    arm = seq.m_vecKids[k].m_type == CFlowNode::Type::If && seq.m_vecKids[k].m_vecKids.size() == 1 &&
          EndsAway(seq.m_vecKids[k].m_vecKids[0], at);
  const int64_t cost = static_cast<int64_t>(at - seq.m_vecKids[start].m_nFrom) + 1;
  if (!arm || m_nRetryBudget < cost) return false;
  m_nRetryBudget -= cost;
  CFlowNode part = MakeNode(CFlowNode::Type::Seq, seq.m_vecKids[start].m_nFrom, at);
  part.m_vecKids.assign(seq.m_vecKids.begin() + static_cast<std::ptrdiff_t>(start), seq.m_vecKids.end());
  FoldElse(part, at);
  if (m_nScanBudget < 0 || LeavesFor(part, at)) return false;  // a break that is no jump over an else part
  seq.m_vecKids.resize(start);
  for (CFlowNode& kid : part.m_vecKids) seq.m_vecKids.push_back(std::move(kid));
  return true;
}

void CStructurer::DropGotos(uint32_t from, uint32_t to) {
  for (size_t k = from; k < to && k < m_vecGotoTargets.size(); ++k) {
    const int32_t target = m_vecGotoTargets[k];
    if (target < 0) continue;
    m_vecGotoTargets[k] = -1;
    const auto open = m_mapOpenGotos.find(static_cast<uint32_t>(target));
    if (open == m_mapOpenGotos.end()) continue;
    std::vector<uint32_t>& serials = open->second;
    const auto it = std::lower_bound(serials.begin(), serials.end(), static_cast<uint32_t>(k));
    if (it != serials.end() && *it == k) serials.erase(it);
  }
}

// for (; cond; update) { body } laid out as: Jump to the test; update; test; Cond out; body; Jump back to the
// update; without the Cond out it is for (;; update). The update is the loop's second kid; the body's continues
// go to it, and nothing else enters the loop but its first jump.
uint32_t CStructurer::TestInMiddle(uint32_t at, uint32_t to, int nesting, CFlowNode& seq) {
  const uint32_t head = at + 1, test = static_cast<uint32_t>(m_code[at].m_nTarget);
  const uint32_t j = static_cast<uint32_t>(LatestBackEdge(head, to));
  const bool entered = EnteredOnlyFrom(head, test, j);
  if (PredCount(test) != 1 || !entered) return at;
  for (uint32_t k = head; k < test; ++k) {
    if (!IsStraight(m_flow, k) || m_code[k].m_kind == InstrKind::Exit || (k > head && IsTarget(k))) return at;
  }
  uint32_t c = test;
  while (c < j && m_code[c].m_kind == InstrKind::Plain) ++c;
  const bool tested =
      c < j && m_code[c].m_kind == InstrKind::Cond && m_code[c].m_nTarget == static_cast<int32_t>(j + 1);
  CFlowNode node = MakeNode(tested ? CFlowNode::Type::While : CFlowNode::Type::Forever, at, j + 1);
  node.m_nBranch = tested ? c : j;
  node.m_nTarget = tested ? static_cast<int32_t>(test) : -1;
  Context inner;
  inner.m_nBreak = j + 1;
  inner.m_nUpdate = head;
  inner.m_nFollow = head;
  const uint32_t from = tested ? c + 1 : test;
  CFlowNode body = MakeNode(CFlowNode::Type::Seq, from, j);
  Range(from, j, inner, nesting + 1, body);
  node.m_vecKids.push_back(std::move(body));
  node.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, head, test));
  seq.m_vecKids.push_back(std::move(node));
  return j + 1;
}

// while (cond) { body } laid out as: Jump to the test; body; test; Cond back to the body.
uint32_t CStructurer::TestAtBottom(uint32_t at, uint32_t to, int nesting, CFlowNode& seq) {
  const int32_t target = m_code[at].m_nTarget;
  const uint32_t head = at + 1;
  if (target <= static_cast<int32_t>(head) || head >= to || !IsTarget(head)) return at;
  const int64_t latch = LatestBackEdge(head, to);
  if (latch < target) return at;
  if (m_code[static_cast<size_t>(latch)].m_kind == InstrKind::Jump) return TestInMiddle(at, to, nesting, seq);
  if (m_code[static_cast<size_t>(latch)].m_kind != InstrKind::Cond) return at;
  const uint32_t test = static_cast<uint32_t>(target), j = static_cast<uint32_t>(latch);
  for (uint32_t k = test; k < j; ++k) {
    if (!IsStraight(m_flow, k) || m_code[k].m_kind == InstrKind::Nest) return at;  // the test is one run
  }
  CFlowNode node = MakeNode(CFlowNode::Type::While, at, j + 1);
  node.m_nBranch = j;
  node.m_nTarget = target;
  node.m_bOnTaken = true;
  Context inner;
  inner.m_nBreak = j + 1;
  uint32_t bodyEnd = test;  // a for loop's update, when the front end sees one, is a kid of its own
  if (m_fnLoopUpdate) {
    const int64_t update = m_fnLoopUpdate(head, test);
    if (update > static_cast<int64_t>(head) && update < static_cast<int64_t>(test))
      bodyEnd = static_cast<uint32_t>(update);
  }
  if (bodyEnd == test) bodyEnd = ContinuedTail(head, test);
  inner.m_nContinue = test;
  if (bodyEnd < test) inner.m_nUpdate = bodyEnd;
  inner.m_nFollow = bodyEnd;
  CFlowNode body = MakeNode(CFlowNode::Type::Seq, head, bodyEnd);
  Range(head, bodyEnd, inner, nesting + 1, body);
  node.m_vecKids.push_back(std::move(body));
  if (bodyEnd < test) node.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, bodyEnd, test));
  seq.m_vecKids.push_back(std::move(node));
  return j + 1;
}

uint32_t CStructurer::Loop(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  if (!IsTarget(at)) return at;
  const int64_t latch = LatestBackEdge(at, to);
  if (latch < 0) return at;                     // no branch back to here
  if (ctx.m_nContinue == at) return at;         // already the head of the loop being built
  const uint32_t j = static_cast<uint32_t>(latch);
  const uint32_t exit = j + 1;
  Context inner;
  inner.m_nBreak = exit;
  if (m_code[j].m_kind == InstrKind::Cond) {
    // do { body } while (cond): the test sits at the end; a continue goes to where the test's block starts.
    CFlowNode node = MakeNode(CFlowNode::Type::DoWhile, at, exit);
    node.m_nBranch = j;
    int64_t testStart = -1;
    for (uint32_t k = j; k > at; --k) {
      if (IsTarget(k)) {
        testStart = k;
        break;
      }
    }
    inner.m_nContinue = testStart;
    inner.m_nFollow = j;
    // The statements of the test's block are the loop's second kid: a continue goes to them (they print in the
    // test, "while (k++, k < 10)").
    uint32_t bodyEnd = j;
    if (testStart > static_cast<int64_t>(at) &&
        EnteredOnlyFrom(static_cast<uint32_t>(testStart), at, j)) {
      bodyEnd = static_cast<uint32_t>(testStart);
      for (uint32_t k = bodyEnd; k < j; ++k) {
        if (!IsStraight(m_flow, k) || m_code[k].m_kind != InstrKind::Plain) bodyEnd = j;
      }
    }
    if (bodyEnd < j) {
      inner.m_nUpdate = bodyEnd;
      inner.m_nFollow = bodyEnd;
    }
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, at, bodyEnd);
    Range(at, bodyEnd, inner, nesting + 1, body);
    // the loop head is taken: a branch back to it inside the body is not a new loop
    node.m_vecKids.push_back(std::move(body));
    if (bodyEnd < j) node.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, bodyEnd, j));
    seq.m_vecKids.push_back(std::move(node));
    return exit;
  }
  inner.m_nContinue = at;
  inner.m_nFollow = at;
  // The body [from, j). When it needs gotos and a straight run ends it, the body is structured again with that
  // run as the update of a for loop, where a jump to it is a continue; the second form stays when it needs
  // fewer labels. Both are bounded by a budget, so that nested loops are not structured again and again.
  auto addBody = [&](uint32_t from, CFlowNode& node) {
    const int64_t update = UpdateStart(from, j);
    const int64_t cost = static_cast<int64_t>(j - from) + static_cast<int64_t>(m_setLabels.size());
    const bool retry = update >= 0 && m_nRetryBudget >= cost;
    std::set<uint32_t> labels;
    if (retry) {
      m_nRetryBudget -= cost;
      labels = m_setLabels;
    }
    const uint32_t firstGotos = static_cast<uint32_t>(m_vecGotoTargets.size());
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, from, j);
    Range(from, j, inner, nesting + 1, body);
    if (!retry || m_setLabels.size() == labels.size()) {  // no goto got a label of its own
      node.m_vecKids.push_back(std::move(body));
      return;
    }
    const uint32_t secondGotos = static_cast<uint32_t>(m_vecGotoTargets.size());
    std::set<uint32_t> firstLabels = std::move(m_setLabels);
    m_setLabels = std::move(labels);
    const uint32_t end = static_cast<uint32_t>(update);
    Context part = inner;
    part.m_nUpdate = update;
    part.m_nFollow = update;
    CFlowNode split = MakeNode(CFlowNode::Type::Seq, from, end);
    Range(from, end, part, nesting + 1, split);
    if (m_setLabels.size() >= firstLabels.size()) {
      m_setLabels = std::move(firstLabels);
      DropGotos(secondGotos, static_cast<uint32_t>(m_vecGotoTargets.size()));
      node.m_vecKids.push_back(std::move(body));
      return;
    }
    DropGotos(firstGotos, secondGotos);
    node.m_vecKids.push_back(std::move(split));
    node.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, end, j));
  };
  // while (cond) { body }: a straight head ending in a test that leaves the loop
  uint32_t c = at;
  while (c < j && m_code[c].m_kind == InstrKind::Plain) ++c;
  uint32_t after = exit;
  if (c < j && m_code[c].m_kind == InstrKind::Cond && m_code[c].m_nTarget > static_cast<int32_t>(exit) &&
      m_code[c].m_nTarget <= static_cast<int32_t>(to) && m_fnIsLoopTail &&
      m_fnIsLoopTail(exit, static_cast<uint32_t>(m_code[c].m_nTarget)))
    after = static_cast<uint32_t>(m_code[c].m_nTarget);  // breaks go to the tail, the test past it
  if (c < j && m_code[c].m_kind == InstrKind::Cond && m_code[c].m_nTarget == static_cast<int32_t>(after)) {
    CFlowNode node = MakeNode(CFlowNode::Type::While, at, after);
    node.m_nBranch = c;
    addBody(c + 1, node);
    seq.m_vecKids.push_back(std::move(node));
    return after;
  }
  CFlowNode node = MakeNode(CFlowNode::Type::Forever, at, exit);
  node.m_nBranch = j;
  addBody(at, node);
  seq.m_vecKids.push_back(std::move(node));
  return exit;
}

uint32_t CStructurer::Conditional(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  const int32_t target = m_code[at].m_nTarget;
  if (target < 0) {  // a branch to nowhere
    AddGoto(at, target, seq);
    return at + 1;
  }
  const uint32_t t = static_cast<uint32_t>(target);
  Context inner = ctx;
  if (t > at && t <= to) {
    // if (!cond) { then } [else { other }]: the branch skips the then-part
    CFlowNode node = MakeNode(CFlowNode::Type::If, at, t);
    node.m_nBranch = at;
    uint32_t join = t;
    bool hasElse = false;
    if (t - 1 > at && m_code[t - 1].m_kind == InstrKind::Jump && m_code[t - 1].m_nTarget > target) {
      const uint32_t jt = static_cast<uint32_t>(m_code[t - 1].m_nTarget);
      // a then-part that ends in a continue or break and that a test inside also leaves for t: if (cond)
      // { ... continue; } and t after it (as an else part, that test would need a goto)
      const bool leaves = jt == ctx.m_nUpdate || jt == ctx.m_nContinue || jt == ctx.m_nBreak;
      bool reachesT = false;
      for (uint32_t k = at + 1; leaves && !reachesT && k + 1 < t; ++k)
        reachesT = m_code[k].m_kind == InstrKind::Cond && m_code[k].m_nTarget == target;
      if ((t - 1 == at + 1 && (jt == ctx.m_nUpdate || jt == ctx.m_nContinue)) || reachesT) {
        // if (cond) continue; (the then-part only jumps to the loop's update or test), or the case above
      } else if (jt <= to) {
        join = jt;
        hasElse = true;
      } else if (jt == ctx.m_nFollow) {  // both arms go on where the enclosing range goes on
        join = to;
        hasElse = true;
      }
    }
    inner.m_nFollow = hasElse ? (join == to ? ctx.m_nFollow : join) : t;
    // a then-part that only jumps over the else part (a jump nothing reaches may follow) leaves if (!cond)
    // { else part }
    bool thenEmpty = hasElse;
    for (uint32_t k = at + 1; thenEmpty && k < t; ++k)
      thenEmpty = m_code[k].m_kind == InstrKind::Jump && m_code[k].m_nTarget == m_code[t - 1].m_nTarget;
    // (an empty then-part stays, empty: the printer tests the other way unless an else if follows)
    CFlowNode thenPart = MakeNode(CFlowNode::Type::Seq, at + 1, thenEmpty ? at + 1 : hasElse ? t - 1 : t);
    if (!thenEmpty) Range(at + 1, hasElse ? t - 1 : t, inner, nesting + 1, thenPart);
    node.m_vecKids.push_back(std::move(thenPart));
    if (hasElse) {
      CFlowNode elsePart = MakeNode(CFlowNode::Type::Seq, t, join);
      Range(t, join, inner, nesting + 1, elsePart);
      node.m_vecKids.push_back(std::move(elsePart));
    }
    node.m_nTo = join;
    seq.m_vecKids.push_back(std::move(node));
    return join;
  }
  if (t == ctx.m_nBreak || t == ctx.m_nContinue || t == ctx.m_nUpdate) {  // if (cond) break; / continue;
    CFlowNode node = MakeNode(CFlowNode::Type::If, at, at + 1);
    node.m_nBranch = at;
    node.m_bOnTaken = true;
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, at, at + 1);
    body.m_vecKids.push_back(
        MakeNode(t == ctx.m_nBreak ? CFlowNode::Type::Break : CFlowNode::Type::Continue, at, at + 1));
    body.m_vecKids.back().m_nTarget = target;
    node.m_vecKids.push_back(std::move(body));
    seq.m_vecKids.push_back(std::move(node));
    return at + 1;
  }
  if (t > to && t == ctx.m_nFollow) {  // skips the rest of the range: if (!cond) { rest }
    IfOver(at, to, t, ctx, nesting, false, seq);
    return to;
  }
  AddGoto(at, target, seq);
  return at + 1;
}

uint32_t CStructurer::Switch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  if (!m_fnIsCaseTest) return at;
  // A chain of case tests: each a Cond forward to its case body; the first test's run is already in the
  // sequence, every later one is a straight run right after the previous test. A Jump to the default body or
  // to the end follows the last test.
  auto forward = [&](uint32_t k) {
    return m_code[k].m_kind == InstrKind::Cond && m_code[k].m_nTarget > static_cast<int32_t>(k) &&
           m_code[k].m_nTarget <= static_cast<int32_t>(to);
  };
  if (!forward(at) || !m_fnIsCaseTest(at, at)) return at;
  std::vector<std::pair<uint32_t, uint32_t>> tests = {{at, at}};
  uint32_t k = at;
  for (;;) {
    uint32_t r = k + 1;
    while (r < to && IsStraight(m_flow, r) && !IsTarget(r)) ++r;
    m_nScanBudget -= r - k;
    if (m_nScanBudget < 0 || r >= to || r == k + 1 || !forward(r) || !m_fnIsCaseTest(k + 1, r)) break;
    tests.push_back({k + 1, r});
    k = r;
  }
  const uint32_t jump = k + 1;
  if (jump >= to || m_code[jump].m_kind != InstrKind::Jump || IsTarget(jump)) return at;
  const int32_t defaultTarget = m_code[jump].m_nTarget;
  if (defaultTarget <= static_cast<int32_t>(jump) || defaultTarget > static_cast<int32_t>(to)) return at;
  std::vector<uint32_t> starts;
  for (const auto& test : tests) starts.push_back(static_cast<uint32_t>(m_code[test.second].m_nTarget));
  starts.push_back(static_cast<uint32_t>(defaultTarget));
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (starts.front() != jump + 1) return at;  // the first case body follows the tests
  // The end: where the breaks go, the Jumps that end case bodies past the last body start; without a
  // default the default jump goes there itself.
  int64_t end = -1;
  for (size_t b = 1; b < starts.size(); ++b) {
    const CFlowInstr& last = m_code[starts[b] - 1];
    if (last.m_kind == InstrKind::Jump && last.m_nTarget >= static_cast<int32_t>(starts.back()))
      end = std::max<int64_t>(end, last.m_nTarget);
  }
  const uint32_t lastStart = starts.back();
  if (static_cast<uint32_t>(defaultTarget) == lastStart && (end < 0 || end == defaultTarget)) {
    end = defaultTarget;  // no default body: the default jump goes to the end
    starts.pop_back();
  } else if (end <= static_cast<int64_t>(lastStart)) {
    return at;  // no break shows where the last body ends
  }
  // Breaks that go where the enclosing loop goes on, and a last body that leaves the loop: those jumps are the
  // loop's continues, and the switch ends before the Jump that leaves.
  if ((end == ctx.m_nUpdate || end == ctx.m_nContinue) &&
      end - 1 >= static_cast<int64_t>(lastStart) && ctx.m_nBreak >= 0) {
    const CFlowInstr& leave = m_code[static_cast<size_t>(end - 1)];
    if (leave.m_kind == InstrKind::Jump && leave.m_nTarget == ctx.m_nBreak && !IsTarget(static_cast<uint32_t>(end - 1)))
      --end;
  }
  if (end > static_cast<int64_t>(to)) return at;
  if (starts.empty()) return at;
  CFlowNode node = MakeNode(CFlowNode::Type::Switch, at, static_cast<uint32_t>(end));
  node.m_nBranch = jump;
  node.m_pSwitch = std::make_shared<CFlowNode::CSwitchParts>();
  CFlowNode::CSwitchParts& parts = *node.m_pSwitch;
  parts.m_vecTests = tests;
  Context inner = ctx;
  inner.m_nBreak = end;
  for (size_t b = 0; b < starts.size(); ++b) {
    const uint32_t bodyEnd = b + 1 < starts.size() ? starts[b + 1] : static_cast<uint32_t>(end);
    if (static_cast<int32_t>(starts[b]) == defaultTarget) parts.m_nDefault = static_cast<int32_t>(b);
    parts.m_vecCaseStarts.push_back(starts[b]);
    inner.m_nFollow = bodyEnd;
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, starts[b], bodyEnd);
    Range(starts[b], bodyEnd, inner, nesting + 1, body);
    node.m_vecKids.push_back(std::move(body));
  }
  for (const auto& test : tests) {
    const auto it = std::find(starts.begin(), starts.end(), static_cast<uint32_t>(m_code[test.second].m_nTarget));
    parts.m_vecTestBody.push_back(it == starts.end() ? -1 : static_cast<int32_t>(it - starts.begin()));
  }
  seq.m_vecKids.push_back(std::move(node));
  return static_cast<uint32_t>(end);
}

// if (c0) { B0 } else if (c1) { B1 } ... else { D } laid out with the tests first (the shape other compilers give
// a switch): each test a straight run and a Cond to its body, the bodies in the tests' order after the else part
// D, which follows the last test; D and every body but the last end in a Jump to the end or in an exit, and
// nothing but its test enters a body. Printed as ifs nested in the else parts.
uint32_t CStructurer::IfChain(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  auto target = [&](uint32_t k) { return m_code[k].m_nTarget; };
  if (target(at) <= static_cast<int32_t>(at + 1) || target(at) >= static_cast<int32_t>(to)) return at;
  const uint32_t first = static_cast<uint32_t>(target(at));
  std::vector<uint32_t> tests = {at};
  for (;;) {
    uint32_t r = tests.back() + 1;
    while (r < first && IsStraight(m_flow, r) && m_code[r].m_kind != InstrKind::Exit && !IsTarget(r)) ++r;
    m_nScanBudget -= r - tests.back();
    if (m_nScanBudget < 0) return at;
    if (r + 1 >= first || m_code[r].m_kind != InstrKind::Cond || IsTarget(r) || target(r) <= target(tests.back()) ||
        target(r) >= static_cast<int32_t>(to))
      break;
    tests.push_back(r);
  }
  if (tests.size() < 2) return at;
  const uint32_t d = tests.back() + 1;  // the else part [d, first)
  std::vector<uint32_t> starts;
  for (const uint32_t t : tests) starts.push_back(static_cast<uint32_t>(target(t)));
  // every part but the last ends in a Jump to the end or in an exit; the Jumps agree on the end
  int64_t end = -1;
  for (size_t b = 0; b < starts.size(); ++b) {
    const CFlowInstr& last = m_code[starts[b] - 1];
    if (last.m_kind == InstrKind::Jump) {
      if (last.m_nTarget <= static_cast<int32_t>(starts.back()) || (end >= 0 && last.m_nTarget != end)) return at;
      end = last.m_nTarget;
    } else if (last.m_kind != InstrKind::Exit) {
      return at;
    }
  }
  if (end < 0 || (end > static_cast<int64_t>(to) && end != ctx.m_nFollow)) return at;
  const uint32_t stop = static_cast<uint32_t>(std::min<int64_t>(end, to));
  for (size_t b = 0; b < starts.size(); ++b) {
    const uint32_t bodyEnd = b + 1 < starts.size() ? starts[b + 1] : stop;
    if (bodyEnd <= starts[b]) return at;
    for (uint32_t p = m_vecPredStart[starts[b]]; p < m_vecPredStart[starts[b] + 1]; ++p) {
      const uint32_t source = m_vecPreds[p];
      if (source != tests[b] && (source < starts[b] || source >= bodyEnd)) return at;
    }
  }
  if (IsTarget(d) && !EnteredOnlyFrom(d, d, first - 1)) return at;
  Context inner = ctx;
  inner.m_nFollow = end;
  // from the last test out: each if is the else part of the one before
  CFlowNode elsePart = MakeNode(CFlowNode::Type::Seq, d, first);
  const bool jumpOnly = first == d + 1 && m_code[d].m_kind == InstrKind::Jump;
  if (!jumpOnly) Range(d, first, inner, nesting + 1, elsePart);
  bool hasElse = !jumpOnly;
  for (size_t b = tests.size(); b-- > 0;) {
    const uint32_t bodyEnd = b + 1 < starts.size() ? starts[b + 1] : stop;
    CFlowNode node = MakeNode(CFlowNode::Type::If, tests[b], stop);
    node.m_nBranch = tests[b];
    node.m_bOnTaken = true;
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, starts[b], bodyEnd);
    Range(starts[b], bodyEnd, inner, nesting + 1, body);
    node.m_vecKids.push_back(std::move(body));
    if (hasElse) node.m_vecKids.push_back(std::move(elsePart));
    if (b == 0) {
      seq.m_vecKids.push_back(std::move(node));
      break;
    }
    elsePart = MakeNode(CFlowNode::Type::Seq, tests[b - 1] + 1, stop);
    if (tests[b] > tests[b - 1] + 1)
      elsePart.m_vecKids.push_back(MakeNode(CFlowNode::Type::Leaf, tests[b - 1] + 1, tests[b]));
    elsePart.m_vecKids.push_back(std::move(node));
    hasElse = true;
  }
  return stop;
}

uint32_t CStructurer::Nest(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  CFlowNode node = MakeNode(CFlowNode::Type::Nest, at, at + 1);
  node.m_nBranch = at;
  uint32_t previous = at + 1;
  const CFlowNest& nest = *m_flow.NestOf(at);
  for (size_t k = 0; k < nest.m_vecEnds.size(); ++k) {
    const uint32_t end = std::clamp(nest.m_vecEnds[k], previous, to);
    // a block that runs on into the next one takes in that block's code, as long as the budget of code
    // structured twice lasts
    uint32_t reach = end;
    if (k + 1 < nest.m_vecEnds.size() && k < 32 && (nest.m_nRunsOn & (1u << k))) {
      const uint32_t next = std::clamp(nest.m_vecEnds[k + 1], end, to);
      if (m_nRetryBudget >= next - end) {
        m_nRetryBudget -= next - end;
        reach = next;
      }
    }
    Context inner = ctx;
    if (nest.m_nDetached & (1u << k)) inner = Context{};
    inner.m_nFollow = k < nest.m_vecFollow.size() ? std::clamp(nest.m_vecFollow[k], reach, to) : reach;
    CFlowNode part = MakeNode(CFlowNode::Type::Seq, previous, reach);
    Range(previous, reach, inner, nesting + 1, part);
    node.m_vecKids.push_back(std::move(part));
    previous = end;
  }
  node.m_nTo = previous;
  seq.m_vecKids.push_back(std::move(node));
  return previous;
}

uint32_t CStructurer::Unconditional(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  const int32_t t = m_code[at].m_nTarget;
  if (t == static_cast<int32_t>(at + 1)) return at + 1;             // a jump to the next instruction
  if (t == ctx.m_nFollow && at + 1 == to) return at + 1;            // the natural end of the range
  if (t >= 0 && t == ctx.m_nBreak) {
    seq.m_vecKids.push_back(MakeNode(CFlowNode::Type::Break, at, at + 1));
    return at + 1;
  }
  if (t >= 0 && (t == ctx.m_nContinue || t == ctx.m_nUpdate)) {
    seq.m_vecKids.push_back(MakeNode(CFlowNode::Type::Continue, at, at + 1));
    seq.m_vecKids.back().m_nTarget = t;
    return at + 1;
  }
  // a jump over code that nothing reaches (a test the compiler worked out, if (!true) { ... }): an if whose
  // then-part never runs; the front end gives the jump's condition
  if (t > static_cast<int32_t>(at + 1) && t <= static_cast<int32_t>(to) && nesting <= kMaxNesting &&
      m_fnUnreached && m_fnUnreached(at + 1, static_cast<uint32_t>(t))) {
    IfOver(at, static_cast<uint32_t>(t), t, ctx, nesting, true, seq);
    return static_cast<uint32_t>(t);
  }
  AddGoto(at, t, seq);
  return at + 1;
}

void CStructurer::IfOver(uint32_t at, uint32_t end, int64_t follow, const Context& ctx, int nesting, bool neverRuns,
                         CFlowNode& seq) {
  CFlowNode node = MakeNode(CFlowNode::Type::If, at, end);
  node.m_nBranch = at;
  node.m_bNeverRuns = neverRuns;
  Context inner = ctx;
  inner.m_nFollow = follow;
  CFlowNode thenPart = MakeNode(CFlowNode::Type::Seq, at + 1, end);
  Range(at + 1, end, inner, nesting + 1, thenPart);
  node.m_vecKids.push_back(std::move(thenPart));
  seq.m_vecKids.push_back(std::move(node));
}

void CStructurer::AddGoto(uint32_t at, int32_t target, CFlowNode& seq) {
  CFlowNode node = MakeNode(CFlowNode::Type::Goto, at, at + 1);
  node.m_nBranch = at;
  node.m_nTarget = target;
  node.m_bOnTaken = m_code[at].m_kind == InstrKind::Cond;  // a conditional goto
  if (target >= 0) m_setLabels.insert(static_cast<uint32_t>(target));
  if (target > static_cast<int32_t>(at) && m_code[at].m_kind != InstrKind::Multi && !m_forms.m_strLoopLabel.empty()) {
    m_mapOpenGotos[static_cast<uint32_t>(target)].push_back(static_cast<uint32_t>(m_vecGotoTargets.size()));
    m_vecGotoTargets.push_back(target);
  }
  seq.m_vecKids.push_back(std::move(node));
}

void CStructurer::CaseBodies(const std::vector<uint32_t>& starts, uint32_t last, uint32_t end, const Context& ctx,
                             int nesting, CFlowNode& node) {
  Context inner = ctx;
  inner.m_nBreak = end;
  for (size_t b = 0; b < starts.size(); ++b) {
    const uint32_t bodyEnd = b + 1 < starts.size() ? starts[b + 1] : last;
    inner.m_nFollow = bodyEnd;
    CFlowNode body = MakeNode(CFlowNode::Type::Seq, starts[b], bodyEnd);
    Range(starts[b], bodyEnd, inner, nesting + 1, body);
    node.m_vecKids.push_back(std::move(body));
  }
}

namespace {

// The kid of each target: its index among the body starts, -1 for any other (the end).
std::vector<int32_t> TargetBodies(const std::vector<int32_t>& targets, const std::vector<uint32_t>& starts) {
  std::vector<int32_t> out;
  for (const int32_t t : targets) {
    const auto it = std::lower_bound(starts.begin(), starts.end(), static_cast<uint32_t>(t));  // starts are sorted
    const bool found = t >= 0 && it != starts.end() && *it == static_cast<uint32_t>(t);
    out.push_back(found ? static_cast<int32_t>(it - starts.begin()) : -1);
  }
  return out;
}

}  // namespace

uint32_t CStructurer::MultiSwitch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  const std::vector<int32_t>& targets = m_flow.CasesOf(at);
  auto fallBack = [&]() {
    for (const int32_t t : targets) {
      if (t >= 0) m_setLabels.insert(static_cast<uint32_t>(t));
    }
    AddGoto(at, targets.empty() ? -1 : targets[0], seq);
    return at + 1;
  };
  if (targets.empty() || nesting > kMaxNesting) return fallBack();
  uint32_t last = 0;
  for (const int32_t t : targets) {
    if (t <= static_cast<int32_t>(at) || t > static_cast<int32_t>(to)) return fallBack();
    last = std::max(last, static_cast<uint32_t>(t));
  }
  // The end: where most of the breaks go (the jumps that end case bodies, past the last body start).
  std::vector<uint32_t> exits;
  for (uint32_t p = at + 1; p < last; ++p) {
    const int32_t t = m_code[p].m_nTarget;
    if (m_code[p].m_kind == InstrKind::Jump && t >= static_cast<int32_t>(last) && t <= static_cast<int32_t>(to))
      exits.push_back(static_cast<uint32_t>(t));
  }
  std::sort(exits.begin(), exits.end());
  uint32_t end = last;
  size_t best = 0;
  for (size_t k = 0; k < exits.size();) {
    size_t n = k;
    while (n < exits.size() && exits[n] == exits[k]) ++n;
    if (n - k > best) {
      best = n - k;
      end = exits[k];
    }
    k = n;
  }
  std::vector<uint32_t> starts;
  for (const int32_t t : targets) {
    if (static_cast<uint32_t>(t) < end) starts.push_back(static_cast<uint32_t>(t));
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (!starts.empty() && starts.front() != at + 1) return fallBack();  // code nothing reaches
  if (starts.empty() && end != at + 1) return fallBack();
  CFlowNode node = MakeNode(CFlowNode::Type::Switch, at, end);
  node.m_nBranch = at;
  node.m_pSwitch = std::make_shared<CFlowNode::CSwitchParts>();
  node.m_pSwitch->m_vecCaseStarts = starts;
  node.m_pSwitch->m_vecTargetBody = TargetBodies(targets, starts);
  node.m_pSwitch->m_nDefault = node.m_pSwitch->m_vecTargetBody[0];
  CaseBodies(starts, end, end, ctx, nesting, node);
  seq.m_vecKids.push_back(std::move(node));
  return end;
}

uint32_t CStructurer::TableSwitch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq) {
  const int32_t target = m_code[at].m_nTarget;
  if (!m_forms.m_bSwitchTables || target <= static_cast<int32_t>(at + 1) || target >= static_cast<int32_t>(to)) return at;
  const uint32_t table = static_cast<uint32_t>(target);
  auto inBodies = [&](int32_t t) { return t > static_cast<int32_t>(at) && t < target; };
  std::vector<uint32_t> starts;
  auto node = MakeNode(CFlowNode::Type::Switch, at, at);
  node.m_pSwitch = std::make_shared<CFlowNode::CSwitchParts>();
  CFlowNode::CSwitchParts& parts = *node.m_pSwitch;
  parts.m_bTable = true;
  parts.m_nTableFrom = table;
  uint32_t end = 0;
  // A table: straight code and branches among themselves, ending in a Multi whose targets are the bodies or
  // the end right after it.
  uint32_t s = table;
  while (s < to && m_code[s].m_kind != InstrKind::Multi) {
    const CFlowInstr& in = m_code[s];
    if (!IsStraight(m_flow, s) && !IsBranch(in)) break;
    if (IsBranch(in) && (in.m_nTarget < target || in.m_nTarget >= static_cast<int32_t>(to))) break;
    ++s;
  }
  if (s < to && m_code[s].m_kind == InstrKind::Multi) {
    for (uint32_t k = table; k < s; ++k) {
      if (IsBranch(m_code[k]) && m_code[k].m_nTarget > static_cast<int32_t>(s)) return at;  // leaves the table
    }
    const std::vector<int32_t>& targets = m_flow.CasesOf(s);
    end = s + 1;
    if (targets.empty()) return at;
    for (const int32_t t : targets) {
      if (t == static_cast<int32_t>(end)) continue;
      if (!inBodies(t)) return at;
      starts.push_back(static_cast<uint32_t>(t));
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    parts.m_vecTargetBody = TargetBodies(targets, starts);
    parts.m_nDefault = parts.m_vecTargetBody[0];
    node.m_nBranch = s;
  } else {
    // A chain of case tests, each a straight run and a Cond to its body, then a Jump alone to the default body
    // or to the end right after it.
    if (!m_fnIsCaseTest) return at;
    uint32_t k = table;
    for (;;) {
      uint32_t r = k;
      while (r < to && IsStraight(m_flow, r) && m_code[r].m_kind != InstrKind::Exit) ++r;
      if (r >= to || r == k || m_code[r].m_kind != InstrKind::Cond || !inBodies(m_code[r].m_nTarget) ||
          !m_fnIsCaseTest(k, r))
        break;
      parts.m_vecTests.push_back({k, r});
      k = r + 1;
    }
    if (parts.m_vecTests.empty() || k >= to || m_code[k].m_kind != InstrKind::Jump) return at;
    end = k + 1;
    const int32_t defaultTarget = m_code[k].m_nTarget;
    if (defaultTarget != static_cast<int32_t>(end) && !inBodies(defaultTarget)) return at;
    for (const auto& test : parts.m_vecTests) starts.push_back(static_cast<uint32_t>(m_code[test.second].m_nTarget));
    if (defaultTarget != static_cast<int32_t>(end)) starts.push_back(static_cast<uint32_t>(defaultTarget));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const auto& test : parts.m_vecTests) {
      const auto it = std::find(starts.begin(), starts.end(), static_cast<uint32_t>(m_code[test.second].m_nTarget));
      parts.m_vecTestBody.push_back(static_cast<int32_t>(it - starts.begin()));
    }
    const auto it = std::find(starts.begin(), starts.end(), static_cast<uint32_t>(defaultTarget));
    parts.m_nDefault = it == starts.end() ? -1 : static_cast<int32_t>(it - starts.begin());
    node.m_nBranch = k;
  }
  if (end > to || starts.empty() || starts.front() != at + 1) return at;
  parts.m_vecCaseStarts = starts;
  node.m_nTo = end;
  CaseBodies(starts, table, end, ctx, nesting, node);
  seq.m_vecKids.push_back(std::move(node));
  return end;
}

}  // namespace flow

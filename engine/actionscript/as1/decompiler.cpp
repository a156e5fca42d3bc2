#include "engine/actionscript/as1/decompiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "engine/actionscript/print/operators.h"
#include "engine/document/records/actions.h"

namespace {

// The placeholder a for-in loop's key takes while its body is printed, followed by the loop's depth.
constexpr std::string_view kForInKey = "__for_in_key_";

// The words the language reads as its own (statements, operators, literals): a variable or a key spelt so is
// no name in the text. (A variable undefined reads as the literal does.)
bool IsReservedWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "add",      "and",       "break",  "case",       "catch",      "class",    "continue", "default",
      "delete",   "do",        "dynamic", "else",      "eq",         "extends",  "false",    "finally",
      "for",      "function",  "ge",     "gt",         "if",         "implements", "import", "in",
      "instanceof", "interface", "intrinsic", "le",    "lt",         "ne",       "new",      "newline",
      "not",      "null",      "on",     "onClipEvent", "or",        "private",  "public",   "return",
      "static",   "switch",    "throw",  "true",       "try",        "typeof",   "var",
      "void",     "while",     "with",
  };
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

}  // namespace

bool CAs1Decompiler::IsName(std::string_view text) { return IsIdentifier(text) && !IsReservedWord(text); }

std::string DecompileActionBytes(std::span<const uint8_t> bytes, int depth, CTextBudget* budget) {
  const CActionProgram program = DecodeActions(bytes);
  CAs1Decompiler decompiler(program, budget);
  return decompiler.Decompile(depth);
}

std::string DecompileActions(const ActionList& list, int depth, CTextBudget* budget) {
  const CActionProgram program = DecodeActionList(list);
  CAs1Decompiler decompiler(program, budget);
  return decompiler.Decompile(depth);
}

CAs1Decompiler::CAs1Decompiler(const CActionProgram& program, CTextBudget* budget)
    : m_program(program), m_actions(program.m_vecActions), m_budget(budget ? *budget : m_ownBudget) {
  m_budget.Grant(program.m_nEndOffset);
  m_ctx.SetBudget(&m_budget);
  BuildFlow();
  FindRegister0Reads();
  // The order checks look at the values held across statements: a bounded multiple of the code.
  m_nOrderBudget = 64 * static_cast<int64_t>(program.m_nEndOffset) + (1 << 20);
}

std::string CAs1Decompiler::Decompile(int depth) {
  flow::CStructurer structurer(m_flow, flow::As1Forms());
  structurer.m_fnIsCaseTest = [this](uint32_t from, uint32_t branch) { return IsCaseTest(from, branch); };
  // A break out of a for-in loop goes to a loop that pops the keys left: Push null, Equals2, Not, If back.
  structurer.m_fnIsLoopTail = [this](uint32_t from, uint32_t to) { return to == from + 4 && IsKeyCleanup(from); };
  const flow::CFlowNode tree = structurer.Structure(0, static_cast<uint32_t>(m_actions.size()));
  m_setLabels = structurer.Labels();
  flow::CFlowPrinter printer(*this, flow::As1Forms(), m_setLabels);
  printer.Print(tree, depth);
  printer.EndLine();
  Settle(depth, "", 0, true);  // what the values left on the stack did
  if (depth == 0) BlankLineIfPending();  // a script of its own: nothing of the caller's closes after it
  if (m_program.m_bTruncated) printer.Line(depth, "// the action list ends inside an action");
  DropUnusedTemporaries();
  return std::move(m_out);
}

// --- what the structurer sees ---------------------------------------------------------------------------------

void CAs1Decompiler::BuildFlow() {
  const size_t n = m_actions.size();
  m_flow.m_vecInstrs.assign(n, {});
  m_vecShortCircuit.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    const CAction& action = m_actions[i];
    flow::CFlowInstr& in = m_flow.m_vecInstrs[i];
    switch (action.Op()) {
      case Avm1Op::If:
        in.m_kind = flow::InstrKind::Cond;
        in.m_nTarget = IfTarget(i);
        break;
      case Avm1Op::Jump: in.m_kind = flow::InstrKind::Jump; in.m_nTarget = action.m_nTarget; break;
      case Avm1Op::Return: case Avm1Op::Throw: in.m_kind = flow::InstrKind::Exit; break;
      case Avm1Op::DefineFunction: case Avm1Op::DefineFunction2: case Avm1Op::With: case Avm1Op::WaitForFrame:
      case Avm1Op::WaitForFrame2:
        if (action.m_nBlocks == 1) {
          flow::CFlowNest nest;
          nest.m_vecEnds = {m_program.BlockEnds(action)[0]};
          nest.m_nDetached = action.Op() == Avm1Op::DefineFunction || action.Op() == Avm1Op::DefineFunction2 ? 1 : 0;
          m_flow.SetNest(i, std::move(nest));
        }
        break;
      case Avm1Op::Try:
        if (action.m_nBlocks == 3) {
          flow::CFlowNest nest;
          const auto ends = m_program.BlockEnds(action);
          nest.m_vecEnds = {ends[0], ends[1], ends[2]};
          // the try block jumps over the catch block to the finally block
          nest.m_vecFollow = {ends[1], ends[1], ends[2]};
          nest.m_nRunsOn = RunsIntoCatch(i) ? 1 : 0;
          m_flow.SetNest(i, std::move(nest));
        }
        break;
      default: break;
    }
  }
  FindTellTargets();
  FindShortCircuits();
  m_vecJoin.assign(n + 1, false);
  for (size_t i = 0; i < n; ++i) {
    const flow::CFlowInstr& in = m_flow.m_vecInstrs[i];
    if ((in.m_kind == flow::InstrKind::Cond || in.m_kind == flow::InstrKind::Jump) && in.m_nTarget >= 0 &&
        static_cast<size_t>(in.m_nTarget) <= n)
      m_vecJoin[static_cast<size_t>(in.m_nTarget)] = true;
    for (const uint32_t end : m_program.BlockEnds(m_actions[i])) m_vecJoin[std::min<size_t>(end, n)] = true;
  }
}

bool CAs1Decompiler::GoesOnWith(uint32_t i, Avm1Op op) const {
  return i + 1 < m_actions.size() && m_actions[i + 1].Op() == op && !m_vecJoin[i + 1];
}

// Flash ends the if around a class definition at the Pop of the call that ends its body (ASSetPropFlags(...)):
// the branch pops an empty stack, which does nothing. The Pop belongs to the body, and the branch goes past it.
int32_t CAs1Decompiler::IfTarget(size_t i) const {
  const int32_t target = m_actions[i].m_nTarget;
  if (target <= static_cast<int32_t>(i) + 2 || static_cast<size_t>(target) >= m_actions.size()) return target;
  if (m_actions[target].Op() != Avm1Op::Pop) return target;
  const Avm1Op last = m_actions[target - 1].Op();
  if (last != Avm1Op::CallFunction && last != Avm1Op::CallMethod) return target;  // the body ends with a call whose value the Pop drops
  const Avm1Op before = i > 0 ? m_actions[i - 1].Op() : Avm1Op::End;
  if (before == Avm1Op::PushDuplicate ||
      (before == Avm1Op::Not && i >= 2 && m_actions[i - 2].Op() == Avm1Op::PushDuplicate))
    return target;  // && / ||
  return target + 1;
}

// tellTarget blocks run from a SetTarget with a target to the next SetTarget, or to the end of the block the
// first one stands in.
void CAs1Decompiler::FindTellTargets() {
  const size_t n = m_actions.size();
  std::vector<uint8_t> blockEnd(n + 1, 0);
  for (const CAction& action : m_actions) {
    for (const uint32_t end : m_program.BlockEnds(action)) blockEnd[std::min<size_t>(end, n)] = 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const CAction& action = m_actions[i];
    if (action.Op() != Avm1Op::SetTarget && action.Op() != Avm1Op::SetTarget2) continue;
    CActionReader in(m_program.Data(action));
    if (action.Op() == Avm1Op::SetTarget && in.String().empty()) continue;
    size_t k = i + 1;
    while (k < n && !blockEnd[k] && m_actions[k].Op() != Avm1Op::SetTarget && m_actions[k].Op() != Avm1Op::SetTarget2)
      ++k;
    flow::CFlowNest nest;
    nest.m_vecEnds = {static_cast<uint32_t>(k)};
    m_flow.SetNest(i, std::move(nest));
  }
}

// Flash compiles `a && b` as a, PushDuplicate, Not, If L, Pop, b, L: and `a || b` the same without the Not.
// Such an If is an expression, not a branch of the flow, when nothing else enters its span. Nested ones may
// share their join: `a && (b || c)` has both Ifs go to the end of c.
void CAs1Decompiler::FindShortCircuits() {
  const size_t n = m_actions.size();
  std::vector<uint32_t> entries(n + 1, 0);  // branch sources per target, counted
  for (size_t i = 0; i < n; ++i) {
    const int32_t t = m_actions[i].m_nTarget;
    if (t >= 0) ++entries[static_cast<size_t>(t)];
  }
  auto isCandidate = [&](size_t i) {
    const CAction& action = m_actions[i];
    if (i < 2 || action.Op() != Avm1Op::If || action.m_nTarget <= static_cast<int32_t>(i + 1)) return false;
    const bool negated = m_actions[i - 1].Op() == Avm1Op::Not && m_actions[i - 2].Op() == Avm1Op::PushDuplicate;
    if (!negated && m_actions[i - 1].Op() != Avm1Op::PushDuplicate) return false;
    return m_actions[i + 1].Op() == Avm1Op::Pop;
  };
  // Short-circuit Ifs per join, counted
  std::vector<uint32_t> candidates(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    if (isCandidate(i)) ++candidates[static_cast<size_t>(m_actions[i].m_nTarget)];
  }
  std::vector<uint32_t> accepted(n + 1, 0);  // short circuits per join, taken so far
  // Inside a span: only straight actions and inner short circuits, whose joins are entered from their Ifs only.
  auto insideHolds = [&](size_t i, size_t join) {
    for (size_t k = i + 1; k < join; ++k) {
      if (entries[k] != 0 && accepted[k] != entries[k]) return false;
      if (m_vecShortCircuit[k] < 0 && m_flow.m_vecInstrs[k].m_kind != flow::InstrKind::Plain) return false;
    }
    return true;
  };
  for (size_t i = n; i-- > 2;) {
    if (!isCandidate(i)) continue;
    const size_t join = static_cast<size_t>(m_actions[i].m_nTarget);
    // every entry of the join is a short circuit: they nest, as they share their end
    if (entries[join] != candidates[join] || !insideHolds(i, join)) continue;
    m_vecShortCircuit[i] = static_cast<int32_t>(join);
    ++accepted[join];
  }
  // Each operand of a short circuit is executed inside the one around it: one nested deeper than the structurer
  // nests blocks stays a branch (and so, below, does every one around it), which keeps the recursion bounded
  // whatever the input. The spans nest: a stack of their joins gives each one's depth.
  std::vector<size_t> open;
  for (size_t i = 0; i < n; ++i) {
    while (!open.empty() && open.back() <= i) open.pop_back();
    if (m_vecShortCircuit[i] < 0) continue;
    const size_t join = static_cast<size_t>(m_vecShortCircuit[i]);
    if (open.size() >= static_cast<size_t>(flow::CStructurer::kMaxNesting)) {
      m_vecShortCircuit[i] = -1;
      --accepted[join];
      continue;
    }
    open.push_back(join);
  }
  // A join some of whose Ifs stay branches keeps them all as branches, and so does every short circuit
  // around them.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (m_vecShortCircuit[i] < 0) continue;
      const size_t join = static_cast<size_t>(m_vecShortCircuit[i]);
      if (accepted[join] == entries[join] && insideHolds(i, join)) continue;
      m_vecShortCircuit[i] = -1;
      --accepted[join];
      changed = true;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (m_vecShortCircuit[i] < 0) continue;
    m_flow.m_vecInstrs[i].m_kind = flow::InstrKind::Plain;
    m_flow.m_vecInstrs[i].m_nTarget = -1;
  }
}

namespace {

// The actions of a case value: ones that compute a value and print no statement.
bool IsCaseValueAction(Avm1Op op) {
  switch (op) {
    case Avm1Op::Push: case Avm1Op::GetVariable: case Avm1Op::GetMember: case Avm1Op::CallFunction:
    case Avm1Op::CallMethod: case Avm1Op::NewObject: case Avm1Op::Not: case Avm1Op::TypeOf:
    case Avm1Op::InitArray: case Avm1Op::InitObject:
    case Avm1Op::Add: case Avm1Op::Subtract: case Avm1Op::Multiply: case Avm1Op::Divide: case Avm1Op::Equals:
    case Avm1Op::Less: case Avm1Op::And: case Avm1Op::Or: case Avm1Op::Add2: case Avm1Op::Less2:
    case Avm1Op::Equals2: case Avm1Op::BitAnd: case Avm1Op::BitOr: case Avm1Op::BitXor: case Avm1Op::BitLShift:
    case Avm1Op::BitRShift: case Avm1Op::BitURShift: case Avm1Op::StrictEquals: case Avm1Op::Greater:
    case Avm1Op::StringGreater:
      return true;
    default: return false;
  }
}

}  // namespace

bool CAs1Decompiler::IsCaseTest(uint32_t from, uint32_t branch) const {
  if (branch == 0 || m_actions[branch - 1].Op() != Avm1Op::StrictEquals) return false;
  // the case value: an expression without statements
  for (uint32_t k = from; k + 1 < branch; ++k) {
    if (!IsCaseValueAction(m_actions[k].Op())) return false;
  }
  return true;
}

bool CAs1Decompiler::IsKeyCleanup(uint32_t from) const {
  if (static_cast<size_t>(from) + 4 > m_actions.size()) return false;
  const CAction& push = m_actions[from];
  return push.Op() == Avm1Op::Push && push.m_nLength == 1 && m_program.Data(push)[0] == 2 &&
         m_actions[from + 1].Op() == Avm1Op::Equals2 && m_actions[from + 2].Op() == Avm1Op::Not &&
         m_actions[from + 3].Op() == Avm1Op::If && m_actions[from + 3].m_nTarget == static_cast<int32_t>(from);
}

std::string CAs1Decompiler::LabelName(int32_t index) {
  if (index < 0) return "label_bad_target";
  const size_t i = static_cast<size_t>(index);
  const uint32_t offset = i < m_actions.size() ? m_actions[i].m_nOffset : m_program.m_nEndOffset;
  return "label_" + std::to_string(offset);
}

// --- the printer's questions ---------------------------------------------------------------------------------

void CAs1Decompiler::Exec(uint32_t from, uint32_t to, int depth) {
  to = std::min<uint32_t>(to, static_cast<uint32_t>(m_actions.size()));
  // The code of a nested block (an arm, a loop's body) runs on some paths only: what the stack held when it began
  // is the code's around it. A block that follows at the same depth runs on every path the one before it ran on.
  while (!m_vecBlockBases.empty() && m_vecBlockBases.back().first > depth) m_vecBlockBases.pop_back();
  if (m_vecBlockBases.empty() || m_vecBlockBases.back().first < depth)
    m_vecBlockBases.emplace_back(depth, m_ctx.Depth());
  for (uint32_t i = from; i < to;) i = ExecAction(i, depth);
  // A loop's body that leaves values on the stack does what they do on every round, before it goes back (the
  // structurer prints the Jump back as the loop).
  if (to < m_actions.size() && m_actions[to].Op() == Avm1Op::Jump && m_actions[to].m_nTarget >= 0 &&
      m_actions[to].m_nTarget <= static_cast<int32_t>(to) && m_ctx.Depth() > BlockBase())
    Settle(depth, "");
}

std::string CAs1Decompiler::Condition(uint32_t branch) {
  (void)branch;
  BlankLineIfPending();  // the head of an if or a loop follows
  ActionValue value = Pop();
  std::string text = TruthText(value);
  // a branch tests only whether its value is true: !!x tests as x does
  while (text.size() > 2 && text[0] == '!' && text[1] == '!' && IsPrimary(std::string_view(text).substr(2)))
    text.erase(0, 2);
  // an operation in parentheses that is not known to bind at least as tightly as || (a conditional expression,
  // an assignment)
  m_bLooseCondition = text.size() > 1 && text.front() == '(' && text.back() == ')' &&
                      PrecOf(TruthValue(value)) < flow::prec::kPrecOr;
  m_strNegatedCondition.clear();
  if (text == OperandText(value)) NegatedEquality(value, &m_strNegatedCondition);
  return text;
}

std::string CAs1Decompiler::HeadCondition(uint32_t branch, bool taken, std::string* raw) {
  std::string head = flow::CFlowFrontEnd::HeadCondition(branch, taken, raw);
  // !(a == b) reads a != b (not so for < and >, which NaN makes differ from >= and <=)
  if (!taken && !m_strNegatedCondition.empty()) {
    head = m_strNegatedCondition;
    StripParens(head);
  }
  // The raw condition becomes the test of a conditional expression when both arms only leave a value, and
  // stands there without one pair of parentheses: one that binds less tightly keeps its own
  // ((a ? b : c) ? d : e reads otherwise as a ? b : (c ? d : e)).
  if (raw && m_bLooseCondition) *raw = "(" + *raw + ")";
  return head;
}

void CAs1Decompiler::CaseTest(uint32_t branch, std::string& subject, std::string& value) {
  (void)branch;
  BlankLineIfPending();  // the head of a switch follows
  Pop();
  subject = m_lastStrictEquals.first;
  value = m_lastStrictEquals.second;
}

std::string CAs1Decompiler::PopText() {
  // an arm of a conditional expression: a conditional expression there keeps its parentheses
  return Operand(Pop(), flow::prec::kPrecTernary + 1);
}

void CAs1Decompiler::PushText(std::string text) { PushOperation(std::move(text), flow::prec::kPrecTernary); }

void CAs1Decompiler::PushOperation(std::string text, int prec) {
  m_ctx.PushExpression(std::move(text));
  ActionValue& top = m_ctx.Top();
  top.m_nPrec = prec;
  top.m_nPrecLength = top.m_strText.size();
}

void CAs1Decompiler::PushBinary(const ActionValue& left, const std::string& op, const ActionValue& right) {
  const flow::COperator* known = flow::As1Operators().Find(op);
  if (!known) {  // every operator the decompiler prints is in the table; anything else keeps its parentheses
    Push("(" + OperandText(left) + " " + op + " " + OperandText(right) + ")");
    return;
  }
  PushOperation("(" + Operand(left, known->LeftPrec()) + " " + op + " " + Operand(right, known->RightPrec()) + ")",
                known->m_nPrec);
  // an operation on values that only read (a cast, a conversion) only reads
  if (left.m_bReadOnly || right.m_bReadOnly)
    m_ctx.Top().m_bReadOnly = !ChangesWhenRepeated(left) && !ChangesWhenRepeated(right);
}

int CAs1Decompiler::PrecOf(const ActionValue& value) {
  if (value.m_nPrec == 0 || value.IsLiteralString() || value.m_strText.size() != value.m_nPrecLength) return 0;
  return value.m_nPrec;
}

std::string CAs1Decompiler::Operand(const ActionValue& value, int minPrec) {
  std::string text = OperandText(value);
  const int prec = PrecOf(value);
  if (prec != 0 && prec >= minPrec) StripParens(text);
  return text;
}

ActionValue CAs1Decompiler::TruthValue(const ActionValue& value) {
  static constexpr std::string_view kBoolean = "Boolean(";
  const std::string& text = value.m_strText;
  if ((value.m_strOperator != "&&" && value.m_strOperator != "||") || !text.starts_with(kBoolean)) return value;
  std::string inner = text.substr(kBoolean.size() - 1);
  if (!StripParens(inner)) return value;
  ActionValue test = value;
  test.m_strText = "(" + inner + ")";
  test.m_nPrec = value.m_strOperator == "&&" ? flow::prec::kPrecAnd : flow::prec::kPrecOr;
  test.m_nPrecLength = test.m_strText.size();
  return test;
}

std::string CAs1Decompiler::TruthText(const ActionValue& value) { return OperandText(TruthValue(value)); }

bool CAs1Decompiler::NegatedEquality(const ActionValue& value, std::string* out, std::string* op) {
  static const std::pair<const char*, const char*> kFlip[] = {{"==", "!="}, {"!=", "=="}, {"===", "!=="}, {"!==", "==="}};
  const char* flipped = nullptr;
  for (const auto& [from, to] : kFlip) {
    if (value.m_strOperator == from) flipped = to;
  }
  if (!flipped || PrecOf(value) != flow::prec::kPrecEquality || flow::CRawForms::On()) return false;
  // the text is "(" left " op " right ")", the left operand as m_strLeft or without its parentheses
  const std::string& text = value.m_strText;
  const std::string middle = " " + value.m_strOperator + " ";
  std::string left = value.m_strLeft;
  for (int pass = 0; pass < 2; ++pass) {
    if (text.size() > left.size() + middle.size() + 1 && text.compare(1, left.size(), left) == 0 &&
        text.compare(1 + left.size(), middle.size(), middle) == 0) {
      *out = "(" + left + " " + flipped + " " + text.substr(1 + left.size() + middle.size());
      if (op) *op = flipped;
      return true;
    }
    if (!StripParens(left)) break;
  }
  return false;
}

std::string CAs1Decompiler::Whole(const ActionValue& value) {
  std::string text = OperandText(value);
  if (!value.IsLiteralString()) StripParens(text);
  return text;
}

ActionValue CAs1Decompiler::Pop() {
  ActionValue value;
  if (m_ctx.Depth() <= m_nFloor) {
    // the player reads undefined from an empty stack
    value.m_nKind = kValueUndefined;
    value.m_strText = "undefined";
    if (!m_bUnderflowNoted) {
      m_bUnderflowNoted = true;
      if (!m_out.empty() && m_out.back() != '\n') m_out += '\n';
      m_out += "// stack underflow: values read below this script's stack print undefined\n";
    }
    return value;
  }
  m_ctx.Pop(&value);
  if (const size_t n = TempNumber(value)) m_vecTempUsed[n - 1] = true;
  if (value.m_bEnumeration) return FirstKey(value);
  return value;
}

ActionValue CAs1Decompiler::FirstKey(const ActionValue& marker) {
  // Enumerate leaves null and then the keys, the key a for-in loop takes first on top (null when there is none)
  ActionValue key;
  key.m_nKind = kValueExpression;
  key.m_strText = "(function(){for(var k in " + marker.m_strText + ") return k; return null;})()";
  key.m_bReadOnly = true;
  return key;
}

size_t CAs1Decompiler::TempNumber(const ActionValue& value) const {
  if (m_nTemps == 0 || value.IsLiteralString()) return 0;
  const std::string& text = value.m_strText;
  if (text.size() <= m_strTempPrefix.size() || text.compare(0, m_strTempPrefix.size(), m_strTempPrefix) != 0) return 0;
  size_t n = 0;
  for (size_t k = m_strTempPrefix.size(); k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9' || n > m_vecTempUsed.size()) return 0;
    n = n * 10 + static_cast<size_t>(text[k] - '0');
  }
  return n <= m_vecTempUsed.size() ? n : 0;
}

void CAs1Decompiler::Statement(int depth, const std::string& text) {
  Settle(depth, "");
  Emit(depth, text);
}

void CAs1Decompiler::BlankLineIfPending() {
  // (the text written since may be another one, the body of a loop printed on its own: it ends elsewhere)
  if (m_nBlankAt != std::string::npos && m_nBlankAt == m_out.size() && m_out.ends_with("}\n")) m_out += '\n';
  m_nBlankAt = std::string::npos;
}

bool CAs1Decompiler::ReadsAsBlockOrDeclaration(std::string_view text) {
  static constexpr std::string_view kFunction = "function";
  if (text.starts_with('{')) return true;
  if (!text.starts_with(kFunction) || text.size() == kFunction.size()) return false;
  const char next = text[kFunction.size()];
  return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_' || next == '$' ||
           static_cast<unsigned char>(next) >= 0x80);
}

void CAs1Decompiler::Emit(int depth, const std::string& text) {
  BlankLineIfPending();
  const size_t indent = static_cast<size_t>(std::max(depth, 0));
  // a statement of a value that starts with an object literal or a function would read as a block or a
  // declaration: the value stands in parentheses
  const bool wrap = ReadsAsBlockOrDeclaration(text) && text.ends_with(';');
  if (!m_budget.TakeLine(indent + text.size() + (wrap ? 3 : 1))) {
    if (!m_bCutNoted) m_out += std::string(indent, '\t') + CTextBudget::kTruncated + "\n";
    m_bCutNoted = true;
    return;
  }
  m_out.append(indent, '\t');
  if (wrap) {
    m_out += '(';
    m_out.append(text, 0, text.size() - 1);
    m_out += ");";
  } else {
    m_out += text;
  }
  m_out += '\n';
}

size_t CAs1Decompiler::PopCount() {
  const ActionValue value = Pop();
  const long long count = std::atoll(value.m_strText.c_str());
  const size_t available = m_ctx.Depth() > m_nFloor ? m_ctx.Depth() - m_nFloor : 0;
  if (count <= 0) return 0;
  return std::min<size_t>(static_cast<size_t>(count), available);
}

std::string CAs1Decompiler::Arguments(size_t count, bool quote) {
  std::string text;
  for (size_t k = 0; k < count; ++k) {
    ActionValue arg = Pop();
    if (!arg.IsLiteralString()) StripParens(arg.m_strText);
    if (k) text += ',';
    text += quote ? OperandText(arg) : arg.m_strText;
  }
  return text;
}

std::string CAs1Decompiler::NameText(const ActionValue& value) {
  if (!value.IsLiteralString()) {
    std::string text = value.m_strText;
    StripParens(text);
    return "eval(" + text + ")";
  }
  // An identifier, or a path of identifiers joined by dots (the player resolves "_root.a" as the member a of
  // _root, as the dotted expression does); anything else (".", "/:x", "../x") is looked up by its text.
  const std::string& name = value.m_strText;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    if (!IsName(std::string_view(name).substr(start, dot == std::string::npos ? std::string::npos : dot - start)))
      return "eval(" + QuoteString(name) + ")";
    if (dot == std::string::npos) return name;
    start = dot + 1;
  }
}

std::string CAs1Decompiler::MemberText(const ActionValue& value, const ActionValue& name) {
  // A string pushed is a literal ("abc".length); a prefix operator binds less tightly than the member access
  // ((!a).b, (-a).b, (typeof a).b, (delete a.b).c), and the dot after a number would be its decimal point ((5).x).
  const std::string object = OperandText(value);
  const bool prefixed = !object.empty() && (object[0] == '!' || object[0] == '~' || object[0] == '-' ||
                                            object.starts_with("typeof(") || object.starts_with("typeof ") ||
                                            object.starts_with("void ") || object.starts_with("delete "));
  const bool number = !value.IsLiteralString() && !object.empty() && object[0] >= '0' && object[0] <= '9';
  const std::string owner = prefixed || number ? "(" + object + ")" : object;
  // (after a dot the compilers read the language's words as names too: o.add(1), o.default)
  if (name.IsLiteralString() && IsIdentifier(name.m_strText)) return owner + "." + name.m_strText;
  std::string index = OperandText(name);
  StripParens(index);
  return owner + "[" + index + "]";
}

void CAs1Decompiler::ComputedSet(int depth, const ActionValue& name, const ActionValue& value) {
  std::string v = OperandText(value);
  if (!value.IsLiteralString()) StripParens(v);
  Settle(depth, kAnyVariable);  // the name is known only when it runs
  Statement(depth, "set(" + Whole(name) + ", " + v + ");");
}

std::string CAs1Decompiler::AssignText(const std::string& target, const ActionValue& value, bool compound) {
  if (value.m_nStep != 0 && value.m_strStepped == target) return target + (value.m_nStep > 0 ? "++" : "--");
  const flow::COperator* op = value.m_strOperator.empty() ? nullptr : flow::As1Operators().Find(value.m_strOperator);
  // (x op= y evaluates x once: a target that calls something, read and assigned by actions of their own, is not
  // one)
  ActionValue targetRead;
  targetRead.m_nKind = kValueExpression;
  targetRead.m_strText = target;
  if (compound && op && op->m_bCompound && value.m_strLeft == target && !flow::CRawForms::On() &&
      !ChangesWhenRepeated(targetRead)) {
    // the text is still "(" target " op " right ")"
    const std::string head = "(" + target + " " + value.m_strOperator + " ";
    const std::string& text = value.m_strText;
    if (text.size() > head.size() + 1 && text.compare(0, head.size(), head) == 0 && text.back() == ')') {
      std::string right = text.substr(head.size(), text.size() - head.size() - 1);
      StripParens(right);  // nothing binds less tightly than the assignment
      return target + " " + value.m_strOperator + "= " + right;
    }
  }
  std::string text = OperandText(value);
  if (!value.IsLiteralString()) StripParens(text);
  return target + " = " + text;
}

// --- blocks ----------------------------------------------------------------------------------------------------

void CAs1Decompiler::PrintNest(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  const CAction& action = m_actions[node.m_nBranch];
  BlankLineIfPending();
  switch (action.Op()) {
    case Avm1Op::DefineFunction: case Avm1Op::DefineFunction2: PrintFunction(node, depth, printer); return;
    case Avm1Op::Try: PrintTry(node, depth, printer); return;
    default: break;
  }
  std::string head;
  bool tell = false;
  CActionReader in(m_program.Data(action));
  switch (action.Op()) {
    case Avm1Op::With: {
      ActionValue object = Pop();
      head = "with(" + Whole(object) + ")";
      break;
    }
    case Avm1Op::WaitForFrame: head = "ifFrameLoaded(" + std::to_string(in.U16() + 1u) + ")"; break;
    case Avm1Op::WaitForFrame2: {
      ActionValue frame = Pop();
      head = "ifFrameLoaded(" + Whole(frame) + ")";
      break;
    }
    case Avm1Op::SetTarget: head = "tellTarget(" + QuoteString(in.String()) + ")"; tell = true; break;
    case Avm1Op::SetTarget2: {
      ActionValue target = Pop();
      head = "tellTarget(" + Whole(target) + ")";
      tell = true;
      break;
    }
    default: head = GetActionName(action.m_nCode) + "()"; break;
  }
  printer.Line(depth, head);
  printer.Line(depth, "{");
  for (const flow::CFlowNode& part : node.m_vecKids) printer.Print(part, depth + 1);
  printer.EndLine();
  printer.Line(depth, "}");
  if (tell) m_nBlankAt = m_out.size();
}

void CAs1Decompiler::PrintFunction(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  const CAction& action = m_actions[node.m_nBranch];
  CActionReader in(m_program.Data(action));
  const std::string name = in.String();
  const uint16_t count = in.U16();
  std::vector<std::pair<uint8_t, std::string>> params;
  uint16_t flags = 0;
  if (action.Op() == Avm1Op::DefineFunction) {
    for (uint32_t k = 0; k < count && !in.Overrun(); ++k) params.push_back({0, in.String()});
  } else {
    in.U8();  // register count
    flags = in.U16();
    for (uint32_t k = 0; k < count && !in.Overrun(); ++k) {
      const uint8_t r = in.U8();
      params.push_back({r, in.String()});
    }
  }
  // The body runs on registers and a stack of its own; the registers of the code around it wait here (moved,
  // not copied: a function nested in a function nested in ... holds each of their texts once).
  const auto registers = std::make_unique<ActionRegisters>();
  m_ctx.SwapRegisters(*registers);
  const size_t savedFloor = m_nFloor;
  const bool savedUnderflow = m_bUnderflowNoted;
  m_nFloor = m_ctx.Depth();
  m_bUnderflowNoted = false;
  if (action.Op() == Avm1Op::DefineFunction2) {
    // preloaded values take registers 1, 2... in this order, each when its flag is set
    // The flag word read little-endian: the first byte holds preload _parent (0x80), preload _root (0x40),
    // suppress super, preload super (0x10), suppress arguments, preload arguments (0x04), suppress this,
    // preload this (0x01); the second byte's low bit is preload _global.
    struct Preload { uint16_t bit; const char* name; };
    static const Preload kOrder[] = {{0x0001, "this"}, {0x0004, "arguments"}, {0x0010, "super"},
                                     {0x0040, "_root"}, {0x0080, "_parent"}, {0x0100, "_global"}};
    uint8_t next = 1;
    for (const Preload& preload : kOrder) {
      if (!(flags & preload.bit)) continue;
      ActionValue value;
      value.m_strText = preload.name;
      m_ctx.NameRegister(next++, value);
    }
    for (const auto& [r, paramName] : params) {
      if (r == 0) continue;
      ActionValue value;
      value.m_strText = paramName;
      m_ctx.NameRegister(r, value);
    }
  }
  // Some compilers leave the names of register parameters empty.
  for (size_t k = 0; k < params.size(); ++k) {
    if (!params[k].second.empty()) continue;
    params[k].second = "param" + std::to_string(k + 1);
    if (params[k].first != 0) {
      ActionValue value;
      value.m_strText = params[k].second;
      m_ctx.NameRegister(params[k].first, value);
    }
  }
  std::string list;
  for (size_t k = 0; k < params.size(); ++k) {
    if (k) list += ',';
    list += params[k].second;
  }
  ++m_nFunctionDepth;
  std::string body;
  if (!node.m_vecKids.empty()) body = printer.PrintToText(node.m_vecKids[0], depth + 1);
  body.swap(m_out);
  printer.EndLine();
  Settle(depth + 1, "", 0, true);  // what the values the body left on its stack did
  m_nBlankAt = std::string::npos;  // the body closes
  body.swap(m_out);
  --m_nFunctionDepth;
  m_ctx.Truncate(m_nFloor);
  m_nFloor = savedFloor;
  m_bUnderflowNoted = savedUnderflow;
  m_ctx.SwapRegisters(*registers);
  const std::string indent = printer.Indent(depth);
  if (!body.empty() && body.back() != '\n') body += '\n';
  if (name.empty()) {
    Push("function(" + list + ")\n" + indent + "{\n" + body + indent + "}");
    return;
  }
  printer.Line(depth, "function " + name + "(" + list + ")");
  printer.Line(depth, "{");
  m_out += body;
  printer.Line(depth, "}");
}

// The compilers end a try block with a Jump over its catch block. Without one (Ming, hand-written byte code) the
// try block's end is the catch block's start, and the player runs the catch block's code after the try block's
// whenever the try block ends normally: on the paths that fall off its end or branch to it.
bool CAs1Decompiler::RunsIntoCatch(uint32_t i) const {
  const CAction& action = m_actions[i];
  if (action.m_nBlocks != 3) return false;
  const auto ends = m_program.BlockEnds(action);
  const uint32_t tryEnd = ends[0];
  if (ends[1] <= tryEnd || tryEnd > m_actions.size()) return false;  // no catch code
  uint32_t last = i;  // the try block's last action of its own (a function's body is the function's)
  for (uint32_t k = i + 1; k < tryEnd;) {
    const CAction& a = m_actions[k];
    if ((a.Op() == Avm1Op::Jump || a.Op() == Avm1Op::If) && a.m_nTarget == static_cast<int32_t>(tryEnd)) return true;
    last = k;
    const bool function = a.Op() == Avm1Op::DefineFunction || a.Op() == Avm1Op::DefineFunction2;
    k = function && a.m_nBlocks == 1 ? std::max(k + 1, m_program.BlockEnds(a)[0]) : k + 1;
  }
  if (last == i) return true;  // an empty try block
  const Avm1Op op = m_actions[last].Op();
  return op != Avm1Op::Jump && op != Avm1Op::Return && op != Avm1Op::Throw;
}

void CAs1Decompiler::PrintTry(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  const CAction& action = m_actions[node.m_nBranch];
  CActionReader in(m_program.Data(action));
  const uint8_t flags = in.U8();
  in.U16();
  in.U16();
  in.U16();
  const bool hasCatch = flags & 0x01, hasFinally = flags & 0x02, inRegister = flags & 0x04;
  std::string catchName;
  if (inRegister) {
    const uint8_t r = in.U8();
    const ActionValue& slot = m_ctx.Register(r);
    if (slot.m_bDeclared) {
      catchName = slot.m_strText;
    } else {
      ActionValue value;
      value.m_strText = "_local" + std::to_string(r);
      m_ctx.NameRegister(r, value);
      catchName = value.m_strText;
    }
  } else {
    catchName = in.String();
  }
  auto part = [&](size_t k, const std::string& head) {
    printer.Line(depth, head);
    printer.Line(depth, "{");
    // (a try block that runs on into the catch block holds the catch block's statements on the paths that do)
    if (k < node.m_vecKids.size()) printer.Print(node.m_vecKids[k], depth + 1);
    printer.Line(depth, "}");
  };
  part(0, "try");
  const bool catches = hasCatch || (node.m_vecKids.size() > 1 && node.m_vecKids[1].m_nTo > node.m_vecKids[1].m_nFrom);
  if (catches) part(1, "catch(" + catchName + ")");
  // A try with neither block runs its own and lets what it throws go on: so does one with an empty finally block
  // (a try alone is no statement).
  if (hasFinally || !catches || (node.m_vecKids.size() > 2 && node.m_vecKids[2].m_nTo > node.m_vecKids[2].m_nFrom))
    part(2, "finally");
}

// for (k in o): Enumerate leaves a marker, and the loop head stores each key in a register (0, or another one
// for a loop in a loop) and tests it against null; the body's first statement assigns that register to the key.
bool CAs1Decompiler::PrintLoop(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  // In a for-in body, the keys left are popped before a return: that is no statement of the source.
  if (m_nForIn > 0 && node.m_type == flow::CFlowNode::Type::DoWhile && node.m_nTo == node.m_nFrom + 4 &&
      IsKeyCleanup(node.m_nFrom))
    return true;
  if (node.m_type != flow::CFlowNode::Type::While || node.m_nBranch != node.m_nFrom + 3) return false;
  const CAction& store = m_actions[node.m_nFrom];
  if (store.Op() != Avm1Op::StoreRegister || store.m_nLength == 0) return false;
  if (m_actions[node.m_nFrom + 1].Op() != Avm1Op::Push || m_actions[node.m_nFrom + 2].Op() != Avm1Op::Equals2)
    return false;
  if (m_ctx.Depth() <= m_nFloor || !m_ctx.Top().m_bEnumeration) return false;
  // the register that takes each key: register 0, or one of the function's (nested loops)
  const uint8_t keyRegister = m_program.Data(store)[0];
  const ActionValue saved = m_ctx.Register(keyRegister);
  ActionValue marker;
  m_ctx.Pop(&marker);
  // a placeholder of this loop's own: a loop inside may read this key too
  const std::string placeholder = std::string(kForInKey) + std::to_string(m_nForIn) + "__";
  ActionValue key;
  key.m_nKind = kValueExpression;
  key.m_strText = placeholder;
  m_ctx.SetRegister(keyRegister, key);
  ++m_nForIn;
  std::string body = printer.LoopBody(node, depth + 1, nullptr);
  --m_nForIn;
  // A named register keeps its name; register 0 holds what the head stored last, the null that ended the loop.
  ActionValue after = saved;
  if (keyRegister == 0 || !saved.m_bDeclared) {
    after = ActionValue{};
    after.m_nKind = kValueNull;
    after.m_strText = "null";
    after.m_nSerial = m_ctx.NewSerial();
  }
  m_ctx.SetRegister(keyRegister, after);
  // The first line assigns the key: "k = <key>;" or "var k = ...". Otherwise the body reads the key where it
  // stands: a named register keeps its name, any other takes a temporary's.
  std::string target;
  const size_t lineEnd = std::min(body.find('\n'), body.size());
  const std::string first = body.substr(0, lineEnd);
  const std::string suffix = " = " + placeholder + ";";
  const size_t start = first.find_first_not_of('\t');
  if (start != std::string::npos && first.size() > suffix.size() + start &&
      first.compare(first.size() - suffix.size(), suffix.size(), suffix) == 0 &&
      body.find(placeholder, lineEnd) == std::string::npos) {
    target = first.substr(start, first.size() - suffix.size() - start);
    body.erase(0, std::min(lineEnd + 1, body.size()));
  } else {
    const bool named = keyRegister != 0 && saved.m_bDeclared;
    const std::string name = named ? saved.m_strText : NewTemporary(true);
    for (size_t at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at + name.size()))
      body.replace(at, placeholder.size(), name);
    target = named ? name : "var " + name;
  }
  const std::string head = "for(" + target + " in " + marker.m_strText + ")";
  printer.Line(depth, head);
  printer.Line(depth, "{");
  m_out += body;
  printer.Line(depth, "} // end for");
  return true;
}

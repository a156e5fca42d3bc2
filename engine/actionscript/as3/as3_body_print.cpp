// What the shared flow printer asks of ActionScript 3: its conditions, switch cases and the forms of its own
// (for-in loops, try and with blocks, jump tables, loops named by a break or continue). The printer lays the
// statements out in the language's forms: heads on a line of their own ("if( cond )", "while( cond )",
// "switch( x )", "try", "catch( e:T )", "finally", "with( o )"), then "{", the block one tab deeper, and "}";
// case labels one tab deeper than their switch, their statements two.
#include <algorithm>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_body.h"
#include "engine/actionscript/flow/printer.h"

namespace as3 {

namespace {

using Op = Avm2Op;

using flow::CFlowNode;
using Type = CFlowNode::Type;
using flow::FillForm;

const flow::CFlowForms& Forms() { return flow::As3Forms(); }

// The stack the arms of an if or the bodies of a switch start from, and the head condition of the if.
class CStackState : public flow::CFlowState {
 public:
  CStackState(Stack stack, Value cond) : m_stack(std::move(stack)), m_cond(std::move(cond)) {}
  Stack m_stack;
  Value m_cond;
};

}  // namespace

void CAs3Body::FindLoopJumps(const CFlowNode& node, std::vector<const CFlowNode*>& loops) {
  if (node.m_type == Type::Goto) {
    const flow::InstrKind kind = m_flow.m_vecInstrs[node.m_nBranch].m_kind;
    if (node.m_nTarget < 0 || kind == flow::InstrKind::Multi || IsDeadJump(node.m_nBranch)) return;
    const uint32_t target = static_cast<uint32_t>(node.m_nTarget);
    for (size_t k = loops.size(); k-- > 0;) {
      const CFlowNode& loop = *loops[k];
      bool repeats = false;  // (a labelled block is only left)
      if (loop.m_type == Type::While && loop.m_bOnTaken) repeats = target == static_cast<uint32_t>(loop.m_nTarget);
      else if (loop.m_type != Type::DoWhile && loop.m_type != Type::Block) repeats = target == loop.m_nFrom;
      if (loop.m_type != Type::DoWhile && loop.m_type != Type::Block && loop.m_vecKids.size() == 2)
        repeats = repeats || target == loop.m_vecKids[1].m_nFrom;  // its update
      if (target != loop.m_nTo && !repeats) continue;
      m_mapLoopJumps[&node] = {&loop, target == loop.m_nTo};
      m_setLabeledLoops.insert(&loop);
      return;
    }
    return;
  }
  const bool loop = node.m_type == Type::While || node.m_type == Type::DoWhile || node.m_type == Type::Forever ||
                    node.m_type == Type::Block;
  if (loop) loops.push_back(&node);
  uint32_t hidden = 0;
  if (node.m_type == Type::Nest && node.m_nBranch < ItemCount() && ItemAt(node.m_nBranch).m_nTry >= 0)
    hidden = m_vecTries[static_cast<size_t>(ItemAt(node.m_nBranch).m_nTry)].m_nHidden;
  for (size_t k = 0; k < node.m_vecKids.size(); ++k) {
    if (k < 32 && (hidden & (1u << k))) continue;
    FindLoopJumps(node.m_vecKids[k], loops);
  }
  if (loop) loops.pop_back();
}

void CAs3Body::CollectLabels(const CFlowNode& node) {
  if (node.m_type == Type::Goto) {
    if (IsDeadJump(node.m_nBranch) || m_mapLoopJumps.count(&node)) return;
    const std::vector<int32_t>& cases = m_flow.CasesOf(node.m_nBranch);
    for (const int32_t t : cases) {
      if (t >= 0) m_setLabels.insert(static_cast<uint32_t>(t));
    }
    if (cases.empty() && node.m_nTarget >= 0) m_setLabels.insert(static_cast<uint32_t>(node.m_nTarget));
    return;
  }
  uint32_t hidden = 0;
  if (node.m_type == Type::Nest && node.m_nBranch < ItemCount() && ItemAt(node.m_nBranch).m_nTry >= 0)
    hidden = m_vecTries[static_cast<size_t>(ItemAt(node.m_nBranch).m_nTry)].m_nHidden;
  for (size_t k = 0; k < node.m_vecKids.size(); ++k) {
    if (k < 32 && (hidden & (1u << k))) continue;
    CollectLabels(node.m_vecKids[k]);
  }
}

// The table of a switch that starts with a jump to it: the subject stored in a register, then for each case a
// test of the case value that pushes the case's number for the lookupswitch.
std::string CAs3Body::SwitchTable(const CFlowNode& node, int level, std::map<int64_t, std::string>& values) {
  const CFlowNode::CSwitchParts& parts = *node.m_pSwitch;
  Stack table = m_stack;
  std::string subject, pending;
  for (uint32_t k = parts.m_nTableFrom; k < node.m_nBranch; ++k) {
    const std::optional<Avm2Instruction> x = Ins(k);
    if (!x) continue;
    const Avm2Op op = x->m_nOpcode;
    if ((op == Op::SetLocal || (op >= Op::SetLocal0 && op <= Op::SetLocal3)) && subject.empty()) {
      Value v = table.Pop();
      DropConversion(v);
      subject = v.text;
      continue;
    }
    if (op == Op::IfStrictNe || op == Op::IfStrictEq) {
      table.Pop();
      pending = table.Pop().text;
      continue;
    }
    if (op == Op::Jump || op == Op::Label || op == Op::Kill) continue;
    if ((op == Op::PushByte || op == Op::PushShort || op == Op::PushInt) && !pending.empty()) {
      const int64_t number = op == Op::PushByte    ? static_cast<int8_t>(x->m_nOperand[0])
                             : op == Op::PushShort ? static_cast<int32_t>(x->m_nOperand[0])
                                                   : m_model.GetInt(x->m_nOperand[0]);
      values[number] = pending;
      pending.clear();
      continue;
    }
    const std::optional<Avm2Instruction> next = Ins(k + 1);
    if ((op == Op::GetLocal || (op >= Op::GetLocal0 && op <= Op::GetLocal3)) && next &&
        (next->m_nOpcode == Op::IfStrictNe || next->m_nOpcode == Op::IfStrictEq)) {
      if (subject.empty()) subject = LoadLocal(static_cast<uint32_t>(Avm2LocalRegister(*x, false))).text;
      table.Push(Text(""));  // the register holding the subject
      continue;
    }
    if (x->IsBranch()) continue;
    Step(*x, table, level);
  }
  if (subject.empty()) subject = table.values.empty() ? std::string("?") : table.values.back().text;
  return subject;
}

void CAs3Body::PrintTry(const CFlowNode& node, int level, flow::CFlowPrinter& printer) {
  const TryInfo& info = m_vecTries[static_cast<size_t>(ItemAt(node.m_nBranch).m_nTry)];
  const auto& kids = node.m_vecKids;
  const Stack saved = m_stack.Kept();
  auto part = [&](size_t k, const std::string& head) {
    printer.Line(level, head);
    printer.Line(level, "{");
    if (k < kids.size()) printer.Print(kids[k], level + 1);
    printer.Line(level, "}");
  };
  part(0, "try");
  for (size_t c = 0; c < info.m_vecCatches.size(); ++c) {
    const AbcException& x = m_method.m_vecExceptions[info.m_vecCatches[c]];
    const std::string var = PlainName(x.m_pVarName).empty() ? "e" : PlainName(x.m_pVarName);
    const std::string type = TypeName(x.m_pType);
    // a handler starts with the exception alone on the stack and an empty scope stack
    m_stack.values.clear();
    m_stack.scopes.clear();
    m_stack.Push(Text(var));
    const std::string savedName = m_strCatchName;
    m_strCatchName = var;
    part(c + 1, "catch( " + var + (type.empty() ? "" : ":" + type) + " )");
    m_strCatchName = savedName;
  }
  if (info.m_bFinally) {
    m_stack = saved;
    Value dispatch = Text("");  // the compiler may keep it in a register while the block runs
    dispatch.role = Role::kDispatch;
    m_stack.Push(std::move(dispatch));
    part(info.m_vecCatches.size() + 2, "finally");
  }
  m_stack = saved;
}

void CAs3Body::PrintWith(const CFlowNode& node, int level, flow::CFlowPrinter& printer) {
  const Value object = m_stack.Pop();
  if (object.role == Role::kScope && object.scopeKind == 1) {
    // the function's own activation pushed as a with scope (as ESC does): the names it finds are the
    // function's variables, declared here (the block is no statement of the source; without their
    // declarations the names would find the object's properties)
    for (const auto& [slot, nameType] : m_slots) {
      if (slot < 0 || !m_declaredSlots.insert(static_cast<uint32_t>(slot)).second) continue;
      printer.Line(level, "var " + nameType.first + TypeSuffix(nameType.second) + ";");
    }
    m_stack.scopes.push_back(object);
    for (const CFlowNode& kid : node.m_vecKids) printer.Print(kid, level);
    return;
  }
  printer.Line(level, "with( " + object.text + " )");
  printer.Line(level, "{");
  m_stack.scopes.push_back(object);
  for (const CFlowNode& kid : node.m_vecKids) printer.Print(kid, level + 1);
  printer.Line(level, "}");
}

void CAs3Body::PrintNest(const CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  if (node.m_nBranch < ItemCount() && ItemAt(node.m_nBranch).m_nTry >= 0) {
    PrintTry(node, depth, printer);
  } else {
    PrintWith(node, depth, printer);
  }
}

std::string CAs3Body::HeadCondition(uint32_t branch, bool taken, std::string* raw) {
  m_lastCondition = Condition(branch, taken);
  if (raw) *raw = m_lastCondition.text;
  return m_lastCondition.text;
}

void CAs3Body::CaseTest(uint32_t, std::string& subject, std::string& value) {
  subject = m_stack.Pop().text;
  value = m_stack.Pop().text;
}

void CAs3Body::SwitchCases(const CFlowNode& node, int depth, std::string& subject,
                           std::vector<std::pair<int32_t, std::string>>& cases) {
  static const CFlowNode::CSwitchParts kNone;
  const CFlowNode::CSwitchParts& parts = node.m_pSwitch ? *node.m_pSwitch : kNone;
  if (parts.m_vecTargetBody.empty()) {  // a chain of tests
    for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
      const auto& test = parts.m_vecTests[t];
      if (t > 0 || parts.m_bTable) Exec(test.first, test.second, depth);
      std::string testSubject, value;
      CaseTest(test.second, testSubject, value);
      if (t == 0) subject = testSubject;
      if (t < parts.m_vecTestBody.size()) cases.push_back({parts.m_vecTestBody[t], value});
    }
    return;
  }
  // a jump table: case k - 1 goes to target k; the values of the case numbers come from the table, if any
  std::map<int64_t, std::string> numbered;
  if (parts.m_bTable) {
    subject = SwitchTable(node, depth, numbered);
  } else {
    Value v = m_stack.Pop();
    DropConversion(v);  // the case number a jump table takes
    subject = v.text;
  }
  for (size_t k = 1; k < parts.m_vecTargetBody.size(); ++k) {
    const int32_t body = parts.m_vecTargetBody[k];
    const auto value = numbered.find(static_cast<int64_t>(k - 1));
    if (value != numbered.end()) {
      cases.push_back({body, value->second});
    } else if (body >= 0 ? body != parts.m_nDefault : !parts.m_bTable) {
      // a number the table gives the default is no case of the source
      cases.push_back({body, std::to_string(k - 1)});
    }
  }
  // the printer lists a body's cases in the order given: by case number within a body
  std::stable_sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// for( k in o ) / for each( v in o ): a loop on hasnext whose body starts by storing the next name or value.
bool CAs3Body::PrintTestedLoop(const CFlowNode& node, int depth, flow::CFlowPrinter& printer, const std::string& cond) {
  if (m_lastCondition.role != Role::kHasNext) return false;
  ForIn forIn;
  ForIn* saved = m_pForIn;
  m_pForIn = &forIn;
  const std::string body = printer.LoopBody(node, depth + 1, nullptr);
  m_pForIn = saved;
  const std::string loop = forIn.each ? "for each( " : "for( ";
  printer.LoopHead(node, depth, forIn.var.empty() ? FillForm(Forms().m_strWhileHead, cond)
                                                  : loop + forIn.var + " in " + forIn.obj + " )");
  *m_pOut += body;
  printer.Line(depth, "}");
  return true;
}

bool CAs3Body::PrintJump(const CFlowNode& node, int depth, flow::CFlowPrinter& printer) {
  const std::optional<Avm2Instruction> ins = Ins(node.m_nBranch);
  if (!ins) return true;
  const flow::InstrKind kind = m_flow.m_vecInstrs[node.m_nBranch].m_kind;
  if (kind == flow::InstrKind::Multi) {
    std::string text = "// switch( " + m_stack.Pop().text + " ) goto";
    for (const int64_t t : ins->m_vecCaseTargets) text += " L" + std::to_string(t);
    printer.Line(depth, text);
    return true;
  }
  if (node.m_nTarget >= 0) return false;
  // a target outside the code: named by its offset
  const std::string label = "L" + std::to_string(ins->m_nTarget);
  if (kind == flow::InstrKind::Cond) {
    printer.Line(depth, FillForm(Forms().m_strCondGoto, Condition(node.m_nBranch, true).text, label));
  } else {
    printer.Line(depth, FillForm(Forms().m_strGoto, label));
  }
  return true;
}

const CFlowNode* CAs3Body::JumpLoop(const CFlowNode& node, bool& isBreak) {
  const auto jump = m_mapLoopJumps.find(&node);
  if (jump == m_mapLoopJumps.end()) return nullptr;
  isBreak = jump->second.second;
  return jump->second.first;
}

bool CAs3Body::LineRoom(size_t length) {
  m_bInitPrinted = m_bInitPrinted || m_bInitializer;
  if (m_shared.budget.TakeLine(length)) return true;
  if (!m_bCutNoted) *m_pOut += std::string(CTextBudget::kTruncated) + "\n";
  m_bCutNoted = true;
  return false;
}

void CAs3Body::TakeBack(size_t size) {
  m_shared.budget.GiveBack(m_pOut->size() - size);
  m_pOut->resize(size);
}

std::unique_ptr<flow::CFlowState> CAs3Body::KeepState() {
  return std::make_unique<CStackState>(m_stack.Kept(), m_lastCondition);
}

std::unique_ptr<flow::CFlowState> CAs3Body::TakeState(const flow::CFlowState& start) {
  auto first = std::make_unique<CStackState>(std::move(m_stack), Value());
  RestoreState(start);
  return first;
}

void CAs3Body::RestoreState(const flow::CFlowState& state) { m_stack = static_cast<const CStackState&>(state).m_stack; }

// Both arms of an if only left a value: a conditional expression.
bool CAs3Body::JoinArms(const flow::CFlowState& startState, flow::CFlowState& firstState, bool, std::string) {
  const CStackState& start = static_cast<const CStackState&>(startState);
  CStackState& first = static_cast<CStackState&>(firstState);
  const size_t base = start.m_stack.values.size();
  if (first.m_stack.values.size() != base + 1 || m_stack.values.size() != base + 1) return false;
  Value otherwise = m_stack.Pop(), whenTrue = first.m_stack.Pop();
  // the conversions the compiler puts at the end of both arms: the type of the whole
  DropConversion(otherwise);
  DropConversion(whenTrue);
  const Value& cond = start.m_cond;
  m_stack = start.m_stack;
  Value v = Text(
      Wrap(cond, kPrecOr) + " ? " + Wrap(whenTrue, kPrecTernary + 1) + " : " + Wrap(otherwise, kPrecTernary),
      kPrecTernary);
  v.type = whenTrue.type == otherwise.type ? whenTrue.type : "";
  Depend(v, cond);
  Depend(v, whenTrue);
  Depend(v, otherwise);
  m_stack.Push(std::move(v));
  return true;
}

}  // namespace as3

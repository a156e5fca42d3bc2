// The structured tree of an AVM2 method body as ActionScript 3 statements: heads on a line of their own
// ("if( cond )", "while( cond )", "for( k in o )", "switch( x )", "try", "catch( e:T )", "finally", "with( o )"),
// then "{", the block one tab deeper, and "}"; case labels one tab deeper than their switch, their statements two.
#include <algorithm>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_body.h"
#include "engine/actionscript/flow/printer.h"

namespace as3 {

namespace {

using flow::CFlowNode;
using Type = CFlowNode::Type;
using flow::FillForm;

const flow::CFlowForms& Forms() { return flow::As3Forms(); }

bool IsJumpOnly(const CFlowNode& node, Type type) {
  return node.m_vecKids.size() == 1 && node.m_vecKids[0].m_vecKids.size() == 1 &&
         node.m_vecKids[0].m_vecKids[0].m_type == type;
}

}  // namespace

void CAs3Body::FindLoopJumps(const CFlowNode& node, std::vector<const CFlowNode*>& loops) {
  if (node.m_type == Type::Goto) {
    const flow::InstrKind kind = m_flow.m_vecInstrs[node.m_nBranch].m_kind;
    if (node.m_nTarget < 0 || kind == flow::InstrKind::Multi || IsDeadJump(node.m_nBranch)) return;
    const uint32_t target = static_cast<uint32_t>(node.m_nTarget);
    for (size_t k = loops.size(); k-- > 0;) {
      const CFlowNode& loop = *loops[k];
      bool repeats = false;
      if (loop.m_type == Type::While && loop.m_bOnTaken) repeats = target == static_cast<uint32_t>(loop.m_nTarget);
      else if (loop.m_type != Type::DoWhile) repeats = target == loop.m_nFrom;
      if (loop.m_type != Type::DoWhile && loop.m_vecKids.size() == 2)
        repeats = repeats || target == loop.m_vecKids[1].m_nFrom;  // its update
      if (target != loop.m_nTo && !repeats) continue;
      m_mapLoopJumps[&node] = {&loop, target == loop.m_nTo};
      m_setLabeledLoops.insert(&loop);
      return;
    }
    return;
  }
  const bool loop = node.m_type == Type::While || node.m_type == Type::DoWhile || node.m_type == Type::Forever;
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

// A continue to the update of a loop that prints it after the body, not in its head, would skip it: it goes to
// the update with a goto comment.
std::string CAs3Body::ContinueText(int32_t target, const CFlowNode* loop) {
  if (!loop && !m_vecPrintLoops.empty()) loop = m_vecPrintLoops.back();
  const bool toUpdate = loop && loop->m_type != Type::DoWhile && loop->m_vecKids.size() == 2 &&
                        target == static_cast<int32_t>(loop->m_vecKids[1].m_nFrom);
  const auto inHead = m_mapUpdateInHead.find(loop);
  if (!toUpdate || (inHead != m_mapUpdateInHead.end() && inHead->second)) return "";
  m_setLabels.insert(static_cast<uint32_t>(target));
  return FillForm(Forms().m_strGoto, LabelName(target));
}

void CAs3Body::LoopLabel(const CFlowNode& node, int level) {
  if (m_setLabeledLoops.count(&node)) Line(level, LabelName(node.m_nFrom) + ":");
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

void CAs3Body::PrintLabel(uint32_t index, int level) {
  if (!m_setLabels.count(index) || !m_setPrinted.insert(index).second) return;
  Line(level, FillForm(Forms().m_strLabel, LabelName(index)));
}

void CAs3Body::PrintLeaf(uint32_t from, uint32_t to, int level) {
  uint32_t start = from;
  PrintLabel(from, level);
  for (auto it = m_setLabels.upper_bound(from); it != m_setLabels.end() && *it < to; ++it) {
    Exec(start, *it, level);
    start = *it;
    PrintLabel(start, level);
  }
  Exec(start, to, level);
}

std::string CAs3Body::Capture(const CFlowNode& node, int level) {
  std::string text;
  std::string* saved = m_pOut;
  m_pOut = &text;
  Print(node, level);
  m_pOut = saved;
  return text;
}

void CAs3Body::Print(const CFlowNode& node, int level) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(m_shared.printDepth);
  if (node.m_type != Type::Seq && node.m_type != Type::Leaf) PrintLabel(node.m_nFrom, level);
  switch (node.m_type) {
    case Type::Seq:
      for (const CFlowNode& kid : node.m_vecKids) Print(kid, level);
      break;
    case Type::Leaf: PrintLeaf(node.m_nFrom, node.m_nTo, level); break;
    case Type::If: PrintIf(node, level); break;
    case Type::While: case Type::DoWhile: case Type::Forever: PrintLoop(node, level); break;
    case Type::Switch: PrintSwitch(node, level); break;
    case Type::Nest:
      if (node.m_nBranch < ItemCount() && ItemAt(node.m_nBranch).m_nTry >= 0) {
        PrintTry(node, level);
      } else {
        PrintWith(node, level);
      }
      break;
    case Type::Break:
      if (!IsDeadJump(node.m_nFrom)) Line(level, Forms().m_strBreak);
      break;
    case Type::Continue:
      if (!IsDeadJump(node.m_nFrom)) {
        const std::string jump = ContinueText(node.m_nTarget, nullptr);
        Line(level, jump.empty() ? Forms().m_strContinue : jump);
      }
      break;
    case Type::Goto: PrintGoto(node, level); break;
  }
}

void CAs3Body::PrintIf(const CFlowNode& node, int level) {
  // the condition under which the first kid runs
  const Value cond = Condition(node.m_nBranch, node.m_bOnTaken);
  if (node.m_vecKids.size() == 1 && (IsJumpOnly(node, Type::Break) || IsJumpOnly(node, Type::Continue))) {
    const bool isBreak = IsJumpOnly(node, Type::Break);
    std::string word = isBreak ? Forms().m_strBreak : ContinueText(node.m_vecKids[0].m_vecKids[0].m_nTarget, nullptr);
    if (word.empty()) word = Forms().m_strContinue;
    if (word.rfind("//", 0) != 0) {
      Line(level, FillForm(Forms().m_strIfHead, cond.text) + " " + word);
    } else {
      Line(level, FillForm(Forms().m_strIfHead, cond.text));
      Line(level, "{");
      Line(level + 1, word);
      Line(level, "}");
    }
    return;
  }
  std::string& out = *m_pOut;
  const size_t start = out.size();
  const size_t base = m_stack.values.size();
  const Stack saved = m_stack.Kept();
  Line(level, FillForm(Forms().m_strIfHead, cond.text));
  Line(level, "{");
  const size_t thenStart = out.size();
  if (!node.m_vecKids.empty()) Print(node.m_vecKids[0], level + 1);
  const bool thenEmpty = out.size() == thenStart;
  Stack thenStack = std::move(m_stack);
  m_stack = saved;
  Line(level, "}");
  if (node.m_vecKids.size() != 2) return;
  // else { if ... } prints as else if: the inner if at this level, "else" put in front of it after
  const bool fold = flow::IsLoneIf(node.m_vecKids[1]);
  if (!fold) {
    Line(level, Forms().m_strElse);
    Line(level, "{");
  }
  const size_t elseStart = out.size();
  Print(node.m_vecKids[1], fold ? level : level + 1);
  const bool elseEmpty = out.size() == elseStart;
  // Both arms only leave a value: a conditional expression.
  if (thenEmpty && elseEmpty && thenStack.values.size() == base + 1 && m_stack.values.size() == base + 1) {
    m_shared.budget.GiveBack(out.size() - start);
    out.resize(start);
    const Value otherwise = m_stack.Pop(), whenTrue = thenStack.Pop();
    m_stack = saved;
    Value v = Text(
        Wrap(cond, kPrecOr) + " ? " + Wrap(whenTrue, kPrecTernary + 1) + " : " + Wrap(otherwise, kPrecTernary),
        kPrecTernary);
    v.type = whenTrue.type == otherwise.type ? whenTrue.type : "";
    Depend(v, cond);
    Depend(v, whenTrue);
    Depend(v, otherwise);
    m_stack.Push(std::move(v));
    return;
  }
  m_stack = saved;
  if (fold) {
    flow::FoldElse(out, elseStart, std::string(static_cast<size_t>(std::max(level, 0)), '\t'), Forms().m_cIndent, Forms().m_strElse, "}");
    return;
  }
  Line(level, "}");
}

void CAs3Body::PrintLoop(const CFlowNode& node, int level) {
  struct Inside {
    std::vector<const CFlowNode*>& loops;
    Inside(std::vector<const CFlowNode*>& l, const CFlowNode* loop) : loops(l) { loops.push_back(loop); }
    ~Inside() { loops.pop_back(); }
  } inside(m_vecPrintLoops, &node);
  const CFlowNode* body = node.m_vecKids.empty() ? nullptr : &node.m_vecKids[0];
  if (node.m_type == Type::DoWhile) {
    LoopLabel(node, level);
    Line(level, Forms().m_strDoHead);
    Line(level, "{");
    if (body) Print(*body, level + 1);
    Line(level, FillForm(Forms().m_strDoEnd, Condition(node.m_nBranch, true).text));
    return;
  }
  const CFlowNode* update = node.m_vecKids.size() == 2 ? &node.m_vecKids[1] : nullptr;
  if (node.m_type == Type::Forever) {
    const std::string joined = UpdateText(update);
    m_mapUpdateInHead[&node] = update == nullptr;
    LoopLabel(node, level);
    Line(level, joined.empty() ? Forms().m_strForever : FillForm(Forms().m_strForHead, "; ; " + joined));
    Line(level, "{");
    if (body) Print(*body, level + 1);
    if (update) Print(*update, level + 1);
    Line(level, "}");
    return;
  }
  // The test: before the body, or after it (m_bOnTaken: its branch goes back to the body).
  const uint32_t headStart = node.m_nTarget >= 0 ? static_cast<uint32_t>(node.m_nTarget) : node.m_nFrom;
  std::string head;
  {
    std::string* saved = m_pOut;
    m_pOut = &head;
    if (node.m_nBranch > headStart) PrintLeaf(headStart, node.m_nBranch, level + 1);
    m_pOut = saved;
  }
  const Value cond = Condition(node.m_nBranch, node.m_bOnTaken);
  if (cond.role == Role::kHasNext && head.empty()) {
    ForIn forIn;
    ForIn* saved = m_pForIn;
    m_pForIn = &forIn;
    std::string text = body ? Capture(*body, level + 1) : std::string();
    if (node.m_vecKids.size() == 2) text += Capture(node.m_vecKids[1], level + 1);  // the statements ending the body
    m_pForIn = saved;
    const std::string loop = forIn.each ? "for each( " : "for( ";
    LoopLabel(node, level);
    Line(level, forIn.var.empty() ? FillForm(Forms().m_strWhileHead, cond.text) : loop + forIn.var + " in " + forIn.obj + " )");
    Line(level, "{");
    *m_pOut += text;
    Line(level, "}");
    return;
  }
  bool bodyPrinted = false;
  if (head.empty()) {
    const std::string joined = UpdateText(update);
    m_mapUpdateInHead[&node] = update == nullptr;
    // The statement before the loop that sets what the test reads is the for loop's first part; a while loop
    // whose body ends by stepping that variable is a for loop, when no continue skips the step.
    const std::string indent(static_cast<size_t>(std::max(level, 0)), '\t');
    std::string init, step = joined, text;
    if (!m_setLabeledLoops.count(&node) && !m_setLabels.count(node.m_nFrom))
      init = flow::TakeForInit(*m_pOut, 0, indent, cond.text);
    const int64_t repeat = node.m_bOnTaken ? node.m_nTarget : node.m_nFrom;
    if (!init.empty() && step.empty() && !update && body && !flow::JumpsTo(*body, repeat)) {
      text = Capture(*body, level + 1);
      bodyPrinted = true;
      step = flow::TakeForUpdate(text, indent + '\t', init);
    }
    if (!init.empty() && step.empty()) {
      Line(level, init + ";");
      init.clear();
    }
    LoopLabel(node, level);
    Line(level, step.empty() ? FillForm(Forms().m_strWhileHead, cond.text)
                             : FillForm(Forms().m_strForHead, init + "; " + cond.text + "; " + step));
    Line(level, "{");
    *m_pOut += text;
  } else {  // the test has statements of its own: they run before every test
    m_mapUpdateInHead[&node] = update == nullptr;
    LoopLabel(node, level);
    Line(level, Forms().m_strForever);
    Line(level, "{");
    *m_pOut += head;
    Line(level + 1, FillForm(Forms().m_strIfHead, Negate(cond).text) + " " + Forms().m_strBreak);
  }
  if (body && !bodyPrinted) Print(*body, level + 1);
  if (update) Print(*update, level + 1);
  Line(level, "}");
}

// The update of a for loop as the list of expressions its head holds; "" (and `update` kept, to be printed
// after the body) when one of its statements cannot stand there.
std::string CAs3Body::UpdateText(const CFlowNode*& update) {
  if (!update) return "";
  const std::set<uint32_t> declared = m_declared;
  const Stack stack = m_stack.Kept();
  const std::set<uint32_t> printed = m_setPrinted;
  std::string joined;
  if (!m_setLabels.count(update->m_nFrom) && flow::JoinStatements(Capture(*update, 0), joined)) {
    update = nullptr;
    return joined;
  }
  m_declared = declared;
  m_stack = stack;
  m_setPrinted = printed;
  return "";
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
    const uint8_t op = x->m_nOpcode;
    if ((op == 0x63 || (op >= 0xD4 && op <= 0xD7)) && subject.empty()) {
      subject = table.Pop().text;
      continue;
    }
    if (op == 0x1A || op == 0x19) {
      table.Pop();
      pending = table.Pop().text;
      continue;
    }
    if (op == 0x10 || op == 0x09 || op == 0x08) continue;
    if ((op == 0x24 || op == 0x25 || op == 0x2D) && !pending.empty()) {
      const int64_t number = op == 0x24   ? static_cast<int8_t>(x->m_nOperand[0])
                             : op == 0x25 ? static_cast<int32_t>(x->m_nOperand[0])
                                          : m_model.GetInt(x->m_nOperand[0]);
      values[number] = pending;
      pending.clear();
      continue;
    }
    const std::optional<Avm2Instruction> next = Ins(k + 1);
    if ((op == 0x62 || (op >= 0xD0 && op <= 0xD3)) && next && (next->m_nOpcode == 0x1A || next->m_nOpcode == 0x19)) {
      if (subject.empty()) subject = LoadLocal(op == 0x62 ? x->m_nOperand[0] : op - 0xD0u).text;
      table.Push(Text(""));  // the register holding the subject
      continue;
    }
    if (x->IsBranch()) continue;
    Step(*x, table, level);
  }
  if (subject.empty()) subject = table.values.empty() ? std::string("?") : table.values.back().text;
  return subject;
}

void CAs3Body::PrintSwitch(const CFlowNode& node, int level) {
  const int caseIndent = Forms().m_nCaseIndent;
  static const CFlowNode::CSwitchParts kNone;
  const CFlowNode::CSwitchParts& parts = node.m_pSwitch ? *node.m_pSwitch : kNone;
  const bool multi = !parts.m_vecTargetBody.empty();
  std::map<int64_t, std::string> numbered;  // multiway: the value of each case number
  std::vector<std::string> tested;          // test chain: the value of each test
  std::string subject;
  if (multi && parts.m_bTable) {
    subject = SwitchTable(node, level, numbered);
  } else if (multi) {
    subject = m_stack.Pop().text;
  } else {
    for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
      const auto& test = parts.m_vecTests[t];
      if (t > 0 || parts.m_bTable) Exec(test.first, test.second, level);
      const Value r = m_stack.Pop(), l = m_stack.Pop();
      if (t == 0) subject = r.text;
      tested.push_back(l.text);
    }
  }
  Line(level, FillForm(Forms().m_strSwitchHead, subject));
  Line(level, "{");
  const Stack saved = m_stack.Kept();
  // the case numbers of each body, in order
  std::vector<std::pair<int32_t, size_t>> byBody;
  for (size_t k = 1; k < parts.m_vecTargetBody.size(); ++k) byBody.push_back({parts.m_vecTargetBody[k], k});
  std::sort(byBody.begin(), byBody.end());
  for (size_t b = 0; b < node.m_vecKids.size(); ++b) {
    const int32_t kid = static_cast<int32_t>(b);
    if (multi) {
      const auto first = std::lower_bound(byBody.begin(), byBody.end(), std::make_pair(kid, size_t{0}));
      for (auto it = first; it != byBody.end() && it->first == kid; ++it) {
        const size_t k = it->second;
        const auto value = numbered.find(static_cast<int64_t>(k - 1));
        if (value != numbered.end()) Line(level + caseIndent, FillForm(Forms().m_strCase, value->second));
        else if (kid != parts.m_nDefault) Line(level + caseIndent, FillForm(Forms().m_strCase, std::to_string(k - 1)));
      }
    } else {
      for (size_t t = 0; t < tested.size(); ++t) {
        if (t < parts.m_vecTestBody.size() && parts.m_vecTestBody[t] == kid)
          Line(level + caseIndent, FillForm(Forms().m_strCase, tested[t]));
      }
    }
    if (kid == parts.m_nDefault) Line(level + caseIndent, Forms().m_strDefault);
    m_stack = saved;
    Print(node.m_vecKids[b], level + caseIndent + 1);
  }
  // Cases that go straight to the end.
  bool any = false;
  for (size_t k = 1; multi && k < parts.m_vecTargetBody.size(); ++k) {
    if (parts.m_vecTargetBody[k] >= 0) continue;
    const auto it = numbered.find(static_cast<int64_t>(k - 1));
    if (it == numbered.end() && parts.m_bTable) continue;  // the number the table gives the default
    Line(level + caseIndent, FillForm(Forms().m_strCase, it != numbered.end() ? it->second : std::to_string(k - 1)));
    any = true;
  }
  if (any) Line(level + caseIndent + 1, Forms().m_strBreak);
  m_stack = saved;
  Line(level, "}");
}

void CAs3Body::PrintTry(const CFlowNode& node, int level) {
  const TryInfo& info = m_vecTries[static_cast<size_t>(ItemAt(node.m_nBranch).m_nTry)];
  const auto& kids = node.m_vecKids;
  const Stack saved = m_stack.Kept();
  Line(level, "try");
  Line(level, "{");
  if (!kids.empty()) Print(kids[0], level + 1);
  Line(level, "}");
  for (size_t c = 0; c < info.m_vecCatches.size(); ++c) {
    const AbcException& x = m_method.m_vecExceptions[info.m_vecCatches[c]];
    const std::string var = PlainName(x.m_pVarName).empty() ? "e" : PlainName(x.m_pVarName);
    const std::string type = PlainName(x.m_pType);
    Line(level, "catch( " + var + (type.empty() ? "" : ":" + type) + " )");
    Line(level, "{");
    // a handler starts with the exception alone on the stack and an empty scope stack
    m_stack.values.clear();
    m_stack.scopes.clear();
    m_stack.Push(Text(var));
    const std::string savedName = m_strCatchName;
    m_strCatchName = var;
    if (c + 1 < kids.size()) Print(kids[c + 1], level + 1);
    m_strCatchName = savedName;
    Line(level, "}");
  }
  const size_t finallyKid = info.m_vecCatches.size() + 2;
  if (info.m_bFinally) {
    Line(level, "finally");
    Line(level, "{");
    m_stack = saved;
    if (finallyKid < kids.size()) Print(kids[finallyKid], level + 1);
    Line(level, "}");
  }
  m_stack = saved;
}

void CAs3Body::PrintWith(const CFlowNode& node, int level) {
  const Value object = m_stack.Pop();
  Line(level, "with( " + object.text + " )");
  Line(level, "{");
  m_stack.scopes.push_back(object);
  for (const CFlowNode& kid : node.m_vecKids) Print(kid, level + 1);
  Line(level, "}");
}

void CAs3Body::PrintGoto(const CFlowNode& node, int level) {
  const std::optional<Avm2Instruction> ins = Ins(node.m_nBranch);
  if (!ins || IsDeadJump(node.m_nBranch)) return;
  const flow::InstrKind kind = m_flow.m_vecInstrs[node.m_nBranch].m_kind;
  if (kind == flow::InstrKind::Multi) {
    std::string text = "// switch( " + m_stack.Pop().text + " ) goto";
    for (const int64_t t : ins->m_vecCaseTargets) text += " L" + std::to_string(t);
    Line(level, text);
    return;
  }
  const auto jump = m_mapLoopJumps.find(&node);
  const std::string toUpdate =
      jump == m_mapLoopJumps.end() || jump->second.second ? "" : ContinueText(node.m_nTarget, jump->second.first);
  if (jump != m_mapLoopJumps.end() && toUpdate.empty()) {
    const std::string label = LabelName(jump->second.first->m_nFrom);
    const std::string word = (jump->second.second ? "break " : "continue ") + label + ";";
    if (kind == flow::InstrKind::Cond) {
      Line(level, FillForm(Forms().m_strIfHead, Condition(node.m_nBranch, true).text) + " " + word);
    } else {
      Line(level, word);
    }
    return;
  }
  if (!toUpdate.empty()) m_setLabels.insert(static_cast<uint32_t>(node.m_nTarget));
  const std::string label = node.m_nTarget >= 0 ? LabelName(node.m_nTarget) : "L" + std::to_string(ins->m_nTarget);
  if (kind == flow::InstrKind::Cond) {
    Line(level, "// if( " + Condition(node.m_nBranch, true).text + " ) goto " + label);
  } else {
    Line(level, FillForm(Forms().m_strGoto, label));
  }
}

}  // namespace as3

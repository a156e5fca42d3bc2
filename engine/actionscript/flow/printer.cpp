#include "engine/actionscript/flow/printer.h"

#include <cctype>
#include <cstring>

#include "engine/actionscript/action_value.h"

namespace flow {

namespace {

// The condition under which the guarded part runs, as a head text.
std::string HeadCondition(std::string taken, bool onTaken) {
  if (!onTaken) NegateCondition(taken);
  StripParens(taken);
  return taken;
}

// What a continue to a loop's update prints until the loop's form is known.
std::string ContinueMark(int64_t update) { return "\x01" + std::to_string(update) + "\x01"; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

bool HasWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !IsWordChar(text[at - 1]);
    const bool after = at + word.size() >= text.size() || !IsWordChar(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

// The start of the last line of text at or after `from` (text ending with a line break), or npos.
size_t LastLineStart(const std::string& text, size_t from) {
  if (text.size() < from + 2 || text.back() != '\n') return std::string::npos;
  const size_t previous = text.rfind('\n', text.size() - 2);
  const size_t start = previous == std::string::npos ? 0 : previous + 1;
  return start < from ? std::string::npos : start;
}

// A statement that can stand in a for head: one expression statement on its line, no block, no comment.
bool IsSimpleStatement(const std::string& line) {
  if (line.size() < 2 || line.back() != ';' || line.find(';') != line.size() - 1) return false;
  if (line.find_first_of("{}\x01\"'") != std::string::npos) return false;  // literals: a ; or } inside them
  for (const char* word : {"//", "return", "throw", "break", "continue", "delete "}) {
    if (line.rfind(word, 0) == 0) return false;
  }
  return true;
}

// The variable a statement "x = e;", "var x:T = e;", "x += e;", "x++;" or "++x;" sets, or "".
std::string SetVariable(std::string line) {
  if (line.rfind("var ", 0) == 0) line.erase(0, 4);
  size_t at = 0;
  const bool prefix = line.rfind("++", 0) == 0 || line.rfind("--", 0) == 0;
  if (prefix) at = 2;
  size_t end = at;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  if (end == at || std::isdigit(static_cast<unsigned char>(line[at]))) return "";
  std::string name = line.substr(at, end - at);
  if (prefix) return end + 1 == line.size() ? name : "";
  if (line.compare(end, 3, "++;") == 0 || line.compare(end, 3, "--;") == 0) return end + 3 == line.size() ? name : "";
  if (end < line.size() && line[end] == ':') {  // a type
    end = line.find(' ', end);
    if (end == std::string::npos) return "";
  }
  while (end < line.size() && line[end] == ' ') ++end;
  for (const char* op : {">>>=", "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "="}) {
    const size_t n = std::strlen(op);
    if (line.compare(end, n, op) == 0 && (n > 1 || (end + 1 < line.size() && line[end + 1] != '='))) return name;
  }
  return "";
}

}  // namespace

bool JoinStatements(const std::string& lines, std::string& out) {
  out.clear();
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t end = lines.find('\n', pos);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(pos, end - pos);
    pos = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line.size() < 2 || line.find(';') != line.size() - 1 || line.find_first_of("{}\x01") != std::string::npos)
      return false;
    for (const char* word : {"var ", "//", "return", "throw", "break", "continue"}) {
      if (line.rfind(word, 0) == 0) return false;
    }
    line.pop_back();
    if (!out.empty()) out += ", ";
    out += line;
  }
  return !out.empty();
}

bool IsLoneIf(const CFlowNode& arm) {
  if (CRawForms::On()) return false;
  if (arm.m_type == CFlowNode::Type::If) return true;
  if (arm.m_type != CFlowNode::Type::Seq || arm.m_vecKids.empty()) return false;
  for (size_t k = 0; k + 1 < arm.m_vecKids.size(); ++k) {
    if (arm.m_vecKids[k].m_type != CFlowNode::Type::Leaf) return false;
  }
  return IsLoneIf(arm.m_vecKids.back());
}

bool JumpsTo(const CFlowNode& node, int64_t target) {
  if ((node.m_type == CFlowNode::Type::Continue || node.m_type == CFlowNode::Type::Goto) && node.m_nTarget == target)
    return true;
  for (const CFlowNode& kid : node.m_vecKids) {
    if (JumpsTo(kid, target)) return true;
  }
  return false;
}

std::string TakeForInit(std::string& text, size_t from, const std::string& indent, const std::string& cond) {
  if (CRawForms::On()) return "";
  const size_t start = LastLineStart(text, from);
  if (start == std::string::npos || text.compare(start, indent.size(), indent) != 0) return "";
  std::string line = text.substr(start + indent.size(), text.size() - 1 - start - indent.size());
  if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || !IsSimpleStatement(line)) return "";
  const std::string name = SetVariable(line);
  if (name.empty() || !HasWord(cond, name)) return "";
  text.resize(start);
  line.pop_back();
  return line;
}

std::string TakeForUpdate(std::string& body, const std::string& indent, const std::string& init) {
  const std::string name = SetVariable(init + ";");
  const size_t start = LastLineStart(body, 0);
  if (name.empty() || start == std::string::npos || body.compare(start, indent.size(), indent) != 0) return "";
  std::string line = body.substr(start + indent.size(), body.size() - 1 - start - indent.size());
  if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || !IsSimpleStatement(line) ||
      line.rfind("var ", 0) == 0 || SetVariable(line) != name)
    return "";
  body.resize(start);
  line.pop_back();
  return line;
}

void FoldElse(std::string& text, size_t at, const std::string& indent, char step, const std::string& word,
              const std::string& blockEnd) {
  if (text.size() > at + indent.size() + 2 && text.compare(at, indent.size(), indent) == 0 &&
      text.compare(at + indent.size(), 2, "if") == 0) {
    text.insert(at + indent.size(), word + " ");
    return;
  }
  std::string inner = text.substr(at);
  text.resize(at);
  text += indent + word + "\n" + indent + "{\n";
  size_t line = 0;
  while (line < inner.size()) {
    const size_t end = inner.find('\n', line);
    const size_t stop = end == std::string::npos ? inner.size() : end + 1;
    if (stop > line + 1) text += step;
    text.append(inner, line, stop - line);
    line = stop;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += indent + blockEnd + "\n";
}

std::string CFlowPrinter::Indent(int depth) const {
  return std::string(static_cast<size_t>(depth > 0 ? depth : 0), m_forms.m_cIndent);
}

void CFlowPrinter::EndLine() {
  std::string& out = m_frontEnd.Out();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

void CFlowPrinter::Line(int depth, const std::string& text) {
  EndLine();
  std::string& out = m_frontEnd.Out();
  out += Indent(depth);
  out += text;
  out += '\n';
}

void CFlowPrinter::BlockEnd(int depth, const std::string& form) {
  EndLine();
  Line(depth, form);
}

std::string CFlowPrinter::PrintToText(const CFlowNode& node, int depth) {
  std::string saved;
  saved.swap(m_frontEnd.Out());
  Print(node, depth);
  std::string text;
  text.swap(m_frontEnd.Out());
  m_frontEnd.Out().swap(saved);
  return text;
}

void CFlowPrinter::Label(uint32_t index, int depth) {
  if (!m_labels.count(index) || !m_printedLabels.insert(index).second) return;
  Line(depth > 0 ? depth - 1 : 0, FillForm(m_forms.m_strLabel, m_frontEnd.LabelName(static_cast<int32_t>(index))));
}

void CFlowPrinter::PrintLeaf(uint32_t from, uint32_t to, int depth) {
  uint32_t start = from;
  Label(from, depth);
  for (auto it = m_labels.upper_bound(from); it != m_labels.end() && *it < to; ++it) {
    m_frontEnd.Exec(start, *it, depth);
    start = *it;
    Label(start, depth);
  }
  m_frontEnd.Exec(start, to, depth);
}

void CFlowPrinter::Print(const CFlowNode& node, int depth) {
  using Type = CFlowNode::Type;
  if (node.m_type != Type::Seq && node.m_type != Type::Leaf) Label(node.m_nFrom, depth);
  switch (node.m_type) {
    case Type::Seq:
      for (const CFlowNode& kid : node.m_vecKids) Print(kid, depth);
      break;
    case Type::Leaf: PrintLeaf(node.m_nFrom, node.m_nTo, depth); break;
    case Type::If: PrintIf(node, depth); break;
    case Type::While: case Type::DoWhile: case Type::Forever:
      if (!m_frontEnd.PrintLoop(node, depth, *this)) PrintLoop(node, depth);
      break;
    case Type::Switch: PrintSwitch(node, depth); break;
    case Type::Nest: m_frontEnd.PrintNest(node, depth, *this); break;
    case Type::Break: Line(depth, m_forms.m_strBreak); break;
    case Type::Continue:
      if (!m_vecLoops.empty() && m_vecLoops.back().m_nUpdate >= 0 && node.m_nTarget == m_vecLoops.back().m_nUpdate) {
        ++m_vecLoops.back().m_nToUpdate;
        Line(depth, ContinueMark(node.m_nTarget));
        break;
      }
      if (!m_vecLoops.empty()) ++m_vecLoops.back().m_nOther;
      Line(depth, m_forms.m_strContinue);
      break;
    case Type::Goto: {
      const std::string jump = FillForm(m_forms.m_strGoto, m_frontEnd.LabelName(node.m_nTarget));
      if (!node.m_bOnTaken) {
        Line(depth, jump);
        break;
      }
      Line(depth, FillForm(m_forms.m_strIfHead, HeadCondition(m_frontEnd.Condition(node.m_nBranch), true)));
      Line(depth, "{");
      Line(depth + 1, jump);
      BlockEnd(depth, m_forms.m_strIfEnd);
      break;
    }
  }
}

void CFlowPrinter::PrintIf(const CFlowNode& node, int depth) {
  const CFlowNode* thenPart = node.m_vecKids.empty() ? nullptr : &node.m_vecKids[0];
  const CFlowNode* elsePart = node.m_vecKids.size() == 2 ? &node.m_vecKids[1] : nullptr;
  bool onTaken = node.m_bOnTaken;
  if (elsePart && thenPart->m_vecKids.empty() && thenPart->m_nFrom >= thenPart->m_nTo) {
    // nothing but the jump over the else part: the else part runs under the other outcome of the test
    thenPart = elsePart;
    elsePart = nullptr;
    onTaken = !onTaken;
  }
  std::string taken = m_frontEnd.Condition(node.m_nBranch);
  const size_t before = m_frontEnd.StackDepth();
  // The arms are printed in place (a text of their own at every level would hold nested code once per level);
  // when both only leave a value the lines are taken back and the if becomes a conditional expression.
  std::string& out = m_frontEnd.Out();
  const size_t start = out.size();
  Line(depth, FillForm(m_forms.m_strIfHead, HeadCondition(taken, onTaken)));
  Line(depth, "{");
  const size_t thenStart = out.size();
  if (thenPart) Print(*thenPart, depth + 1);
  const bool thenEmpty = out.size() == thenStart;
  const size_t afterThen = m_frontEnd.StackDepth();
  BlockEnd(depth, m_forms.m_strIfEnd);
  if (!elsePart) return;
  // else { if ... } prints as else if: the inner if at this depth, "else" put in front of it after
  const bool fold = IsLoneIf(*elsePart);
  if (!fold) {
    Line(depth, m_forms.m_strElse);
    Line(depth, "{");
  }
  const size_t elseStart = out.size();
  Print(*elsePart, fold ? depth : depth + 1);
  const bool elseEmpty = out.size() == elseStart;
  if (thenEmpty && elseEmpty && afterThen == before + 1 && m_frontEnd.StackDepth() == before + 2) {
    out.resize(start);
    // the branch is taken to the second arm
    std::string whenTaken = m_frontEnd.PopText();
    std::string otherwise = m_frontEnd.PopText();
    if (onTaken) whenTaken.swap(otherwise);  // the first arm is the taken one
    StripParens(taken);
    m_frontEnd.PushText("(" + taken + " ? " + whenTaken + " : " + otherwise + ")");
    return;
  }
  if (fold) {
    FoldElse(out, elseStart, Indent(depth), m_forms.m_cIndent, m_forms.m_strElse, "}");
    return;
  }
  BlockEnd(depth, "}");
}

std::string CFlowPrinter::LoopBody(const CFlowNode& loop, int depth, std::string* update) {
  if (update) update->clear();
  const bool hasUpdate = loop.m_vecKids.size() > 1;
  m_vecLoops.push_back({});
  if (hasUpdate) m_vecLoops.back().m_nUpdate = loop.m_vecKids[1].m_nFrom;
  std::string body = loop.m_vecKids.empty() ? std::string() : PrintToText(loop.m_vecKids[0], depth);
  const CLoopState state = m_vecLoops.back();
  m_vecLoops.pop_back();
  if (!hasUpdate) return body;
  const std::string steps = PrintToText(loop.m_vecKids[1], depth);
  // Without a continue to it the update only ends the body, unless the front end named it (a loop tested at
  // the bottom).
  const bool named = loop.m_type == CFlowNode::Type::While && loop.m_bOnTaken;
  if (state.m_nToUpdate == 0 && !(named && update)) return body + steps;
  const std::string mark = ContinueMark(state.m_nUpdate);
  if (steps.empty()) {  // an update that prints nothing: its continues are plain ones
    ReplaceAll(body, mark, m_forms.m_strContinue);
    return body;
  }
  if (update && state.m_nOther == 0 && !m_forms.m_strForHead.empty() && JoinStatements(steps, *update)) {
    ReplaceAll(body, mark, m_forms.m_strContinue);
    return body;
  }
  if (update) update->clear();
  if (state.m_nToUpdate == 0) return body + steps;
  const int32_t target = static_cast<int32_t>(state.m_nUpdate);
  ReplaceAll(body, mark, FillForm(m_forms.m_strGoto, m_frontEnd.LabelName(target)));
  if (!body.empty() && body.back() != '\n') body += '\n';
  // the update's own leaf prints the label when a goto of the structurer goes there too
  if (!m_labels.count(loop.m_vecKids[1].m_nFrom))
    body += Indent(depth > 0 ? depth - 1 : 0) + FillForm(m_forms.m_strLabel, m_frontEnd.LabelName(target)) + "\n";
  return body + steps;
}

void CFlowPrinter::PrintLoop(const CFlowNode& node, int depth) {
  using Type = CFlowNode::Type;
  if (node.m_type == Type::DoWhile) {
    Line(depth, m_forms.m_strDoHead);
    std::string update;  // the statements of the test, where a continue runs them
    m_frontEnd.Out() += LoopBody(node, depth + 1, &update);
    std::string cond = m_frontEnd.Condition(node.m_nBranch);
    StripParens(cond);
    Line(depth, FillForm(m_forms.m_strDoEnd, update.empty() ? cond : update + ", " + cond));
    return;
  }
  std::string body, update;
  if (node.m_type == Type::While) {
    std::string head;
    const uint32_t headStart = node.m_nTarget >= 0 ? static_cast<uint32_t>(node.m_nTarget) : node.m_nFrom;
    if (node.m_nBranch > headStart) {
      std::string saved;
      saved.swap(m_frontEnd.Out());
      PrintLeaf(headStart, node.m_nBranch, depth + 1);
      head.swap(m_frontEnd.Out());
      m_frontEnd.Out().swap(saved);
    }
    const std::string taken = m_frontEnd.Condition(node.m_nBranch);
    body = LoopBody(node, depth + 1, &update);
    if (head.empty()) {
      const std::string cond = HeadCondition(taken, node.m_bOnTaken);
      // The statement before the loop that sets what the test reads is the for loop's first part; a while loop
      // whose body ends by stepping that variable is a for loop, when no continue skips the step.
      std::string init;
      const auto label = m_labels.lower_bound(node.m_nFrom);
      if (!m_forms.m_strForHead.empty() && (label == m_labels.end() || *label >= node.m_nTo)) {
        EndLine();
        init = TakeForInit(m_frontEnd.Out(), 0, Indent(depth), cond);
        const int64_t repeat = node.m_bOnTaken ? node.m_nTarget : node.m_nFrom;
        if (!init.empty() && update.empty() && !node.m_vecKids.empty() && node.m_vecKids.size() < 2 &&
            !JumpsTo(node.m_vecKids[0], repeat))
          update = TakeForUpdate(body, Indent(depth + 1), init);
        if (!init.empty() && update.empty()) {
          m_frontEnd.Out() += Indent(depth) + init + ";\n";
          init.clear();
        }
      }
      Line(depth, update.empty() ? FillForm(m_forms.m_strWhileHead, cond)
                                 : FillForm(m_forms.m_strForHead, init + "; " + cond + "; " + update));
      Line(depth, "{");
    } else {  // the head has statements of its own: they run before every test
      Line(depth, update.empty() ? m_forms.m_strForever : FillForm(m_forms.m_strForHead, ";; " + update));
      Line(depth, "{");
      m_frontEnd.Out() += head;
      Line(depth + 1, FillForm(m_forms.m_strIfHead, HeadCondition(taken, !node.m_bOnTaken)));
      Line(depth + 1, "{");
      Line(depth + 2, m_forms.m_strBreak);
      BlockEnd(depth + 1, m_forms.m_strIfEnd);
    }
  } else {
    body = LoopBody(node, depth + 1, &update);
    Line(depth, update.empty() ? m_forms.m_strForever : FillForm(m_forms.m_strForHead, ";; " + update));
    Line(depth, "{");
  }
  m_frontEnd.Out() += body;
  BlockEnd(depth, update.empty() ? m_forms.m_strWhileEnd : m_forms.m_strForEnd);
}

void CFlowPrinter::PrintSwitch(const CFlowNode& node, int depth) {
  static const CFlowNode::CSwitchParts kNone;
  const CFlowNode::CSwitchParts& parts = node.m_pSwitch ? *node.m_pSwitch : kNone;
  std::string subject;
  std::vector<std::string> values;
  for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
    const auto& test = parts.m_vecTests[t];
    if (t > 0) m_frontEnd.Exec(test.first, test.second, depth);
    std::string testSubject, value;
    m_frontEnd.CaseTest(test.second, testSubject, value);
    if (t == 0) subject = testSubject;
    values.push_back(value);
  }
  StripParens(subject);
  Line(depth, FillForm(m_forms.m_strSwitchHead, subject));
  Line(depth, "{");
  for (size_t b = 0; b < node.m_vecKids.size(); ++b) {
    for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
      if (t < parts.m_vecTestBody.size() && parts.m_vecTestBody[t] == static_cast<int32_t>(b))
        Line(depth + m_forms.m_nCaseIndent, FillForm(m_forms.m_strCase, values[t]));
    }
    if (parts.m_nDefault == static_cast<int32_t>(b)) Line(depth + m_forms.m_nCaseIndent, m_forms.m_strDefault);
    Print(node.m_vecKids[b], depth + m_forms.m_nCaseIndent + 1);
  }
  // Cases that go straight to the end.
  bool any = false;
  for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
    if (t < parts.m_vecTestBody.size() && parts.m_vecTestBody[t] < 0) {
      Line(depth + m_forms.m_nCaseIndent, FillForm(m_forms.m_strCase, values[t]));
      any = true;
    }
  }
  if (any) Line(depth + m_forms.m_nCaseIndent + 1, m_forms.m_strBreak);
  Line(depth, m_forms.m_strSwitchEnd);
}

}  // namespace flow

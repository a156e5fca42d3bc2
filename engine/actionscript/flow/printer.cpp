/*
 * Turns a structured flow tree into indented source text, with a front end that runs code ranges,
 * supplies conditions, labels and names, and owns the output string. Print dispatches on each
 * node's type to PrintLeaf, PrintIf, PrintLoop, PrintSwitch or PrintGoto, and the forms in m_forms
 * give each language's keywords. Arms and loop bodies are printed in place or into a side string
 * (PrintToText), and the text is then edited: a leading assignment and a trailing step become a
 * for head, and a lone if in an else becomes else if. A continue to a loop's update is written as
 * a \x01 mark and counted in m_vecLoops. LoopBody later turns each mark into a continue or a goto
 * once the loop's form is chosen. The front end's stack state is saved before an if and restored
 * after it, so an if whose arms each push one value can become a conditional expression.
 */
#include "engine/actionscript/flow/printer.h"

#include <cctype>
#include <cstring>

#include "engine/actionscript/action_value.h"

namespace flow {

namespace {

// The condition under which the guarded part runs, as a head text.
std::string HeadCondition(std::string taken, bool onTaken) {
  // The head shows when the guarded part runs, so when that part runs on the branch's other
  // outcome the condition is negated before its outer parentheses are stripped.
  if (!onTaken) NegateCondition(taken);
  StripParens(taken);
  return taken;
}

// What a continue to a loop's update prints until the loop's form is known: on a line of its own or after an
// if's head, plain or naming its loop.
enum MarkKind : char { kMarkLine = 'p', kMarkHead = 'h', kMarkNamedLine = 'n', kMarkNamedHead = 'm' };
// A mark reads \x01, the kind letter, the update offset and \x01; kind 'h' with update 120 gives
// "\x01h120\x01". IsSimpleStatement and JoinStatements reject any line holding \x01, so an
// unresolved mark never reaches a for head.
std::string ContinueMark(MarkKind kind, int64_t update) {
  return "\x01" + std::string(1, kind) + std::to_string(update) + "\x01";
}

// True when the node's only kid holds exactly one kid and that kid has the given type, as for an
// if whose then part is a single break, continue or goto.
bool IsJumpOnly(const CFlowNode& node, CFlowNode::Type type) {
  return node.m_vecKids.size() == 1 && node.m_vecKids[0].m_vecKids.size() == 1 &&
         node.m_vecKids[0].m_vecKids[0].m_type == type;
}

// The saved state of the default front end is only the operand-stack depth, which JoinArms
// compares.
class CDepthState : public CFlowState {
 public:
  explicit CDepthState(size_t depth) : m_nDepth(depth) {}
  size_t m_nDepth;
};

// The printed names may contain letters, digits, '_' and '$'.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// A match counts only when no name character stands directly before or after it. "i" matches in "i
// < n" but not in "id < n". After a partial match the search resumes one character later.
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
  // Needs a final line break and at least from + 2 characters. Searching from size - 2 skips that
  // final break and finds the one before it. For "a;\nb;\n" with from 0, rfind gives 2, so the
  // line starts at 3 ("b;"). A line that begins before `from` gives npos.
  if (text.size() < from + 2 || text.back() != '\n') return std::string::npos;
  const size_t previous = text.rfind('\n', text.size() - 2);
  const size_t start = previous == std::string::npos ? 0 : previous + 1;
  return start < from ? std::string::npos : start;
}

// A statement that can stand in a for head: one expression statement on its line, no block, no comment.
bool IsSimpleStatement(const std::string& line) {
  // The only ';' must be the last character, so "a; b;" and anything without a final ';' are
  // refused.
  if (line.size() < 2 || line.back() != ';' || line.find(';') != line.size() - 1) return false;
  if (line.find_first_of("{}\x01\"'") != std::string::npos) return false;  // literals: a ; or } inside them
  // Lines opening with a comment, a jump or delete are not expressions a for head can hold.
  for (const char* word : {"//", "return", "throw", "break", "continue", "delete "}) {
    if (line.rfind(word, 0) == 0) return false;
  }
  return true;
}

// The variable a statement "x = e;", "var x:T = e;", "x += e;", "x++;" or "++x;" sets, or "".
std::string SetVariable(std::string line) {
  // The declaration keyword is dropped, so "var i:int = 0;" gives "i".
  if (line.rfind("var ", 0) == 0) line.erase(0, 4);
  size_t at = 0;
  const bool prefix = line.rfind("++", 0) == 0 || line.rfind("--", 0) == 0;
  if (prefix) at = 2;
  size_t end = at;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  // No name, or one that starts with a digit, means the statement sets no variable.
  if (end == at || std::isdigit(static_cast<unsigned char>(line[at]))) return "";
  std::string name = line.substr(at, end - at);
  // In the prefix form only ';' may follow the name: "++i;" has at 2, end 3 and size 4, so it
  // gives "i".
  if (prefix) return end + 1 == line.size() ? name : "";
  // The postfix form "i++;" must end right after its ';'.
  if (line.compare(end, 3, "++;") == 0 || line.compare(end, 3, "--;") == 0) return end + 3 == line.size() ? name : "";
  // A type annotation is skipped up to the following space, so "i:int = 0;" reaches "= 0;".
  // "i:int=0;" has no space and gives "".
  if (end < line.size() && line[end] == ':') {  // a type
    end = line.find(' ', end);
    if (end == std::string::npos) return "";
  }
  while (end < line.size() && line[end] == ' ') ++end;
  for (const char* op : {">>>=", "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "="}) {
    const size_t n = std::strlen(op);
    // A lone "=" counts only when no second '=' follows, so "i == 0;" is a comparison and gives
    // "".
    if (line.compare(end, n, op) == 0 && (n > 1 || (end + 1 < line.size() && line[end + 1] != '='))) return name;
  }
  return "";
}

}  // namespace

// Joins the update's statement lines into one comma expression for a for head. "\ti++;\n\tj--;\n"
// gives "i++, j--". Blank lines are skipped. Any line holding a block, a mark, a declaration, a
// comment or a jump makes the whole join fail, and so does having no statement at all.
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

// An arm is a lone if when it is an if, or a sequence of leaves ending in a lone if. In raw-forms
// mode no else is folded.
bool IsLoneIf(const CFlowNode& arm) {
  if (CRawForms::On()) return false;
  if (arm.m_type == CFlowNode::Type::If) return true;
  if (arm.m_type != CFlowNode::Type::Seq || arm.m_vecKids.empty()) return false;
  for (size_t k = 0; k + 1 < arm.m_vecKids.size(); ++k) {
    if (arm.m_vecKids[k].m_type != CFlowNode::Type::Leaf) return false;
  }
  return IsLoneIf(arm.m_vecKids.back());
}

// Looks through the whole subtree for a continue or goto aimed at `target`.
bool JumpsTo(const CFlowNode& node, int64_t target) {
  if ((node.m_type == CFlowNode::Type::Continue || node.m_type == CFlowNode::Type::Goto) && node.m_nTarget == target)
    return true;
  for (const CFlowNode& kid : node.m_vecKids) {
    if (JumpsTo(kid, target)) return true;
  }
  return false;
}

// Moves the statement on the last line of `text` into the for head when it sits exactly at
// `indent`, not deeper, and sets a variable the condition names as a whole word. For "\ti = 0;\n"
// with indent "\t" and condition "i < n", the line is removed and "i = 0" is returned without its
// ';'. Anything else leaves `text` unchanged and returns "".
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

// The body's last line becomes the update only when it sets the same variable as the init and
// declares nothing. With init "var i:int = 0", a last line "\t\ti++;" gives "i++" and is cut from
// the body.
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

// The printed else part starts at `at`. When it starts with "if" at `indent`, only `word` and a
// space are put before it, which gives "else if". Otherwise the printed text is re-indented by one
// `step` and wrapped in `word`, "{" and `blockEnd`.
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
    // Only lines with more than their line break get the extra indent, so empty lines stay empty.
    if (stop > line + 1) text += step;
    text.append(inner, line, stop - line);
    line = stop;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += indent + blockEnd + "\n";
}

// --- what a front end gives unless it says otherwise ------------------------------------------------------------

std::string CFlowFrontEnd::HeadCondition(uint32_t branch, bool taken, std::string* raw) {
  // `raw` receives the condition as the front end gave it, before any negation. PrintIf hands this
  // text to JoinArms.
  std::string text = Condition(branch);
  if (raw) *raw = text;
  return flow::HeadCondition(std::move(text), taken);
}

// The first test's subject becomes the switch subject. Every later test first runs its own code
// range so its value can be read. A test with no entry in m_vecTestBody adds no case, and a node
// without switch parts gives an empty subject and no cases.
void CFlowFrontEnd::SwitchCases(const CFlowNode& node, int depth, std::string& subject,
                                std::vector<std::pair<int32_t, std::string>>& cases) {
  static const CFlowNode::CSwitchParts kNone;
  const CFlowNode::CSwitchParts& parts = node.m_pSwitch ? *node.m_pSwitch : kNone;
  for (size_t t = 0; t < parts.m_vecTests.size(); ++t) {
    const auto& test = parts.m_vecTests[t];
    if (t > 0) Exec(test.first, test.second, depth);
    std::string testSubject, value;
    CaseTest(test.second, testSubject, value);
    if (t == 0) subject = testSubject;
    if (t < parts.m_vecTestBody.size()) cases.push_back({parts.m_vecTestBody[t], value});
  }
  StripParens(subject);
}

// TakeState ignores the state it is given and records the current depth again.
std::unique_ptr<CFlowState> CFlowFrontEnd::KeepState() { return std::make_unique<CDepthState>(StackDepth()); }

std::unique_ptr<CFlowState> CFlowFrontEnd::TakeState(const CFlowState&) { return KeepState(); }

// An arm that pushes exactly one value each way shows as start depth d, depth d + 1 after the
// first arm, and d + 2 now; for example 3, 4 and 5. The two values are popped and replaced by one
// conditional expression. Any other depth pattern refuses the join.
bool CFlowFrontEnd::JoinArms(const CFlowState& start, CFlowState& first, bool onTaken, std::string taken) {
  const size_t before = static_cast<const CDepthState&>(start).m_nDepth;
  if (static_cast<CDepthState&>(first).m_nDepth != before + 1 || StackDepth() != before + 2) return false;
  // the branch is taken to the second arm
  std::string whenTaken = PopText();
  std::string otherwise = PopText();
  // `taken` is the untouched branch condition, so the value of the arm reached by taking the
  // branch must go first after '?'.
  if (onTaken) whenTaken.swap(otherwise);  // the first arm is the taken one
  StripParens(taken);
  PushText("(" + taken + " ? " + whenTaken + " : " + otherwise + ")");
  return true;
}

// --- the printer ----------------------------------------------------------------------------------------------

std::string CFlowPrinter::Indent(int depth) const {
  // Depth can drop below zero after a label outdent, and it is clamped to zero.
  return std::string(static_cast<size_t>(depth > 0 ? depth : 0), m_forms.m_cIndent);
}

void CFlowPrinter::EndLine() {
  std::string& out = m_frontEnd.Out();
  // Closes any line the front end left open before the next line is written.
  if (!out.empty() && out.back() != '\n') out += '\n';
}

void CFlowPrinter::Line(int depth, const std::string& text) {
  EndLine();
  const size_t indent = static_cast<size_t>(depth > 0 ? depth : 0);
  // When the front end refuses the room for the indent, the text and its line break, the line is
  // dropped.
  if (!m_frontEnd.LineRoom(indent + text.size() + 1)) return;
  std::string& out = m_frontEnd.Out();
  out.append(indent, m_forms.m_cIndent);
  out += text;
  out += '\n';
}

void CFlowPrinter::BlockEnd(int depth, const std::string& form) {
  EndLine();
  Line(depth, form);
}

// Output is swapped out, the node prints into an empty buffer, and the old output is swapped back.
// The caller gets the node's text alone to edit before appending it.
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
  // A label is printed only when it is known and only the first time; a later request for the same
  // index prints nothing.
  if (!m_labels.count(index) || !m_printedLabels.insert(index).second) return;
  Line(depth - m_forms.m_nLabelOutdent, FillForm(m_forms.m_strLabel, m_frontEnd.LabelName(static_cast<int32_t>(index))));
}

// The range is cut at every label strictly inside it, so each label line comes before its code.
// From 10 to 40 with labels {10, 25} this prints label 10, runs 10 to 25, prints label 25, then
// runs 25 to 40.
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

// A jump word that is a comment is never put on the head line, since it would leave the if with no
// statement; it goes in a block instead.
void CFlowPrinter::Jump(int depth, const std::string& head, const std::string& word) {
  if (head.empty()) {
    Line(depth, word);
  } else if (m_forms.m_bJumpOnHeadLine && word.rfind("//", 0) != 0) {
    Line(depth, head + " " + word);
  } else {
    Line(depth, head);
    Line(depth, "{");
    Line(depth + 1, word);
    BlockEnd(depth, m_forms.m_strIfEnd);
  }
}

// The mark keeps the update offset, so ResolveMarks can find it once the loop's form is known.
// `named` selects the kinds that become a continue naming the loop.
void CFlowPrinter::UpdateMark(size_t loop, int depth, const std::string& head, bool named) {
  CLoopState& state = m_vecLoops[loop];
  ++state.m_nToUpdate;
  const MarkKind kind = head.empty() ? (named ? kMarkNamedLine : kMarkLine) : (named ? kMarkNamedHead : kMarkHead);
  const std::string mark = ContinueMark(kind, state.m_nUpdate);
  Line(depth, head.empty() ? mark : head + " " + mark);
}

// With `inHead` set, the update sits in the for head or prints nothing, so marks become continue,
// plain or naming `label`. Without it, every mark becomes a goto to the update's label.
void CFlowPrinter::ResolveMarks(std::string& body, int64_t update, const std::string& label, bool inHead) const {
  const std::string jump = inHead ? std::string() : FillForm(m_forms.m_strGoto, m_frontEnd.LabelName(static_cast<int32_t>(update)));
  for (const MarkKind kind : {kMarkLine, kMarkHead, kMarkNamedLine, kMarkNamedHead}) {
    const std::string mark = ContinueMark(kind, update);
    const bool named = kind == kMarkNamedLine || kind == kMarkNamedHead;
    const std::string word = !inHead ? jump : named ? FillForm(m_forms.m_strContinueTo, label) : m_forms.m_strContinue;
    const bool onHead = kind == kMarkHead || kind == kMarkNamedHead;
    for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at)) {
      if (!onHead || inHead) {
        body.replace(at, mark.size(), word);
        at += word.size();
        continue;
      }
      // a goto cannot follow an if's head on its line: the if takes a block
      const size_t lineStart = body.rfind('\n', at) == std::string::npos ? 0 : body.rfind('\n', at) + 1;
      // The line's indent is its leading run of indent characters. The if head is the text between
      // that indent and the mark, with trailing spaces trimmed.
      size_t headStart = lineStart;
      while (headStart < at && body[headStart] == m_forms.m_cIndent) ++headStart;
      const std::string indent = body.substr(lineStart, headStart - lineStart);
      std::string ifHead = body.substr(headStart, at - headStart);
      while (!ifHead.empty() && ifHead.back() == ' ') ifHead.pop_back();
      // "\t\tif (c) " plus a mark becomes the head, "{", the jump one step deeper, and the if end.
      // The original line break after the mark still follows this block.
      const std::string block = indent + ifHead + "\n" + indent + "{\n" + indent + m_forms.m_cIndent + word + "\n" +
                                indent + m_forms.m_strIfEnd;
      body.replace(lineStart, at + mark.size() - lineStart, block);
      at = lineStart + block.size();
    }
  }
}

void CFlowPrinter::Print(const CFlowNode& node, int depth) {
  // CCount raises *m_pNodes, when it is set, while this node prints and lowers it again on every
  // way out.
  struct CCount {
    int* counter;
    explicit CCount(int* c) : counter(c) {
      if (counter) ++*counter;
    }
    ~CCount() {
      if (counter) --*counter;
    }
  } count(m_pNodes);
  using Type = CFlowNode::Type;
  // Leaves print their labels through PrintLeaf, and sequences have no head of their own.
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
    case Type::Break:
      if (!m_frontEnd.IsDeadJump(node.m_nFrom)) Line(depth, m_forms.m_strBreak);
      break;
    case Type::Continue:
      if (m_frontEnd.IsDeadJump(node.m_nFrom)) break;
      // A continue to the innermost loop's update becomes a mark. Any other continue is counted in
      // m_nOther, and that count keeps LoopBody from moving the update into a for head.
      if (!m_vecLoops.empty() && m_vecLoops.back().m_nUpdate >= 0 && node.m_nTarget == m_vecLoops.back().m_nUpdate) {
        UpdateMark(m_vecLoops.size() - 1, depth, "", false);
        break;
      }
      if (!m_vecLoops.empty()) ++m_vecLoops.back().m_nOther;
      Line(depth, m_forms.m_strContinue);
      break;
    case Type::Goto: PrintGoto(node, depth); break;
    case Type::Block: {
      // A block prints as a labelled statement, and break with that label leaves it.
      Line(depth, FillForm(m_forms.m_strLoopLabel, StatementName(node)));
      // a block that only holds a switch ending with it is that switch, labelled (break label leaves it)
      const CFlowNode* only = &node;
      while (only->m_vecKids.size() == 1 && only->m_vecKids[0].m_type == Type::Seq) only = &only->m_vecKids[0];
      // Wrappers that are one-kid sequences are looked through. If they end in a switch that ends
      // where the block ends, the switch follows the label line directly, with no braces of its
      // own.
      if (only->m_vecKids.size() == 1 && only->m_vecKids[0].m_type == Type::Switch &&
          only->m_vecKids[0].m_nTo == node.m_nTo) {
        Print(only->m_vecKids[0], depth);
        break;
      }
      Line(depth, "{");
      for (const CFlowNode& kid : node.m_vecKids) Print(kid, depth + 1);
      BlockEnd(depth, "}");
      break;
    }
  }
}

void CFlowPrinter::PrintGoto(const CFlowNode& node, int depth, const std::string& ifHead) {
  // A jump the front end reports as dead prints nothing, and one the front end prints itself is
  // done.
  if (m_frontEnd.IsDeadJump(node.m_nBranch) || m_frontEnd.PrintJump(node, depth, *this)) return;
  bool isBreak = false;
  const CFlowNode* loop = m_frontEnd.JumpLoop(node, isBreak);
  if (loop) {
    // A conditional goto gets its own if head. An unconditional one uses the head PrintIf passed
    // in, which is empty otherwise.
    const std::string head =
        node.m_bOnTaken ? FillForm(m_forms.m_strIfHead, m_frontEnd.HeadCondition(node.m_nBranch, true)) : ifHead;
    const std::string name = StatementName(*loop);
    if (!isBreak) {
      // The loop is sought from the innermost outward. A continue to its update becomes a mark,
      // and any other continue to it is counted in m_nOther.
      for (size_t k = m_vecLoops.size(); k-- > 0;) {
        if (m_vecLoops[k].m_pLoop != loop) continue;
        if (m_vecLoops[k].m_nUpdate >= 0 && node.m_nTarget == m_vecLoops[k].m_nUpdate) {
          UpdateMark(k, depth, head, true);
          return;
        }
        ++m_vecLoops[k].m_nOther;
        break;
      }
    }
    Jump(depth, head, FillForm(isBreak ? m_forms.m_strBreakTo : m_forms.m_strContinueTo, name));
    return;
  }
  const std::string label = m_frontEnd.LabelName(node.m_nTarget);
  const std::string jump = FillForm(m_forms.m_strGoto, label);
  if (!node.m_bOnTaken) {
    Line(depth, jump);
    return;
  }
  const std::string cond = m_frontEnd.HeadCondition(node.m_nBranch, true);
  // A language with a conditional-goto form puts the test and label on one line; otherwise the
  // goto sits in an if block.
  if (!m_forms.m_strCondGoto.empty()) {
    Line(depth, FillForm(m_forms.m_strCondGoto, cond, label));
    return;
  }
  Line(depth, FillForm(m_forms.m_strIfHead, cond));
  Line(depth, "{");
  Line(depth + 1, jump);
  BlockEnd(depth, m_forms.m_strIfEnd);
}

void CFlowPrinter::PrintIf(const CFlowNode& node, int depth) {
  using Type = CFlowNode::Type;
  // The kids are the then part and, when there are two, the else part.
  const CFlowNode* thenPart = node.m_vecKids.empty() ? nullptr : &node.m_vecKids[0];
  const CFlowNode* elsePart = node.m_vecKids.size() == 2 ? &node.m_vecKids[1] : nullptr;
  bool onTaken = node.m_bOnTaken;
  // an else part that starts with an if, before which only the values of its test are computed
  auto elseIf = [&](const CFlowNode& arm) {
    if (CRawForms::On()) return false;
    if (arm.m_type == Type::If) return true;
    if (arm.m_type != Type::Seq || arm.m_vecKids.empty() || arm.m_vecKids.back().m_type != Type::If) return false;
    for (size_t k = 0; k + 1 < arm.m_vecKids.size(); ++k) {
      const CFlowNode& kid = arm.m_vecKids[k];
      if (kid.m_type != Type::Leaf || !m_frontEnd.OnlyValues(kid.m_nFrom, kid.m_nTo)) return false;
    }
    return true;
  };
  // An empty then part has no kids and an empty code range.
  if (elsePart && thenPart->m_vecKids.empty() && thenPart->m_nFrom >= thenPart->m_nTo && !elseIf(*elsePart)) {
    // nothing but the jump over the else part: the else part runs under the other outcome of the test (but
    // for an else if: "if (a) { } else if (b)" is how the source reads)
    thenPart = elsePart;
    elsePart = nullptr;
    onTaken = !onTaken;
  }
  std::string taken;
  const std::string head = FillForm(m_forms.m_strIfHead, m_frontEnd.HeadCondition(node.m_nBranch, onTaken, &taken));
  // an if around one break or continue, or a goto that leaves or repeats a loop (break or continue naming it)
  bool isBreak = false;
  // An unconditional goto inside the if that leaves or repeats a loop prints as the if head
  // followed by break or continue naming that loop.
  if (m_forms.m_bJumpOnHeadLine && !elsePart && IsJumpOnly(node, Type::Goto) &&
      !node.m_vecKids[0].m_vecKids[0].m_bOnTaken && m_frontEnd.JumpLoop(node.m_vecKids[0].m_vecKids[0], isBreak)) {
    PrintGoto(node.m_vecKids[0].m_vecKids[0], depth, head);
    return;
  }
  if (m_forms.m_bJumpOnHeadLine && !elsePart && (IsJumpOnly(node, Type::Break) || IsJumpOnly(node, Type::Continue))) {
    const CFlowNode& jump = node.m_vecKids[0].m_vecKids[0];
    if (jump.m_type == Type::Break) {
      Jump(depth, head, m_forms.m_strBreak);
      return;
    }
    // A continue to the innermost loop's update becomes a mark after the head. Other continues are
    // counted for LoopBody.
    if (!m_vecLoops.empty() && m_vecLoops.back().m_nUpdate >= 0 && jump.m_nTarget == m_vecLoops.back().m_nUpdate) {
      UpdateMark(m_vecLoops.size() - 1, depth, head, false);
      return;
    }
    if (!m_vecLoops.empty()) ++m_vecLoops.back().m_nOther;
    Jump(depth, head, m_forms.m_strContinue);
    return;
  }
  // The stack state before either arm runs. It is restored after the if, or compared in JoinArms.
  const std::unique_ptr<CFlowState> start = m_frontEnd.KeepState();
  // The arms are printed in place (a text of their own at every level would hold nested code once per level);
  // when both only leave a value the lines are taken back and the if becomes a conditional expression.
  std::string& out = m_frontEnd.Out();
  const size_t textStart = out.size();
  Line(depth, head);
  Line(depth, "{");
  const size_t thenStart = out.size();
  if (thenPart) Print(*thenPart, depth + 1);
  const bool thenEmpty = out.size() == thenStart;
  // The arm printed nothing and is never reached, so the head and brace are taken back and the
  // stack is reset.
  if (thenEmpty && node.m_bNeverRuns) {  // code that prints nothing, which nothing reaches: no if at all
    m_frontEnd.TakeBack(textStart);
    m_frontEnd.RestoreState(*start);
    return;
  }
  // The stack state after the then arm is what JoinArms checks for one pushed value.
  const std::unique_ptr<CFlowState> first = m_frontEnd.TakeState(*start);
  BlockEnd(depth, m_forms.m_strIfEnd);
  if (!elsePart) return;
  // else { if ... } prints as else if: the inner if at this depth, "else" put in front of it after
  const bool fold = IsLoneIf(*elsePart);
  if (!fold) {
    Line(depth, m_forms.m_strElse);
    Line(depth, "{");
  }
  const size_t elseStart = out.size();
  // A folded else prints at the if's own depth, since FoldElse adds the step later if it has to
  // wrap the text.
  Print(*elsePart, fold ? depth : depth + 1);
  const bool elseEmpty = out.size() == elseStart;
  // Both arms printed nothing and each left one value, so all text from the head on is taken back
  // and the conditional expression stands on the stack instead.
  if (thenEmpty && elseEmpty && m_frontEnd.JoinArms(*start, *first, onTaken, taken)) {
    m_frontEnd.TakeBack(textStart);
    return;
  }
  m_frontEnd.RestoreState(*start);
  if (fold) {
    FoldElse(out, elseStart, Indent(depth), m_forms.m_cIndent, m_forms.m_strElse, "}");
    return;
  }
  BlockEnd(depth, "}");
}

// The loop's second kid, when there is one, is its update. It is printed apart so it can move into
// the for or do head, stay after the body, or stay after the body behind a label. Continues in the
// body that reach the update are marked and counted while this loop is on m_vecLoops.
std::string CFlowPrinter::LoopBody(const CFlowNode& loop, int depth, std::string* update) {
  if (update) update->clear();
  const bool hasUpdate = loop.m_vecKids.size() > 1;
  m_vecLoops.push_back({&loop});
  if (hasUpdate) m_vecLoops.back().m_nUpdate = loop.m_vecKids[1].m_nFrom;
  std::string body = loop.m_vecKids.empty() ? std::string() : PrintToText(loop.m_vecKids[0], depth);
  // The counts are copied before the entry is popped.
  const CLoopState state = m_vecLoops.back();
  m_vecLoops.pop_back();
  if (!hasUpdate) return body;
  const std::string steps = PrintToText(loop.m_vecKids[1], depth);
  // Without a continue to it the update only ends the body, unless the front end named it (a loop tested at
  // the bottom) or the language puts every update it can in a for head.
  using Type = CFlowNode::Type;
  // A while tested at the bottom, or a language that wants every update in a for head, asks for a
  // for head even when no continue reaches the update.
  const bool named = (loop.m_type == Type::While && loop.m_bOnTaken) ||
                     (m_forms.m_bUpdateInHead && loop.m_type != Type::DoWhile);
  // No mark exists and no for head is wanted, so the update simply ends the body.
  if (state.m_nToUpdate == 0 && !(named && update)) return body + steps;
  const std::string name = StatementName(loop);
  if (steps.empty()) {  // an update that prints nothing: its continues are plain ones
    ResolveMarks(body, state.m_nUpdate, name, true);
    return body;
  }
  // The update goes into the for head only when no other continue skips it and every line of the
  // update joins into one expression.
  if (update && state.m_nOther == 0 && !m_forms.m_strForHead.empty() && JoinStatements(steps, *update)) {
    ResolveMarks(body, state.m_nUpdate, name, true);
    return body;
  }
  // The update stays in the body, so the caller must not print a for head.
  if (update) update->clear();
  if (state.m_nToUpdate == 0) return body + steps;
  ResolveMarks(body, state.m_nUpdate, name, false);
  if (!body.empty() && body.back() != '\n') body += '\n';
  // the update's own leaf prints the label when a goto of the structurer goes there too
  const int32_t target = static_cast<int32_t>(state.m_nUpdate);
  // When the update's leaf already prints its own label, a second label line is not written here.
  if (!m_labels.count(loop.m_vecKids[1].m_nFrom))
    body += Indent(depth - m_forms.m_nLabelOutdent) + FillForm(m_forms.m_strLabel, m_frontEnd.LabelName(target)) + "\n";
  return body + steps;
}

// Names are kept per node, so the label line and every break or continue naming the loop agree. A
// name already used gets "_1", "_2" and so on: "L5" taken gives "L5_1".
std::string CFlowPrinter::StatementName(const CFlowNode& node) {
  const auto known = m_mapNames.find(&node);
  if (known != m_mapNames.end()) return known->second;
  const std::string base = m_frontEnd.LabelName(static_cast<int32_t>(node.m_nFrom));
  std::string name = base;
  for (int k = 1; m_setNames.count(name); ++k) name = base + "_" + std::to_string(k);
  m_setNames.insert(name);
  m_mapNames.emplace(&node, name);
  return name;
}

void CFlowPrinter::LoopHead(const CFlowNode& loop, int depth, const std::string& head) {
  if (!m_forms.m_strLoopLabel.empty() && m_frontEnd.IsNamedLoop(loop))
    Line(depth, FillForm(m_forms.m_strLoopLabel, StatementName(loop)));
  Line(depth, head);
  // A "{" is added unless the head form already ends with one.
  if (head.empty() || head.back() != '{') Line(depth, "{");
}

void CFlowPrinter::PrintLoop(const CFlowNode& node, int depth) {
  using Type = CFlowNode::Type;
  if (node.m_type == Type::DoWhile) {
    // The update here holds the statements of the test, which a continue must run. They join the
    // condition as a comma expression: "i++" and "i < n" give "i++, i < n".
    LoopHead(node, depth, m_forms.m_strDoHead);
    std::string update;  // the statements of the test, where a continue runs them
    m_frontEnd.Out() += LoopBody(node, depth + 1, &update);
    const std::string cond = m_frontEnd.HeadCondition(node.m_nBranch, true);
    Line(depth, FillForm(m_forms.m_strDoEnd, update.empty() ? cond : update + ", " + cond));
    return;
  }
  std::string body, update;
  if (node.m_type == Type::While) {
    std::string head;
    // The test's code runs from the back-edge target, when there is one, up to the branch.
    // Printing it into a side string shows whether the head has statements.
    const uint32_t headStart = node.m_nTarget >= 0 ? static_cast<uint32_t>(node.m_nTarget) : node.m_nFrom;
    if (node.m_nBranch > headStart) {
      std::string saved;
      saved.swap(m_frontEnd.Out());
      PrintLeaf(headStart, node.m_nBranch, depth + 1);
      head.swap(m_frontEnd.Out());
      m_frontEnd.Out().swap(saved);
    }
    if (head.empty()) {
      const std::string cond = m_frontEnd.HeadCondition(node.m_nBranch, node.m_bOnTaken);
      // The front end may print the whole loop itself.
      if (m_frontEnd.PrintTestedLoop(node, depth, *this, cond)) return;
      body = LoopBody(node, depth + 1, &update);
      // The statement before the loop that sets what the test reads is the for loop's first part; a while loop
      // whose body ends by stepping that variable is a for loop, when no continue skips the step.
      std::string init;
      bool free = false;  // no label stands between the statement and the loop
      if (m_forms.m_bForInitPastLabels) {  // (a loop's own label goes before its head, the init inside it)
        // Only a label at the loop's own start blocks moving the init.
        free = !m_labels.count(node.m_nFrom);
      } else {
        // Any label from the loop's start to its end blocks moving the init.
        const auto label = m_labels.lower_bound(node.m_nFrom);
        free = label == m_labels.end() || *label >= node.m_nTo;
      }
      if (!m_forms.m_strForHead.empty() && free) {
        EndLine();
        init = TakeForInit(m_frontEnd.Out(), 0, Indent(depth), cond);
        // (an update the structurer found went after the body when nothing continues to it)
        const int64_t repeat = node.m_bOnTaken ? node.m_nTarget : node.m_nFrom;
        const bool steps = node.m_vecKids.size() < 2 || !JumpsTo(node.m_vecKids[0], node.m_vecKids[1].m_nFrom);
        if (!init.empty() && update.empty() && !node.m_vecKids.empty() && steps && !JumpsTo(node.m_vecKids[0], repeat))
          update = TakeForUpdate(body, Indent(depth + 1), init);
        // Without an update the taken init is printed back before a plain while.
        if (!init.empty() && update.empty()) {
          Line(depth, init + ";");
          init.clear();
        }
      }
      LoopHead(node, depth, update.empty() ? FillForm(m_forms.m_strWhileHead, cond)
                                           : FillForm(m_forms.m_strForHead, init + "; " + cond + "; " + update));
    } else {  // the head has statements of its own: they run before every test
      // This condition is when the loop leaves, so its break is placed after the head statements
      // at the top of the body.
      const std::string leave = FillForm(m_forms.m_strIfHead, m_frontEnd.HeadCondition(node.m_nBranch, !node.m_bOnTaken));
      body = LoopBody(node, depth + 1, &update);
      LoopHead(node, depth, update.empty() ? m_forms.m_strForever
                                           : FillForm(m_forms.m_strForHead, FillForm(m_forms.m_strForForever, update)));
      m_frontEnd.Out() += head;
      Jump(depth + 1, leave, m_forms.m_strBreak);
    }
  } else {
    // A forever loop, or a for with only an update.
    body = LoopBody(node, depth + 1, &update);
    LoopHead(node, depth, update.empty() ? m_forms.m_strForever
                                         : FillForm(m_forms.m_strForHead, FillForm(m_forms.m_strForForever, update)));
  }
  m_frontEnd.Out() += body;
  // The closing form matches the head: the for end after a for head, the while end otherwise.
  BlockEnd(depth, update.empty() ? m_forms.m_strWhileEnd : m_forms.m_strForEnd);
}

void CFlowPrinter::PrintSwitch(const CFlowNode& node, int depth) {
  static const CFlowNode::CSwitchParts kNone;
  // A node without switch parts has no default, since the default of an empty parts object is
  // used.
  const CFlowNode::CSwitchParts& parts = node.m_pSwitch ? *node.m_pSwitch : kNone;
  std::string subject;
  std::vector<std::pair<int32_t, std::string>> cases;
  m_frontEnd.SwitchCases(node, depth, subject, cases);
  Line(depth, FillForm(m_forms.m_strSwitchHead, subject));
  Line(depth, "{");
  const int caseDepth = depth + m_forms.m_nCaseIndent;
  const std::unique_ptr<CFlowState> start = m_frontEnd.KeepState();
  for (size_t b = 0; b < node.m_vecKids.size(); ++b) {
    // Every case whose body index is b, and the default when it points there, prints just before
    // body b.
    for (const auto& [body, value] : cases) {
      if (body == static_cast<int32_t>(b)) Line(caseDepth, FillForm(m_forms.m_strCase, value));
    }
    if (parts.m_nDefault == static_cast<int32_t>(b)) Line(caseDepth, m_forms.m_strDefault);
    // Each body starts from the stack state the switch had, whatever the body before it left.
    m_frontEnd.RestoreState(*start);
    Print(node.m_vecKids[b], caseDepth + 1);
  }
  // Cases that go straight to the end.
  bool any = false;
  for (const auto& [body, value] : cases) {
    // A negative body index means the case goes straight to the end. All such cases share one
    // break after the last body.
    if (body >= 0) continue;
    Line(caseDepth, FillForm(m_forms.m_strCase, value));
    any = true;
  }
  if (any) Line(caseDepth + 1, m_forms.m_strBreak);
  m_frontEnd.RestoreState(*start);
  Line(depth, m_forms.m_strSwitchEnd);
}

}  // namespace flow

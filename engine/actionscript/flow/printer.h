// Prints a structured tree through a language front end: the front end executes straight-line runs and pops
// conditions, the printer lays out the blocks in the language's forms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/actionscript/flow/structurer.h"
#include "engine/actionscript/print/text_forms.h"

namespace flow {

class CFlowPrinter;

// What a front end keeps of its state while the printer lays out the arms of an if or the bodies of a switch.
class CFlowState {
 public:
  virtual ~CFlowState() = default;
};

// What the printer asks of a language.
class CFlowFrontEnd {
 public:
  virtual ~CFlowFrontEnd() = default;
  // Executes the straight-line instructions [from, to), writing their statements at depth.
  virtual void Exec(uint32_t from, uint32_t to, int depth) = 0;
  // Pops and returns the condition under which the Cond `branch` is taken.
  virtual std::string Condition(uint32_t branch) = 0;
  // Pops the condition under which the Cond `branch` is taken (`taken`) or falls through, as a head text; *raw
  // is the condition under which it is taken, as Condition gives it.
  virtual std::string HeadCondition(uint32_t branch, bool taken, std::string* raw = nullptr);
  // Pops the test of a switch case at `branch`: the value compared and the case value.
  virtual void CaseTest(uint32_t branch, std::string& subject, std::string& value) = 0;
  // The subject of a switch and its case labels in order: the kid each goes to (-1: the end) and its value.
  virtual void SwitchCases(const CFlowNode& node, int depth, std::string& subject,
                           std::vector<std::pair<int32_t, std::string>>& cases);
  // Prints an instruction with its blocks (with, try, a function...).
  virtual void PrintNest(const CFlowNode& node, int depth, CFlowPrinter& printer) = 0;
  // Prints a loop in a form of the language's own (for-in); false to leave it to the printer.
  virtual bool PrintLoop(const CFlowNode&, int, CFlowPrinter&) { return false; }
  // The same once the test of a loop tested at the top and without statements of its own is popped (`cond`).
  virtual bool PrintTestedLoop(const CFlowNode&, int, CFlowPrinter&, const std::string&) { return false; }
  // Prints a goto of the language's own (a jump table); false to leave it to the printer.
  virtual bool PrintJump(const CFlowNode&, int, CFlowPrinter&) { return false; }
  // The branch at an instruction is the compiler's own and prints nothing.
  virtual bool IsDeadJump(uint32_t) const { return false; }
  // The straight instructions [from, to) only push values (what a test computes): they print no statement.
  virtual bool OnlyValues(uint32_t, uint32_t) const { return false; }
  // The loop a goto leaves (isBreak) or repeats, printed as a break or continue naming it; null when none.
  virtual const CFlowNode* JumpLoop(const CFlowNode&, bool&) { return nullptr; }
  // A break or continue names the loop.
  virtual bool IsNamedLoop(const CFlowNode&) { return false; }
  // The name of the label at an instruction.
  virtual std::string LabelName(int32_t index) = 0;
  // The text being written.
  virtual std::string& Out() = 0;
  // Whether a line of `length` characters may still be written.
  virtual bool LineRoom(size_t) { return true; }
  // Takes the text back to its first `size` characters.
  virtual void TakeBack(size_t size) { Out().resize(size); }
  // Stack access for conditional expressions.
  virtual size_t StackDepth() = 0;
  virtual std::string PopText() = 0;
  virtual void PushText(std::string text) = 0;
  // The state the arms of an if, or the bodies of a switch, start from (taken after the if's head condition).
  virtual std::unique_ptr<CFlowState> KeepState();
  // The state the first arm ended in, taken away; the state goes back to `start`.
  virtual std::unique_ptr<CFlowState> TakeState(const CFlowState& start);
  virtual void RestoreState(const CFlowState&) {}
  // The arms of an if printed nothing: when each left one value, makes them one conditional value of the head
  // condition (`taken`: the raw condition, under which the branch is taken) and returns true.
  virtual bool JoinArms(const CFlowState& start, CFlowState& first, bool onTaken, std::string taken);
};

// Layout helpers both languages' printers use.
//
// The statement lines of text as one comma list, the third part of a for head; false when one of them cannot
// stand there (a block, a declaration, a comment, a jump, or more than one statement on its line).
bool JoinStatements(const std::string& lines, std::string& out);
// Tells whether an else arm may be an if statement alone (straight runs, then an if): printed at the depth of
// its own if, FoldElse makes it "else if" when the runs printed nothing.
bool IsLoneIf(const CFlowNode& arm);
// Tells whether a continue or goto of the tree goes to `target`.
bool JumpsTo(const CFlowNode& node, int64_t target);
// When the last line of text, from `from` on, is a statement at `indent` that can start a for head and sets a
// variable that `cond` reads ("i = 0;", "var i:int = 0;"): takes it off text and returns it without its
// semicolon. "" otherwise.
std::string TakeForInit(std::string& text, size_t from, const std::string& indent, const std::string& cond);
// When the last line of a loop's body is a statement at `indent` that steps or sets a variable the line `init`
// sets ("i++;", "i += 2;"): takes it off the body and returns it without its semicolon. "" otherwise.
std::string TakeForUpdate(std::string& body, const std::string& indent, const std::string& init);
// Puts `word` and a blank in front of an if statement printed at `indent` from `at` on ("else if"); when the text
// there does not start with one, indents it one step and puts it in a block under `word` instead.
void FoldElse(std::string& text, size_t at, const std::string& indent, char step, const std::string& word,
              const std::string& blockEnd);

class CFlowPrinter {
 public:
  CFlowPrinter(CFlowFrontEnd& frontEnd, const CFlowForms& forms, const std::set<uint32_t>& labels)
      : m_frontEnd(frontEnd), m_forms(forms), m_labels(labels) {}

  void Print(const CFlowNode& node, int depth);
  // One line at depth: the indent, the text and a line break (after one when the text so far lacks it).
  void Line(int depth, const std::string& text);
  std::string Indent(int depth) const;
  // Prints node at depth into a text of its own and returns it.
  std::string PrintToText(const CFlowNode& node, int depth);
  const CFlowForms& Forms() const { return m_forms; }
  // Counts the nodes being printed at once in `counter` (shared by the printers of nested bodies).
  void CountNodes(int& counter) { m_pNodes = &counter; }
  // The name of a statement a break or continue names (a loop, a labelled block): the front end's name of the
  // instruction it starts at, made unique among the names given so far (nested statements may start together).
  std::string StatementName(const CFlowNode& node);
  // A loop's head line and its "{", after the loop's name when a break or continue names it.
  void LoopHead(const CFlowNode& loop, int depth, const std::string& head);
  // Brings the text to the start of a line.
  void EndLine();
  // The text of a loop's body at depth, with its update (kids[1]) after it. When a continue runs the update and
  // `update` is given, the update's statements go to *update instead, as the third part of a for head, and the
  // continues stay; where the update cannot move there, those continues become gotos to it.
  std::string LoopBody(const CFlowNode& loop, int depth, std::string* update);

 private:
  void PrintLeaf(uint32_t from, uint32_t to, int depth);
  void PrintIf(const CFlowNode& node, int depth);
  void PrintLoop(const CFlowNode& node, int depth);
  void PrintSwitch(const CFlowNode& node, int depth);
  void Label(uint32_t index, int depth);
  void BlockEnd(int depth, const std::string& form);
  // A goto; one that leaves or repeats a loop goes on the line of `ifHead` when given (the if around it alone).
  void PrintGoto(const CFlowNode& node, int depth, const std::string& ifHead = "");
  // A break or continue on the head line of an if (`head` the if's head, "" when on a line of its own).
  void Jump(int depth, const std::string& head, const std::string& word);
  // A continue to the update of loop `loop` in m_vecLoops: a mark until the loop's form is known.
  void UpdateMark(size_t loop, int depth, const std::string& head, bool named);
  // Puts the continues in place of the marks of the loop whose update starts at `update`.
  void ResolveMarks(std::string& body, int64_t update, const std::string& label, bool inHead) const;

  CFlowFrontEnd& m_frontEnd;
  const CFlowForms& m_forms;
  const std::set<uint32_t>& m_labels;
  std::set<uint32_t> m_printedLabels;
  std::map<const CFlowNode*, std::string> m_mapNames;  // the names StatementName gave
  std::set<std::string> m_setNames;
  // The loops whose bodies are being printed, innermost last: where their update starts, and how many
  // continues went to it (printed as marks until the loop's form is known) and elsewhere.
  struct CLoopState {
    const CFlowNode* m_pLoop = nullptr;
    int64_t m_nUpdate = -1;
    size_t m_nToUpdate = 0, m_nOther = 0;
  };
  std::vector<CLoopState> m_vecLoops;
  int* m_pNodes = nullptr;
};

}  // namespace flow

// The ActionScript 1/2 decompiler: an action list to source text.
//
// The actions are decoded with their offsets and branch targets, described to the shared structurer, and the
// structured tree is printed while the actions execute symbolically on an ActionContext: expression actions
// push the source text of their value, statement actions pop their operands and write a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as1/action_decode.h"
#include "engine/actionscript/flow/printer.h"
#include "engine/actionscript/flow/structurer.h"
#include "engine/actionscript/print/text_budget.h"

struct ActionList;

// Decompiles one action list; its statements stand at depth tabs. The text is returned whole. The text made
// counts to `budget` (when given; otherwise to a budget of the call's own).
std::string DecompileActions(const ActionList& list, int depth, CTextBudget* budget = nullptr);
// The same for the bytes of a list as they stand in the file.
std::string DecompileActionBytes(std::span<const uint8_t> bytes, int depth, CTextBudget* budget = nullptr);

class CAs1Decompiler : public flow::CFlowFrontEnd {
 public:
  // The text made counts to `budget`, or to a budget of the decompiler's own.
  explicit CAs1Decompiler(const CActionProgram& program, CTextBudget* budget = nullptr);

  // The text of the whole program at depth.
  std::string Decompile(int depth);
  // What the structurer sees of each action (for tests).
  const flow::CFlowCode& Flow() const { return m_flow; }

  // --- flow::CFlowFrontEnd ---------------------------------------------------------------------------------
  void Exec(uint32_t from, uint32_t to, int depth) override;
  std::string Condition(uint32_t branch) override;
  std::string HeadCondition(uint32_t branch, bool taken, std::string* raw) override;
  void CaseTest(uint32_t branch, std::string& subject, std::string& value) override;
  void PrintNest(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) override;
  bool PrintLoop(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) override;
  std::string LabelName(int32_t index) override;
  bool OnlyValues(uint32_t from, uint32_t to) const override;
  std::string& Out() override { return m_out; }
  size_t StackDepth() override { return m_ctx.Depth(); }
  std::string PopText() override;
  void PushText(std::string text) override;

 private:
  void BuildFlow();
  void FindShortCircuits();
  void FindTellTargets();
  int32_t IfTarget(size_t i) const;
  bool IsCaseTest(uint32_t from, uint32_t branch) const;
  // Push null, Equals2, Not, If back to the Push: the loop that pops the keys a for-in loop left.
  bool IsKeyCleanup(uint32_t from) const;
  // Executes action i through the handler of its family (the action table); returns the index of the next
  // action to execute. Each handler below is a column of the actions of its family.
  uint32_t ExecAction(uint32_t i, int depth);
  uint32_t ExecUnknown(uint32_t i, int depth);
  uint32_t ExecArithmetic(uint32_t i, int depth);
  uint32_t ExecComparison(uint32_t i, int depth);
  uint32_t ExecFunctions(uint32_t i, int depth);
  uint32_t ExecStack(uint32_t i, int depth);
  uint32_t ExecVariables(uint32_t i, int depth);
  uint32_t ExecMembers(uint32_t i, int depth);
  uint32_t ExecCalls(uint32_t i, int depth);
  uint32_t ExecObjects(uint32_t i, int depth);
  uint32_t ExecControl(uint32_t i, int depth);
  uint32_t ExecTimeline(uint32_t i, int depth);
  // The binary operators, Increment and Decrement, Not, Pop, PushDuplicate and StoreRegister.
  void ExecBinary(Avm1Op op, int depth);
  void ExecStep(bool increment);
  void ExecNot();
  void ExecPop(int depth);
  void ExecDuplicate(uint32_t i, int depth);
  void ExecStoreRegister(uint32_t i, int depth);
  uint32_t ShortCircuit(uint32_t i, int depth);
  bool KeepsDuplicate(uint32_t i) const;
  void ExecPush(const CAction& action);
  void ExecBody(const CAction& action, int depth);
  void PrintFunction(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer);
  void PrintTry(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer);
  // Whether the try block of the Try at i can end normally and so run on into its catch block.
  bool RunsIntoCatch(uint32_t i) const;

  // The value on top of the stack, taken off it. The marker an Enumerate leaves, taken as a value elsewhere than
  // by its for-in loop, is the key on top of it: FirstKey.
  ActionValue Pop();
  static ActionValue FirstKey(const ActionValue& marker);
  void Push(std::string text) { m_ctx.PushExpression(std::move(text)); }
  // Pushes "(...)", the text of an operation whose operator has precedence prec (flow::prec).
  void PushOperation(std::string text, int prec);
  // Pushes left op right, each operand in the parentheses the operator asks for (the language's operator table).
  void PushBinary(const ActionValue& left, const std::string& op, const ActionValue& right);
  // The precedence of the operation value's text "(...)" is, while the text is the one the operation made; 0
  // for any other value.
  static int PrecOf(const ActionValue& value);
  // The text of value as an operand that must bind at least as tightly as minPrec: an operation that does keeps
  // no parentheses.
  static std::string Operand(const ActionValue& value, int minPrec);
  // The text of value where any expression stands whole (an argument, the value of a statement).
  static std::string Whole(const ActionValue& value);
  // value where only whether it is true counts (a condition, the operand of a Not or of Flash 4's And and Or):
  // the boolean those make is the test inside it.
  static ActionValue TruthValue(const ActionValue& value);
  static std::string TruthText(const ActionValue& value);
  // The negation of an equality test "(a == b)" as a test of its own, "(a != b)" (=== and !== alike): true and
  // the text in *out when value is one, its text as the operator made it.
  static bool NegatedEquality(const ActionValue& value, std::string* out, std::string* op = nullptr);
  // Whether value is a literal the byte code pushed.
  static bool IsConstant(const ActionValue& value);
  // Whether value is a number or a boolean whatever the variables in it hold.
  static bool IsNumeric(const ActionValue& value);
  // value as a number: itself when it is one, the number a literal spells, else Number(value) (*converted
  // then set).
  static ActionValue AsNumber(const ActionValue& value, bool* converted = nullptr);
  // Pushes the Flash 4 arithmetic, comparison or logical operation `code` on left and right.
  void PushNumberOperation(Avm1Op code, ActionValue left, ActionValue right, int depth);
  // Prints a statement at depth, after what the values waiting on the stack do (Settle).
  void Statement(int depth, const std::string& text);
  // Writes a line as it stands (a statement that would read as a block or a declaration in parentheses).
  void Emit(int depth, const std::string& text);
  // Whether a statement starting with text reads as a block ("{") or a function declaration.
  static bool ReadsAsBlockOrDeclaration(std::string_view text);
  // A tellTarget block is followed by a blank line when a statement of its own block follows it; a closing
  // brace does not take one.
  void BlankLineIfPending();

  // --- evaluation order (evaluation_order.cpp) ------------------------------------------------------------
  // Before a statement that writes `writes` (empty: nothing known) is printed: each value waiting on the stack
  // that does something is evaluated first (an assignment as a statement, anything else into a temporary), and
  // each that reads what the statement writes keeps its value in a temporary, register 0 too when it is read
  // again. Values of serial `exempt` (the value the statement assigns) are left as they are. `leftovers`: the
  // values are what a script or a body left at its end, whose effects print however much checking was done.
  // writes kAnyVariable: the statement runs code that may write any variable (a function, a method, the
  // actions of a frame) or writes a variable it names only when it runs (set), and every value waiting since the
  // block began that reads one keeps what it read.
  void Settle(int depth, const std::string& writes, uint32_t exempt = 0, bool leftovers = false);
  static const std::string kAnyVariable;
  // Whether the value reads a variable, a member or a property that code it calls could write: anything but a
  // constant, a register, a temporary, this, super or _global.
  bool ReadsAVariable(const ActionValue& value) const;
  // Whether evaluating the value calls code of the movie's own: a function or a method (not a constructor, nor
  // a function of the language, nor the definition of a function).
  static bool CallsCode(const ActionValue& value);
  // The statement `text` assigning value to target (a variable, a member, a register name).
  void Assign(int depth, const std::string& target, const ActionValue& value, const std::string& text);
  // The name of a new temporary, one the movie does not use; `used`: no value needs to read it to keep it.
  std::string NewTemporary(bool used);
  // Prints "var _tmpN = <value>;" and makes every copy of value read _tmpN. A value that calls code is made after
  // the values below it that only read keep what they read (in temporaries of their own).
  void Spill(int depth, const ActionValue& value);
  // Stack values below this belong to an enclosing function or were pushed before the nested block being executed
  // began (before the branch whose arm it is: the subject of a switch): a statement there runs on that arm's
  // paths only.
  size_t BlockBase() const;
  // The values on the stack below index end, pushed in this block, that read a variable keep what they read.
  void KeepReadsBelow(int depth, size_t end);
  // Whether evaluating the text of value a second time would do more than read the same value again: it calls
  // something, makes a new object or function, or assigns. String literals inside the text are skipped.
  static bool ChangesWhenRepeated(const ActionValue& value);
  ActionValue ReadOf(const std::string& target);
  // Temporaries that nothing read become the statements of their values.
  void DropUnusedTemporaries();
  // The number of the temporary value reads (1, 2...), or 0.
  size_t TempNumber(const ActionValue& value) const;
  void FindRegister0Reads();
  bool StoresRegister0(size_t i) const;
  // Action i is a Push whose first item is register 0.
  bool PushesRegister0First(uint32_t i) const;
  // ... and no later action reads register 0 before it is stored again.
  bool PushesRegister0Once(uint32_t i) const;
  // Takes chars from the work the checks may do; false once it is used up (noted once in the text).
  bool Scanned(int depth, size_t chars);
  // A count popped from the stack, bounded by what the stack holds.
  size_t PopCount();
  std::string Arguments(size_t count, bool quote);
  // An identifier that is no word of the language's own ("new", "true", "and"...).
  static bool IsName(std::string_view text);
  // A variable an assignment may name: this and super read as names, but are no target (set("this", v) is).
  static bool Assignable(std::string_view name) { return name != "this" && name != "super"; }
  // The name in a name position: a literal as it stands, anything else through eval.
  static std::string NameText(const ActionValue& value);
  static std::string MemberText(const ActionValue& object, const ActionValue& name);
  // The value of an assignment to target, or the increment / decrement form when it is one.
  // "target = value", or the compound form ("target += y") of a binary operation on target itself, unless
  // `compound` is false (a declaration).
  // set(name, value): the statement that stores into a variable named by a text.
  void ComputedSet(int depth, const ActionValue& name, const ActionValue& value);
  static std::string AssignText(const std::string& target, const ActionValue& value, bool compound = true);
  // The statement of a getURL or getURL2 with its URL, target and flags: the load or call the source wrote.
  static std::string LoadStatement(const ActionValue& url, const ActionValue& target, uint8_t flags);
  bool AddsDepthBase(uint32_t i) const;

  const CActionProgram& m_program;
  const std::vector<CAction>& m_actions;
  flow::CFlowCode m_flow;
  std::vector<int32_t> m_vecShortCircuit;  // per If: the index where its && / || ends, or -1
  CTextBudget m_ownBudget;
  CTextBudget& m_budget;
  ActionContext m_ctx;
  std::string m_out;
  bool m_bCutNoted = false;
  size_t m_nBlankAt = std::string::npos;  // where the text ended after a tellTarget block
  size_t m_nFloor = 0;  // stack values below this belong to an enclosing function
  std::vector<std::pair<int, size_t>> m_vecBlockBases;  // per depth of the blocks open: the stack depth it began at
  bool m_bUnderflowNoted = false;
  bool m_bLooseCondition = false;  // the last condition binds less tightly than ||
  std::string m_strNegatedCondition;  // the last condition negated as an equality test of its own, or ""
  std::pair<std::string, std::string> m_lastStrictEquals;
  std::set<uint32_t> m_setLabels;
  int m_nFunctionDepth = 0;
  int m_nForIn = 0;  // for-in bodies being printed
  int m_nShortCircuits = 0;  // second operands of && and || being executed
  uint32_t m_nCurrent = 0;  // the action being executed
  size_t m_nTemps = 0;      // temporaries made so far
  std::string m_strTempPrefix;
  std::vector<bool> m_vecTempUsed;  // per temporary: a value read it
  int64_t m_nOrderBudget = 0;
  // Per action: register 0 is read again after it before it is stored.
  std::vector<bool> m_vecRegister0Read;
  // Per action: a branch goes to it or a block ends before it (code from elsewhere joins there).
  std::vector<bool> m_vecJoin;
  // A GotoFrame or GotoLabel at i and the Play or Stop after it are one statement: nothing joins between them.
  bool GoesOnWith(uint32_t i, Avm1Op op) const;
};

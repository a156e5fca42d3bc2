// One AVM2 method body as the shared structurer sees it, and the front end that prints it as ActionScript 3.
//
// The instructions are decoded, described as flow::CFlowCode (branches with their targets as indexes, returns
// and throws as exits, lookupswitch as a multiway branch, try statements and with-blocks as instructions
// carrying blocks), structured by flow::CStructurer, and the tree is printed while the straight runs execute
// symbolically on a stack of expression texts. A try statement takes a marker entry of its own in the flow
// code, right before its first instruction. && and || spans are expressions, not branches of the flow.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/actionscript/as3/as3_local_names.h"
#include "engine/actionscript/as3/as3_method_body.h"
#include "engine/actionscript/as3/as3_values.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/actionscript/flow/printer.h"
#include "engine/actionscript/flow/structurer.h"

struct AbcClassInfo;
struct AbcMultiname;
struct AbcMethod;
struct AbcNamespace;
struct AbcSlot;
class CAbcModel;

namespace as3 {

// What the bodies of one method and its nested functions share.
struct BodyShared {
  explicit BodyShared(CTextBudget& textBudget) : budget(textBudget) {}
  const std::map<int32_t, const AbcSlot*>* globalSlots = nullptr;  // of the script the method belongs to
  std::set<const AbcMethod*> inProgress;
  // The text of each nested function made so far, by method, level and nesting of the body creating it: a chain
  // of methods each creating the next twice decompiles each once, not 2^n times.
  std::map<std::tuple<const AbcMethod*, int, int>, std::string> functions;
  CTextBudget& budget;  // what the lines and the stacked texts of the method and its nested functions count to
  int printDepth = 0;  // tree nodes being printed at once, over the nested functions too
  std::map<const AbcNamespace*, std::string> namespaceIds;  // the names of the namespaces the code used
  std::vector<std::string>* imports = nullptr;  // those the printed names need, when noted
  std::unordered_set<const AbcMultiname*> imported;  // the names whose imports are noted
};

class CAs3Body : public flow::CFlowFrontEnd {
 public:
  CAs3Body(const CAbcModel& model, const AbcMethod& method, BodyShared& shared, int nesting);

  void SetContext(const As3BodyContext& context) {
    m_context = context;
    m_bInitializer = context.initializer;
  }
  // Some branch goes outside the code or into an instruction.
  bool BadTargets() const { return m_bBadTargets; }
  // The code read a value below the bottom of its stack (the verifier refuses it): known once it has run.
  bool ReadsBelowTheStack() const { return m_bReadsBelow; }
  // Appends the statements of the body at `level` tabs.
  void Run(std::string& out, int level);
  // What the structurer sees (for tests).
  const flow::CFlowCode& Flow() const { return m_flow; }

 private:
  // One entry of the flow code: an instruction, or the marker of a try statement.
  struct Item {
    int32_t m_nIns = -1;   // the instruction index; the marker's first instruction for a marker
    int32_t m_nTry = -1;   // a marker: its index in m_vecTries
  };
  // A try statement from the exception table.
  struct TryInfo {
    std::vector<size_t> m_vecCatches;  // the exception entries of its catch blocks, in block order
    bool m_bFinally = false;           // blocks: try, catches..., then glue, finally and its dispatch
    int64_t m_nFrom = 0, m_nTo = 0;    // the offsets it covers
    std::vector<int64_t> m_vecEnds;    // instruction index where each block ends
    std::vector<int64_t> m_vecFollow;  // instruction index where each block's flow goes on
    uint32_t m_nHidden = 0;            // bit k: block k is the compiler's own code, not printed
  };
  // A way out of a try statement through its finally block: the jump to the finally code, and the code the
  // dispatch goes on to (a return or a jump) as instruction indexes.
  struct FinallyExit {
    uint32_t m_nJump = 0, m_nFrom = 0, m_nTo = 0;
  };
  struct ForIn {
    std::string var;
    std::string obj;
    bool each = false;
  };

  // --- the flow code (as3_body.cpp) ---
  void BuildItems();
  // The flow code's entries: one per instruction, and before an instruction a marker for each try statement
  // starting there. A body without tries keeps no tables: entry k is instruction k.
  size_t ItemCount() const { return m_bPlainItems ? m_code.size() : m_vecItems.size(); }
  Item ItemAt(size_t k) const { return m_bPlainItems ? Item{static_cast<int32_t>(k), -1} : m_vecItems[k]; }
  // Instruction index: the flow index of its first entry (a marker or itself), and of itself.
  // Where the && / || span tested at flow index k ends, or -1.
  int32_t ShortCircuitEnd(size_t k) const {
    const auto it = m_mapShortCircuit.find(static_cast<uint32_t>(k));
    return it == m_mapShortCircuit.end() ? -1 : it->second;
  }
  int32_t FlowOf(size_t i) const { return m_bPlainItems ? static_cast<int32_t>(i) : m_vecFlowOf[i]; }
  int32_t InsFlow(size_t i) const { return m_bPlainItems ? static_cast<int32_t>(i) : m_vecInsFlow[i]; }
  void BuildFlow();
  void FindLocalTypes();
  void FindPassingRegisters(uint32_t named);
  void FindIntegerSwitches();
  void FindFilters();
  void FindOrTests();
  // Adds `weight` to entries[k] for each case of a switch and each handler that goes to flow index k.
  void AddCaseAndHandlerEntries(std::vector<uint32_t>& entries, uint32_t weight) const;
  void FindTries();
  int64_t CatchScopeEnd(int64_t handler) const;
  int64_t ContinuationEnd(int64_t start) const;
  void FindFinallyExits(int64_t from, int64_t exit, int64_t finallyStart, int64_t dispatch);
  // The finally exit at instruction i, or null.
  const FinallyExit* FinallyExitAt(size_t i) const;
  void ComputeDepths();
  void FindWiths();
  void FindShortCircuits();
  // The dup that starts the && / || span tested at flow index k (conversions may lie between), or -1.
  int64_t ShortCircuitDup(size_t k) const;
  // The test of the && / || span that the dup at flow index `dup` starts, or -1.
  int64_t ShortCircuitTest(size_t dup) const;
  int32_t FlowTarget(int64_t fromOffset, int64_t offset) const;
  int64_t IndexOf(int64_t offset) const;
  bool IsCaseTest(uint32_t from, uint32_t branch) const;
  int64_t LoopUpdate(uint32_t head, uint32_t test) const;
  std::optional<Avm2Instruction> Ins(uint32_t flowIndex) const;
  bool IsDeadJump(uint32_t flowIndex) const override;
  bool OnlyValues(uint32_t from, uint32_t to) const override;
  // The branches that go to flow index k.
  std::span<const uint32_t> Sources(size_t k) const {
    if (k + 1 >= m_vecSourceStart.size()) return {};  // given back once the body is structured
    return {m_vecSourceList.data() + m_vecSourceStart[k], m_vecSourceStart[k + 1] - m_vecSourceStart[k]};
  }
  // The tries that start at instruction i, outer first.
  std::span<const std::pair<int32_t, int32_t>> Markers(size_t i) const;
  std::string LabelName(int32_t flowIndex) override;

  // --- execution (as3_body_exec.cpp) ---
  void Exec(uint32_t from, uint32_t to, int level) override;
  // One instruction that is not a branch, through the handler of its family.
  void Step(const Avm2Instruction& ins, Stack& stack, int level);
  void Unhandled(const Avm2Instruction& ins, Stack& stack, int level);
  void DebugOps(const Avm2Instruction& ins, Stack& stack, int level);
  void Constants(const Avm2Instruction& ins, Stack& stack, int level);
  void StackOps(const Avm2Instruction& ins, Stack& stack, int level);
  void Locals(const Avm2Instruction& ins, Stack& stack, int level);
  void Scopes(const Avm2Instruction& ins, Stack& stack, int level);
  void Properties(const Avm2Instruction& ins, Stack& stack, int level);
  void Calls(const Avm2Instruction& ins, Stack& stack, int level);
  void Objects(const Avm2Instruction& ins, Stack& stack, int level);
  void Control(const Avm2Instruction& ins, Stack& stack, int level);
  void Iteration(const Avm2Instruction& ins, Stack& stack, int level);
  void Conversions(const Avm2Instruction& ins, Stack& stack, int level);
  void Arithmetic(const Avm2Instruction& ins, Stack& stack, int level);
  void Comparisons(const Avm2Instruction& ins, Stack& stack, int level);
  void Xml(const Avm2Instruction& ins, Stack& stack, int level);
  void Memory(const Avm2Instruction& ins, Stack& stack, int level);
  // l op r of the two values on top.
  void PushBinary(Stack& stack, int level, const char* op);
  // increment, decrement: the value on top plus or minus one.
  void PushStep(Stack& stack, int level, int delta, const char* type);
  // inclocal, declocal of register r.
  void StepLocal(Stack& stack, int level, uint32_t r, const char* op);
  // The condition under which the branch at flow index `branch` is taken (`taken`) or falls through.
  Value Condition(uint32_t branch, bool taken);
  // The same for the branch alone.
  Value OwnCondition(uint32_t branch, bool taken);
  void Line(int level, const std::string& text);
  // The same for a line made of pieces, appended one by one: a long value is not copied into a line first.
  void Line(int level, std::initializer_list<std::string_view> pieces);
  // The statement storing v into target, in its compound form when v's left operand reads target.
  void StoreLine(const std::string& target, const Value& v, bool leftIsTarget, int level);
  std::string RegisterName(uint32_t r) const;
  const AbcMultiname* Name(uint32_t index) const;
  bool IsDeclared(uint32_t r) const;
  // The type register r was declared with: a parameter's, the one the code converts every value stored into it
  // to, or the one its declaration printed ("" for none).
  std::string DeclaredType(uint32_t r) const;
  // The type a declaration of register r storing v gives it: the one the code's conversions tell, else v's.
  std::string DeclarationType(uint32_t r, const Value& v) const;
  static std::string TypeSuffix(const std::string& type) { return type.empty() ? "" : ":" + type; }
  struct PropName {
    std::string name;     // a plain name
    std::string runtime;  // the text of a runtime name: o[runtime]
    bool isRuntime = false;
    bool attribute = false;
    uint32_t runtimeId = 0;  // the id of the runtime name's value
    std::string ns;          // the namespace it is qualified with (ns::name), "" for none
    bool any = false;        // any name: o.*, o.@*
  };
  // The name's text; `note`: the imports it needs are noted (the name prints).
  PropName PopName(uint32_t index, Stack& stack, int level, bool note = true);
  std::string Qualifier(const AbcMultiname& m, bool note = true) const;
  // The text of a type's name; the imports it needs are noted.
  std::string TypeName(const AbcMultiname* m) const;
  // Notes the imports a name printed without its package needs.
  void NoteImports(const AbcMultiname* m) const;
  std::string Member(const Value& obj, const PropName& p) const;
  // The same on super: super.name, super[name].
  std::string SuperMember(const PropName& p) const;
  // The arguments, comma-separated, between `open` and `close`.
  std::string Args(Stack& stack, uint32_t argc, int level, std::string_view open = {}, std::string_view close = {});
  Value LoadLocal(uint32_t r);
  std::string SlotName(uint32_t slot, const Value& obj) const;
  void NestedFunction(uint32_t index, Stack& stack, int level);
  // An initialiser's store of a constant value at its top level into a variable or constant of the owner: the
  // first value of its declaration. True when taken so.
  bool TakeInitialValue(const Value& obj, const std::string& name, const Value& v, int level);
  bool TakeFirstValue(const Value& obj, const std::string& name, const Value& v, int level);
  void FlushEffects(Stack& stack, int level);

  // --- stores and the values waiting on the stack (as3_body_store.cpp) ---
  // What a statement changes: registers, or any property, slot or global.
  struct Change {
    uint64_t regs = 0;
    bool heap = false;
  };
  static constexpr Change kAnything{0, true};
  // A compiler's temporary register: its value is read back within the same run and the register killed.
  struct Temp {
    Value value;
    bool read = false;
  };
  // Before a statement that makes `change`, the values still waiting to be used that it could alter, and those
  // that do something themselves (they ran first), are kept in variables of their own.
  // Only values that ran before the one with id `before` are considered.
  void KeepPending(const Change& change, int level, uint32_t before = UINT32_MAX);
  // Prints `var _temp_N = v;` and makes every copy of v that name.
  void Materialize(Value& v, int level);
  // A value kept in a variable reads that variable.
  void Resolve(Value& v) const;
  // Pops a value that goes into a text: when a copy of it that does something stays behind, the value is kept
  // in a variable first, so that it runs once.
  Value Take(Stack& stack, int level);
  bool CopyExists(uint32_t id) const;
  // dup, index, value, setproperty on a vector made just before: the next element of its literal. True when so.
  bool VectorElement(Stack& stack, const std::string& index, const Value& v);
  // v is a fresh array or object holding `count` elements: the start of a literal that stores may fill.
  void StartLiteral(Value& v, uint8_t kind, uint32_t count) const;
  // dup, name, value, setproperty on such a literal: its next element, when the store is the next one in order
  // and nothing else saw the value. True when so.
  bool LiteralElement(Stack& stack, const PropName& p, const Value& v);
  // A statement that makes `change`.
  void Effect(int level, const Change& change, const std::string& text);
  // The key or value of a for-in stored into `target`: the loop's variable, which the copies of v left behind
  // read as `read`. True when so.
  bool ForInVariable(const Value& v, const std::string& target, Value read);
  // The text of slot `slot` of obj: a variable of the function or the script, or obj._slotN.
  std::string SlotTarget(const Value& obj, uint32_t slot) const;
  void StoreLocal(uint32_t r, Value v, int level);
  // A store into the object or index register of a for-in loop: the loop's head names the object (one that
  // does nothing when read) and the index starts at 0, so neither is a variable of the source. True when so.
  bool ForInRegister(uint32_t r, const Value& v);
  // A constant stored into undeclared register r that the same constant stored again later in the run replaces
  // before anything reads r (the compiler's default value put at the start of the body, then the source's own
  // `var x:int = 0`): the later store declares it.
  bool ReplacedDefault(uint32_t r, const Value& v) const;
  // setproperty / initproperty: obj.p = v.
  void StoreProperty(Value obj, const PropName& p, Value v, int level);
  // setslot: obj.slot = v, a variable of the function when obj is its activation.
  void StoreSlot(Value obj, uint32_t slot, Value v, int level);
  // An increment or decrement written back to what it read, or the value that the store leaves on the stack:
  // both become expressions at the place of the copy they leave (x++, ++x, x = v); true when so.
  bool StoreInPlace(const std::string& target, bool sameRead, Value& v, const Change& change, int level);
  // The temporary register holding a copy of `id` that the next instruction reads back, or -1.
  int64_t TempReadNext(uint32_t id) const;
  bool IsTemporary(uint32_t r) const;
  // The temporary register r is read again before it is killed.
  bool ReadAgain(uint32_t r) const;
  void DropTemp(uint32_t r, int level);
  // The next instruction of the run being executed, past those that do nothing.
  std::optional<Avm2Instruction> NextIns(uint32_t after) const;
  // A key naming the object a property is read from, when its copies can be told apart ("" when not).
  static std::string ObjectKey(const Value& obj);

  // --- printing the tree (as3_body_print.cpp): what the shared printer asks of this language ---
  std::string Condition(uint32_t branch) override { return Condition(branch, true).text; }
  std::string HeadCondition(uint32_t branch, bool taken, std::string* raw) override;
  void CaseTest(uint32_t branch, std::string& subject, std::string& value) override;
  void SwitchCases(const flow::CFlowNode& node, int depth, std::string& subject,
                   std::vector<std::pair<int32_t, std::string>>& cases) override;
  void PrintNest(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) override;
  bool PrintTestedLoop(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer,
                       const std::string& cond) override;
  bool PrintJump(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer) override;
  const flow::CFlowNode* JumpLoop(const flow::CFlowNode& node, bool& isBreak) override;
  bool IsNamedLoop(const flow::CFlowNode& node) override { return m_setLabeledLoops.count(&node) != 0; }
  std::string& Out() override { return *m_pOut; }
  bool LineRoom(size_t length) override;
  void TakeBack(size_t size) override;
  size_t StackDepth() override { return m_stack.values.size(); }
  std::string PopText() override { return m_stack.Pop().text; }
  void PushText(std::string text) override { m_stack.Push(Text(std::move(text))); }
  std::unique_ptr<flow::CFlowState> KeepState() override;
  std::unique_ptr<flow::CFlowState> TakeState(const flow::CFlowState& start) override;
  void RestoreState(const flow::CFlowState& state) override;
  bool JoinArms(const flow::CFlowState& start, flow::CFlowState& first, bool onTaken, std::string taken) override;

  void CollectLabels(const flow::CFlowNode& node);
  // Gotos that leave or repeat an enclosing loop: break / continue with the loop's label.
  void FindLoopJumps(const flow::CFlowNode& node, std::vector<const flow::CFlowNode*>& loops);
  void PrintTry(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer);
  void PrintWith(const flow::CFlowNode& node, int depth, flow::CFlowPrinter& printer);
  // The subject and case values of a switch table: each case number's value.
  std::string SwitchTable(const flow::CFlowNode& node, int level, std::map<int64_t, std::string>& values);

  const CAbcModel& m_model;
  const AbcMethod& m_method;
  BodyShared& m_shared;
  int m_nNesting;
  int m_nTemps = 0;  // the variables made for objects used again (NameShared)
  CLocalNames m_names;
  CAvm2Code m_code;
  bool m_bPlainItems = false;      // no try markers: the tables below stay empty
  std::vector<Item> m_vecItems;     // the flow code's entries
  std::vector<int32_t> m_vecFlowOf; // instruction index: the flow index of its first entry (a marker or itself)
  std::vector<int32_t> m_vecInsFlow; // instruction index: its own flow index
  std::vector<std::pair<int32_t, int32_t>> m_vecTryMarkers;  // (instruction index, try) by instruction, outer first
  std::vector<uint32_t> m_vecTargetOffsets;  // where some branch, case or handler goes, in order, once each
  std::vector<TryInfo> m_vecTries;
  std::vector<FinallyExit> m_vecFinallyExits;  // by jump
  std::vector<uint32_t> m_vecSilent;           // flow indexes of the code they go on to: printed at the jump
  // An E4X filter x.(cond) the compiler wrote as a loop: the flow indexes where its condition starts, of the
  // branch that tests it, and one past its end; the instruction index of its pushwith.
  struct Filter {
    uint32_t m_nCondFrom = 0, m_nBranch = 0, m_nEnd = 0, m_nWith = 0;
  };
  std::map<uint32_t, Filter> m_mapFilters;  // by the flow index of its checkfilter
  // The tests of a condition a || b || c that ESC writes as a test and a jump to the body for each part: the
  // flow index of each but the last, and whether parts before it wait on the stack; the last ones.
  std::map<uint32_t, bool> m_mapOrTests;
  std::set<uint32_t> m_setOrHeads;
  std::unordered_map<uint32_t, int32_t> m_mapShortCircuit;  // flow index of an && / || test: where its span ends
  std::vector<uint32_t> m_vecSourceStart, m_vecSourceList;  // flow index: the branches that go there (CSR)
  std::vector<int16_t> m_vecDepth;  // flow index: the operand stack's depth there, -1 unknown (while structuring)
  flow::CFlowCode m_flow;
  std::set<uint32_t> m_setLabels;
  std::map<const flow::CFlowNode*, std::pair<const flow::CFlowNode*, bool>> m_mapLoopJumps;  // goto: loop, break
  std::set<const flow::CFlowNode*> m_setLabeledLoops;
  Value m_lastCondition;  // the last head condition given to the printer

  Stack m_stack;
  uint32_t m_nLastId = 0;                  // the ids of values with copies
  bool m_bReadsBelow = false;
  uint32_t m_nExecAt = 0, m_nExecEnd = 0;  // the flow index being executed, and the end of its run
  std::map<uint32_t, Temp> m_temps;        // register: the value a compiler's temporary holds
  std::map<uint32_t, std::string> m_mapNamed;  // value id: the variable that holds it
  std::string m_strHoisted;                // declarations of variables first assigned inside an expression
  std::map<int32_t, std::pair<std::string, std::string>> m_slots;  // slot id: name, type
  std::map<uint32_t, std::string> m_declared;  // register: the type its declaration gave it
  // register: the type of the local variable it holds, where every conversion of a value stored into it (the
  // compiler's, for a typed variable) converts to that type
  std::map<uint32_t, std::string> m_mapLocalTypes;
  std::set<uint32_t> m_setForInObjects, m_setForInIndexes;  // the registers only for-in loops use
  std::set<uint32_t> m_setIndexedLoops;  // offsets of the hasnext2 tests of loops whose bodies use their index
  std::set<uint32_t> m_setPassing;       // registers read only right after a store into them
  std::set<uint32_t> m_declaredSlots;
  std::map<uint32_t, Value> m_aliases;
  std::string m_strCatchName;
  ForIn* m_pForIn = nullptr;
  Stack* m_pStack = nullptr;  // the stack of the instruction being executed
  std::string* m_pOut = nullptr;
  bool m_bCutNoted = false;
  bool m_bBadTargets = false;
  bool m_bInitializer = false;
  As3BodyContext m_context;
  int m_nBaseLevel = 0;                  // the level of the body's own statements
  int64_t m_nCompletion = -1;            // an initialiser: the register whose value it gives back
  std::set<std::string> m_setNamesRead;  // an initialiser: the variables of its owner read so far
  std::set<std::string> m_setNamesWritten;  // an initialiser: those a statement stored into so far
  // an initialiser: its owner's variables and constants by name, with their place among its traits, made when
  // the first store asks
  std::optional<std::unordered_map<std::string, std::pair<const AbcSlot*, size_t>>> m_ownerSlots;
  size_t m_nValuesUpTo = 0;              // an initialiser: one past the last declaration given a first value
  bool m_bValueRan = false;              // an initialiser: a first value that does or reads something was given
  bool m_bInitPrinted = false;           // an initialiser: a statement was printed
};

}  // namespace as3

// One AVM2 method body as the shared structurer sees it, and the front end that prints it as ActionScript 3.
//
// The instructions are decoded, described as flow::CFlowCode (branches with their targets as indexes, returns
// and throws as exits, lookupswitch as a multiway branch, try statements and with-blocks as instructions
// carrying blocks), structured by flow::CStructurer, and the tree is printed while the straight runs execute
// symbolically on a stack of expression texts. A try statement takes a marker entry of its own in the flow
// code, right before its first instruction. && and || spans are expressions, not branches of the flow.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/actionscript/as3/as3_values.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/actionscript/flow/structurer.h"

struct AbcClassInfo;
struct AbcMultiname;
struct AbcMethod;
class CAbcModel;

namespace as3 {

// What the bodies of one method and its nested functions share.
struct BodyShared {
  explicit BodyShared(CTextBudget& textBudget) : budget(textBudget) {}
  std::map<int32_t, std::string> globalSlots;  // slot id: name, of the script the method belongs to
  std::set<const AbcMethod*> inProgress;
  // The text of each nested function made so far, by method, level and nesting of the body creating it: a chain
  // of methods each creating the next twice decompiles each once, not 2^n times.
  std::map<std::tuple<const AbcMethod*, int, int>, std::string> functions;
  CTextBudget& budget;  // what the lines and the stacked texts of the method and its nested functions count to
  int printDepth = 0;  // tree nodes being printed at once, over the nested functions too
};

class CAs3Body {
 public:
  CAs3Body(const CAbcModel& model, const AbcMethod& method, BodyShared& shared, int nesting);

  // An initialiser leaves out the set-up of the classes it defines, and the stores of the values that
  // `owner`'s traits declare.
  void SetInitializer(bool on, const AbcClassInfo* owner) {
    m_bInitializer = on;
    m_pOwner = owner;
  }
  // Some branch goes outside the code or into an instruction.
  bool BadTargets() const { return m_bBadTargets; }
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
  void FindTries();
  void FindWiths();
  void FindShortCircuits();
  int32_t FlowTarget(int64_t fromOffset, int64_t offset) const;
  int64_t IndexOf(int64_t offset) const;
  bool IsCaseTest(uint32_t from, uint32_t branch) const;
  int64_t LoopUpdate(uint32_t head, uint32_t test) const;
  std::optional<Avm2Instruction> Ins(uint32_t flowIndex) const;
  bool IsDeadJump(uint32_t flowIndex) const;
  // The branches that go to flow index k.
  std::span<const uint32_t> Sources(size_t k) const {
    if (k + 1 >= m_vecSourceStart.size()) return {};  // given back once the body is structured
    return {m_vecSourceList.data() + m_vecSourceStart[k], m_vecSourceStart[k + 1] - m_vecSourceStart[k]};
  }
  // The tries that start at instruction i, outer first.
  std::span<const std::pair<int32_t, int32_t>> Markers(size_t i) const;
  std::string LabelName(int64_t flowIndex) const;

  // --- execution (as3_body_exec.cpp) ---
  void Exec(uint32_t from, uint32_t to, int level);
  uint32_t ShortCircuit(uint32_t at, uint32_t to, int level);
  void Step(const Avm2Instruction& ins, Stack& stack, int level);
  // The condition under which the branch at flow index `branch` is taken (`taken`) or falls through.
  Value Condition(uint32_t branch, bool taken);
  void Line(int level, const std::string& text);
  std::string RegisterName(uint32_t r) const;
  const AbcMultiname* Name(uint32_t index) const;
  bool IsDeclared(uint32_t r) const;
  struct PropName {
    std::string name;     // a plain name
    std::string runtime;  // the text of a runtime name: o[runtime]
    bool isRuntime = false;
    bool attribute = false;
  };
  PropName PopName(uint32_t index, Stack& stack);
  std::string Member(const Value& obj, const PropName& p) const;
  std::string Args(Stack& stack, uint32_t argc);
  void StoreLocal(uint32_t r, Value v, int level);
  Value LoadLocal(uint32_t r) const;
  std::string SlotName(uint32_t slot, const Value& obj) const;
  void NestedFunction(uint32_t index, Stack& stack, int level);
  bool DeclaresValue(const std::string& name) const;
  static void ReplaceCopies(Stack& stack, const Value& v, const std::string& target);
  void NameShared(Value& obj, Stack& stack, int level);
  void FlushEffects(Stack& stack, int level);

  // --- printing the tree (as3_body_print.cpp) ---
  void CollectLabels(const flow::CFlowNode& node);
  // Gotos that leave or repeat an enclosing loop: break / continue with the loop's label.
  void FindLoopJumps(const flow::CFlowNode& node, std::vector<const flow::CFlowNode*>& loops);
  void LoopLabel(const flow::CFlowNode& node, int level);
  void Print(const flow::CFlowNode& node, int level);
  void PrintLeaf(uint32_t from, uint32_t to, int level);
  void PrintLabel(uint32_t index, int level);
  void PrintIf(const flow::CFlowNode& node, int level);
  void PrintLoop(const flow::CFlowNode& node, int level);
  void PrintSwitch(const flow::CFlowNode& node, int level);
  void PrintTry(const flow::CFlowNode& node, int level);
  void PrintWith(const flow::CFlowNode& node, int level);
  void PrintGoto(const flow::CFlowNode& node, int level);
  // The subject and case values of a switch table: each case number's value.
  std::string SwitchTable(const flow::CFlowNode& node, int level, std::map<int64_t, std::string>& values);
  std::string Capture(const flow::CFlowNode& node, int level);
  std::string UpdateText(const flow::CFlowNode*& update);

  const CAbcModel& m_model;
  const AbcMethod& m_method;
  BodyShared& m_shared;
  int m_nNesting;
  int m_nTemps = 0;  // the variables made for objects used again (NameShared)
  CAvm2Code m_code;
  bool m_bPlainItems = false;      // no try markers: the tables below stay empty
  std::vector<Item> m_vecItems;     // the flow code's entries
  std::vector<int32_t> m_vecFlowOf; // instruction index: the flow index of its first entry (a marker or itself)
  std::vector<int32_t> m_vecInsFlow; // instruction index: its own flow index
  std::vector<std::pair<int32_t, int32_t>> m_vecTryMarkers;  // (instruction index, try) by instruction, outer first
  std::vector<uint32_t> m_vecTargetOffsets;  // where some branch, case or handler goes, in order, once each
  std::vector<TryInfo> m_vecTries;
  std::unordered_map<uint32_t, int32_t> m_mapShortCircuit;  // flow index of an && / || test: where its span ends
  std::vector<uint32_t> m_vecSourceStart, m_vecSourceList;  // flow index: the branches that go there (CSR)
  flow::CFlowCode m_flow;
  std::set<uint32_t> m_setLabels, m_setPrinted;
  std::map<const flow::CFlowNode*, std::pair<const flow::CFlowNode*, bool>> m_mapLoopJumps;  // goto: loop, break
  std::set<const flow::CFlowNode*> m_setLabeledLoops;

  Stack m_stack;
  std::map<int32_t, std::pair<std::string, std::string>> m_slots;  // slot id: name, type
  std::set<uint32_t> m_declared;
  std::set<uint32_t> m_declaredSlots;
  std::map<uint32_t, Value> m_aliases;
  std::string m_strCatchName;
  ForIn* m_pForIn = nullptr;
  Stack* m_pStack = nullptr;  // the stack of the instruction being executed
  std::string* m_pOut = nullptr;
  bool m_bCutNoted = false;
  bool m_bBadTargets = false;
  bool m_bInitializer = false;
  const AbcClassInfo* m_pOwner = nullptr;
};

}  // namespace as3

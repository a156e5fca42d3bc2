// The structurer shared by the ActionScript front ends.
//
// A front end describes its code as a CFlowCode: a CFlowInstr for each instruction (what it does to the flow of
// control, with branch targets already resolved to instruction indexes) and the blocks of the instructions that
// carry some. CStructurer turns an index range of it into a
// tree of CFlowNode: sequences of straight-line runs, if / if-else, while / do-while / endless loops with break
// and continue, switch chains, blocks carried by an instruction (with, try, function bodies), and goto/label
// comments where a branch fits none of these. The tree covers every instruction of the range at most once (but
// for the code of blocks another block runs on into, taken in twice within a budget of the range's size), and
// each recursion works on a strictly smaller range, so structuring always ends and its output is bounded by its
// input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/actionscript/print/text_forms.h"

namespace flow {

enum class InstrKind : uint8_t {
  Plain,  // falls through to the next instruction
  Cond,   // falls through, or goes to the target when its condition holds
  Jump,   // goes to the target
  Exit,   // ends the flow (return, throw)
  Nest,   // carries blocks: consecutive ranges right after it (with, try, function bodies)
  Multi,  // goes to one of several targets (a jump table): CFlowCode::CasesOf lists them, the default first
};

// The blocks a Nest instruction carries.
struct CFlowNest {
  std::vector<uint32_t> m_vecEnds;    // the end index of each block
  std::vector<uint32_t> m_vecFollow;  // where a block's flow goes on when it ends (its end when empty)
  uint32_t m_nDetached = 0;           // bit k set when block k is a separate body (a function)
  // Bit k set when block k's flow may also end by running on into block k + 1 (no jump over it): block k is
  // then structured over both blocks' code, the next block's taken in a second time on the paths that reach it.
  uint32_t m_nRunsOn = 0;
};

inline constexpr uint32_t kNoNest = 0xFFFFFF;  // the most blocks or jump tables one code may have

// Kept small (8 bytes): a front end describes every instruction with one.
struct CFlowInstr {
  InstrKind m_kind : 8 = InstrKind::Plain;
  uint32_t m_nNest : 24 = kNoNest;  // Nest: the index of its blocks in CFlowCode::m_vecNests (none: it is
                                    // straight); Multi: the index of its targets in CFlowCode::m_vecCases
  int32_t m_nTarget = -1;           // Cond, Jump: the instruction index (the count for the end); < 0 bad
};

struct CFlowCode {
  std::vector<CFlowInstr> m_vecInstrs;
  std::vector<CFlowNest> m_vecNests;
  std::vector<std::vector<int32_t>> m_vecCases;  // the targets of each Multi (< 0 bad)

  // Makes instruction `index` a Nest carrying `nest`.
  void SetNest(size_t index, CFlowNest nest) {
    if (m_vecNests.size() >= kNoNest) return;  // past the table's reach: the instruction stays straight
    m_vecInstrs[index].m_kind = InstrKind::Nest;
    m_vecInstrs[index].m_nNest = static_cast<uint32_t>(m_vecNests.size());
    m_vecNests.push_back(std::move(nest));
  }
  // Makes instruction `index` a Multi going to `targets`, the default first.
  void SetCases(size_t index, std::vector<int32_t> targets) {
    if (m_vecCases.size() >= kNoNest) return;
    m_vecInstrs[index].m_kind = InstrKind::Multi;
    m_vecInstrs[index].m_nNest = static_cast<uint32_t>(m_vecCases.size());
    m_vecCases.push_back(std::move(targets));
  }
  // The targets of a Multi instruction (empty for any other).
  const std::vector<int32_t>& CasesOf(size_t index) const {
    static const std::vector<int32_t> kNone;
    const CFlowInstr& in = m_vecInstrs[index];
    return in.m_kind == InstrKind::Multi && in.m_nNest < m_vecCases.size() ? m_vecCases[in.m_nNest] : kNone;
  }
  // The blocks of instruction `index`, or null when it carries none.
  const CFlowNest* NestOf(size_t index) const {
    const CFlowInstr& in = m_vecInstrs[index];
    return in.m_kind == InstrKind::Nest && in.m_nNest < m_vecNests.size() ? &m_vecNests[in.m_nNest] : nullptr;
  }
};

// One node of the structured tree; the comment of each type states its shape.
struct CFlowNode {
  enum class Type : uint8_t {
    Seq,       // kids in order
    Leaf,      // the straight-line instructions [m_nFrom, m_nTo)
    If,        // branch m_nBranch; kids[0] runs when the branch is not taken (taken when m_bOnTaken), kids[1] else
    While,     // head [m_nFrom, m_nBranch) then branch m_nBranch leaves the loop; kids[0] the body. With
               // m_bOnTaken the test [m_nTarget, m_nBranch) comes after the body and its branch repeats it
    DoWhile,   // kids[0] the body; branch m_nBranch back to the head when taken
    Forever,   // kids[0] the body, left only by break, return or goto. A While or Forever may have kids[1], the
               // update of a for loop that runs after the body; a continue that goes to it runs it. The printer
               // puts it in a for head when a continue goes to it or (tested at the bottom) the front end named it
    Switch,    // the tests of m_pSwitch, then jump m_nBranch to the default or the end; kids are the case bodies
    Nest,      // instruction m_nBranch with its blocks as kids
    Break,
    Continue,  // goes to m_nTarget: the loop's head, test or update
    Goto,      // instruction m_nBranch goes to m_nTarget; a conditional one (m_bOnTaken) when it is a Cond
    Block,     // kids[0] the statements of a labelled block: the gotos inside it to m_nTo leave it (break label)
  };
  Type m_type = Type::Seq;
  uint32_t m_nFrom = 0, m_nTo = 0;
  uint32_t m_nBranch = 0;
  int32_t m_nTarget = -1;
  bool m_bOnTaken = false;
  bool m_bNeverRuns = false;  // If: a jump over code that nothing reaches, the then-part
  // Switch only: the tests, where the case bodies start, the kid each test goes to (-1 for the end).
  struct CSwitchParts {
    std::vector<std::pair<uint32_t, uint32_t>> m_vecTests;  // (start, branch) of each test
    std::vector<uint32_t> m_vecCaseStarts;
    std::vector<int32_t> m_vecTestBody;
    int32_t m_nDefault = -1;  // the kid of the default body, -1 when none
    // A switch on a Multi (m_nBranch is then the Multi): the kid each of its targets goes to (-1 for the end),
    // the default first. With m_bTable the switch starts with a jump past its bodies to a table [m_nTableFrom,
    // m_nBranch) that computes the value, or (m_vecTests set, m_nBranch the last jump) to its chain of tests.
    std::vector<int32_t> m_vecTargetBody;
    bool m_bTable = false;
    uint32_t m_nTableFrom = 0;
  };
  std::shared_ptr<CSwitchParts> m_pSwitch;
  std::vector<CFlowNode> m_vecKids;

  // The tree as indented text (for tests): one line a node.
  std::string Dump(int depth = 0) const;
};

class CStructurer {
 public:
  // Structuring below this nesting prints the rest of a range flat, with gotos.
  static constexpr int kMaxNesting = 200;

  // The forms say which shapes the language's printer knows (switches whose table comes after their bodies).
  CStructurer(const CFlowCode& code, const CFlowForms& forms);

  // Tells whether the Cond `branch`, with its test computed from `from`, compares one switch value with one
  // case value. Without it no switch is recognised.
  std::function<bool(uint32_t from, uint32_t branch)> m_fnIsCaseTest;
  // Tells whether the instructions [from, to) right after a loop only clean up after it (the values a for-in
  // loop left when a break ended it): the loop's test may leave past them, and a break goes to them.
  std::function<bool(uint32_t from, uint32_t to)> m_fnIsLoopTail;
  // For a loop tested at the bottom, body [head, test): where the update of a for loop starts (continue goes
  // there; it becomes the loop's second kid), or -1 when there is none.
  std::function<int64_t(uint32_t head, uint32_t test)> m_fnLoopUpdate;
  // Tells whether nothing reaches any of the instructions [from, to). Without it every instruction may be reached.
  // A jump over such code is an if whose then-part never runs: the front end's condition of a Jump is its own.
  std::function<bool(uint32_t from, uint32_t to)> m_fnUnreached;
  // The tree of the instructions [from, to) (a function body or a whole list).
  CFlowNode Structure(uint32_t from, uint32_t to);
  // Targets of the goto nodes made so far: where the printer puts label comments.
  const std::set<uint32_t>& Labels() const { return m_setLabels; }

 private:
  struct Context {
    int64_t m_nBreak = -1;
    int64_t m_nContinue = -1;
    int64_t m_nUpdate = -1;  // a loop's update: a continue that runs it goes here
    int64_t m_nFollow = -1;  // where the flow goes on after the range
  };

  void Range(uint32_t from, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  // Each returns the index after what it took, or `at` when its shape does not fit.
  uint32_t Loop(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  uint32_t Conditional(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  uint32_t Switch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  uint32_t IfChain(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  uint32_t Nest(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  // A Multi with its case bodies right after it.
  uint32_t MultiSwitch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  // A Jump past the case bodies to the code that picks one: a table ending in a Multi, or a chain of case tests.
  uint32_t TableSwitch(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  // The case bodies of a switch: kids of node, one from each start (sorted) to the next and the last to `last`.
  void CaseBodies(const std::vector<uint32_t>& starts, uint32_t last, uint32_t end, const Context& ctx, int nesting,
                  CFlowNode& node);
  uint32_t TestAtBottom(uint32_t at, uint32_t to, int nesting, CFlowNode& seq);
  uint32_t TestInMiddle(uint32_t at, uint32_t to, int nesting, CFlowNode& seq);
  uint32_t Unconditional(uint32_t at, uint32_t to, const Context& ctx, int nesting, CFlowNode& seq);
  // if (...) { [at + 1, end) } for the branch at `at`, its flow going on at `follow`.
  void IfOver(uint32_t at, uint32_t end, int64_t follow, const Context& ctx, int nesting, bool neverRuns,
              CFlowNode& seq);
  void AddGoto(uint32_t at, int32_t target, CFlowNode& seq);
  // The gotos of serials [from, to) no longer stand (a form of a loop's body that was not kept).
  void DropGotos(uint32_t from, uint32_t to);
  // Before the statement at `at` of a sequence whose statements from kid index steps[k].first on were made
  // after goto serial steps[k].second: when gotos made inside the sequence (from serial `first` on) go to `at`
  // and no loop of theirs ends there, the statements from the first of them to `at` become a labelled block.
  void LabelBlock(uint32_t at, uint32_t first, const std::vector<std::pair<size_t, uint32_t>>& steps,
                  CFlowNode& seq);
  // Before a labelled block of the kids of seq from `start` to `at` is made: when every goto to `at` among them
  // is the last statement of an if's arm whose other ways end too (if (c) { ...; break L; } rest), each such if
  // takes what follows it as its else part, the gotos go, and the kids stay as they are, with no block.
  bool ElseParts(CFlowNode& seq, size_t start, uint32_t at);
  // Gives the ifs of seq, whose flow goes on at `end`, the else parts that follow them (ElseParts).
  void FoldElse(CFlowNode& seq, uint32_t end);
  // Whether the flow of node never goes on past its end: it leaves for `end`, breaks, continues or exits.
  bool EndsAway(const CFlowNode& node, uint32_t end) const;
  // Whether a goto made from serial `first` on, not taken by a block yet, goes to `at`.
  bool OpenGotoTo(uint32_t at, uint32_t first) const;
  // Whether the tree holds a goto to `target` that is no break of a loop of the tree ending there.
  bool LeavesFor(const CFlowNode& node, uint32_t target);
  // The last instruction in [from, to) that branches back to `header`, or -1.
  int64_t LatestBackEdge(uint32_t header, uint32_t to) const;
  // The update of a loop whose body is [from, to): a straight run ending the body, entered at its start only and
  // only from the body; -1 when the body ends otherwise.
  int64_t UpdateStart(uint32_t from, uint32_t to) const;
  // For a loop tested at the bottom, body [head, test), whose front end saw no update: where the straight run
  // ending the body starts when a test in the body only jumps there (if (c) continue; a jump over the rest of
  // the body to the step of a for loop, not out of an inner loop, with no branch of the body past the run to the
  // test), or `test` when none does.
  uint32_t ContinuedTail(uint32_t head, uint32_t test);
  // Tells whether every branch to `index` comes from [from, to].
  bool EnteredOnlyFrom(uint32_t index, uint32_t from, uint32_t to) const;
  bool IsTarget(uint32_t index) const { return index < m_vecPredStart.size() - 1 && PredCount(index) != 0; }
  uint32_t PredCount(uint32_t index) const { return m_vecPredStart[index + 1] - m_vecPredStart[index]; }

  const CFlowCode& m_flow;
  const CFlowForms& m_forms;
  const std::vector<CFlowInstr>& m_code;
  // Branch sources of every index, in index order (CSR layout).
  std::vector<uint32_t> m_vecPredStart, m_vecPreds;
  std::set<uint32_t> m_setLabels;
  int64_t m_nRetryBudget = 0;  // instructions that may still be structured a second time (loop bodies, blocks
                               // run on into)
  int64_t m_nScanBudget = 0;   // instructions that chains of tests may still scan (switch, else-if chains)
  // The forward gotos made so far, by serial: their target, or -1 once a labelled block took them or their
  // tree was given up; and the serials of those still standing, by target.
  std::vector<int32_t> m_vecGotoTargets;
  std::map<uint32_t, std::vector<uint32_t>> m_mapOpenGotos;
  std::vector<const Context*> m_vecContexts;  // the ranges being structured, outer first
};

}  // namespace flow

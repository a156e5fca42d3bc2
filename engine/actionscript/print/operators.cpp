/*
 * Builds the binary operator tables of both languages from one shared list plus each language's
 * word operators, and finds an operator by its text with the blanks around it ignored. Each table
 * is built once, on its first use, and handed out by reference.
 */
#include "engine/actionscript/print/operators.h"

namespace flow {

namespace {

// Strips spaces only, not tabs, from both ends; an all-blank text becomes empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

using namespace prec;

// The operators both languages share.
std::vector<COperator> Common() {
  // Fields run text, precedence, right grouping, compound: of these only "=" groups to the right,
  // and only the arithmetic, shift and bitwise ones may print as x op= y.
  return {
      {"*", kPrecMultiplicative, false, true}, {"/", kPrecMultiplicative, false, true},
      {"%", kPrecMultiplicative, false, true}, {"+", kPrecAdditive, false, true},
      {"-", kPrecAdditive, false, true},       {"<<", kPrecShift, false, true},
      {">>", kPrecShift, false, true},         {">>>", kPrecShift, false, true},
      {"<", kPrecRelational},                  {"<=", kPrecRelational},
      {">", kPrecRelational},                  {">=", kPrecRelational},
      {" instanceof ", kPrecRelational},       {"==", kPrecEquality},
      {"!=", kPrecEquality},                   {"===", kPrecEquality},
      {"!==", kPrecEquality},                  {"&", kPrecBitAnd, false, true},
      {"^", kPrecBitXor, false, true},         {"|", kPrecBitOr, false, true},
      {"&&", kPrecAnd},                        {"||", kPrecOr},
      {"=", kPrecAssign, true},
  };
}

}  // namespace

const COperator* COperatorTable::Find(std::string_view text) const {
  const std::string_view bare = Trimmed(text);
  for (const COperator& op : m_vecOps) {
    // Both sides are trimmed, so "add" finds " add "; the first entry of a text wins.
    if (Trimmed(op.m_strText) == bare) return &op;
  }
  return nullptr;
}

const COperatorTable& As1Operators() {
  static const COperatorTable table = [] {
    std::vector<COperator> ops = Common();
    // the operators on strings
    for (const COperator op : {COperator{" add ", kPrecAdditive}, COperator{" eq ", kPrecEquality},
                               COperator{" lt ", kPrecRelational}, COperator{" gt ", kPrecRelational}})
      ops.push_back(op);
    return COperatorTable(std::move(ops));
  }();
  return table;
}

const COperatorTable& As3Operators() {
  static const COperatorTable table = [] {
    std::vector<COperator> ops = Common();
    // ActionScript 3 lacks the string word operators of ActionScript 1; its own stand at
    // relational level.
    for (const COperator op : {COperator{" as ", kPrecRelational}, COperator{" is ", kPrecRelational},
                               COperator{" in ", kPrecRelational}})
      ops.push_back(op);
    return COperatorTable(std::move(ops));
  }();
  return table;
}

}  // namespace flow

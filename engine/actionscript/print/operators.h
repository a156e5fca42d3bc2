// The operators of a language: their text, how tightly they bind and which way they group. Parentheses follow
// from the table: an operand goes in parentheses when it binds less tightly than its operator asks.
#pragma once

#include <string_view>
#include <vector>

namespace flow {

// Precedence levels: higher binds tighter.
namespace prec {
enum Prec : int {
  kPrecAssign = 10,
  kPrecTernary = 20,
  kPrecOr = 30,
  kPrecAnd = 35,
  kPrecBitOr = 40,
  kPrecBitXor = 45,
  kPrecBitAnd = 50,
  kPrecEquality = 55,
  kPrecRelational = 60,
  kPrecShift = 65,
  kPrecAdditive = 70,
  kPrecMultiplicative = 80,
  kPrecUnary = 90,
  kPrecPostfix = 95,
  kPrecPrimary = 100,
};
}  // namespace prec

struct COperator {
  std::string_view m_strText;  // as printed between its operands, blanks included ("+", " instanceof ")
  int m_nPrec = prec::kPrecPrimary;
  bool m_bRightAssoc = false;  // a op b op c groups as a op (b op c)
  bool m_bCompound = false;    // x = x op y may print as x op= y

  // The least precedence an operand on the left (or right) may have and go without parentheses.
  int LeftPrec() const { return m_bRightAssoc ? m_nPrec + 1 : m_nPrec; }
  int RightPrec() const { return m_bRightAssoc ? m_nPrec : m_nPrec + 1; }
};

class COperatorTable {
 public:
  explicit COperatorTable(std::vector<COperator> ops) : m_vecOps(std::move(ops)) {}
  // The binary operator of this text (blanks around it aside), or null.
  const COperator* Find(std::string_view text) const;

 private:
  std::vector<COperator> m_vecOps;
};

const COperatorTable& As1Operators();
const COperatorTable& As3Operators();

}  // namespace flow

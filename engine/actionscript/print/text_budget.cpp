#include "engine/actionscript/print/text_budget.h"

#include <algorithm>

void CTextBudget::Grant(size_t codeBytes) {
  // Comparing with the room left keeps codeBytes * kPerCodeByte from overflowing; from the floor,
  // room is 60 MiB / 4096 = 15360 bytes.
  const size_t room = (kCeiling - m_nLimit) / kPerCodeByte;
  m_nLimit = codeBytes >= room ? kCeiling : m_nLimit + codeBytes * kPerCodeByte;
}

bool CTextBudget::TakeLine(size_t n) {
  if (n > m_nLimit - m_nUsed) {
    m_nUsed = m_nLimit;  // nothing more fits
    return false;
  }
  m_nUsed += n;
  return true;
}

bool CTextBudget::TakeValue(std::string& text) {
  if (text.size() <= ValueLimit() && text.size() <= m_nLimit - m_nUsed) {
    m_nUsed += text.size();
    return true;
  }
  std::string comment = LeftOut(text.size());
  std::string().swap(text);
  text = std::move(comment);
  // The comment may not fit either; counting at most the room left keeps m_nUsed within m_nLimit.
  m_nUsed += std::min(text.size(), m_nLimit - m_nUsed);
  return false;
}

void CTextBudget::GiveBack(size_t n) { m_nUsed -= std::min(n, m_nUsed); }

std::string CTextBudget::LeftOut(size_t n) {
  return "/* expression of " + std::to_string(n) + " characters left out */";
}

// How much text one decompile may make.
//
// Every text counts where it is made: the lines written, and the texts put on the value stacks (a value copied
// by a dup or kept while a block is printed counts again). A text can double with every instruction (push "a",
// then dup and add again and again), so the budget is what keeps a small body from costing exponential time and
// memory. A value past it becomes a comment that names what was left out, and decompiling goes on; lines past it
// are left out (the first one left out is replaced by kTruncated).
//
// The budget grows with the code decompiled into it (Grant), from a floor up to a ceiling: a small script that
// builds huge texts stops early, while real code, whose text and stacked values come to a few hundred characters
// a byte (long chains of operators some thousands), never comes near it.
#pragma once

#include <cstddef>
#include <string>

class CTextBudget {
 public:
  // What any decompile may make, however little code it holds, and the most any may make.
  static constexpr size_t kFloor = size_t{4} << 20;
  static constexpr size_t kCeiling = size_t{64} << 20;
  // What each byte of code decompiled adds.
  static constexpr size_t kPerCodeByte = 4096;

  // `codeBytes` more bytes of code are decompiled into this budget.
  void Grant(size_t codeBytes);
  // All the text the decompile may make, so far.
  size_t Limit() const { return m_nLimit; }
  // One value: what follows it keeps room for its own text.
  size_t ValueLimit() const { return m_nLimit / 16; }

  // Counts a line of n characters. False when it does not fit: it is to be left out.
  bool TakeLine(size_t n);
  // Counts the text of a value. A text that does not fit, or is longer than ValueLimit(), is replaced by
  // LeftOut(its length), which is counted instead. False when the text was replaced.
  bool TakeValue(std::string& text);
  // Lines taken back out of the text no longer count.
  void GiveBack(size_t n);
  size_t Used() const { return m_nUsed; }

  // What stands for a value of n characters that was left out: "/* expression of N characters left out */".
  static std::string LeftOut(size_t n);
  static constexpr const char* kTruncated = "/* output truncated */";

 private:
  size_t m_nLimit = kFloor;
  size_t m_nUsed = 0;
};

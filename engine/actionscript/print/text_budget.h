// How much text one decompile may make.
//
// Every text counts where it is made: the lines written, and the texts put on the value stacks (a value copied
// by a dup or kept while a block is printed counts again). A text can double with every instruction (push "a",
// then dup and add again and again), so the budget is what keeps a small body from costing exponential time and
// memory. A value past it becomes a comment that names what was left out, and decompiling goes on; lines past it
// are left out (the first one left out is replaced by kTruncated).
#pragma once

#include <cstddef>
#include <string>

class CTextBudget {
 public:
  // All the text one decompile makes.
  static constexpr size_t kLimit = size_t{64} << 20;
  // One value: what follows it keeps room for its own text.
  static constexpr size_t kValueLimit = kLimit / 16;

  // Counts a line of n characters. False when it does not fit: it is to be left out.
  bool TakeLine(size_t n);
  // Counts the text of a value. A text that does not fit, or is longer than kValueLimit, is replaced by
  // LeftOut(its length), which is counted instead. False when the text was replaced.
  bool TakeValue(std::string& text);
  // Lines taken back out of the text no longer count.
  void GiveBack(size_t n);
  size_t Used() const { return m_nUsed; }

  // What stands for a value of n characters that was left out: "/* expression of N characters left out */".
  static std::string LeftOut(size_t n);
  static constexpr const char* kTruncated = "/* output truncated */";

 private:
  size_t m_nUsed = 0;
};

// A small assembler of action bytes for decompiler fixtures, with labels for branches and block sizes, and the
// checks the fixtures share.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
// The sanitizer build's optimiser warns falsely inside the standard regex code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <utility>
#include <vector>

namespace as_test {

using Bytes = std::vector<uint8_t>;

// Builds one action stream: each call appends to m_bytes and returns *this for chaining, while
// branch offsets and block sizes start as zero placeholders, recorded as fixups and filled in only
// by Build, once their labels are placed.
class CAsm {
 public:
  CAsm& Op(uint8_t code) {
    m_bytes.push_back(code);
    return *this;
  }
  // Long form: the code, then the data length as 16 bits low byte first, then the data, so a
  // 300-byte payload has length bytes 2C 01.
  CAsm& Act(uint8_t code, const Bytes& data) {
    m_bytes.push_back(code);
    m_bytes.push_back(static_cast<uint8_t>(data.size() & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(data.size() >> 8));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return *this;
  }
  CAsm& Str(const std::string& s) { return Act(0x96, StrItem(s)); }
  CAsm& Int(int32_t v) { return Act(0x96, IntItem(v)); }
  // Push item of type 6: the high 32-bit word goes first, then the low, each little-endian, so 1.0
  // becomes 00 00 F0 3F 00 00 00 00.
  CAsm& Dbl(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes item = {6};
    Put32(item, static_cast<uint32_t>(bits >> 32));
    Put32(item, static_cast<uint32_t>(bits));
    return Act(0x96, item);
  }
  CAsm& Flt(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Bytes item = {1};
    Put32(item, bits);
    return Act(0x96, item);
  }
  CAsm& Reg(uint8_t r) { return Act(0x96, {4, r}); }
  CAsm& Undef() { return Act(0x96, {3}); }
  CAsm& Null() { return Act(0x96, {2}); }
  CAsm& Bool(bool b) { return Act(0x96, {5, static_cast<uint8_t>(b)}); }
  // Several push items in one Push.
  CAsm& Push(const std::vector<Bytes>& items) {
    Bytes data;
    for (const Bytes& item : items) data.insert(data.end(), item.begin(), item.end());
    return Act(0x96, data);
  }
  static Bytes StrItem(const std::string& s) {
    Bytes item = {0};
    item.insert(item.end(), s.begin(), s.end());
    item.push_back(0);
    return item;
  }
  static Bytes IntItem(int32_t v) {
    Bytes item = {7};
    Put32(item, static_cast<uint32_t>(v));
    return item;
  }
  CAsm& Var(const std::string& name) { return Str(name).Op(0x1C); }               // getVariable
  CAsm& Set(const std::string& name, int32_t v) { return Str(name).Int(v).Op(0x1D); }
  CAsm& Trace(const std::string& s) { return Str(s).Op(0x26); }
  CAsm& Store(uint8_t r) { return Act(0x87, {r}); }
  CAsm& Goto(uint16_t frame) { return Act(0x81, {static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)}); }
  CAsm& If(const std::string& label) { return Branch(0x9D, label); }
  CAsm& Jump(const std::string& label) { return Branch(0x99, label); }
  // Records the current end of the stream; placing a label again overwrites it, and Build uses the
  // last position.
  CAsm& Label(const std::string& label) {
    m_labels[label] = m_bytes.size();
    return *this;
  }
  // DefineFunction (v1) whose body ends at `end`.
  CAsm& Function(const std::string& name, const std::vector<std::string>& params, const std::string& end) {
    Bytes data(name.begin(), name.end());
    data.push_back(0);
    data.push_back(static_cast<uint8_t>(params.size()));
    data.push_back(0);
    for (const std::string& p : params) {
      data.insert(data.end(), p.begin(), p.end());
      data.push_back(0);
    }
    data.push_back(0);
    data.push_back(0);
    // The two trailing zero bytes of data are the body-size field, measured from the end of this
    // action to `end`.
    return Sized(0x9B, data, {data.size() - 2}, {end});
  }
  // DefineFunction2 with the given flag word and (register, name) parameters.
  CAsm& Function2(const std::string& name, uint16_t flags, const std::vector<std::pair<uint8_t, std::string>>& params,
                  const std::string& end) {
    Bytes data(name.begin(), name.end());
    data.push_back(0);
    data.push_back(static_cast<uint8_t>(params.size()));
    data.push_back(0);
    data.push_back(8);  // register count
    data.push_back(static_cast<uint8_t>(flags));
    data.push_back(static_cast<uint8_t>(flags >> 8));
    for (const auto& [r, p] : params) {
      data.push_back(r);
      data.insert(data.end(), p.begin(), p.end());
      data.push_back(0);
    }
    data.push_back(0);
    data.push_back(0);
    return Sized(0x8E, data, {data.size() - 2}, {end});
  }
  // The block size sits at data offset 0 and counts from the end of the action to `end`.
  CAsm& With(const std::string& end) { return Sized(0x94, {0, 0}, {0}, {end}); }
  // Try with a catch variable name; the blocks end at the three labels.
  CAsm& Try(uint8_t flags, const std::string& tryEnd, const std::string& catchEnd, const std::string& finallyEnd,
            const std::string& name) {
    Bytes data = {flags, 0, 0, 0, 0, 0, 0};
    data.insert(data.end(), name.begin(), name.end());
    data.push_back(0);
    // start is the offset of the data, past the code and two length bytes; data[0] is the flag
    // byte, so the three sizes sit at start+1, +3 and +5.
    const size_t start = m_bytes.size() + 3;
    Act(0x8F, data);
    // each size counts from the end of the block before it
    m_fixups.push_back({start + 1, tryEnd, m_bytes.size(), ""});
    m_fixups.push_back({start + 3, catchEnd, 0, tryEnd});
    m_fixups.push_back({start + 5, finallyEnd, 0, catchEnd});
    return *this;
  }
  Bytes Build(bool end = true) {
    for (const Fixup& f : m_fixups) {
      // Catch and finally sizes measure from a base label, all others from the end of their
      // action; m_labels.at throws std::out_of_range for a label never placed.
      const size_t base = f.baseLabel.empty() ? f.base : m_labels.at(f.baseLabel);
      const long value = static_cast<long>(m_labels.at(f.label)) - static_cast<long>(base);
      // Stored low byte first in two's complement, so a backward span of 10 writes F6 FF.
      m_bytes[f.at] = static_cast<uint8_t>(value & 0xFF);
      m_bytes[f.at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    Bytes out = m_bytes;
    // Fixups are patched into m_bytes itself; the optional 0 byte goes only into the returned
    // copy.
    if (end) out.push_back(0);
    return out;
  }

 private:
  struct Fixup {
    size_t at;
    std::string label;
    size_t base;
    std::string baseLabel;  // when set, the base is this label's offset
  };
  static void Put32(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  // Offsets count from the end of the branch: an If at offset 0 fills bytes 0-4, its field at 3
  // gets base 5, and a label at 12 yields 7.
  CAsm& Branch(uint8_t code, const std::string& label) {
    Act(code, {0, 0});
    m_fixups.push_back({m_bytes.size() - 2, label, m_bytes.size(), ""});
    return *this;
  }
  // fields holds offsets within data of 16-bit size fields, paired by index with the labels in
  // ends.
  CAsm& Sized(uint8_t code, const Bytes& data, const std::vector<size_t>& fields, const std::vector<std::string>& ends) {
    const size_t start = m_bytes.size() + 3;
    Act(code, data);
    for (size_t k = 0; k < fields.size(); ++k) m_fixups.push_back({start + fields[k], ends[k], m_bytes.size(), ""});
    return *this;
  }
  Bytes m_bytes;
  std::map<std::string, size_t> m_labels;
  std::vector<Fixup> m_fixups;
};

// "MIN..MAX REGEX": how many lines of text match REGEX must lie in the range.
inline std::string CheckPattern(const std::string& text, const std::string& pattern) {
  // For "1..2 foo" the bounds are 1 and 2 and the regex is foo; std::stoi throws when a bound is
  // not a number.
  const size_t dots = pattern.find("..");
  const size_t space = pattern.find(' ');
  const int min = std::stoi(pattern.substr(0, dots));
  const int max = std::stoi(pattern.substr(dots + 2, space - dots - 2));
  const std::regex re(pattern.substr(space + 1));
  int count = 0;
  size_t start = 0;
  // start <= size also tests the empty text after a final newline, so "a\nb\n" is checked as three
  // lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (std::regex_search(text.substr(start, end - start), re)) ++count;
    start = end + 1;
  }
  if (count < min || count > max) return pattern + " matched " + std::to_string(count) + " lines";
  return "";
}

// Braces and parentheses balance outside string literals and comments.
inline bool Balanced(const std::string& text) {
  long braces = 0, parens = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Stepping over the character after each backslash keeps \" from ending the literal; an
      // unclosed one runs to the end.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '{') ++braces;
    // A closer before its opener fails at once, so ")(" is unbalanced though the counts end at
    // zero.
    if (c == '}' && --braces < 0) return false;
    if (c == '(') ++parens;
    if (c == ')' && --parens < 0) return false;
  }
  return braces == 0 && parens == 0;
}

}  // namespace as_test

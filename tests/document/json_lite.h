// A small JSON reader for tests: enough for the sample files' value.json (objects, arrays, strings, numbers,
// booleans, null). A malformed text gives a null value with ok() false.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace json_lite {

// One struct covers every JSON kind; only the fields that match kind are set, and the rest keep
// their defaults.
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  int64_t integer = 0;  // the number when it is integral
  std::string text;
  std::vector<Value> items;
  // Keys are kept sorted; when a key repeats, the parser's assignment keeps the last value.
  std::map<std::string, Value> members;

  bool IsNull() const { return kind == Kind::Null; }
  // The member `key` of an object (a null value when absent).
  const Value& operator[](const std::string& key) const {
    // Returning a shared static null lets lookups chain, so v["a"]["b"] on missing keys yields
    // null rather than failing.
    static const Value kNull;
    const auto it = members.find(key);
    return it == members.end() ? kNull : it->second;
  }
  // An index past the end, or a lookup on a value that is not an array, gives the shared null
  // value.
  const Value& operator[](size_t index) const {
    static const Value kNull;
    return index < items.size() ? items[index] : kNull;
  }
  bool Has(const std::string& key) const { return members.count(key) != 0; }
  // For anything but an array this counts members, which is 0 for strings, numbers, booleans and
  // null.
  size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }
};

// Recursive-descent parser over a string_view that must outlive it. m_ok stays false once any
// error is seen, so one failure anywhere spoils the whole parse.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}
  // Anything but whitespace after the top value is an error, and every error yields a default null
  // Value.
  Value Parse() {
    Value v = ParseValue();
    SkipSpace();
    if (m_pos != m_text.size()) m_ok = false;
    return m_ok ? v : Value{};
  }
  bool ok() const { return m_ok; }

 private:
  void SkipSpace() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' ||
                                     m_text[m_pos] == '\t')) {
      ++m_pos;
    }
  }
  // Skips whitespace before testing, so callers can match punctuation with spaces around it.
  bool Eat(char c) {
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  // Does not skip whitespace; callers have already done so before trying a literal.
  bool Word(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }
  // Encodes a code point as 1–4 UTF-8 bytes. For example, U+00E9 gives C3 A9, and U+20AC gives E2
  // 82 AC.
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Always consumes four characters. strtoul stops at the first non-hex character, so the value
  // comes from the leading hex digits only.
  uint32_t Hex4() {
    if (m_pos + 4 > m_text.size()) {
      m_ok = false;
      return 0;
    }
    const uint32_t v = static_cast<uint32_t>(std::strtoul(std::string(m_text.substr(m_pos, 4)).c_str(), nullptr, 16));
    m_pos += 4;
    return v;
  }
  // Called with m_pos on the opening quote; on return m_pos is one past the closing quote.
  std::string ParseString() {
    std::string out;
    ++m_pos;  // opening quote
    while (m_pos < m_text.size() && m_text[m_pos] != '"') {
      char c = m_text[m_pos++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_pos >= m_text.size()) break;
      c = m_text[m_pos++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && Word("\\u")) {
            const uint32_t low = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default: out += c; break;
      }
    }
    // Reaching the end of the text without a closing quote marks the parse as failed.
    if (m_pos >= m_text.size()) m_ok = false;
    ++m_pos;  // closing quote
    return out;
  }
  Value ParseValue() {
    Value v;
    SkipSpace();
    // Nesting deeper than 200 values stops the parse, which bounds recursion on deeply nested
    // input.
    if (m_pos >= m_text.size() || ++m_depth > 200) {
      m_ok = false;
      return v;
    }
    const char c = m_text[m_pos];
    if (c == '{') {
      ++m_pos;
      v.kind = Value::Kind::Object;
      if (!Eat('}')) {
        do {
          SkipSpace();
          // Object keys must be strings; a bare word or number fails the parse.
          if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            m_ok = false;
            break;
          }
          std::string key = ParseString();
          if (!Eat(':')) {
            m_ok = false;
            break;
          }
          // A key that appears again overwrites the earlier value.
          v.members[key] = ParseValue();
        } while (m_ok && Eat(','));
        if (!Eat('}')) m_ok = false;
      }
    } else if (c == '[') {
      ++m_pos;
      v.kind = Value::Kind::Array;
      if (!Eat(']')) {
        // A trailing comma such as [1,] fails, because ']' cannot start a value.
        do v.items.push_back(ParseValue());
        while (m_ok && Eat(','));
        if (!Eat(']')) m_ok = false;
      }
    } else if (c == '"') {
      v.kind = Value::Kind::String;
      v.text = ParseString();
    } else if (Word("true")) {
      v.kind = Value::Kind::Bool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Value::Kind::Bool;
    } else if (Word("null")) {
    } else {
      const size_t start = m_pos;
      // Takes the longest run of number characters; strtod then reads as much of it as forms a
      // number.
      while (m_pos < m_text.size() && std::string_view("+-0123456789.eE").find(m_text[m_pos]) != std::string_view::npos) {
        ++m_pos;
      }
      if (start == m_pos) {
        m_ok = false;
        return v;
      }
      const std::string number(m_text.substr(start, m_pos - start));
      v.kind = Value::Kind::Number;
      v.number = std::strtod(number.c_str(), nullptr);
      // Text with no '.', 'e' or 'E' is read exactly with strtoll; anything else is the double
      // truncated, so 2.9 gives integer 2.
      v.integer = number.find_first_of(".eE") == std::string::npos ? std::strtoll(number.c_str(), nullptr, 10)
                                                                    : static_cast<int64_t>(v.number);
    }
    --m_depth;
    return v;
  }

  std::string_view m_text;
  size_t m_pos = 0;
  int m_depth = 0;
  bool m_ok = true;
};

// A malformed text and the literal null both give a null Value here; use Parser directly to read
// ok().
inline Value Parse(std::string_view text) { return Parser(text).Parse(); }

}  // namespace json_lite

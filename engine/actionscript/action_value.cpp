/*
 * Runs the value stack, constant pool and register file of a symbolic stack machine, and turns
 * pushed constants and built expressions into source text. Values enter through Push,
 * PushExpression or PushValue; each gets a serial and, when a budget is set, is counted against
 * it. Push first runs FormatPushValue, which reads register slots and pool strings from the same
 * context. Register stores rewrite the stored value's text into a declaration or assignment and
 * leave the slot holding the variable's name, so later register reads yield that name. The
 * remaining helpers quote, strip, negate and classify expression texts by scanning them while
 * tracking quotes and bracket depth.
 */
#include "engine/actionscript/action_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/actionscript/print/text_budget.h"

namespace {

// A name's position is its property index as GetPropertyName and FormatPushValue use it: 0 is _x,
// 3 _yscale, 21 _ymouse, 22 entries in all.
const char* const kPropertyNames[] = {
    "_x",         "_y",         "_xscale",   "_yscale",       "_currentframe", "_totalframes",
    "_alpha",     "_visible",   "_width",    "_height",       "_rotation",     "_target",
    "_framesloaded", "_name",   "_droptarget", "_url",        "_highquality",  "_focusrect",
    "_soundbuftime", "_quality", "_xmouse",  "_ymouse",
};

// The number as ECMAScript writes it: the fewest significant digits that read back to value, in plain notation
// from 1e-6 up to below 1e21 and with an exponent outside.
std::string Shortest(double value) {
  // to_chars gives the shortest digits that read back, in the C locale whatever the process's locale is
  char buffer[64];
  // Scientific format keeps the layout fixed at one digit, an optional fraction and an exponent,
  // so the digits and the exponent can be split apart below.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  // text is [-]d[.ddd]e(+|-)xx
  const bool negative = text[0] == '-';
  const size_t e = text.find('e');
  // Collects the significant digits without sign or point: "-1.23456e+02" gives "123456" and
  // negative.
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // std::atoi reads the sign after 'e', so "e+02" gives 2 and "e-07" gives -7.
  const int exponent = std::atoi(text.c_str() + e + 1);  // value = d.ddd * 10^exponent
  const int k = static_cast<int>(digits.size());
  // With n the position of the decimal point after the first digit, each layout below is chosen by
  // comparing n with the digit count k.
  const int n = exponent + 1;  // value = 0.ddd * 10^n
  std::string out = negative ? "-" : "";
  // An integer: 100 is "1e+02", digits "1", n 3, k 1, so two zeros are appended.
  if (k <= n && n <= 21) {
    out += digits + std::string(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

// One depth counter covers all three bracket kinds, so only nesting is tracked: in "(a[1])" with
// open 0 the depth goes 1, 2, 1, 0 and 5 is returned.
size_t MatchingParen(std::string_view text, size_t open) {
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // A backslash inside a literal skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return i;
    }
  }
  return std::string_view::npos;
}

namespace {

// The property a number names: its whole part, or -1 (none) for a number no integer holds.
int64_t PropertyIndex(double d) {
  // The 1e18 bound keeps the truncated value inside int64_t; NaN, infinities and larger magnitudes
  // give -1.
  return std::isfinite(d) && std::fabs(d) < 1e18 ? static_cast<int64_t>(std::trunc(d)) : -1;
}

}  // namespace

// --- context ---------------------------------------------------------------------------------------------------

ActionContext::ActionContext() = default;

void ActionContext::Clear() {
  m_vecStack.clear();
  FreePool();
}

// A pool, once made, stays until FreePool, so a second call returns 0 and keeps the strings
// already added.
size_t ActionContext::InitPool(size_t n) {
  if (m_bHasPool) return 0;
  m_bHasPool = true;
  m_nPoolCapacity = n;
  m_vecPool.clear();
  return n;
}

// The returned count is one past the new string's index, so 0 can only mean the pool is full.
size_t ActionContext::AddPoolString(std::string_view s) {
  if (m_vecPool.size() >= m_nPoolCapacity) return 0;
  m_vecPool.emplace_back(s);
  return m_vecPool.size();
}

const std::string* ActionContext::GetPoolString(size_t i) const {
  return i < m_vecPool.size() ? &m_vecPool[i] : nullptr;
}

void ActionContext::FreePool() {
  m_vecPool.clear();
  m_nPoolCapacity = 0;
  m_bHasPool = false;
}

// The serial is set and the text formatted before Count, so the budget weighs the formatted text,
// not the raw constant.
int ActionContext::Push(const ActionValue& value) {
  m_vecStack.push_back(value);
  m_vecStack.back().m_nSerial = NewSerial();
  FormatPushValue(m_vecStack.back(), false, this);
  Count(m_vecStack.back());
  return 1;
}

void ActionContext::PushExpression(std::string text, uint8_t kind) {
  ActionValue& v = m_vecStack.emplace_back();
  v.m_nKind = kind;
  v.m_strText = std::move(text);
  v.m_nSerial = NewSerial();
  Count(v);
}

void ActionContext::PushValue(ActionValue value, bool copy) {
  if (!copy) value.m_nSerial = NewSerial();
  Count(value);
  m_vecStack.push_back(std::move(value));
}

// When the budget refuses the text, the value becomes an expression so it is no longer quoted as a
// literal, and its step is dropped so it is not printed as an increment.
void ActionContext::Count(ActionValue& value) {
  if (!m_pBudget || m_pBudget->TakeValue(value.m_strText)) return;
  value.m_nKind = kValueExpression;  // the comment standing for it is no literal
  value.m_nStep = 0;
  std::string().swap(value.m_strStepped);
}

// On an empty stack only the text and the assignment target of out are cleared; its kind and other
// fields stay as they were.
int ActionContext::Pop(ActionValue* out) {
  if (m_vecStack.empty()) {
    if (out) {
      out->m_strText.clear();
      out->m_strAssigned.clear();
    }
    return 0;
  }
  if (out) *out = std::move(m_vecStack.back());
  m_vecStack.pop_back();
  return 1;
}

void ActionContext::StoreRegister(uint8_t r, ActionValue& value) {
  // Register 0 only holds a copy for later reads; value's own text is left as it was.
  if (r == 0) {
    m_aRegisters[0] = value;
    return;
  }
  AssignRegister(r, value);
}

void ActionContext::AssignRegister(uint8_t r, ActionValue& value) {
  ActionValue& slot = m_aRegisters[r];
  // First store into register 3 with text "e": the slot becomes the expression "_local3" and value
  // reads "var _local3 = e"; a later store reads "_local3 = e".
  if (!slot.m_bDeclared) {
    slot = ActionValue{};
    slot.m_nKind = kValueExpression;
    slot.m_strText = "_local" + std::to_string(r);
    slot.m_bDeclared = true;
    value.m_strText = "var " + slot.m_strText + " = " + value.m_strText;
  } else {
    value.m_strText = slot.m_strText + " = " + value.m_strText;
  }
  value.m_nKind = kValueExpression;
  // Records which variable the value assigns, so the expression that uses it can show the
  // assignment.
  value.m_strAssigned = slot.m_strText;
}

void ActionContext::NameRegister(uint8_t r, const ActionValue& value) {
  ActionValue& slot = m_aRegisters[r];
  slot = value;
  slot.m_nKind = kValueExpression;
  slot.m_bDeclared = true;
  // Clearing the register field keeps a later read of this slot from looking up another register.
  slot.m_nRegister = 0;
}

void ActionContext::DeclareLocal(uint8_t r, ActionValue& value) {
  ActionValue& slot = m_aRegisters[r];
  slot = value;
  // The slot keeps value's other fields but takes the name and the local kind; value itself is
  // rewritten into the declaration below.
  slot.m_strText = "_local_" + std::to_string(r);
  slot.m_bDeclared = true;
  slot.m_nKind = kValueLocal;
  const std::string& name = slot.m_strText;
  switch (value.m_nKind) {
    case kValueInt: value.m_strText = "var " + name + ":int"; break;
    case kValueUint: value.m_strText = "var " + name + ":uint"; break;
    case kValueNumber: value.m_strText = "var " + name + ":Number"; break;
    case kValueBool3: value.m_strText = "var " + name + ":Boolean"; break;
    case kValueObject: value.m_strText = "var " + name + ":Object"; break;
    case kValueString3: value.m_strText = "var " + name + ":String"; break;
    case kValueTyped: value.m_strText = "var " + name + ":" + value.m_strText; break;
    case kValueArray: value.m_strText = "var " + name + ":Array"; break;
    // An untyped value with no text declares "var _local_2:*"; with text it falls through to an
    // initialised declaration.
    case kValueAny:
      if (value.m_strText.empty()) {
        value.m_strText = "var " + name + ":*";
        break;
      }
      [[fallthrough]];
    default: value.m_strText = "var " + name + " = " + value.m_strText; break;
  }
}

void ActionContext::GetLocal(uint8_t r, ActionValue& out) {
  ActionValue& slot = m_aRegisters[r];
  // The name is written on each read of an undeclared slot, but the slot stays undeclared, so a
  // later DeclareLocal still declares it.
  if (!slot.m_bDeclared) slot.m_strText = "param" + std::to_string(r);
  out = slot;
}

void ActionContext::SetRegisterString(uint8_t r, const ActionValue& value) {
  m_aRegisters[r] = value;
  m_aRegisters[r].m_nKind = kValueString3;
}


// --- formatting -------------------------------------------------------------------------------------------------

double DecodeFloat32(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  // The comparison is true for -0 as well, so a negative zero comes back as +0.
  if (f == 0) return 0.0;
  return f;
}

double DecodeFloat64(uint32_t high, uint32_t low) {
  // The high word comes first, as the push data stores it.
  const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  if (d == 0) return 0.0;
  return d;
}

std::string FormatDouble(double value) {
  // Non-finite values are handled first, since Shortest expects the exponent marker of a finite
  // number's text.
  if (!std::isfinite(value)) return NonFinite(value);
  // Here too -0 prints as "0" rather than through Shortest, which would keep its sign.
  if (value == 0) return "0";
  return Shortest(value);
}

int GetPropertyName(uint32_t index, std::string& out) {
  // Out of range, out is left untouched, which FormatPushValue relies on for unknown indexes.
  if (index >= std::size(kPropertyNames)) return 0;
  out = kPropertyNames[index];
  return 1;
}

void FormatPushValue(ActionValue& value, bool propertyMode, const ActionContext* context) {
  // In property mode a number names a property: the double 3.7 truncates to 3 and gives "_yscale";
  // non-numeric kinds go on to plain formatting.
  if (propertyMode) {
    bool numeric = true;
    int64_t index = 0;
    switch (value.m_nKind) {
      case kValueString: index = std::atoll(value.m_strText.c_str()); break;
      case kValueFloat: index = PropertyIndex(DecodeFloat32(value.m_nWord1)); break;
      case kValueDouble: index = PropertyIndex(DecodeFloat64(value.m_nWord1, value.m_nWord2)); break;
      case kValueNumber: index = PropertyIndex(value.m_dNumber); break;
      case kValueInteger: case kValueInt: case kValueUint: case kValueIntLike: index = value.m_nInteger; break;
      default: numeric = false; break;
    }
    if (numeric) {
      // The index is reduced to its low byte: -1 becomes 255, which names no property, so the text
      // stays as it was.
      GetPropertyName(static_cast<uint32_t>(index) & 0xFF, value.m_strText);
      return;
    }
  }
  switch (value.m_nKind) {
    // the number the player computes with: the float's value, written as the double it becomes
    case kValueFloat: value.m_strText = FormatDouble(DecodeFloat32(value.m_nWord1)); break;
    case kValueNull: case kValueNull3: value.m_strText = "null"; break;
    case kValueUndefined: value.m_strText = "undefined"; break;
    case kValueRegister:
      if (context) {
        // The value takes the register's text and data fields but keeps its own serial.
        const ActionValue& slot = context->m_aRegisters[value.m_nRegister];
        value.m_strText = slot.m_strText;
        // A slot that is itself a register reference turns into an expression, so the result is
        // never formatted as a reference again.
        value.m_nKind = slot.m_nKind == kValueRegister ? static_cast<uint8_t>(kValueExpression) : slot.m_nKind;
        value.m_nInteger = slot.m_nInteger;
        value.m_nWord1 = slot.m_nWord1;
        value.m_nWord2 = slot.m_nWord2;
        value.m_nPoolIndex = slot.m_nPoolIndex;
      }
      break;
    case kValueBoolean: case kValueBool3: value.m_strText = value.m_bFlag ? "true" : "false"; break;
    case kValueDouble: value.m_strText = FormatDouble(DecodeFloat64(value.m_nWord1, value.m_nWord2)); break;
    case kValueNumber: value.m_strText = FormatDouble(value.m_dNumber); break;
    case kValueInteger: case kValueInt: case kValueIntLike: value.m_strText = std::to_string(value.m_nInteger); break;
    case kValueUint: value.m_strText = std::to_string(static_cast<uint32_t>(value.m_nInteger)); break;
    case kValuePool: {
      const std::string* s = context ? context->GetPoolString(value.m_nPoolIndex) : nullptr;
      // A missing pool entry prints as a named marker, such as "__constant_pool_missing_7__" for
      // index 7.
      value.m_strText = s ? *s : "__constant_pool_missing_" + std::to_string(value.m_nPoolIndex) + "__";
      break;
    }
    default: break;
  }
}

std::string QuoteString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // the line and paragraph separators (UTF-8 E2 80 A8, E2 80 A9) end a line inside a string literal
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes become hex escapes, such as 0x01 as \x01; bytes at or above 0x80
        // pass through.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string OperandText(const ActionValue& value) {
  return value.IsLiteralString() ? QuoteString(value.m_strText) : value.m_strText;
}

// --- text helpers ------------------------------------------------------------------------------------------------

int StripQuotes(std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return 0;
  text.pop_back();
  text.erase(0, 1);
  return 1;
}

int StripParens(std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return 0;
  // Only a pair that encloses the whole text is removed: "(a)+(b)" keeps its parentheses because
  // the first one closes at index 2.
  if (MatchingParen(text, 0) != text.size() - 1) return 0;
  text.pop_back();
  text.erase(0, 1);
  return 1;
}

namespace {

// The UTF-8 bytes at text[i] spell a character the languages read as a blank between words: the no-break and
// typographic spaces, the line and paragraph separators, the zero-width space and the byte order mark.
bool IsEncodedBlank(std::string_view text, size_t i) {
  // Bytes past the end read as 0, so most truncated sequences match none of the patterns.
  auto at = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  if (at(0) == 0xC2) return at(1) == 0xA0;
  if (at(0) == 0xE1) return at(1) == 0x9A && at(2) == 0x80;
  // E2 80 80..8B are U+2000..U+200B, A8 and A9 the separators, AF the narrow no-break space.
  if (at(0) == 0xE2 && at(1) == 0x80) return at(2) <= 0x8B || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF;
  if (at(0) == 0xE2 && at(1) == 0x81) return at(2) == 0x9F;
  if (at(0) == 0xE3) return at(1) == 0x80 && at(2) == 0x80;
  return at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
}

}  // namespace

bool IsIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // bytes past ASCII are the letters of other scripts, but for a blank: o.<blank>x would read as o.x
    const bool letter = std::isalpha(c) || c == '_' || c == '$' || (c >= 0x80 && !IsEncodedBlank(text, i));
    if (!(letter || (i > 0 && std::isdigit(c)))) return false;
  }
  return true;
}

bool IsPrimary(std::string_view text) {
  if (text.empty()) return true;
  // A leading "!" on a primary is primary, but "!=" starts an operator, not a negation.
  if (text.front() == '!') return text.size() > 1 && text[1] != '=' && IsPrimary(text.substr(1));
  // The first parenthesis must close at the last character: "(a)" qualifies, "(a)+(b)" goes on to
  // the scan.
  if (text.front() == '(' && MatchingParen(text, 0) == text.size() - 1) return true;
  if (text.front() == '"' && text.size() >= 2 && text.back() == '"') {
    // a single literal: no unescaped quote inside
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\') ++i;
      else if (text[i] == '"') return false;
    }
    return true;
  }
  // names, numbers, member chains and calls: no blank outside parentheses or brackets
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"') quote = c;
    else if (c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') --depth;
    else if (depth == 0 && (c == ' ' || c == '!' || c == '?' || c == '=' || c == '<' || c == '>' || c == '&' ||
                            c == '|' || c == '+' || c == '*' || c == '/' || c == '%' || c == '^' || c == '~' ||
                            c == ',' || c == '\n'))
      return false;
    else if (depth == 0 && c == '-' && i > 0) return false;
  }
  // A stray closer leaves the depth at -1 and an unclosed opener above 0; either way the text is
  // not primary.
  return depth == 0;
}

int NegateCondition(std::string& text) {
  // "!x" becomes "x" and "!(a && b)" becomes "(a && b)"; otherwise "x" gives "!x" and "a == b"
  // gives "!(a == b)".
  if (text.size() > 1 && text[0] == '!' && text[1] != '=' && IsPrimary(std::string_view(text).substr(1))) {
    text.erase(0, 1);
    return 1;
  }
  if (IsPrimary(text)) text = "!" + text;
  else text = "!(" + text + ")";
  return 1;
}

bool HasSideEffect(std::string_view text) {
  // A plain substring search over the whole text, string literals included.
  for (const char* op : {"++", "--", "+=", "-=", "/=", "*="}) {
    if (text.find(op) != std::string_view::npos) return true;
  }
  return false;
}

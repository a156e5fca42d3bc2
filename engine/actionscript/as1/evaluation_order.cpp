// Keeping the order in which the actions evaluate: the decompiler prints a statement when the actions make it,
// while values computed before it may wait on the stack (or in register 0) for the expression that uses them.
// Before a statement is printed, each waiting value that does something is evaluated first, and each that reads
// what the statement writes keeps the value it read, in a temporary. An assignment whose value the source used
// (the compilers keep a copy of it: a PushDuplicate, or register 0 read right after) moves into that copy, and a
// step of a variable whose value was read just before it becomes the postfix form of that read.
#include <algorithm>
#include <cctype>

#include "engine/actionscript/as1/decompiler.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The index of the quote that closes the string literal opened at text[open] (text.size() when none does).
size_t EndOfLiteral(std::string_view text, size_t open) {
  const char quote = text[open];
  size_t i = open + 1;
  for (; i < text.size() && text[i] != quote; ++i) {
    if (text[i] == '\\') ++i;
  }
  return std::min(i, text.size());
}

// Whether the text reads name: name stands in it outside string literals, not as the member of something else
// (".name") and not as the start of a longer name.
bool ReadsName(std::string_view text, std::string_view name) {
  if (name.empty() || text.size() < name.size()) return false;
  const bool skipLiterals = name.find('"') == std::string_view::npos;
  for (size_t i = 0; i + name.size() <= text.size(); ++i) {
    const char c = text[i];
    if (skipLiterals && c == '"') {
      i = EndOfLiteral(text, i);
      continue;
    }
    if (text.compare(i, name.size(), name) != 0) continue;
    const bool before = i == 0 || (!IsNameChar(text[i - 1]) && text[i - 1] != '.');
    const bool after = i + name.size() == text.size() || !IsNameChar(text[i + name.size()]);
    if (before && after) return true;
  }
  return false;
}

bool StartsWith(const std::string& text, std::string_view head) { return text.compare(0, head.size(), head) == 0; }

}  // namespace

const std::string CAs1Decompiler::kAnyVariable = "*";

bool CAs1Decompiler::ReadsAVariable(const ActionValue& value) const {
  if (IsConstant(value) || value.m_nKind == kValueRegister || value.m_bEnumeration || TempNumber(value)) return false;
  // the words that read nothing
  static constexpr std::string_view kWords[] = {"this", "_global", "super", "true", "false", "null", "undefined",
                                                "NaN", "Infinity", "typeof", "instanceof", "add", "eq", "ne", "lt",
                                                "gt", "le", "ge", "and", "or", "not", "new", "delete"};
  const std::string& text = value.m_strText;
  char previous = ' ';
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = EndOfLiteral(text, i) + 1;
      previous = c;
      continue;
    }
    if (!IsNameChar(c) || (c >= '0' && c <= '9')) {
      // a number's digits, exponent and hex digits belong to it
      if (c >= '0' && c <= '9') {
        while (i < text.size() && (IsNameChar(text[i]) || text[i] == '.')) ++i;
      } else {
        ++i;
      }
      if (c != ' ') previous = c;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    const std::string_view word = std::string_view(text).substr(i, end - i);
    const bool member = previous == '.';
    i = end;
    previous = 'a';
    if (member) continue;
    if (std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords)) continue;
    return true;
  }
  return false;
}

bool CAs1Decompiler::CallsCode(const ActionValue& value) {
  if (value.IsLiteralString() || value.m_bReadOnly) return false;
  // the functions of the language that the actions print as calls: they run no code of the movie's
  static constexpr std::string_view kBuiltIns[] = {
      "Number", "String", "Boolean", "int", "length", "mblength", "ord", "chr", "mbord", "mbchr", "random",
      "typeof", "targetPath", "getProperty", "getTimer", "substring", "mbsubstring", "eval", "function"};
  const std::string& text = value.m_strText;
  char previous = ' ';
  size_t wordStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = EndOfLiteral(text, i);
      previous = c;
      continue;
    }
    if (c == '{' && previous == ')') {
      // the body of a function defined here: it runs when it is called, not here
      int braces = 0;
      for (; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') {
          i = EndOfLiteral(text, i);
        } else if (text[i] == '{') {
          ++braces;
        } else if (text[i] == '}' && --braces == 0) {
          break;
        }
      }
      previous = '}';
      continue;
    }
    if (IsNameChar(c) && !IsNameChar(previous)) wordStart = i;
    if (c == '(' && (previous == ')' || previous == ']')) return true;
    if (c == '(' && IsNameChar(previous)) {
      const std::string_view word = std::string_view(text).substr(wordStart, i - wordStart);
      const bool member = wordStart > 0 && text[wordStart - 1] == '.';
      if (member || std::find(std::begin(kBuiltIns), std::end(kBuiltIns), word) == std::end(kBuiltIns)) return true;
    }
    if (!IsNameChar(previous) && text.compare(i, 4, "new ") == 0) {
      // the constructor's call (a class's constructor sets up its object, whose class the statement is making)
      i += 3;
      while (i + 1 < text.size() && text[i + 1] != '(') ++i;
      previous = ' ';  // (its arguments are read as any others)
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) previous = c;
  }
  return false;
}

bool CAs1Decompiler::ChangesWhenRepeated(const ActionValue& value) {
  if (value.IsLiteralString() || value.m_bReadOnly) return false;
  const std::string& text = value.m_strText;
  char previous = ' ';  // the last character outside string literals that is not a blank
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = EndOfLiteral(text, i);
      previous = c;
      continue;
    }
    if (c == '(' && (IsNameChar(previous) || previous == ')' || previous == ']')) return true;  // a call
    if (c == '{') return true;  // an object literal or a function
    if (c == '[' && !(IsNameChar(previous) || previous == ')' || previous == ']')) return true;  // an array
    if (c == '=') {
      const char after = i + 1 < text.size() ? text[i + 1] : ' ';
      if (after != '=' && previous != '=' && previous != '!' && previous != '<' && previous != '>') return true;
    }
    if ((c == '+' || c == '-') && previous == c) return true;
    if (!IsNameChar(previous) && (text.compare(i, 4, "new ") == 0 || text.compare(i, 7, "delete ") == 0)) return true;
    if (c != ' ') previous = c;
  }
  return false;
}

void CAs1Decompiler::FindRegister0Reads() {
  const size_t n = m_actions.size();
  m_vecRegister0Read.assign(n + 1, false);
  bool read = false;
  for (size_t i = n; i-- > 0;) {
    const CAction& action = m_actions[i];
    if (StoresRegister0(i)) read = false;
    if (action.Op() == Avm1Op::Push) {
      CPushReader in(m_program.Data(action));
      CPushItem item;
      while (in.Next(item)) {
        if (item.m_nType == 4 && item.m_nIndex == 0) read = true;
      }
    }
    m_vecRegister0Read[i] = read;
  }
}

bool CAs1Decompiler::StoresRegister0(size_t i) const {
  const CAction& action = m_actions[i];
  return action.Op() == Avm1Op::StoreRegister && action.m_nLength > 0 && m_program.Data(action)[0] == 0;
}

bool CAs1Decompiler::PushesRegister0First(uint32_t i) const {
  if (i >= m_actions.size() || m_actions[i].Op() != Avm1Op::Push || m_actions[i].m_nLength < 2) return false;
  const auto data = m_program.Data(m_actions[i]);
  return data[0] == 4 && data[1] == 0;
}

bool CAs1Decompiler::PushesRegister0Once(uint32_t i) const {
  if (!PushesRegister0First(i) || m_vecRegister0Read[i + 1]) return false;
  // no other item of the push is register 0
  CPushReader in(m_program.Data(m_actions[i]));
  CPushItem item;
  size_t reads = 0;
  while (in.Next(item)) {
    if (item.m_nType == 4 && item.m_nIndex == 0) ++reads;
  }
  return reads == 1;
}

bool CAs1Decompiler::Scanned(int depth, size_t chars) {
  if (m_nOrderBudget < 0) return false;
  m_nOrderBudget -= static_cast<int64_t>(chars) + 1;
  if (m_nOrderBudget >= 0) return true;
  Emit(depth, "// from here on the values held across statements are not checked for the order they are evaluated in");
  return false;
}

ActionValue CAs1Decompiler::ReadOf(const std::string& target) {
  ActionValue read;
  read.m_nKind = kValueExpression;
  read.m_strText = target;
  read.m_nSerial = m_ctx.NewSerial();
  return read;
}

std::string CAs1Decompiler::NewTemporary(bool used) {
  if (m_strTempPrefix.empty()) {
    // a name the movie does not use
    const std::string_view bytes(reinterpret_cast<const char*>(m_program.m_pBytes), m_program.m_nEndOffset);
    m_strTempPrefix = "_tmp";
    while (bytes.find(m_strTempPrefix) != std::string_view::npos) m_strTempPrefix.insert(0, "_");
  }
  m_vecTempUsed.push_back(used);
  return m_strTempPrefix + std::to_string(++m_nTemps);
}

size_t CAs1Decompiler::BlockBase() const {
  return m_vecBlockBases.empty() ? m_nFloor : std::max(m_nFloor, m_vecBlockBases.back().second);
}

void CAs1Decompiler::KeepReadsBelow(int depth, size_t end) {
  for (size_t k = BlockBase(); k < std::min(end, m_ctx.Depth()); ++k) {
    const ActionValue& v = m_ctx.At(k);
    if (v.IsLiteralString() || v.m_bEnumeration) continue;
    if (!Scanned(depth, v.m_strText.size())) return;
    if (!ChangesWhenRepeated(v) && ReadsAVariable(v)) Spill(depth, v);
  }
}

void CAs1Decompiler::Spill(int depth, const ActionValue& value) {
  const size_t base = BlockBase();
  if (CallsCode(value) && m_ctx.Depth() > base && Scanned(depth, m_ctx.Depth() - base)) {
    // the values below it were read before the call (a copy in register 0 only: all on the stack were)
    size_t first = base;
    while (first < m_ctx.Depth() && m_ctx.At(first).m_nSerial != value.m_nSerial) ++first;
    KeepReadsBelow(depth, first);
  }
  const uint32_t serial = value.m_nSerial;
  const bool numeric = value.m_bNumeric;  // value may be one of the copies replaced
  std::string text = value.m_strText;
  StripParens(text);
  const std::string name = NewTemporary(false);
  Emit(depth, "var " + name + " = " + text + ";");
  auto replace = [&](ActionValue& v) {
    v = ReadOf(name);
    v.m_nSerial = serial;
    v.m_bNumeric = numeric;
  };
  for (size_t k = m_nFloor; k < m_ctx.Depth(); ++k) {
    if (m_ctx.At(k).m_nSerial == serial) replace(m_ctx.At(k));
  }
  ActionValue zero = m_ctx.Register(0);
  if (!zero.m_bDeclared && zero.m_nSerial == serial) {
    replace(zero);
    m_ctx.SetRegister(0, zero);
  }
}

void CAs1Decompiler::Settle(int depth, const std::string& writes, uint32_t exempt, bool leftovers) {
  if (m_ctx.Depth() <= m_nFloor && writes.empty()) return;
  // what the waiting values do happens first, in their order
  for (size_t k = m_nFloor; k < m_ctx.Depth(); ++k) {
    ActionValue& v = m_ctx.At(k);
    if (v.m_bEnumeration || v.IsLiteralString()) continue;
    if (!Scanned(depth, v.m_strText.size()) && !leftovers) return;
    if (!ChangesWhenRepeated(v)) continue;
    if (!v.m_strAssigned.empty() && !v.m_bOldValue && !StartsWith(v.m_strText, "var ")) {
      // an assignment: it is made here, and the value reads what it assigned
      std::string text = v.m_strText;
      StripParens(text);
      const uint32_t serial = v.m_nSerial;
      const std::string target = v.m_strAssigned;
      if (CallsCode(v)) KeepReadsBelow(depth, k);
      Emit(depth, text + ";");
      m_ctx.At(k) = ReadOf(target);
      m_ctx.At(k).m_nSerial = serial;
      continue;
    }
    Spill(depth, v);
  }
  if (writes.empty()) return;
  const bool any = writes == kAnyVariable;
  auto reads = [&](const ActionValue& v) { return any ? ReadsAVariable(v) : ReadsName(v.m_strText, writes); };
  // the values that read what the statement writes keep what they read
  for (size_t k = BlockBase(); k < m_ctx.Depth(); ++k) {
    const ActionValue& v = m_ctx.At(k);
    if (v.m_bEnumeration || v.IsLiteralString() || v.m_nSerial == exempt) continue;
    if (!Scanned(depth, v.m_strText.size())) return;
    if (reads(v)) Spill(depth, v);
  }
  // so does register 0 when it is read again before it is stored (not across a call: whether a later read of it
  // reads this store the order of the actions does not tell)
  const ActionValue& zero = m_ctx.Register(0);
  if (any || zero.m_bDeclared || zero.IsLiteralString() || zero.m_nSerial == exempt) return;
  if (!m_vecRegister0Read[std::min<size_t>(m_nCurrent + 1, m_actions.size())]) return;
  if (!Scanned(depth, zero.m_strText.size()) || !reads(zero)) return;
  ActionValue named = zero;
  StripParens(named.m_strText);
  m_ctx.AssignRegister(0, named);
  Emit(depth, named.m_strText + ";");
}

void CAs1Decompiler::Assign(int depth, const std::string& target, const ActionValue& value, const std::string& text) {
  const bool step = value.m_nStep != 0 && value.m_strStepped == target;
  const bool declares = StartsWith(text, "var ");
  // The value as the expression of the assignment: "++x", "(x = e)".
  auto moveInto = [&](ActionValue& copy) {
    const uint32_t serial = copy.m_nSerial;
    copy = ReadOf(step ? (value.m_nStep > 0 ? "++" : "--") + target : "(" + text + ")");
    copy.m_nSerial = serial;
    copy.m_strAssigned = target;
    if (step) {  // made as a statement, it prints as "x++"
      copy.m_nStep = value.m_nStep;
      copy.m_strStepped = target;
    }
  };
  // A function is assigned as a statement of its own, and its copies read the target after it.
  const bool function = value.m_strText.compare(0, 9, "function(") == 0 && !ChangesWhenRepeated(ReadOf(target));
  if (!declares && !target.empty() && value.m_nSerial != 0 && !function) {
    // a copy of the value on the stack: the source used the assignment as a value there
    for (size_t k = m_ctx.Depth(); k-- > m_nFloor;) {
      ActionValue& copy = m_ctx.At(k);
      if (copy.m_nSerial != value.m_nSerial || copy.m_bEnumeration) continue;
      moveInto(copy);
      return;
    }
    // register 0 holding it, read right after
    ActionValue zero = m_ctx.Register(0);
    if (m_nCurrent > 0 && StoresRegister0(m_nCurrent - 1) && !zero.m_bDeclared &&
        zero.m_nSerial == value.m_nSerial && PushesRegister0First(m_nCurrent + 1)) {
      moveInto(zero);
      m_ctx.SetRegister(0, zero);
      return;
    }
  }
  if (!declares && step) {
    // the value read just before the step: it was read first, and the step came after it
    auto postfix = [&](ActionValue& read) {
      read.m_strText = target + (value.m_nStep > 0 ? "++" : "--");
      read.m_strAssigned = target;
      read.m_bOldValue = true;
    };
    bool readBefore = false;
    for (size_t k = m_ctx.Depth(); k-- > m_nFloor;) {
      ActionValue& v = m_ctx.At(k);
      if (v.m_bEnumeration || v.IsLiteralString()) continue;
      if (!Scanned(depth, v.m_strText.size())) break;
      if (!ReadsName(v.m_strText, target)) continue;
      readBefore = true;
      if (v.m_strText != target || ChangesWhenRepeated(v)) break;
      postfix(v);
      return;
    }
    // or register 0, read once right after
    ActionValue zero = m_ctx.Register(0);
    if (!readBefore && !zero.m_bDeclared && zero.m_strText == target && zero.m_strAssigned.empty() &&
        PushesRegister0Once(m_nCurrent + 1)) {
      postfix(zero);
      m_ctx.SetRegister(0, zero);
      return;
    }
  }
  // Register 0 holding the value is read again after the assignment: it reads the target then, unless reading
  // the target again would do more than read it.
  const ActionValue zero = m_ctx.Register(0);
  const bool zeroHolds = !zero.m_bDeclared && value.m_nSerial != 0 && zero.m_nSerial == value.m_nSerial;
  ActionValue targetRead = ReadOf(target);
  if (zeroHolds && (target.empty() || ChangesWhenRepeated(targetRead)) && ChangesWhenRepeated(zero) &&
      m_vecRegister0Read[std::min<size_t>(m_nCurrent + 1, m_actions.size())]) {
    // both do something: register 0 takes the value first, and the target is assigned from it
    ActionValue named = zero;
    StripParens(named.m_strText);
    Settle(depth, "", 0);
    m_ctx.AssignRegister(0, named);
    Emit(depth, named.m_strText + ";");
    ActionValue fromRegister = value;
    fromRegister.m_strText = m_ctx.Register(0).m_strText;
    fromRegister.m_nKind = kValueExpression;
    fromRegister.m_nStep = 0;
    Settle(depth, target, value.m_nSerial);
    Emit(depth, AssignText(target, fromRegister) + ";");
    return;
  }
  // (a value that calls code may write any variable on its way; a declaration of a register that keeps a call's
  // value stands where the value was used: the values waiting are of that expression)
  Settle(depth, CallsCode(value) && !declares ? kAnyVariable : target, value.m_nSerial);
  Emit(depth, text + ";");
  if (target.empty() || ChangesWhenRepeated(targetRead)) return;
  if (zeroHolds && (ChangesWhenRepeated(zero) || ReadsName(zero.m_strText, target))) m_ctx.SetRegister(0, targetRead);
  if (!function) return;
  for (size_t k = m_nFloor; k < m_ctx.Depth(); ++k) {
    if (m_ctx.At(k).m_nSerial == value.m_nSerial) m_ctx.At(k) = ReadOf(target);
  }
}

void CAs1Decompiler::DropUnusedTemporaries() {
  if (m_vecTempUsed.empty()) return;
  // a temporary nothing read holds a value the source did not use: its statement is the expression alone
  const std::string head = "var " + m_strTempPrefix;
  std::string out;
  out.reserve(m_out.size());
  size_t from = 0;
  for (size_t at = m_out.find(head); at != std::string::npos; at = m_out.find(head, at + head.size())) {
    size_t end = at + head.size(), n = 0;
    while (end < m_out.size() && m_out[end] >= '0' && m_out[end] <= '9' && n <= m_vecTempUsed.size())
      n = n * 10 + static_cast<size_t>(m_out[end++] - '0');
    if (n == 0 || n > m_vecTempUsed.size() || m_vecTempUsed[n - 1] || m_out.compare(end, 3, " = ") != 0) continue;
    // (the value alone would read as a block or a declaration)
    if (ReadsAsBlockOrDeclaration(std::string_view(m_out).substr(end + 3))) continue;
    out.append(m_out, from, at - from);
    from = end + 3;
  }
  if (from == 0) return;
  out.append(m_out, from, std::string::npos);
  m_out.swap(out);
}

// How much of a movie's source reads the same in the decompiled text: the share of the source's lines whose
// normalised text is a line of the decompiled text too. Normalising drops comments, blanks, the braces and the
// semicolon that end or start a line, `var`, type annotations, and makes every local name one word (the names the
// source declares with var or as parameters, and the decompiler's _localN, _local_N and paramN), so that a line
// counts when it differs from the source only in what the movie does not keep.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace source_lines {

inline bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The text without // and /* */ comments; string literals kept whole.
inline std::string WithoutComments(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      for (++i; i < s.size() && s[i] != c && s[i] != '\n'; ++i) {
        if (s[i] == '\\') ++i;
      }
      out.append(s, start, (i < s.size() ? i + 1 : s.size()) - start);
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      for (size_t k = i; k < (end == std::string::npos ? s.size() : end); ++k) {
        if (s[k] == '\n') out += '\n';  // lines keep their numbers
      }
      i = end == std::string::npos ? s.size() : end + 1;
      continue;
    }
    out += c;
  }
  return out;
}

// The names a source declares as locals: `var x`, and the parameters of `function f(a, b:int = 0, ...rest)`.
inline std::set<std::string> LocalNames(const std::string& code) {
  std::set<std::string> out;
  auto wordAt = [&](size_t& i) {
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    const size_t start = i;
    while (i < code.size() && IsWordChar(code[i])) ++i;
    return code.substr(start, i - start);
  };
  for (size_t at = 0; at < code.size(); ++at) {
    if (at > 0 && IsWordChar(code[at - 1])) continue;
    if (code.compare(at, 3, "var") == 0 && at + 3 < code.size() && !IsWordChar(code[at + 3])) {
      size_t i = at + 3;
      const std::string name = wordAt(i);
      if (!name.empty()) out.insert(name);
    } else if (code.compare(at, 8, "function") == 0 && at + 8 < code.size() && !IsWordChar(code[at + 8])) {
      size_t i = code.find('(', at);
      if (i == std::string::npos) continue;
      const size_t close = code.find(')', i);
      if (close == std::string::npos) continue;
      for (size_t p = i + 1; p < close;) {
        while (p < close && (code[p] == '.' || std::isspace(static_cast<unsigned char>(code[p])))) ++p;
        const std::string name = wordAt(p);
        if (!name.empty()) out.insert(name);
        const size_t comma = code.find(',', p);
        if (comma == std::string::npos || comma > close) break;
        p = comma + 1;
      }
    }
  }
  return out;
}

inline bool IsDecompilerLocal(const std::string& word) {
  size_t digits = 0;
  if (word.rfind("_local_", 0) == 0) digits = 7;
  else if (word.rfind("_local", 0) == 0) digits = 6;
  else if (word.rfind("param", 0) == 0) digits = 5;
  else return false;
  if (word.size() == digits) return false;
  for (size_t k = digits; k < word.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(word[k]))) return false;
  }
  return true;
}

// One line normalised; "" when nothing but punctuation is left.
inline std::string NormaliseLine(const std::string& line, const std::set<std::string>& locals) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '"' || c == '\'') {  // literals stay as they are
      const size_t start = i;
      for (++i; i < line.size() && line[i] != c; ++i) {
        if (line[i] == '\\') ++i;
      }
      i = i < line.size() ? i + 1 : line.size();
      out.append(line, start, i - start);
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (IsWordChar(c) && (i == 0 || !IsWordChar(line[i - 1]))) {
      size_t end = i;
      while (end < line.size() && IsWordChar(line[end])) ++end;
      const std::string word = line.substr(i, end - i);
      i = end;
      if (word == "var" || word == "const") continue;
      out += !std::isdigit(static_cast<unsigned char>(word[0])) && (locals.count(word) || IsDecompilerLocal(word))
                 ? "$L"
                 : word;
      continue;
    }
    if (c == ':' && !out.empty() && (IsWordChar(out.back()) || out.back() == ')') &&
        !(i + 1 < line.size() && line[i + 1] == ':')) {
      // a type annotation: `:Type`, `:*`, `:a.b.C`, `:Vector.<T>`
      size_t k = i + 1;
      while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
      const size_t typeStart = k;
      if (k < line.size() && line[k] == '*') {
        ++k;
      } else {
        while (k < line.size() && (IsWordChar(line[k]) || line[k] == '.' || line[k] == '<' || line[k] == '>' ||
                                   line[k] == '*'))
          ++k;
      }
      if (k > typeStart && !std::isdigit(static_cast<unsigned char>(line[typeStart]))) {
        i = k;
        continue;
      }
    }
    out += c;
    ++i;
  }
  // braces and semicolons at either end belong to the layout
  size_t from = 0, to = out.size();
  while (from < to && (out[from] == '{' || out[from] == '}' || out[from] == ';')) ++from;
  while (to > from && (out[to - 1] == '{' || out[to - 1] == '}' || out[to - 1] == ';')) --to;
  out = out.substr(from, to - from);
  bool word = false;
  for (const char ch : out) word = word || IsWordChar(ch) || ch == '"' || ch == '\'';
  return word ? out : std::string();
}

inline std::vector<std::string> NormalisedLines(const std::string& text, const std::set<std::string>& locals) {
  std::vector<std::string> out;
  const std::string code = WithoutComments(text);
  size_t pos = 0;
  while (pos <= code.size()) {
    size_t end = code.find('\n', pos);
    if (end == std::string::npos) end = code.size();
    std::string line = NormaliseLine(code.substr(pos, end - pos), locals);
    if (!line.empty()) out.push_back(std::move(line));
    pos = end + 1;
  }
  return out;
}

// Source lines, and how many of them are a line of the decompiled text.
struct LineShare {
  size_t lines = 0, found = 0;
  void Add(const LineShare& other) {
    lines += other.lines;
    found += other.found;
  }
  double Percent() const { return lines ? 100.0 * static_cast<double>(found) / static_cast<double>(lines) : 0.0; }
};

inline LineShare MeasureLines(const std::vector<std::string>& sources, const std::string& decompiled) {
  std::set<std::string> locals;
  for (const std::string& source : sources) {
    const std::set<std::string> names = LocalNames(WithoutComments(source));
    locals.insert(names.begin(), names.end());
  }
  const std::vector<std::string> lines = NormalisedLines(decompiled, locals);
  const std::set<std::string> known(lines.begin(), lines.end());
  LineShare share;
  for (const std::string& source : sources) {
    for (const std::string& line : NormalisedLines(source, locals)) {
      ++share.lines;
      if (known.count(line)) ++share.found;
    }
  }
  return share;
}

// The jumps a structurer must recover, in the code of a text (comments and string literals taken out by the
// caller): break and continue naming a label, every continue, else if, and the labelled statements that a break
// or continue names. Per movie the decompiled text holds at least as many of each as the source.
struct JumpCounts {
  static constexpr const char* kNames[] = {"break label", "continue", "else if", "labelled statement"};
  size_t counts[4] = {};
};

inline JumpCounts CountJumps(const std::string& code) {
  JumpCounts out;
  auto wordAt = [&](size_t at, const char* word) {
    const size_t n = std::char_traits<char>::length(word);
    return code.compare(at, n, word) == 0 && (at == 0 || !IsWordChar(code[at - 1])) &&
           (at + n >= code.size() || !IsWordChar(code[at + n]));
  };
  auto skipBlanks = [&](size_t at) {
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at]))) ++at;
    return at;
  };
  auto wordFrom = [&](size_t at) {
    size_t end = at;
    while (end < code.size() && IsWordChar(code[end])) ++end;
    return code.substr(at, end - at);
  };
  std::set<std::string> named;  // the labels that a break or continue names
  for (size_t at = 0; at < code.size(); ++at) {
    if (!IsWordChar(code[at]) || (at > 0 && IsWordChar(code[at - 1]))) continue;
    const bool isBreak = wordAt(at, "break"), isContinue = wordAt(at, "continue");
    if (isBreak || isContinue) {
      size_t next = at + (isBreak ? 5 : 8);  // the label on the same line (a line break ends the statement)
      while (next < code.size() && (code[next] == ' ' || code[next] == '\t')) ++next;
      const std::string label = next < code.size() && IsWordChar(code[next]) ? wordFrom(next) : "";
      if (isContinue) ++out.counts[1];
      if (!label.empty()) {
        if (isBreak) ++out.counts[0];
        named.insert(label);
      }
    } else if (wordAt(at, "else") && wordAt(skipBlanks(at + 4), "if")) {
      ++out.counts[2];
    }
  }
  // a label: a name followed by a colon where a statement starts (after ; { } or at the start of a line)
  for (size_t at = 0; at < code.size(); ++at) {
    if (!IsWordChar(code[at]) || (at > 0 && IsWordChar(code[at - 1]))) continue;
    size_t before = at;
    while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
    if (before > 0 && std::string_view(";{}\n").find(code[before - 1]) == std::string_view::npos) continue;
    const std::string word = wordFrom(at);
    const size_t colon = skipBlanks(at + word.size());
    if (colon < code.size() && code[colon] == ':' && (colon + 1 >= code.size() || code[colon + 1] != ':') &&
        named.count(word))
      ++out.counts[3];
  }
  return out;
}

}  // namespace source_lines

// Every AS3 movie of the corpus: each class decompiles with balanced braces, no empty if the code does not have and
// no goto comment but the known ones; and for the movies that ship their source, every class, method and field it
// declares and every string passed to trace appears in the text, with at least as many &&, ||, ++, -- and ? as the
// source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/actionscript/goto_comments.h"
#include "tests/actionscript/parse_check.h"
#include "tests/actionscript/source_lines.h"
#include "tests/support/corpus.h"

namespace fs = std::filesystem;

namespace {

struct MovieText {
  bool loaded = false;
  std::string text;                     // every class
  std::string units;                    // every class, each followed by a line holding a form feed
  std::vector<std::string> unbalanced;  // classes whose braces do not balance
  size_t classes = 0;
  std::set<std::string> poolStrings;    // every string of every ABC block
  size_t emptyBranches = 0;             // tests in the code that skip nothing: the empty ifs it may print
};

// The conditional branches of every method body whose two ways, past what does nothing and past jumps, go on
// at the same instruction, or whose way on is only a jump (an empty block before an else if).
size_t EmptyBranches(const CAbcModel& model) {
  size_t count = 0;
  for (const auto& method : model.m_vecMethods) {
    if (!method || !method->m_bHasBody) continue;
    const CAvm2Code code(method->m_vecCode.data(), method->m_vecCode.size());
    auto goesOnAt = [&](int64_t offset) {  // the offset of the first instruction reached that does something
      for (int hops = 0; hops < 16; ++hops) {
        int64_t i = code.IndexOf(offset);
        if (i < 0) return offset;
        while (static_cast<size_t>(i) < code.size() && Avm2DoesNothing(code[static_cast<size_t>(i)].m_nOpcode)) ++i;
        if (static_cast<size_t>(i) >= code.size()) return static_cast<int64_t>(method->m_vecCode.size());
        const Avm2Instruction x = code[static_cast<size_t>(i)];
        if (!x.IsJump()) return static_cast<int64_t>(x.m_nOffset);
        offset = x.m_nTarget;
      }
      return offset;
    };
    auto jumpsOn = [&](int64_t offset) {  // the first instruction there that does something is a jump
      int64_t i = code.IndexOf(offset);
      while (i >= 0 && static_cast<size_t>(i) < code.size() && Avm2DoesNothing(code[static_cast<size_t>(i)].m_nOpcode)) ++i;
      return i >= 0 && static_cast<size_t>(i) < code.size() && code[static_cast<size_t>(i)].IsJump();
    };
    for (size_t i = 0; i < code.size(); ++i) {
      const Avm2Instruction ins = code[i];
      if (ins.IsConditional() && (goesOnAt(ins.m_nTarget) == goesOnAt(ins.m_nEnd) || jumpsOn(ins.m_nEnd))) ++count;
    }
  }
  return count;
}

MovieText DecompileMovie(const std::string& path) {
  MovieText out;
  CInputScript doc;
  doc.ResetScript(nullptr, path.c_str());
  if (doc.Load(OpenSwf) != LoadResult::Loaded) return out;
  out.loaded = true;
  for (const auto& model : doc.m_vecAbcModels) {
    out.poolStrings.insert(model->m_vecStrings.begin(), model->m_vecStrings.end());
    out.emptyBranches += EmptyBranches(*model);
  }
  for (const auto& script : doc.m_Items.m_vecScripts) {
    if (script->m_nOwnerType != 13 || !script->m_pAbcModel || !script->m_pActionRecord) continue;
    const auto* trait = static_cast<const AbcTrait*>(script->m_pActionRecord);
    // A definition private to its file is printed in the file of the script's main definition too: counted there.
    const AbcNsSet* ns = trait->m_pName ? trait->m_pName->m_pNsList.get() : nullptr;
    if (ns && !ns->m_vecNamespaces.empty() && ns->m_vecNamespaces[0] && ns->m_vecNamespaces[0]->m_nKind == kNsPrivate)
      continue;
    const std::string text = As3ScriptText(*script->m_pAbcModel, *trait);
    ++out.classes;
    if (!as3_test::BracesBalance(text)) out.unbalanced.push_back(trait->FullName());
    out.text += text;
    out.units += text + "\n\f\n";
  }
  return out;
}

// --- the source side ------------------------------------------------------------------------------------------

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The operators that a decompiler loses when it gets the flow of the code wrong, and the if statements whose
// body is empty, in a text's code (comments, string literals and, in a source, regular expressions and the
// comments, character data and processing instructions of XML literals left out).
constexpr const char* kOperators[] = {"&&", "||", "++", "--", "?"};
struct CodeCounts {
  size_t operators[5] = {};
  size_t emptyIfs = 0;
};

// What a source declares, the strings its trace calls are given, and what its code counts.
struct SourceFacts {
  std::set<std::string> names;  // classes, interfaces, member and top-level functions, fields
  std::vector<std::string> traceStrings;
  CodeCounts counts;
  source_lines::JumpCounts jumps;
};

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

void ScanSource(const std::string& src, SourceFacts& facts) {
  // Block kinds: 'c' class body, 'p' package, 'f' function body, 'b' other.
  std::vector<char> blocks;
  char pending = 'b';
  std::vector<std::pair<size_t, int>> traceStarts;  // position of a trace call's '(' and its paren depth
  int parenDepth = 0;
  std::string word, lastWord;
  auto atMemberLevel = [&]() { return blocks.empty() || blocks.back() == 'c' || blocks.back() == 'p'; };
  auto nextIdent = [&](size_t& i) {
    while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
    std::string name;
    while (i < src.size() && IsIdent(src[i])) name += src[i++];
    return name;
  };
  for (size_t i = 0; i < src.size();) {
    const char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      const size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? src.size() : end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string value;
      size_t j = i + 1;
      for (; j < src.size() && src[j] != c && src[j] != '\n'; ++j) {
        if (src[j] == '\\' && j + 1 < src.size()) {
          const char e = src[++j];
          switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'u':
              if (j + 4 < src.size()) {
                AppendUtf8(value, static_cast<uint32_t>(std::stoul(src.substr(j + 1, 4), nullptr, 16)));
                j += 4;
              }
              break;
            default: value += e;
          }
        } else {
          value += src[j];
        }
      }
      if (!traceStarts.empty()) facts.traceStrings.push_back(value);
      i = j + 1;
      continue;
    }
    if (IsIdent(c)) {
      size_t j = i;
      word.clear();
      while (j < src.size() && IsIdent(src[j])) word += src[j++];
      if ((word == "class" || word == "interface") && lastWord != "." ) {
        size_t k = j;
        const std::string name = nextIdent(k);
        if (!name.empty()) facts.names.insert(name);
        pending = 'c';
      } else if (word == "package") {
        pending = 'p';
      } else if (word == "function") {
        size_t k = j;
        std::string name = nextIdent(k);
        if (name == "get" || name == "set") {
          size_t m = k;
          const std::string after = nextIdent(m);
          if (!after.empty()) name = after;
        }
        if (!name.empty() && atMemberLevel()) facts.names.insert(name);
        pending = 'f';
      } else if ((word == "var" || word == "const") && atMemberLevel()) {
        size_t k = j;
        const std::string name = nextIdent(k);
        if (!name.empty()) facts.names.insert(name);
      } else if (word == "trace") {
        size_t k = j;
        while (k < src.size() && std::isspace(static_cast<unsigned char>(src[k]))) ++k;
        if (k < src.size() && src[k] == '(') {
          traceStarts.push_back({k, parenDepth});
          ++parenDepth;
          i = k + 1;
          lastWord = word;
          continue;
        }
      }
      lastWord = word;
      i = j;
      continue;
    }
    if (c == '(') ++parenDepth;
    if (c == ')') {
      --parenDepth;
      if (!traceStarts.empty() && traceStarts.back().second == parenDepth) traceStarts.pop_back();
    }
    if (c == '{') {
      blocks.push_back(pending);
      pending = 'b';
    } else if (c == '}') {
      if (!blocks.empty()) blocks.pop_back();
    } else if (c == ';') {
      pending = 'b';
    }
    lastWord = std::string(1, c);
    ++i;
  }
}

// The code of a text: each string literal becomes "" and each regular expression literal R; the comments of a
// source go, those of decompiled text become #.
std::string CodeOnly(const std::string& text, bool source) {
  std::string out;
  char previous = '(';  // the last character of code: tells a regular expression from a division
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    auto skipTo = [&](const char* end) {
      const size_t at = text.find(end, i);
      i = at == std::string::npos ? text.size() : at + std::strlen(end);
    };
    // A comment of the decompiler's (a goto, a label, what was left out) is content: it stays as a mark.
    if (text.compare(i, 2, "//") == 0) {
      skipTo("\n");
      out += source ? "\n" : "#\n";
      continue;
    }
    if (text.compare(i, 2, "/*") == 0) {
      skipTo("*/");
      out += source ? " " : "#";
      continue;
    }
    if (source && text.compare(i, 4, "<!--") == 0) {
      skipTo("-->");
      continue;
    }
    if (source && text.compare(i, 9, "<![CDATA[") == 0) {
      skipTo("]]>");
      continue;
    }
    if (source && text.compare(i, 2, "<?") == 0) {
      skipTo("?>");
      continue;
    }
    const bool regex = source && c == '/' && std::strchr("(,=:[!&|?{};", previous) != nullptr;
    if (c == '"' || c == '\'' || regex) {
      size_t j = i + 1;
      while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      out += regex ? "R" : "\"\"";
      previous = '"';
      i = j + 1;
      continue;
    }
    out += c;
    if (!std::isspace(static_cast<unsigned char>(c))) previous = c;
    ++i;
  }
  return out;
}

bool EndsWithWord(const std::string& text, size_t end, const char* word) {
  const size_t n = std::strlen(word);
  return end >= n && text.compare(end - n, n, word) == 0 && (end == n || !IsIdent(text[end - n - 1]));
}

// The counts of a text's code. An &&, || or ? right after a constant (a literal, true, false, null) is what a
// compiler works out itself: it is not counted.
CodeCounts Count(const std::string& code) {
  CodeCounts counts;
  for (size_t k = 0; k < 5; ++k) {
    const std::string op = kOperators[k];
    for (size_t at = code.find(op); at != std::string::npos; at = code.find(op, at + op.size())) {
      size_t before = at;
      while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
      // the word, number or string before: the whole left operand when an operator or a bracket comes first
      size_t start = before;
      if (start > 0 && code[start - 1] == '"') {
        start -= start >= 2 && code[start - 2] == '"' ? 2 : 1;
      } else {
        while (start > 0 && (IsIdent(code[start - 1]) || code[start - 1] == '.')) --start;
      }
      const bool literal = before > start && (code[before - 1] == '"' || std::isdigit(static_cast<unsigned char>(code[start])) ||
                                              EndsWithWord(code, before, "true") || EndsWithWord(code, before, "false") ||
                                              EndsWithWord(code, before, "null"));
      size_t left = start;
      while (left > 0 && std::isspace(static_cast<unsigned char>(code[left - 1]))) --left;
      const bool assigned = left >= 2 && code[left - 1] == '=' && !std::strchr("=!<>", code[left - 2]);
      const bool alone = left == 0 || std::strchr("(,:?;{}[", code[left - 1]) != nullptr || assigned ||
                         EndsWithWord(code, left, "return");
      const bool constant = literal && alone;
      if (constant && k != 2 && k != 3) continue;
      ++counts.operators[k];
    }
  }
  // if (...) followed by an empty block or an empty statement
  for (size_t at = code.find("if"); at != std::string::npos; at = code.find("if", at + 2)) {
    if ((at > 0 && IsIdent(code[at - 1])) || (at + 2 < code.size() && IsIdent(code[at + 2]))) continue;
    size_t p = at + 2;
    while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
    if (p >= code.size() || code[p] != '(') continue;
    int depth = 0;
    for (; p < code.size(); ++p) {
      if (code[p] == '(') ++depth;
      if (code[p] == ')' && --depth == 0) break;
    }
    ++p;
    while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
    if (p < code.size() && code[p] == ';') {
      ++counts.emptyIfs;
      continue;
    }
    if (p >= code.size() || code[p] != '{') continue;
    ++p;
    while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
    if (p < code.size() && code[p] == '}') ++counts.emptyIfs;
  }
  return counts;
}

std::vector<fs::path> SourcesOf(const fs::path& movie) {
  std::vector<fs::path> out;
  const fs::path dir = movie.parent_path();
  for (const char* name : {"Test.as", "test.as"}) {
    if (fs::exists(dir / name)) out.push_back(dir / name);
  }
  std::error_code ec;
  if (fs::is_directory(dir / "src", ec)) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "src", ec)) {
      if (entry.is_regular_file() && entry.path().extension() == ".as") out.push_back(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The reason a movie fails the source check; "" when it passes. The decompiled code holds at least as many of
// each operator as the source (short circuits, increments, conditional expressions kept), of each labelled break,
// continue, else if and labelled statement, and no more empty ifs.
std::string SourceCheck(const MovieText& movie, const SourceFacts& facts) {
  // A name or string that no ABC block holds was not compiled into this movie (the source beside it is newer
  // or older than the movie): nothing a decompiler could show.
  for (const std::string& name : facts.names) {
    if (!movie.poolStrings.count(name)) continue;
    if (movie.text.find(name) == std::string::npos) return "declared name missing: " + name;
  }
  for (const std::string& s : facts.traceStrings) {
    if (!movie.poolStrings.count(s)) continue;
    if (movie.text.find(QuoteString(s)) == std::string::npos) return "trace string missing: " + QuoteString(s);
  }
  const CodeCounts decompiled = Count(CodeOnly(movie.text, false));
  for (size_t k = 0; k < 5; ++k) {
    if (decompiled.operators[k] < facts.counts.operators[k]) {
      return std::string("fewer ") + kOperators[k] + " than the source: " + std::to_string(decompiled.operators[k]) +
             " of " + std::to_string(facts.counts.operators[k]);
    }
  }
  // the jumps of the source come back as the statements they were: no goto stands for a break or continue
  const source_lines::JumpCounts jumps = source_lines::CountJumps(CodeOnly(movie.text, false));
  for (size_t k = 0; k < std::size(jumps.counts); ++k) {
    if (jumps.counts[k] < facts.jumps.counts[k]) {
      return std::string("fewer ") + source_lines::JumpCounts::kNames[k] + " than the source: " +
             std::to_string(jumps.counts[k]) + " of " + std::to_string(facts.jumps.counts[k]);
    }
  }
  if (decompiled.emptyIfs > facts.counts.emptyIfs) {
    return "empty if blocks the source does not have: " + std::to_string(decompiled.emptyIfs) + ", source " +
           std::to_string(facts.counts.emptyIfs);
  }
  return "";
}

// Movies with sources that fail the check, each with the reason it cannot pass. Kept up to date by the test: a
// movie that passes while listed fails it as much as one that fails while not listed.
const std::map<std::string, std::string> kKnownSourceFailures = {
    {"ruffle/tests/tests/swfs/avm2/localconnection/test.swf",
     "an else if chain whose every branch returns: the compiler writes it as it writes ifs one after the other, "
     "and it prints as those"},
    {"ruffle/tests/tests/swfs/avm2/xml_normalize/test.swf",
     "an else if chain whose every branch returns: the compiler writes it as it writes ifs one after the other, "
     "and it prints as those"},
};

// The share of the sources' lines that read the same in the decompiled text (source_lines.h), over every movie
// checked: it may rise, never fall below this.
constexpr double kLineSharePercent = 75.41;

// The movies whose text keeps goto comments: the code of every compiler the corpus holds prints without them.
const std::map<std::string, as_test::KnownGotos> kKnownGotos = {
    {"ruffle/tests/tests/swfs/from_shumway/esc/test.swf",
     {1, "a self-hosted compiler's switch: each case tests, then jumps over the next test into the next body"}},
};

bool UseMovie(const testing_support::CorpusMovie& m) { return m.script == "AS3" && m.signature != "none"; }

}  // namespace

// ... and reads back as code: acorn parses every class (as3_parse_known.txt lists the movies that do not yet).
TEST(As3Corpus, EveryClassDecompilesWithBalancedBraces) {
  const auto& movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  size_t count = 0, classes = 0, gotos = 0;
  parse_check::CParseCheck parsed("as3_parse_known.txt");
  for (const auto& m : movies) {
    if (!UseMovie(m)) continue;
    const MovieText text = DecompileMovie(m.path);
    ++count;
    classes += text.classes;
    if (text.loaded) parsed.Add(m.localPath, text.units);
    EXPECT_TRUE(text.unbalanced.empty()) << m.localPath << ": " << text.unbalanced.front();
    // An if with an empty block is one the code has: a test that skips nothing.
    EXPECT_LE(Count(CodeOnly(text.text, false)).emptyIfs, text.emptyBranches) << m.localPath;
    // Every branch of compiled code is a statement; a listed movie keeps exactly its known goto comments.
    const size_t movieGotos = as_test::GotoComments(text.text);
    gotos += movieGotos;
    const auto known = kKnownGotos.find(m.localPath);
    EXPECT_EQ(movieGotos, known == kKnownGotos.end() ? 0 : known->second.count)
        << m.localPath << ": goto comments (the list of known ones says how many stay, and why)";
  }
  std::printf("%zu AS3 movies, %zu classes, %zu goto comments\n", count, classes, gotos);
  parsed.Finish();
}

TEST(As3Corpus, SourceCheck) {
  const auto& movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  size_t checked = 0, passed = 0, unloadable = 0;
  source_lines::LineShare lines;
  for (const auto& m : movies) {
    if (!UseMovie(m)) continue;
    const auto sources = SourcesOf(m.path);
    if (sources.empty()) continue;
    SourceFacts facts;
    std::vector<std::string> sourceTexts;
    for (const auto& src : sources) {
      const std::string text = ReadFile(src);
      sourceTexts.push_back(text);
      ScanSource(text, facts);
      const std::string code = CodeOnly(text, true);
      const CodeCounts counts = Count(code);
      for (size_t k = 0; k < 5; ++k) facts.counts.operators[k] += counts.operators[k];
      const source_lines::JumpCounts jumps = source_lines::CountJumps(code);
      for (size_t k = 0; k < std::size(jumps.counts); ++k) facts.jumps.counts[k] += jumps.counts[k];
      facts.counts.emptyIfs += counts.emptyIfs;
    }
    const MovieText text = DecompileMovie(m.path);
    if (!text.loaded) {
      ++unloadable;  // the loader's business, not the decompiler's
      continue;
    }
    ++checked;
    lines.Add(source_lines::MeasureLines(sourceTexts, text.text));
    const std::string reason = SourceCheck(text, facts);
    const auto known = kKnownSourceFailures.find(m.localPath);
    if (reason.empty()) ++passed;
    if (known == kKnownSourceFailures.end()) {
      EXPECT_EQ(reason, "") << m.localPath;
    } else {
      EXPECT_NE(reason, "") << m.localPath << " passes now: take it off the list of known failures";
    }
  }
  std::printf("source check: %zu of %zu movies pass (%.1f%%); %zu more with sources do not load\n", passed, checked,
              checked ? 100.0 * static_cast<double>(passed) / static_cast<double>(checked) : 0.0, unloadable);
  EXPECT_GT(checked, 0u);
  std::printf("source lines: %zu of %zu read the same in the decompiled text (%.2f%%)\n", lines.found, lines.lines,
              lines.Percent());
  EXPECT_GE(lines.Percent(), kLineSharePercent) << "fewer source lines read the same than before";
}

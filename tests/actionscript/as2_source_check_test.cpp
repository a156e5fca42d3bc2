// The AS1/2 movies of the corpus that ship their source (test.as, Test.as, NAME.as, src/): every string literal
// passed to trace there appears in the decompiled text, and so does every function and variable name declared
// there; and the decompiled text has at least as many of the operators &&, ||, ++, -- and ?:, of continue and of
// else if as the source. A
// name or literal the movie's actions do not hold at all (a local compiled into a register, code the movie was
// not built from) cannot come back; it is reported apart and excused. Every movie passes but the known
// exceptions listed below, each with its reason: one that stops passing fails the test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
// The sanitizer build's optimiser warns falsely inside the standard regex code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>

#include "engine/actionscript/action_value.h"
#include "tests/actionscript/as2_scripts.h"
#include "tests/actionscript/source_lines.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> Sources(const fs::path& movie) {
  std::vector<fs::path> out;
  const fs::path folder = movie.parent_path();
  for (const std::string& name : std::vector<std::string>{"test.as", "Test.as", movie.stem().string() + ".as"}) {
    if (fs::exists(folder / name) && (out.empty() || out.back() != folder / name)) out.push_back(folder / name);
  }
  if (fs::is_directory(folder / "src")) {
    for (const auto& entry : fs::recursive_directory_iterator(folder / "src")) {
      if (entry.path().extension() == ".as") out.push_back(entry.path());
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The string literals inside every trace(...) call.
std::vector<std::string> TraceLiterals(const std::string& code) {
  std::vector<std::string> out;
  const std::regex head(R"(\btrace\s*\()");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), head); it != std::sregex_iterator(); ++it) {
    size_t i = static_cast<size_t>(it->position() + it->length());
    int depth = 1;
    while (i < code.size() && depth > 0) {
      const char c = code[i];
      if (c == '"' || c == '\'') {
        const size_t start = ++i;
        while (i < code.size() && code[i] != c && code[i] != '\n') {
          if (code[i] == '\\') ++i;
          ++i;
        }
        out.push_back(Unescape(code.substr(start, i - start)));
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
      ++i;
    }
  }
  return out;
}

std::set<std::string> DeclaredNames(const std::string& code) {
  std::set<std::string> out;
  const std::regex decl(R"(\b(?:function|var)\s+([A-Za-z_$][A-Za-z0-9_$]*))");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), decl); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1].str());
  return out;
}

bool HasWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    const bool before = at == 0 || !identifier(text[at - 1]);
    const bool after = at + word.size() >= text.size() || !identifier(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

// The movie holds text as a NUL-terminated string (a pool entry, a pushed string, a function or parameter name).
bool HoldsString(const std::string& raw, const std::string& text) {
  const std::string needle = text + '\0';
  for (size_t at = raw.find(needle); at != std::string::npos; at = raw.find(needle, at + 1)) {
    if (at == 0) return true;
    const unsigned char before = static_cast<unsigned char>(raw[at - 1]);
    if (!std::isalnum(before) && before != '_' && before != '$') return true;
  }
  return false;
}

// The operators counted, in the code without comments and string literals. The compilers of these movies fold
// none of them into something the decompiler prints otherwise: a && or || in a condition or a value comes back
// as one, x += 1 prints as x++ and a for loop's i++ stays a statement. So no allowance is made: per movie and per
// operator, the decompiled text has at least as many as the source.
const char* const kOperators[] = {"&&", "||", "++", "--", "?"};

std::string WithoutLiterals(const std::string& code) {
  std::string out;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c != '"' && c != '\'') {
      out += c;
      continue;
    }
    for (++i; i < code.size() && code[i] != c && code[i] != '\n'; ++i) {
      if (code[i] == '\\') ++i;
    }
    out += ' ';
  }
  return out;
}

std::vector<size_t> CountOperators(const std::string& text) {
  const std::string code = WithoutLiterals(source_lines::WithoutComments(text));
  std::vector<size_t> counts;
  for (const char* op : kOperators) {
    size_t n = 0;
    for (size_t at = code.find(op); at != std::string::npos; at = code.find(op, at + std::strlen(op))) ++n;
    counts.push_back(n);
  }
  return counts;
}

// Movies that do not pass, with the reason.
struct KnownException {
  const char* movie;
  const char* reason;
};
const KnownException kKnownExceptions[] = {
    {"ruffle/tests/tests/swfs/avm1/movieclip_default_state/test.swf",
     "its test.as is the source of another test (it says so): its traces and operators are not this movie's"},
    {"ruffle/tests/tests/swfs/avm1/bitmap_data_pixeldissolve/test.swf",
     "the local x is a register of its function (_localN); the movie holds the text x only as another name"},
    {"ruffle/tests/tests/swfs/avm1/sound_id3/test.swf",
     "the for-in variable p is a register of its function (_localN); the movie holds p only in other texts"},
    {"ruffle/tests/tests/swfs/avm1/tab_ordering_properties/test.swf",
     "the for-in variable i is a register of its function (_localN); the movie holds i only in other texts"},
    {"ofdb-avm1/branches/loop-for-continue/main.swf",
     "for (...) { if (c) { continue; } rest }: the continue only skips the rest of the body, which prints as "
     "if (!c) { rest } (the same actions)"},
    {"ofdb-avm1/samples/loop-statement/main.swf",
     "for (...) { if (c) { continue; } rest }: the continue only skips the rest of the body, which prints as "
     "if (!c) { rest } (the same actions)"},
};

// The share of the sources' lines that read the same in the decompiled text (source_lines.h), over every movie
// checked: it may rise, never fall below this.
constexpr double kLineSharePercent = 79.35;

TEST(As2Sources, TracesNamesAndOperatorsComeBack) {
  size_t checked = 0, passed = 0, excusedOnly = 0;
  source_lines::LineShare lines;
  std::set<std::string> failing;
  for (const CorpusMovie& movie : CorpusMovies()) {
    if (movie.script != "AS1/2") continue;
    const std::vector<fs::path> sources = Sources(movie.path);
    if (sources.empty()) continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    ++checked;
    std::string text;
    for (const as_test::MovieScript& script : as_test::AllAs2Scripts(doc)) text += script.text;
    // What the movie holds at all: its uncompressed bytes.
    const Bytes file = Uncompressed(ReadFile(movie.path));
    const std::string raw(file.begin(), file.end());
    std::string missing, absent;
    std::vector<size_t> sourceOperators(std::size(kOperators), 0);
    std::vector<std::string> sourceTexts;
    for (const fs::path& source : sources) {
      const std::string whole = ReadText(source);
      sourceTexts.push_back(whole);
      const std::string code = source_lines::WithoutComments(whole);
      for (const std::string& literal : TraceLiterals(code)) {
        const std::string quoted = QuoteString(literal);
        if (text.find(quoted.substr(1, quoted.size() - 2)) != std::string::npos) continue;
        (HoldsString(raw, literal) ? missing : absent) += " trace \"" + literal + "\";";
      }
      for (const std::string& name : DeclaredNames(code)) {
        if (HasWord(text, name)) continue;
        (HoldsString(raw, name) ? missing : absent) += " name " + name + ";";
      }
      const std::vector<size_t> counts = CountOperators(whole);
      for (size_t k = 0; k < counts.size(); ++k) sourceOperators[k] += counts[k];
    }
    lines.Add(source_lines::MeasureLines(sourceTexts, text));
    // continue and else if come back as such (the language has no labels)
    source_lines::JumpCounts sourceJumps;
    for (const std::string& whole : sourceTexts) {
      const source_lines::JumpCounts jumps = source_lines::CountJumps(WithoutLiterals(source_lines::WithoutComments(whole)));
      for (size_t k = 0; k < std::size(jumps.counts); ++k) sourceJumps.counts[k] += jumps.counts[k];
    }
    const source_lines::JumpCounts decompiledJumps =
        source_lines::CountJumps(WithoutLiterals(source_lines::WithoutComments(text)));
    for (size_t k = 0; k < std::size(sourceJumps.counts); ++k) {
      if (decompiledJumps.counts[k] >= sourceJumps.counts[k]) continue;
      missing += std::string(" ") + source_lines::JumpCounts::kNames[k] + " " + std::to_string(decompiledJumps.counts[k]) +
                 " of " + std::to_string(sourceJumps.counts[k]) + ";";
    }
    const std::vector<size_t> decompiledOperators = CountOperators(text);
    for (size_t k = 0; k < std::size(kOperators); ++k) {
      if (decompiledOperators[k] >= sourceOperators[k]) continue;
      missing += std::string(" ") + kOperators[k] + " " + std::to_string(decompiledOperators[k]) + " of " +
                 std::to_string(sourceOperators[k]) + ";";
    }
    if (missing.empty() && absent.empty()) {
      ++passed;
    } else if (missing.empty()) {
      ++excusedOnly;
      std::printf("source check: %s: not in the movie:%s\n", movie.localPath.c_str(), absent.substr(0, 200).c_str());
    } else {
      failing.insert(movie.localPath);
      std::printf("source check: %s: lost:%s\n", movie.localPath.c_str(), missing.substr(0, 300).c_str());
    }
  }
  if (CorpusMovies().empty()) GTEST_SKIP() << "no corpus";
  std::printf("source check: %zu of %zu movies pass (%.1f%%); %zu more miss only what the movie does not hold\n",
              passed, checked, checked ? 100.0 * static_cast<double>(passed) / static_cast<double>(checked) : 0.0,
              excusedOnly);
  EXPECT_GT(checked, 150u);
  std::printf("source lines: %zu of %zu read the same in the decompiled text (%.2f%%)\n", lines.found, lines.lines,
              lines.Percent());
  EXPECT_GE(lines.Percent(), kLineSharePercent) << "fewer source lines read the same than before";
  std::set<std::string> known;
  for (const KnownException& exception : kKnownExceptions) {
    known.insert(exception.movie);
    EXPECT_TRUE(failing.count(exception.movie)) << exception.movie << " passes now: take it off the known exceptions";
  }
  for (const std::string& movie : failing) {
    EXPECT_TRUE(known.count(movie)) << movie << " does not pass (see its line above)";
  }
}

}  // namespace

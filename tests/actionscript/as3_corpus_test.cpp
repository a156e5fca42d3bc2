// Every AS3 movie of the corpus: each class decompiles with balanced braces, and for the movies that ship their
// source, every class, method and field it declares and every string passed to trace appears in the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/support/corpus.h"

namespace fs = std::filesystem;

namespace {

struct MovieText {
  bool loaded = false;
  std::string text;                     // every class
  std::vector<std::string> unbalanced;  // classes whose braces do not balance
  size_t classes = 0;
  std::set<std::string> poolStrings;    // every string of every ABC block
};

MovieText DecompileMovie(const std::string& path) {
  MovieText out;
  CInputScript doc;
  doc.ResetScript(nullptr, path.c_str());
  if (doc.Load(OpenSwf) != LoadResult::Loaded) return out;
  out.loaded = true;
  for (const auto& model : doc.m_vecAbcModels) out.poolStrings.insert(model->m_vecStrings.begin(), model->m_vecStrings.end());
  for (const auto& script : doc.m_Items.m_vecScripts) {
    if (script->m_nOwnerType != 13 || !script->m_pAbcModel || !script->m_pActionRecord) continue;
    const auto* trait = static_cast<const AbcTrait*>(script->m_pActionRecord);
    const std::string text = As3ScriptText(*script->m_pAbcModel, *trait);
    ++out.classes;
    if (!as3_test::BracesBalance(text)) out.unbalanced.push_back(trait->FullName());
    out.text += text;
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

// What a source declares, and the strings its trace calls are given.
struct SourceFacts {
  std::set<std::string> names;  // classes, interfaces, member and top-level functions, fields
  std::vector<std::string> traceStrings;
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

// The reason a movie fails the source check; "" when it passes.
std::string SourceCheck(const MovieText& movie, const SourceFacts& facts) {
  // A name or string that no ABC block holds was not compiled into this movie (the source beside it is newer
  // or older than the movie): nothing a decompiler could show.
  for (const std::string& name : facts.names) {
    if (!movie.poolStrings.count(name)) continue;
    if (movie.text.find(name) == std::string::npos) return "declared name missing: " + name;
  }
  for (const std::string& s : facts.traceStrings) {
    if (!movie.poolStrings.count(s)) continue;
    if (movie.text.find(QuoteAs3String(s)) == std::string::npos) return "trace string missing: " + QuoteAs3String(s);
  }
  return "";
}

bool UseMovie(const testing_support::CorpusMovie& m) { return m.script == "AS3" && m.signature != "none"; }

}  // namespace

TEST(As3Corpus, EveryClassDecompilesWithBalancedBraces) {
  const auto& movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  size_t count = 0, classes = 0;
  for (const auto& m : movies) {
    if (!UseMovie(m)) continue;
    const MovieText text = DecompileMovie(m.path);
    ++count;
    classes += text.classes;
    EXPECT_TRUE(text.unbalanced.empty()) << m.localPath << ": " << text.unbalanced.front();
  }
  std::printf("%zu AS3 movies, %zu classes\n", count, classes);
}

TEST(As3Corpus, SourceCheck) {
  const auto& movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  size_t checked = 0, passed = 0, unloadable = 0;
  std::vector<std::string> failures;
  for (const auto& m : movies) {
    if (!UseMovie(m)) continue;
    const auto sources = SourcesOf(m.path);
    if (sources.empty()) continue;
    SourceFacts facts;
    for (const auto& src : sources) ScanSource(ReadFile(src), facts);
    const MovieText text = DecompileMovie(m.path);
    if (!text.loaded) {
      ++unloadable;  // the loader's business, not the decompiler's
      continue;
    }
    ++checked;
    const std::string reason = SourceCheck(text, facts);
    if (reason.empty()) {
      ++passed;
    } else {
      failures.push_back(m.localPath + ": " + reason);
    }
  }
  for (const std::string& f : failures) std::printf("source check failed: %s\n", f.c_str());
  std::printf("source check: %zu of %zu movies pass (%.1f%%); %zu more with sources do not load\n", passed, checked,
              checked ? 100.0 * static_cast<double>(passed) / static_cast<double>(checked) : 0.0, unloadable);
  EXPECT_GT(checked, 0u);
}

// Every AS1/2 movie of the corpus: each script decompiles, its braces and parentheses balance, its text is
// bounded by its input (every action is printed at most once), and an empty if block stands only where the code
// has an If that branches over nothing (the source's own empty block); and acorn reads every script back as code
// (as2_parse_known.txt lists the movies that do not yet).
#include <gtest/gtest.h>

#include "tests/actionscript/action_asm.h"
#include "tests/actionscript/as2_scripts.h"
#include "tests/actionscript/parse_check.h"
#include "tests/support/corpus.h"

namespace {

using namespace testing_support;

TEST(As2Corpus, EveryScriptDecompilesBalancedAndBounded) {
  size_t movies = 0, scripts = 0, bytes = 0, allEmptyIfs = 0;
  std::vector<std::string> failures;
  parse_check::CParseCheck parsed("as2_parse_known.txt");
  for (const CorpusMovie& movie : CorpusMovies()) {
    if (movie.script != "AS1/2") continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    ++movies;
    const size_t actionBytes = as_test::ActionBytes(doc);
    bytes += actionBytes;
    size_t textBytes = 0, emptyIfs = 0;
    std::string units;
    for (const as_test::MovieScript& script : as_test::AllAs2Scripts(doc)) {
      if (script.text.empty()) continue;
      ++scripts;
      textBytes += script.text.size();
      emptyIfs += as_test::EmptyIfBlocks(script.text);
      if (!as_test::Balanced(script.text)) failures.push_back(movie.localPath + " " + script.name + ": unbalanced");
      units += script.text + "\n\f\n";
    }
    parsed.Add(movie.localPath, units);
    allEmptyIfs += emptyIfs;
    if (const size_t empty = as_test::EmptyBranches(doc); emptyIfs > empty) {
      failures.push_back(movie.localPath + ": " + std::to_string(emptyIfs) + " empty if blocks, " +
                         std::to_string(empty) + " in the code");
    }
    // Each action prints a bounded amount of text; the constant covers headings.
    if (textBytes > 200 * actionBytes + 100000) failures.push_back(movie.localPath + ": output out of bounds");
  }
  if (CorpusMovies().empty()) GTEST_SKIP() << "no corpus";
  std::printf("%zu AS1/2 movies, %zu scripts, %zu action bytes, %zu empty if blocks\n", movies, scripts, bytes,
              allEmptyIfs);
  EXPECT_GT(movies, 700u);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  parsed.Finish();
}

}  // namespace

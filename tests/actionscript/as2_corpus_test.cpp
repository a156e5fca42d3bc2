// Every AS1/2 movie of the corpus: each script decompiles, its braces and parentheses balance, its text is
// bounded by its input (every action is printed at most once), and an empty if block stands only where the code
// has an If that branches over nothing (the source's own empty block); no goto comment stands in compiled code;
// and acorn reads every script back as code (as2_parse_known.txt lists the movies that do not yet).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/actionscript/action_asm.h"
#include "tests/actionscript/as2_scripts.h"
#include "tests/actionscript/goto_comments.h"
#include "tests/actionscript/parse_check.h"
#include "tests/support/corpus.h"

namespace {

using namespace testing_support;

// The movies whose text keeps goto comments: the code of every compiler the corpus holds prints without them.
const std::map<std::string, as_test::KnownGotos> kKnownGotos = {
    {"swfdec/test/trace/waitforframe1-4.swf",
     {10, "hand-written actions: each WaitForFrame skips a Jump that leaves the rest of the frame's code"}},
    {"swfdec/test/trace/waitforframe2-4.swf",
     {10, "hand-written actions: each WaitForFrame skips a Jump that leaves the rest of the frame's code"}},
    {"swfdec/test/trace/waitforframe-huge-4.swf",
     {2, "hand-written actions: a WaitForFrame skips a Jump that leaves the rest of the frame's code"}},
};

TEST(As2Corpus, EveryScriptDecompilesBalancedAndBounded) {
  size_t movies = 0, scripts = 0, bytes = 0, allEmptyIfs = 0, allGotos = 0;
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
    size_t textBytes = 0, emptyIfs = 0, gotos = 0;
    std::string units;
    for (const as_test::MovieScript& script : as_test::AllAs2Scripts(doc)) {
      if (script.text.empty()) continue;
      ++scripts;
      textBytes += script.text.size();
      emptyIfs += as_test::EmptyIfBlocks(script.text);
      gotos += as_test::GotoComments(script.text);
      if (!as_test::Balanced(script.text)) failures.push_back(movie.localPath + " " + script.name + ": unbalanced");
      units += script.text + "\n\f\n";
    }
    parsed.Add(movie.localPath, units);
    // Every branch of compiled code is a statement; a listed movie keeps exactly its known goto comments.
    allGotos += gotos;
    const auto known = kKnownGotos.find(movie.localPath);
    if (const size_t expected = known == kKnownGotos.end() ? 0 : known->second.count; gotos != expected) {
      failures.push_back(movie.localPath + ": " + std::to_string(gotos) + " goto comments, " +
                         std::to_string(expected) + " known");
    }
    allEmptyIfs += emptyIfs;
    if (const size_t empty = as_test::EmptyBranches(doc); emptyIfs > empty) {
      failures.push_back(movie.localPath + ": " + std::to_string(emptyIfs) + " empty if blocks, " +
                         std::to_string(empty) + " in the code");
    }
    // Each action prints a bounded amount of text; the constant covers headings.
    if (textBytes > 200 * actionBytes + 100000) failures.push_back(movie.localPath + ": output out of bounds");
  }
  if (CorpusMovies().empty()) GTEST_SKIP() << "no corpus";
  std::printf("%zu AS1/2 movies, %zu scripts, %zu action bytes, %zu empty if blocks, %zu goto comments\n", movies,
              scripts, bytes, allEmptyIfs, allGotos);
  EXPECT_GT(movies, 700u);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  parsed.Finish();
}

}  // namespace

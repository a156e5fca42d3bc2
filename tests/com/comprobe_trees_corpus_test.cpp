// comprobe's export trees over the corpus: for every movie, `export all` and `export fla` as a client asks them
// write the same files with the same bytes as swfprobe export-all and swfprobe fla, and succeed or fail with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/com/comprobe_sweep.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kShards = 8;
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth movie of each shard: the trees are the same in both builds, and the four
// programs a movie runs would take a shard past its time.
constexpr size_t kEvery = 8;
#else
constexpr size_t kEvery = 1;
#endif

// What differs between the two trees; empty when nothing does.
std::string Difference(const std::map<std::string, Bytes>& ours, const std::map<std::string, Bytes>& theirs) {
  for (const auto& [name, bytes] : ours) {
    const auto found = theirs.find(name);
    if (found == theirs.end()) return name + " is written by comprobe only";
    if (found->second != bytes) return name + " differs";
  }
  for (const auto& [name, bytes] : theirs) {
    if (!ours.count(name)) return name + " is written by swfprobe only";
  }
  return "";
}

struct Tree {
  const char* comprobeForm;  // comprobe export FORM FILE DIR
  const char* swfprobeCommand;
};

constexpr Tree kTrees[] = {{"all", "export-all"}, {"fla", "fla"}};

class ComprobeTreesCorpus : public ComprobeSweep {};

TEST_P(ComprobeTreesCorpus, ExportAllAndFlaEqualSwfprobe) {
  const auto& movies = CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  CTempFolder work;
  size_t checked = 0, written = 0, failed = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards * kEvery) {
    const CorpusMovie& movie = movies[i];
    for (const Tree& tree : kTrees) {
      const std::string ours = work.Path() + "ours", theirs = work.Path() + "theirs";
      fs::remove_all(ours);
      fs::remove_all(theirs);
      fs::create_directories(ours);
      fs::create_directories(theirs);
      const ProgramRun client =
          RunProgram(TARNWICK_COMPROBE, {"export", tree.comprobeForm, movie.path, ours, "--quiet", "5"}, true, 300);
      const ProgramRun probe = RunProgram(TARNWICK_SWFPROBE, {tree.swfprobeCommand, movie.path, theirs}, true, 300);
      std::string problem;
      if ((client.exitCode == 0) != (probe.exitCode == 0)) {
        problem = "comprobe exit " + std::to_string(client.exitCode) + ", swfprobe exit " +
                  std::to_string(probe.exitCode) + "\n" + client.output.substr(0, 500);
      } else {
        const std::map<std::string, Bytes> ourFiles = FilesUnder(ours);
        problem = Difference(ourFiles, FilesUnder(theirs));
        written += ourFiles.size();
      }
      ++checked;
      if (!problem.empty()) {
        ++failed;
        ADD_FAILURE() << movie.localPath << " (" << tree.comprobeForm << "): " << problem;
      }
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << checked;
  EXPECT_GT(written, checked) << "the trees were empty";
}

INSTANTIATE_TEST_SUITE_P(Shards, ComprobeTreesCorpus, ::testing::Range(0, kShards));

}  // namespace

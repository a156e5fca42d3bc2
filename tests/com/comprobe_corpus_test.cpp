// comprobe over a fixed sample of the corpus, as a client process of the registered engine: every movie's parse ends with 100 and
// its events arrive on the client's thread in order; a movie that is not ready after its 100 is one the engine's
// own parse refuses; the items of a parsed movie read through the interfaces show what swfprobe items shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/com/comprobe_sweep.h"
#include "tests/com/dump_compare.h"
#include "tests/support/corpus.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;
using namespace dump_compare;

constexpr int kShards = 16;  // a shard stays well inside the test timeout under the sanitizers on a loaded machine
constexpr size_t kStride = 2;  // every other movie (every eighth under the sanitizers)

struct ProbeOutput {
  std::vector<int> parse;  // parse progress values, in order
  std::vector<int> errors;
  bool eventAfter100 = false;
  bool parseEnded = false;
  bool allOnMain = true;
  bool ready = false;
  std::string dump;  // the item blocks
};

ProbeOutput Read(const std::string& output) {
  ProbeOutput out;
  std::istringstream in(output);
  bool inDump = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("call CloseFile", 0) == 0) inDump = false;
    if (inDump) {
      out.dump += line + "\n";
      continue;
    }
    std::istringstream words(line);
    std::string first, kind, where;
    int value = 0;
    words >> first;
    if (first == "event" && !out.parseEnded) {
      words >> kind >> value >> where;
      out.allOnMain = out.allOnMain && where == "main";
      out.eventAfter100 = out.eventAfter100 || (!out.parse.empty() && out.parse.back() == 100);
      if (kind == "parse") out.parse.push_back(value);
      if (kind == "error") out.errors.push_back(value);
    } else if (first == "isReady") {
      words >> value;
      out.ready = value != 0;
      out.parseEnded = inDump = true;  // what follows are the dump's and the close's events
    }
  }
  return out;
}

// What is wrong with one movie's run; empty when nothing is.
std::string Check(const CorpusMovie& movie, const ProgramRun& run) {
  const ProbeOutput out = Read(run.output);
  if (!out.allOnMain) return "an event ran off the client's thread";
  if (out.parse.empty() || out.parse.front() != 0 || out.parse.back() != 100) return "the parse did not go 0 to 100";
  for (size_t i = 1; i < out.parse.size(); ++i) {
    if (out.parse[i] < out.parse[i - 1]) return "parse progress went back";
  }
  if (out.eventAfter100) return "an event came after parse 100";
  if (!out.ready) {
    // Refused: the loader's error (if it posts one) came before the 100, and the engine's own parse refuses it.
    if (run.exitCode != 1) return "exit code " + std::to_string(run.exitCode) + " for a refused movie";
    const ProgramRun parse = RunProgram(TARNWICK_SWFPROBE, {"parse", movie.path});
    return parse.output.find("ready=0") != std::string::npos ? "" : "swfprobe parse found the movie ready";
  }
  if (run.exitCode != 0) return "exit code " + std::to_string(run.exitCode);
  const ProgramRun items = RunProgram(TARNWICK_SWFPROBE, {"items", movie.path});
  if (items.exitCode != 0) return "swfprobe items failed where the parse succeeded";
  const std::vector<Block> ours = Blocks(out.dump), theirs = Blocks(items.output);
  if (ours.size() != theirs.size()) {
    return std::to_string(ours.size()) + " items, swfprobe shows " + std::to_string(theirs.size());
  }
  ExpectSameFields(movie.localPath, ours, theirs);
  return "";
}

class ComprobeCorpus : public ComprobeSweep {};

TEST_P(ComprobeCorpus, ParseEventsAndItems) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  size_t checked = 0, refused = 0, failed = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards) {
    const CorpusMovie& movie = movies[i];
    const ProgramRun run = RunProgram(TARNWICK_COMPROBE, {"dump", movie.path, "--quiet", "5"}, true, 300);
    const std::string problem = Check(movie, run);
    ++checked;
    refused += Read(run.output).ready ? 0 : 1;
    if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << movie.localPath << ": " << problem;
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << checked;
  EXPECT_LT(refused, checked / 4) << "of " << checked;
}

INSTANTIATE_TEST_SUITE_P(Shards, ComprobeCorpus, ::testing::Range(0, kShards));

}  // namespace

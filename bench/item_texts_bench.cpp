// The texts of the item objects against the decompilers they call: `comprobe dump FILE --texts` (a client that
// parses the movie through the COM server and reads every item, each script's text and line count and every
// text's characters) of the five corpus movies with the most script bytes, against `swfprobe as2` plus
// `swfprobe as3` of the same files. The first should cost at most 1.3 times as much as the two together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;

// The bytes of the top-level DoAction, DoInitAction and DoABC tags of a movie.
size_t ScriptBytes(const CorpusMovie& movie) {
  const Bytes body = Uncompressed(ReadFile(movie.path));
  size_t bytes = 0;
  for (const WalkedTag& tag : WalkTags(body)) {
    if (tag.code == 12 || tag.code == 59 || tag.code == 72 || tag.code == 82) bytes += tag.bodyLength;
  }
  return bytes;
}

std::vector<CorpusMovie> MostScripted(size_t count) {
  std::vector<std::pair<size_t, CorpusMovie>> movies;
  for (const CorpusMovie& movie : CorpusMovies()) {
    if ((movie.signature != "FWS" && movie.signature != "CWS") || movie.parseStatus != "ok") continue;
    if (movie.script == "none") continue;
    movies.emplace_back(ScriptBytes(movie), movie);
  }
  std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<CorpusMovie> chosen;
  for (size_t i = 0; i < movies.size() && i < count; ++i) chosen.push_back(movies[i].second);
  return chosen;
}

// A registry store of its own with the engine registered, for the benchmark's life.
struct Registered {
  CTempFolder folder;
  bool ok = false;
  Registered() {
    setenv("COMRT_REGISTRY", folder.Path().c_str(), 1);
    ok = RunProgram(COMRT_REGSVR, {TARNWICK_LIBRARY}, false).exitCode == 0;
  }
};

void Decompilers(benchmark::State& state, const std::vector<CorpusMovie>* movies) {
  for (auto _ : state) {
    for (const CorpusMovie& movie : *movies) {
      RunProgram(TARNWICK_SWFPROBE, {"as2", movie.path}, false);
      RunProgram(TARNWICK_SWFPROBE, {"as3", movie.path}, false);
    }
  }
}

void DumpTexts(benchmark::State& state, const std::vector<CorpusMovie>* movies) {
  static Registered registry;
  if (!registry.ok) {
    state.SkipWithError("the engine could not be registered");
    return;
  }
  for (auto _ : state) {
    for (const CorpusMovie& movie : *movies) {
      const ProgramRun run = RunProgram(TARNWICK_COMPROBE, {"dump", movie.path, "--texts", "--quiet", "0"}, false);
      if (run.exitCode != 0) state.SkipWithError(("comprobe dump failed on " + movie.localPath).c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<CorpusMovie> movies = MostScripted(5);
  if (movies.empty()) return 0;
  benchmark::RegisterBenchmark("SwfprobeAs2As3", Decompilers, &movies)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ComprobeDumpTexts", DumpTexts, &movies)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

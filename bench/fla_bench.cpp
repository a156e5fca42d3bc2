// The FLA rebuild: its peak memory on the five largest corpus movies against their uncompressed size (target:
// under 20 times), and its time on a generated movie of 500 and of 5 000 frames ("ten_times_frames", target: at
// most 12 times as long). The scripts and assets go to a folder in memory when there is one (/dev/shm).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "bench/moving_symbols.h"
#include "engine/com/core/fla_thread.h"
#include "engine/com/core/parse_thread.h"
#include "engine/export/document_handle.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Prefers /dev/shm when it is writable, then TMPDIR, then /tmp. mkdtemp fills in the XXXXXX of
// `pattern` in place, so returning `pattern` gives the created folder's path, with no trailing
// slash. If mkdtemp fails the result is an empty string.
std::string OutputFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp ? tmp : "/tmp");
  std::string pattern = std::string(base) + "/fla-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Rebuilds the handle's movie into `folder`; whether it ended in progress 100.
bool Rebuild(CDocumentHandle* handle, const std::string& folder) {
  // The params are handed over by move. Success is judged only after the call returns, from the
  // export percent it left in the handle's status.
  auto params = std::make_unique<FlaThreadParams>();
  params->pDocument = handle;
  params->strFolder = folder;
  ExportFlaThreadProc(std::move(params));
  return handle->Status().nExportPercent.load() == 100;
}

void RebuildPeak(benchmark::State& state, const CorpusMovie* movie) {
  long peak = -1;
  for (auto _ : state) {
    const std::string folder = OutputFolder();
    // Each iteration gets a fresh folder. `setUpDone` is called only after parsing succeeds; a
    // failed parse returns from the lambda without calling it.
    peak = bench_support::ChildPeakKilobytes([&](auto setUpDone) {
      CDocumentHandle* handle = CreateDocumentHandle(movie->path.c_str(), OpenSwf);
      if (ParseDocument(handle) <= 0) return;
      setUpDone();
      Rebuild(handle, folder);
      FreeDocumentHandle(handle);
    });
    // The folder is removed whatever the rebuild did; the result of Rebuild is not checked here.
    std::filesystem::remove_all(folder);
  }
  // A negative peak after the loop means ChildPeakKilobytes returned no measurement.
  if (peak < 0) {
    state.SkipWithError("nothing was measured");
    return;
  }
  // The peak in kilobytes is turned into bytes and divided by the movie's header length, with a
  // floor of 1 against division by zero. For example, a 40 000 KB peak on a 4 000 000-byte movie
  // gives 40 960 000 / 4 000 000 = 10.24, which passes.
  const double ratio = 1024.0 * static_cast<double>(peak) / static_cast<double>(std::max(movie->headerLength, 1L));
  state.counters["peak_kb"] = static_cast<double>(peak);
  state.counters["movie_kb"] = static_cast<double>(movie->headerLength) / 1024.0;
  state.counters["ratio"] = ratio;
  // The counters are set first, so a failing run still reports them.
  if (ratio >= 20) state.SkipWithError(("the rebuild took " + std::to_string(ratio) + "x the movie").c_str());
}

// The least processor time of `runs` rebuilds of the movie.
double BestSeconds(const std::string& movie, int runs) {
  // The movie is parsed once, and every run rebuilds that same parsed handle. If parsing fails, or
  // no run returns a time of 0 or more, `best` stays at 1e9.
  CDocumentHandle* handle = CreateDocumentHandle(movie.c_str(), OpenSwf);
  double best = 1e9;
  if (ParseDocument(handle) > 0) {
    for (int run = 0; run < runs; ++run) {
      const std::string folder = OutputFolder();
      const double seconds = bench_support::ChildSeconds([&] { Rebuild(handle, folder); });
      std::filesystem::remove_all(folder);
      if (seconds >= 0) best = std::min(best, seconds);
    }
  }
  FreeDocumentHandle(handle);
  return best;
}

void TenTimesFrames(benchmark::State& state) {
  CTempFolder folder;
  const std::string small = folder.Write("small.swf", bench_support::MovingSymbolsMovie(500, true));
  const std::string large = folder.Write("large.swf", bench_support::MovingSymbolsMovie(5000, true));
  double smallSeconds = 0, largeSeconds = 0;
  for (auto _ : state) {
    smallSeconds = BestSeconds(small, 10);
    largeSeconds = BestSeconds(large, 3);
  }
  // For example, 0.2 s small and 2.0 s large give a ratio of 10, which passes. A failed large run
  // leaves 1e9 and fails. The 1e-9 floor keeps a zero small time from dividing by zero.
  const double ratio = largeSeconds / std::max(smallSeconds, 1e-9);
  state.counters["small_ms"] = 1000 * smallSeconds;
  state.counters["large_ms"] = 1000 * largeSeconds;
  state.counters["time_ratio"] = ratio;
  if (ratio > 12) state.SkipWithError(("10x the frames took " + std::to_string(ratio) + "x the time").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The vector is static because its elements' addresses are passed to RegisterBenchmark and must
  // outlive RunSpecifiedBenchmarks.
  static const std::vector<CorpusMovie> movies = LargestMovies(5);
  for (const CorpusMovie& movie : movies) {
    benchmark::RegisterBenchmark(("peak/" + movie.localPath).c_str(), RebuildPeak, &movie)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ten_times_frames", TenTimesFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

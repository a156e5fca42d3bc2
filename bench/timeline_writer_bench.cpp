// The script of a stage from its frames: a movie with a symbol moving on each of 10 depths in every frame, a
// label every 10 frames and an action in every frame, collected and written for N frames. The time should grow
// linearly with N: "ten_times_frames" writes 500 and 5 000 frames and reports the ratio of their times (target: at
// most 12), the others give the complexity fit. The writer is kept from run to run, as a rebuild keeps one for all
// its timelines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "bench/moving_symbols.h"
#include "engine/document/document.h"
#include "engine/document/timeline.h"
#include "engine/export/timeline_collect.h"
#include "engine/export/timeline_writer.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Collects the stage and writes its script (to /dev/null) through `timeline`, which is kept from run to run as a
// rebuild keeps one writer for all its timelines. Whether it was written.
bool WriteStage(const CInputScript& doc, CTimeline& timeline) {
  const CollectedTimeline collected = CollectTimelineFrames(doc, *GetTimeline(doc, 0));
  timeline.SetProgressSink(nullptr);
  timeline.ResetAnalysisDeep(0);
  timeline.ResetFileName("/dev/null");
  timeline.ResetFrames(collected.m_vecFrames);
  timeline.ResetRemoveObject(collected.m_vecRemovals);
  timeline.ResetType(0);
  return timeline.FlushToFile(false) == kTimelineDone;
}

Loaded LoadMovingSymbols(uint32_t frames, benchmark::State& state) {
  Loaded loaded = LoadBytes(bench_support::MovingSymbolsMovie(frames, false));
  if (loaded.result != LoadResult::Loaded) state.SkipWithError("the generated movie did not load");
  return loaded;
}

void StageScript(benchmark::State& state) {
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  const Loaded loaded = LoadMovingSymbols(frames, state);
  if (!loaded.doc) return;
  CTimeline timeline;
  for (auto _ : state) {
    if (!WriteStage(*loaded.doc, timeline)) state.SkipWithError("the stage was not written");
  }
  state.SetComplexityN(frames);
}
BENCHMARK(StageScript)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN)->Unit(
    benchmark::kMillisecond);

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The best of several runs of each size in processor time of this thread, so that neither one slow run nor the
// other programs of a busy machine decide.
double BestSeconds(const CInputScript& doc, int runs) {
  double best = 1e9;
  CTimeline timeline;
  for (int run = 0; run < runs; ++run) {
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(WriteStage(doc, timeline));
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}

void TenTimesFrames(benchmark::State& state) {
  const Loaded small = LoadMovingSymbols(500, state), large = LoadMovingSymbols(5000, state);
  if (!small.doc || !large.doc) return;
  double ratio = 0;
  double largeSeconds = 0, smallSeconds = 0;
  for (auto _ : state) {
    largeSeconds = BestSeconds(*large.doc, 5);
    smallSeconds = BestSeconds(*small.doc, 20);
    ratio = largeSeconds / smallSeconds;
  }
  state.counters["time_ratio"] = ratio;
  state.counters["small_ms"] = 1000 * smallSeconds;
  state.counters["large_ms"] = 1000 * largeSeconds;
  if (ratio > 12) state.SkipWithError(("10x the frames took " + std::to_string(ratio) + "x the time").c_str());
}
BENCHMARK(TenTimesFrames)->Name("ten_times_frames")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

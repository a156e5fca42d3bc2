// The cost of bounds and of the catalogue's frame items on generated movies of growing size: N sprites (or
// buttons) each placing the one before twice, whose bounds the load measures, and N placements shown in N
// frames. Time and memory should grow linearly with N (the complexity fit and the peak_kb counter say it).
// Then every swfprobe command on the crafted movies of the tests, against one second and 200 MB each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "engine/document/document.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;

struct Generated {
  const char* name;
  std::function<Bytes(uint32_t)> make;
};

const Generated kGenerated[] = {
    {"doubling-sprites", [](uint32_t n) { return DoublingSpritesMovie(static_cast<uint16_t>(n)); }},
    {"doubling-buttons", [](uint32_t n) { return DoublingButtonsMovie(static_cast<uint16_t>(n)); }},
    {"placements-in-frames", [](uint32_t n) { return StillFramesMovie(n, n, false); }},
    {"placements-in-sprite-frames", [](uint32_t n) { return StillFramesMovie(n, n, true); }},
    {"moves-in-frames", [](uint32_t n) { return StillFramesMovie(n, n, false, true); }},
};

CTempFolder& Folder() {
  static CTempFolder folder;
  return folder;
}

void LoadOnce(const std::string& path) {
  CInputScript doc;
  doc.ResetScript(nullptr, path.c_str());
  if (doc.Load(OpenSwf) != LoadResult::Loaded) std::fprintf(stderr, "load failed: %s\n", path.c_str());
  benchmark::DoNotOptimize(doc.m_Items.m_vecFrames.data());
}

// Loading the movie (tag loop, records, catalogue with its bounds and frame items), each time in a child
// process of its own (a load in this process would run on the heap the ones before it left): its processor
// time, and the memory the load adds at its peak.
void Load(benchmark::State& state, const Generated* generated) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const std::string path = Folder().Write(std::string(generated->name) + std::to_string(n) + ".swf", generated->make(n));
  for (auto _ : state) {
    const double seconds = bench_support::ChildSeconds([&] { LoadOnce(path); });
    if (seconds < 0) state.SkipWithError("no child");
    state.SetIterationTime(seconds);
  }
  state.SetComplexityN(n);
  state.counters["peak_kb"] = static_cast<double>(bench_support::ChildPeakKilobytes([&](auto started) {
    started();
    LoadOnce(path);
  }));
}

// One swfprobe command on a crafted movie: its time, and its peak memory as a counter.
void Probe(benchmark::State& state, std::string command, std::string path) {
  std::vector<std::string> args = {command, path};
  if (command == "save") args.push_back(path + ".out.swf");
  long peak = 0;
  for (auto _ : state) {
    const ProgramRun run = RunProgram(TARNWICK_SWFPROBE, args, false);
    if (run.exitCode != 0) state.SkipWithError("swfprobe failed");
    peak = std::max(peak, run.maxRssKb);
  }
  state.counters["peak_kb"] = static_cast<double>(peak);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Generated& g : kGenerated) {
    benchmark::RegisterBenchmark((std::string("load/") + g.name).c_str(), Load, &g)
        ->Arg(1000)
        ->Arg(2000)
        ->Arg(4000)
        ->Arg(8000)
        ->Complexity(benchmark::oN)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  struct Crafted {
    std::string name;
    Bytes movie;
    bool withItems;
  };
  const std::vector<Crafted> crafted = {
      {"doubling-sprites-40", DoublingSpritesMovie(40), true},
      {"doubling-buttons-40", DoublingButtonsMovie(40), true},
      {"nested-sprites-10000", NestedSpritesMovie(10000), true},
      // Its item listing is 72 million lines: items runs on the smaller ones below.
      {"placements-4000-frames-18000", StillFramesMovie(4000, 18000, false), false},
      {"sprite-placements-4000-frames-18000", StillFramesMovie(4000, 18000, true), false},
      {"placements-4000-frames-20", StillFramesMovie(4000, 20, false), true},
      {"placements-20-frames-18000", StillFramesMovie(20, 18000, false), true},
  };
  for (const Crafted& c : crafted) {
    const std::string path = Folder().Write(c.name + ".swf", c.movie);
    for (const char* command : {"info", "tags", "dump", "items", "as2", "as3", "save"}) {
      if (!c.withItems && std::string(command) == "items") continue;
      benchmark::RegisterBenchmark(("probe/" + c.name + "/" + command).c_str(), Probe, std::string(command), path)
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

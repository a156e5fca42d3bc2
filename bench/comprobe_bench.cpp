// A client's parse against the engine's own: comprobe parse (activation through the registry, the parse thread,
// every progress event delivered to its sink on its thread) of the five largest corpus movies against swfprobe
// parse of the same files, each a whole process run. comprobe should take at most 1.3 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;

// Runs the program once per iteration and times the whole run.
void Run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = RunProgram(program, args, false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (run.exitCode != 0) state.SkipWithError("the parse failed");
    state.SetIterationTime(took.count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // comprobe activates the engine through a registry of this run's own.
  CTempFolder registry;
  setenv("COMRT_REGISTRY", registry.Path().c_str(), 1);
  if (RunProgram(TARNWICK_REGSVR, {TARNWICK_LIBRARY}, false).exitCode != 0) return 1;
  static const std::vector<CorpusMovie> movies = LargestMovies(5);
  for (const CorpusMovie& m : movies) {
    benchmark::RegisterBenchmark(("swfprobe-parse/" + m.localPath).c_str(), Run, TARNWICK_SWFPROBE,
                                 std::vector<std::string>{"parse", m.path})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("comprobe-parse/" + m.localPath).c_str(), Run, TARNWICK_COMPROBE,
                                 std::vector<std::string>{"parse", m.path, "--quiet", "1"})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Decompiling every AS1/2 script of the corpus: action bytes per second on one core (target: 2 MB/s), and the
// peak memory of loading and decompiling the largest of these movies against their uncompressed size
// (target: under 20 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "engine/document/document.h"
#include "tests/actionscript/as2_scripts.h"
#include "tests/support/corpus.h"

namespace {

struct As2Movie {
  std::string path;
  long uncompressed = 0;
};

std::vector<As2Movie> As2Movies() {
  std::vector<As2Movie> out;
  for (const testing_support::CorpusMovie& movie : testing_support::CorpusMovies()) {
    if (movie.script == "AS1/2") out.push_back({movie.path, movie.headerLength});
  }
  return out;
}

// The loaded movies, kept for the whole run.
const std::vector<std::unique_ptr<CInputScript>>& LoadedMovies() {
  static const std::vector<std::unique_ptr<CInputScript>> movies = [] {
    std::vector<std::unique_ptr<CInputScript>> loaded;
    for (const As2Movie& movie : As2Movies()) {
      auto doc = std::make_unique<CInputScript>();
      doc->ResetScript(nullptr, movie.path.c_str());
      if (doc->Load(OpenSwf) == LoadResult::Loaded) loaded.push_back(std::move(doc));
    }
    return loaded;
  }();
  return movies;
}

void DecompileCorpus(benchmark::State& state) {
  const auto& movies = LoadedMovies();
  size_t bytes = 0;
  for (const auto& doc : movies) bytes += as_test::ActionBytes(*doc);
  if (movies.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  for (auto _ : state) {
    for (const auto& doc : movies) {
      const auto scripts = as_test::AllAs2Scripts(*doc);
      benchmark::DoNotOptimize(scripts.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["movies"] = static_cast<double>(movies.size());
}
BENCHMARK(DecompileCorpus)->Unit(benchmark::kMillisecond);

// The memory decompiling takes at its peak over the uncompressed size of the movie, for the largest AS1/2
// movies, each loaded and decompiled in a child process of its own so that earlier movies do not count.
void PeakMemory(benchmark::State& state) {
  std::vector<As2Movie> movies = As2Movies();
  std::sort(movies.begin(), movies.end(), [](const As2Movie& a, const As2Movie& b) { return a.uncompressed > b.uncompressed; });
  if (movies.size() > 8) movies.resize(8);
  double worst = 0;
  for (auto _ : state) {
    for (const As2Movie& movie : movies) {
      const long peak = bench_support::ChildPeakKilobytes([&](auto loaded) {
        CInputScript doc;
        doc.ResetScript(nullptr, movie.path.c_str());
        if (doc.Load(OpenSwf) != LoadResult::Loaded) return;
        loaded();  // the decompiler's own peak, from here on
        const auto scripts = as_test::AllAs2Scripts(doc);
        benchmark::DoNotOptimize(scripts.data());
      });
      if (getenv("AS2_BENCH_VERBOSE")) std::fprintf(stderr, "%s %ld KB, %ld bytes\n", movie.path.c_str(), peak, movie.uncompressed);
      if (peak >= 0 && movie.uncompressed > 0) worst = std::max(worst, 1024.0 * static_cast<double>(peak) / static_cast<double>(movie.uncompressed));
    }
  }
  state.counters["worst_decompile_peak_per_movie_byte"] = worst;
}
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

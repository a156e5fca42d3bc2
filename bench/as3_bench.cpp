// Decompiling every class of the corpus's AS3 movies with the most ABC bytes: parse and text of every block,
// reported as ABC bytes a second (target: 2 MB/s on one core). The movie is loaded once, outside the timing;
// peak_rss_mb tells the process's peak memory (the corpus scan that picks the movies included); peak_per_movie_byte
// the peak of making every class text of the parsed blocks against the movie's uncompressed size (target: under 20).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/document/document.h"
#include "tests/support/corpus.h"

namespace {

struct Movie {
  std::string name;
  std::vector<std::vector<uint8_t>> blocks;  // the ABC blocks, names stripped
  size_t abcBytes = 0;
  size_t bodyBytes = 0;
};

std::vector<std::unique_ptr<Movie>> LargestAs3Movies(size_t count) {
  std::vector<std::unique_ptr<Movie>> movies;
  for (const testing_support::CorpusMovie& movie : testing_support::CorpusMovies()) {
    if (movie.script != "AS3" || movie.signature == "none") continue;
    auto m = std::make_unique<Movie>();
    m->name = movie.localPath;
    CInputScript doc;  // only the ABC blocks are kept
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    m->bodyBytes = static_cast<size_t>(movie.headerLength);
    for (const auto& model : doc.m_vecAbcModels) {
      const auto bytes = model->m_Stream.Bytes();
      const size_t block = model->BlockSize();
      m->blocks.emplace_back(bytes.end() - static_cast<long>(block), bytes.end());
      m->abcBytes += block;
    }
    movies.push_back(std::move(m));
    std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) { return a->abcBytes > b->abcBytes; });
    if (movies.size() > count) movies.resize(count);
  }
  return movies;
}

// Every class text of the movie's blocks; models parsed from the blocks (the document parses them as it loads).
size_t ClassTexts(const std::vector<std::unique_ptr<CAbcModel>>& models) {
  size_t textBytes = 0;
  for (const auto& model : models) {
    for (const auto& script : model->m_vecScripts) {
      for (const auto& trait : script->m_vecTraits) {
        const std::string text = As3ScriptText(*model, *trait);
        textBytes += text.size();
        benchmark::DoNotOptimize(text.data());
      }
    }
  }
  return textBytes;
}

std::vector<std::unique_ptr<CAbcModel>> ParseBlocks(const Movie& movie) {
  std::vector<std::unique_ptr<CAbcModel>> models;
  for (const auto& block : movie.blocks) {
    auto model = std::make_unique<CAbcModel>();
    model->AttachBlock(block.data(), block.size());
    model->Parse();
    models.push_back(std::move(model));
  }
  return models;
}

void Decompile(benchmark::State& state, const Movie* movie) {
  size_t textBytes = 0;
  for (auto _ : state) textBytes += ClassTexts(ParseBlocks(*movie));
  // The decompiler's own peak, as the AS1/2 benchmark measures it: in a child process of its own (so that
  // earlier work does not count) the models are parsed first, as the document does while it loads, the memory
  // freed so far goes back to the system, the high-water mark restarts, and then every class text is made.
  const long peak = bench_support::ChildPeakKilobytes([&](auto parsed) {
    const auto models = ParseBlocks(*movie);
    parsed();
    ClassTexts(models);
  });
  if (peak >= 0 && movie->bodyBytes > 0) {
    state.counters["peak_per_movie_byte"] = 1024.0 * static_cast<double>(peak) / static_cast<double>(movie->bodyBytes);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(movie->abcBytes));
  state.counters["abc_kb"] = static_cast<double>(movie->abcBytes) / 1024.0;
  state.counters["movie_mb"] = static_cast<double>(movie->bodyBytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["text_kb"] = static_cast<double>(textBytes) / 1024.0 / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::unique_ptr<Movie>> movies = LargestAs3Movies(6);
  for (const auto& m : movies) {
    benchmark::RegisterBenchmark(("as3/" + m->name).c_str(), Decompile, m.get())->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

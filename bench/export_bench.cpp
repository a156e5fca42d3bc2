// Exporting every character of the five largest corpus movies as standalone SWF files, against writing each
// movie whole (BuildSwf): the exports should write at least half as many bytes a second. The exports write their
// files into a folder in memory when there is one (/dev/shm), so the disk's flushes do not count; BuildSwf writes
// none at all.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/tag_class.h"
#include "engine/export/dispatch.h"
#include "tests/support/corpus.h"

namespace {

struct Movie {
  std::string name;
  std::unique_ptr<CInputScript> doc;
  std::vector<uint32_t> characters;  // every id the SWF form exports
};

std::vector<std::unique_ptr<Movie>> LargestMovies(size_t count) {
  std::vector<std::pair<long, std::string>> rows;
  for (const testing_support::CorpusMovie& movie : testing_support::CorpusMovies()) {
    if ((movie.signature == "CWS" || movie.signature == "FWS") && movie.parseStatus == "ok") {
      rows.emplace_back(movie.headerLength, movie.localPath);
    }
  }
  std::sort(rows.rbegin(), rows.rend());
  std::vector<std::unique_ptr<Movie>> movies;
  for (size_t i = 0; i < rows.size() && movies.size() < count; ++i) {
    auto movie = std::make_unique<Movie>();
    movie->name = rows[i].second;
    movie->doc = std::make_unique<CInputScript>();
    const std::string path = testing_support::CorpusDir() + "/" + rows[i].second;
    movie->doc->ResetScript(nullptr, path.c_str());
    if (movie->doc->Load(OpenSwf) != LoadResult::Loaded) continue;
    for (uint32_t id = 0; id < 65536; ++id) {
      const int kind = GetCharacterKind(*movie->doc, id);
      if (kind >= 1 && kind <= 9) movie->characters.push_back(id);
    }
    movies.push_back(std::move(movie));
  }
  return movies;
}

std::string OutputFolder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/export-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern + "/" : std::string();
}

void Build(benchmark::State& state, Movie* movie) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> out = movie->doc->BuildSwf();
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void ExportAll(benchmark::State& state, Movie* movie) {
  const std::string folder = OutputFolder();
  if (folder.empty()) {
    state.SkipWithError("no folder to write to");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    for (uint32_t id : movie->characters) {
      const std::string path = folder + std::to_string(id) + ".swf";
      if (Wrote(ExportCharacterSwf(*movie->doc, id, path))) bytes += std::filesystem::file_size(path);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(movie->characters.size());
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::unique_ptr<Movie>> movies = LargestMovies(5);
  for (const auto& m : movies) {
    benchmark::RegisterBenchmark(("build/" + m->name).c_str(), Build, m.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("export/" + m->name).c_str(), ExportAll, m.get())->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

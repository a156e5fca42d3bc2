// Loading the largest corpus movies (inflate, header, tag loop, records and catalogue) against plain zlib
// inflation of the same bodies: reading the file and inflating its body into a new buffer, which any load has to
// do. The load should cost no more than twice the inflation alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "tests/support/corpus.h"

namespace {

// `path` is the full path, `name` is the corpus-relative path used in benchmark names, and `bytes`
// is the whole file, read once during setup.
struct Movie {
  std::string path;
  std::string name;
  std::vector<uint8_t> bytes;
};

// Keeps only CWS movies that parsed ok and orders them by header length, largest first, using the
// path to break ties. A file of 8 bytes or fewer is skipped and the next one is taken in its
// place.
std::vector<Movie> LargestCompressedMovies(size_t count) {
  std::vector<std::pair<long, std::string>> rows;
  for (const testing_support::CorpusMovie& movie : testing_support::CorpusMovies()) {
    if (movie.signature == "CWS" && movie.parseStatus == "ok") rows.emplace_back(movie.headerLength, movie.localPath);
  }
  // Sorting through reverse iterators gives descending order.
  std::sort(rows.rbegin(), rows.rend());
  std::vector<Movie> movies;
  for (size_t i = 0; i < rows.size() && movies.size() < count; ++i) {
    Movie m;
    m.path = testing_support::CorpusDir() + "/" + rows[i].second;
    m.name = rows[i].second;
    std::ifstream in(m.path, std::ios::binary);
    m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (m.bytes.size() > 8) movies.push_back(std::move(m));
  }
  return movies;
}

void Inflate(benchmark::State& state, const Movie* movie) {
  // This is the little-endian 32-bit length at offsets 4 to 7, which includes the 8-byte header.
  // For example, bytes 00 10 00 00 give 4096, so the body buffer is 4088 bytes.
  const uint32_t length = movie->bytes[4] | (movie->bytes[5] << 8) | (movie->bytes[6] << 16) |
                          (uint32_t{movie->bytes[7]} << 24);
  for (auto _ : state) {
    // The file is read again inside the timed loop, so the file read is counted just as a load
    // counts it.
    std::ifstream in(movie->path, std::ios::binary);
    std::vector<uint8_t> packed(movie->bytes.size());
    in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    std::vector<uint8_t> body(length - 8);
    uLongf size = static_cast<uLongf>(body.size());
    // Inflation starts past the 8-byte header; the return code is not checked.
    uncompress(body.data(), &size, packed.data() + 8, static_cast<uLong>(packed.size() - 8));
    benchmark::DoNotOptimize(body.data());
  }
  // Both benchmarks report bytes from the same header length, so their throughputs compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

void Load(benchmark::State& state, const Movie* movie) {
  const uint32_t length = movie->bytes[4] | (movie->bytes[5] << 8) | (movie->bytes[6] << 16) |
                          (uint32_t{movie->bytes[7]} << 24);
  for (auto _ : state) {
    // A fresh document each iteration, so no load reuses state from the one before.
    CInputScript doc;
    doc.ResetScript(nullptr, movie->path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.m_vecTags.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Movie> movies = LargestCompressedMovies(5);
  for (const Movie& m : movies) {
    benchmark::RegisterBenchmark(("inflate/" + m.name).c_str(), Inflate, &m)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("load/" + m.name).c_str(), Load, &m)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

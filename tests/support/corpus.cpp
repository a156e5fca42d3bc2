/*
 * Finds the corpus folder and parses its manifest once into a cached list. From that list it picks
 * the movies a sweep reads: a fixed-stride sample, the ones that load, or the largest. The stride
 * drops to 1 when a full run is asked for and grows fourfold in a sanitizer build.
 */
#include "tests/support/corpus.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/document/document.h"

namespace testing_support {

std::string CorpusDir() {
  // A non-empty environment variable wins over the build's definition. The last fallback is
  // relative to the working directory.
  if (const char* dir = std::getenv("TARNWICK_CORPUS_DIR"); dir && *dir) return dir;
#ifdef TARNWICK_CORPUS_DIR
  return TARNWICK_CORPUS_DIR;
#else
  return "../shared/corpus";
#endif
}

const std::vector<CorpusMovie>& CorpusMovies() {
  // This is a function-local static, so the file is read once per process. A missing manifest
  // yields no lines and leaves the list empty.
  static const std::vector<CorpusMovie> movies = [] {
    std::vector<CorpusMovie> out;
    std::ifstream in(CorpusDir() + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
      std::vector<std::string> cols;
      std::stringstream row(line);
      std::string col;
      while (std::getline(row, col, '\t')) cols.push_back(col);
      // getline drops a trailing empty field, so a row whose last column is blank counts 15
      // columns and is skipped.
      if (cols.size() < 16) continue;
      CorpusMovie m;
      m.localPath = cols[4];
      m.path = CorpusDir() + "/" + cols[4];
      m.signature = cols[6];
      m.script = cols[11];
      m.parseStatus = cols[13];
      // strtol gives 0 for a non-numeric field.
      m.headerLength = std::strtol(cols[8].c_str(), nullptr, 10);
      m.topLevelTags = std::strtol(cols[14].c_str(), nullptr, 10);
      m.frameCount = std::strtol(cols[15].c_str(), nullptr, 10);
      out.push_back(std::move(m));
    }
    return out;
  }();
  return movies;
}

size_t ForEachLoadedMovie(const std::function<void(const CorpusMovie&, CInputScript&)>& check) {
  size_t loaded = 0;
  for (const CorpusMovie& movie : CorpusSample(1)) {
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    check(movie, doc);
    ++loaded;
  }
  return loaded;
}

bool CorpusFull() {
  const char* full = std::getenv("TARNWICK_CORPUS_FULL");
  // Any value except empty and exactly "0" asks for every movie, so "00" or "false" do too.
  return full && *full && std::string(full) != "0";
}

size_t CorpusStride(size_t stride) {
  if (CorpusFull()) return 1;
#if defined(TARNWICK_SANITIZED)
  constexpr size_t kSanitizerFactor = 4;
#else
  constexpr size_t kSanitizerFactor = 1;
#endif
  // Stride 10 gives 10, or 40 in a sanitizer build. Stride 0 still gives 1.
  return std::max<size_t>(1, stride * kSanitizerFactor);
}

std::vector<CorpusMovie> CorpusSample(const std::vector<CorpusMovie>& movies, size_t stride) {
  const size_t step = CorpusStride(stride);
  std::vector<CorpusMovie> sample;
  sample.reserve(movies.size() / step + 1);
  for (size_t i = 0; i < movies.size(); i += step) sample.push_back(movies[i]);
  return sample;
}

std::vector<CorpusMovie> LargestMovies(size_t count) {
  std::vector<CorpusMovie> movies;
  for (const CorpusMovie& movie : CorpusMovies()) {
    if ((movie.signature == "FWS" || movie.signature == "CWS") && movie.parseStatus == "ok") movies.push_back(movie);
  }
  // std::sort is not stable, so movies of equal length come in no fixed order.
  std::sort(movies.begin(), movies.end(),
            [](const CorpusMovie& a, const CorpusMovie& b) { return a.headerLength > b.headerLength; });
  if (movies.size() > count) movies.resize(count);
  return movies;
}

}  // namespace testing_support

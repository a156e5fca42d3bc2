// The shared corpus of real movies and its manifest.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CInputScript;

namespace testing_support {

struct CorpusMovie {
  std::string path;       // full path
  std::string localPath;  // path inside the corpus
  std::string signature;  // FWS, CWS, ZWS or none
  std::string parseStatus;
  std::string script;     // AS1/2, AS3 or none
  long headerLength = -1;  // the length field of the file header
  long topLevelTags = -1;
  long frameCount = -1;
};

std::string CorpusDir();
// Every movie of the manifest; empty when the corpus is not there.
const std::vector<CorpusMovie>& CorpusMovies();
// Loads every movie of the manifest that loads (every fourth in a sanitizer build) and hands it to `check`. Returns
// how many loaded.
size_t ForEachLoadedMovie(const std::function<void(const CorpusMovie&, CInputScript&)>& check);

// Corpus sweeps read a fixed sample, the same movies on every run: every `stride`-th movie of `movies` (and a
// sparser sample in a sanitizer build, where each movie costs several times as much). TARNWICK_CORPUS_FULL=1 in the
// environment reads every movie, for a developer's full run.
bool CorpusFull();
size_t CorpusStride(size_t stride);
std::vector<CorpusMovie> CorpusSample(const std::vector<CorpusMovie>& movies, size_t stride);
inline std::vector<CorpusMovie> CorpusSample(size_t stride) { return CorpusSample(CorpusMovies(), stride); }

// The `count` largest movies (by the header's length field) that are FWS or CWS and walk cleanly, largest first.
std::vector<CorpusMovie> LargestMovies(size_t count);

}  // namespace testing_support

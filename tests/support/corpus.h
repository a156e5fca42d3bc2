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
// Loads every movie of the manifest that loads and hands it to `check`. Returns how many loaded.
size_t ForEachLoadedMovie(const std::function<void(const CorpusMovie&, CInputScript&)>& check);

// The `count` largest movies (by the header's length field) that are FWS or CWS and walk cleanly, largest first.
std::vector<CorpusMovie> LargestMovies(size_t count);

}  // namespace testing_support

// Every movie of the shared corpus: it loads (or is refused for the right reason), and a save keeps every value,
// every raw tag byte for byte, and saves again byte-identically.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/document/document_dump.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

constexpr int kShards = 8;

std::string CheckMovie(const CorpusMovie& movie) {
  const Bytes original = ReadFile(movie.path);
  CInputScript doc;
  doc.ResetScript(nullptr, movie.path.c_str());
  const LoadResult result = doc.Load(OpenSwf);
  if (movie.signature == "ZWS") return result == LoadResult::NotSwf ? "" : "a ZWS movie was not refused as not a movie";
  if (movie.signature == "none") return result == LoadResult::Loaded ? "a file without signature loaded" : "";
  const Bytes plain = Uncompressed(original);
  // A body that does not hold its movie header (the frame rectangle, frame rate and count), or a compressed body
  // cut short, is refused quietly.
  const bool lyingLength = movie.headerLength != static_cast<long>(plain.size());
  const bool holdsHeader = plain.size() > 8 && static_cast<long>(plain.size()) >= movie.headerLength &&
                           movie.headerLength >= static_cast<long>(8 + (5 + 4 * (plain[8] >> 3) + 7) / 8 + 4);
  if (result == LoadResult::ShortHeader && (!holdsHeader || lyingLength)) return "";
  if (result != LoadResult::Loaded) return "did not load (" + std::to_string(static_cast<int>(result)) + ")";
  if (movie.parseStatus == "ok" && !lyingLength && static_cast<long>(doc.m_vecTags.size()) != movie.topLevelTags) {
    return "tag count " + std::to_string(doc.m_vecTags.size()) + " instead of " + std::to_string(movie.topLevelTags);
  }

  const Bytes saved = doc.BuildSwf();
  const uint32_t length = saved[4] | (saved[5] << 8) | (saved[6] << 16) | (uint32_t{saved[7]} << 24);
  if (saved[0] != 'F' || length != saved.size()) return "saved header is wrong";

  // Same tag codes as the original (as far as its header length reaches); every tag kept as raw bytes has its
  // original body.
  const auto before = WalkTags(Bytes(plain.begin(), plain.begin() + std::min<long>(static_cast<long>(plain.size()),
                                                                                  std::max(movie.headerLength, 8L))));
  const auto after = WalkTags(saved);
  if (before.size() != after.size()) return "saved tag count differs";
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].code != after[i].code) return "tag " + std::to_string(i) + " changed its code";
    if (i < doc.m_vecTags.size() && dynamic_cast<const UnknownTag*>(doc.m_vecTags[i].get())) {
      if (before[i].bodyLength != after[i].bodyLength ||
          !std::equal(plain.begin() + static_cast<long>(before[i].bodyOffset),
                      plain.begin() + static_cast<long>(before[i].bodyOffset + before[i].bodyLength),
                      saved.begin() + static_cast<long>(after[i].bodyOffset))) {
        return "raw tag " + std::to_string(i) + " changed its bytes";
      }
    }
  }

  CTempFolder folder;
  const std::string path = folder.Write("saved.swf", saved);
  CInputScript again;
  again.ResetScript(nullptr, path.c_str());
  if (again.Load(OpenSwf) != LoadResult::Loaded) return "the saved movie does not load";
  if (DumpDocument(again) != DumpDocument(doc)) return "values changed by a save";
  if (again.BuildSwf() != saved) return "a second save differs from the first";
  return "";
}

class Corpus : public ::testing::TestWithParam<int> {};

TEST_P(Corpus, LoadsAndSavesEveryMovie) {
  const std::vector<CorpusMovie> movies = CorpusSample(1);  // every fourth under the sanitizers
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  int checked = 0;
  int failed = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards) {
    const std::string problem = CheckMovie(movies[i]);
    ++checked;
    if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << movies[i].localPath << ": " << problem;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
}

INSTANTIATE_TEST_SUITE_P(Shards, Corpus, ::testing::Range(0, kShards));

}  // namespace

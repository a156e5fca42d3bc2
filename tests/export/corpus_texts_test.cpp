// Every text of a fixed sample of the corpus exported as a text file. A static text's file, read by iconv as UTF-16, gives the
// characters its glyph indexes map to through its font's code table as the independent parser behind swfparser
// reads them (swf_texts.py); an edit text's file holds its initial text's bytes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>

#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/export/text_export.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 4;
constexpr size_t kStride = 2;  // every other movie (every eighth under the sanitizers)

std::string Lister() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/') + 1) + "swf_texts.py";
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

class CorpusTexts : public ::testing::TestWithParam<int> {};

TEST_P(CorpusTexts, FilesHoldTheTexts) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  ASSERT_TRUE(HaveTool("iconv"));
  ASSERT_EQ(RunTool("/usr/bin/python3 -c 'import yaswfp'").status, 0) << "python3-yaswfp is not installed";
  std::vector<const CorpusMovie*> shard;
  std::string arguments;
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    if (movies[m].signature != "FWS" && movies[m].signature != "CWS") continue;
    shard.push_back(&movies[m]);
    arguments += " " + Quoted(movies[m].path);
  }
  const ToolResult listed = RunTool("/usr/bin/python3 " + Quoted(Lister()) + arguments);
  ASSERT_EQ(listed.status, 0) << listed.err;
  // (movie, kind, id) -> the text's bytes: UTF-8 for static texts, as stored for edit texts.
  std::map<std::tuple<size_t, std::string, uint32_t>, Bytes> expected;
  std::istringstream lines(listed.out);
  size_t index = 0;
  std::string kind, hex;
  uint32_t id = 0;
  while (lines >> index >> kind >> id >> hex) expected[{index, kind, id}] = FromHex(hex);
  ASSERT_FALSE(expected.empty());

  CTempFolder folder;
  std::map<std::string, std::pair<std::string, Bytes>> files;  // file -> what, expected bytes
  std::unique_ptr<CInputScript> doc;
  size_t loaded = SIZE_MAX;
  for (const auto& [key, bytes] : expected) {
    const auto& [movieIndex, textKind, characterId] = key;
    if (loaded != movieIndex) {
      doc = std::make_unique<CInputScript>();
      doc->ResetScript(nullptr, shard[movieIndex]->path.c_str());
      ASSERT_EQ(doc->Load(OpenSwf), LoadResult::Loaded) << shard[movieIndex]->localPath;
      loaded = movieIndex;
    }
    const std::string what = shard[movieIndex]->localPath + " " + textKind + " text " + std::to_string(characterId);
    const TagRecord* record = doc->m_vecDictionary[characterId];
    ASSERT_NE(record, nullptr) << what;
    const std::string name = "m" + std::to_string(movieIndex) + "_" + textKind + std::to_string(characterId) + ".txt";
    doc->SetOutputPath((folder.Path() + name).c_str());
    if (textKind == "edit") {
      const auto* edit = dynamic_cast<const DefineEditTextTag*>(record);
      ASSERT_NE(edit, nullptr) << what;
      ASSERT_EQ(ExportEditTextTxt(*doc, *edit), ExportStatus::Written) << what;
    } else {
      const auto* text = dynamic_cast<const DefineTextTag*>(record);
      ASSERT_NE(text, nullptr) << what;
      ASSERT_EQ(ExportStaticTextTxt(*doc, *text), ExportStatus::Written) << what;
    }
    files[name] = {what, bytes};
  }
  // (a sample without static texts leaves the pattern unmatched)
  const ToolResult converted = RunTool("cd " + Quoted(folder.Path()) +
                                       " && for f in *_static*.txt; do [ -e \"$f\" ] || continue; "
                                       "iconv -f UTF-16 -t UTF-8 \"$f\" > \"$f.utf8\" || echo \"$f\"; done");
  EXPECT_EQ(converted.out, "") << "iconv refused these";
  for (const auto& [name, entry] : files) {
    const bool edit = name.find("_edit") != std::string::npos;
    EXPECT_EQ(ReadFile(folder.Path() + name + (edit ? "" : ".utf8")), entry.second) << entry.first;
  }
  RecordProperty("texts", static_cast<int>(files.size()));
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusTexts, ::testing::Range(0, kShards));

}  // namespace

// The script of every timeline of a fixed sample of the corpus movies, read back by tools nobody here wrote: acorn parses it
// (ECMAScript 5), it is ASCII, it reads no name it did not declare but fl, undefined and Array; a timeline the
// tool cannot hold in full is still written, with what it left out noted. Every label, instance name, edit-text
// variable, text and font name the script sets is one the independent parser behind swfparser reads at that frame
// and depth (swf_timeline_texts.py), every label it reads is set, and every script literal gives back the
// decompiled text of its record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "engine/document/document.h"
#include "engine/document/timeline.h"
#include "engine/export/jsfl_script.h"
#include "engine/export/timeline_collect.h"
#include "engine/export/timeline_writer.h"
#include "platform/sys/text.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_frames.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 6;
constexpr size_t kStride = 3;  // every third movie (every twelfth under the sanitizers)

std::string Lister() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/') + 1) + "swf_timeline_texts.py";
}

std::u16string FromHex(const std::string& hex) {
  std::string bytes;
  if (hex == "-") return {};
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return sys::AnsiToWide(bytes);
}

// Where a text of a script stands: movie, timeline, frame, depth (0 for labels), and what it is.
using TextKey = std::tuple<size_t, uint32_t, uint32_t, uint32_t, std::string>;

// One written script: its movie and timeline, and the decompiled texts its literals must give back, by layer and
// frame.
struct WrittenScript {
  size_t movie = 0;
  uint32_t timeline = 0;
  std::map<std::pair<std::string, uint32_t>, std::set<std::u16string>> scripts;
};

// The depth a layer name stands for: "d3" and "d3$1" are 3; 0 for the label, action and sound layers.
uint32_t LayerDepth(const std::string& layer) {
  if (layer.size() < 2 || layer[0] != 'd' || layer[1] < '0' || layer[1] > '9') return 0;
  return static_cast<uint32_t>(std::stoul(layer.substr(1)));
}

class CorpusTimelines : public ::testing::TestWithParam<int> {};

TEST_P(CorpusTimelines, ScriptsParseAndGiveBackTheMoviesTexts) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  ASSERT_TRUE(HaveTool("node"));
  ASSERT_EQ(RunTool("test -f /usr/share/nodejs/acorn/package.json").status, 0) << "node-acorn is not installed";
  ASSERT_EQ(RunTool("/usr/bin/python3 -c 'import yaswfp'").status, 0) << "python3-yaswfp is not installed";

  std::vector<const CorpusMovie*> shard;
  std::string arguments;
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    if (movies[m].signature != "FWS" && movies[m].signature != "CWS") continue;
    shard.push_back(&movies[m]);
    arguments += " " + Quoted(movies[m].path);
  }

  CTempFolder folder;
  std::vector<std::string> files;
  std::map<std::string, WrittenScript> written;  // file -> what it holds
  std::set<std::pair<size_t, uint32_t>> writtenTimelines;
  size_t notes = 0;
  std::set<std::tuple<size_t, uint32_t, uint32_t>> noLabel;  // (movie, timeline, frame) of a label left out
  for (size_t index = 0; index < shard.size(); ++index) {
    CInputScript doc;
    doc.ResetScript(nullptr, shard[index]->path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;  // the broken movies of the corpus
    std::vector<uint32_t> ids{0};
    for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
      if (doc.m_vecDictionary[id] && GetTimeline(doc, id)) ids.push_back(id);
    }
    for (uint32_t id : ids) {
      const std::string what = shard[index]->localPath + " timeline " + std::to_string(id);
      const CollectedTimeline collected = CollectTimelineFrames(doc, *GetTimeline(doc, id));
      if (collected.m_vecFrames.empty()) continue;
      const std::string path = folder.Path() + "m" + std::to_string(index) + "_" + std::to_string(id) + ".jsfl";
      if (id != 0) {
        CJsflScript header;  // a sprite's script follows the library script's header, as in a part file
        header.BeginLibraryScript(kJsflScriptCapacity);
        ASSERT_EQ(header.AppendToFile(path.c_str()), 1) << what;
      }
      CTimeline timeline;
      timeline.SetProgressSink(nullptr);
      timeline.ResetAnalysisDeep(0);
      timeline.ResetFileName(path.c_str());
      timeline.ResetFrames(collected.m_vecFrames);
      timeline.ResetRemoveObject(collected.m_vecRemovals);
      timeline.ResetType(static_cast<int>(id));
      // What the authoring tool cannot hold (a depth 0, two placements at a depth in a frame) is left out or
      // merged, and noted: every timeline is written.
      const int code = timeline.FlushToFile(id == 0);
      ASSERT_EQ(code, kTimelineDone) << what << ": " << timeline.FailureText();
      for (const std::string& note : timeline.Notes()) {
        if (note.rfind("left out the label of frame ", 0) == 0 || note.rfind("left out a label of frame ", 0) == 0) {
          noLabel.insert({index, id, static_cast<uint32_t>(std::stoul(note.substr(note.find("frame ") + 6)))});
        }
        ++notes;
      }
      WrittenScript& script = written[path];
      script.movie = index;
      script.timeline = id;
      for (const auto& frame : collected.m_vecFrames) {
        const uint32_t at = frame->m_nFrameIndex;
        if (frame->m_bHasAction) script.scripts[{"daction", at}].insert(sys::AnsiToWide(frame->m_strAction));
        for (const auto& placement : frame->m_vecPlacements) {
          const std::string layer = "d" + std::to_string(placement->m_nDepth);
          for (const std::string* text : {&placement->m_strClipActions, &placement->m_strButtonActions}) {
            if (!text->empty()) script.scripts[{layer, at}].insert(sys::AnsiToWide(*text));
          }
        }
      }
      writtenTimelines.insert({index, id});
      files.push_back(path);
    }
  }
  ASSERT_FALSE(files.empty());

  const JsflCheck check = CheckJsfl(files);
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.parsed, files.size());
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;

  // What the independent parser reads, and the frames and movies it could not read.
  const ToolResult listed = RunTool("/usr/bin/python3 " + Quoted(Lister()) + arguments);
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<TextKey, std::set<std::u16string>> expected;
  std::set<std::pair<size_t, uint32_t>> unsureFrames;  // (movie, timeline) with a frame it could not read
  std::set<size_t> skipped;
  std::istringstream lines(listed.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    size_t movie = 0;
    std::string kind, text, variable, initial, font;
    uint32_t timeline = 0, frame = 0, depth = 0;
    fields >> movie >> kind;
    if (kind == "skip") {
      skipped.insert(movie);
    } else if (kind == "unsure") {
      fields >> timeline;
      unsureFrames.insert({movie, timeline});
    } else if (kind == "label") {
      fields >> timeline >> frame >> text;
      expected[{movie, timeline, frame, 0, "label"}].insert(FromHex(text));
    } else if (kind == "name") {
      fields >> timeline >> frame >> depth >> text;
      expected[{movie, timeline, frame, depth, "name"}].insert(FromHex(text));
    } else if (kind == "edit") {
      fields >> timeline >> frame >> depth >> variable >> initial >> font;
      expected[{movie, timeline, frame, depth, "variableName"}].insert(FromHex(variable));
      expected[{movie, timeline, frame, depth, "characters"}].insert(FromHex(initial));
      expected[{movie, timeline, frame, depth, "face"}].insert(FromHex(font));
    }
  }

  size_t texts = 0, scripts = 0;
  std::set<TextKey> labelsSet;
  for (const JsflCheck::Text& t : check.texts) {
    const WrittenScript& script = written.at(t.file);
    const std::string where = shard[script.movie]->localPath + " timeline " + std::to_string(script.timeline) +
                              " layer " + t.layer + " frame " + t.frame + " " + t.target + "." + t.property;
    const uint32_t frame = static_cast<uint32_t>(std::stoul(t.frame));
    if (t.property == "actionScript") {
      const auto found = script.scripts.find({t.layer.rfind("daction", 0) == 0 ? "daction" : "d" +
                                              std::to_string(LayerDepth(t.layer)), frame});
      ASSERT_NE(found, script.scripts.end()) << where;
      EXPECT_EQ(found->second.count(t.value), 1u) << where;
      ++scripts;
      continue;
    }
    if (skipped.count(script.movie) || unsureFrames.count({script.movie, script.timeline})) continue;
    const bool label = t.layer.rfind("dlabel", 0) == 0;
    if (label && t.property != "name") continue;
    const TextKey key{script.movie, script.timeline, frame, label ? 0 : LayerDepth(t.layer),
                      label ? "label" : t.property};
    const auto found = expected.find(key);
    ASSERT_NE(found, expected.end()) << where;
    EXPECT_EQ(found->second.count(t.value), 1u) << where;
    if (label) labelsSet.insert(key);
    ++texts;
  }
  // Every label of a timeline that was written is set.
  for (const auto& [key, values] : expected) {
    const auto& [movie, timeline, frame, depth, kind] = key;
    if (kind != "label" || !writtenTimelines.count({movie, timeline}) || unsureFrames.count({movie, timeline}) ||
        noLabel.count({movie, timeline, frame})) {
      continue;
    }
    EXPECT_EQ(labelsSet.count(key), 1u) << shard[movie]->localPath << " timeline " << timeline << " frame " << frame;
  }
  RecordProperty("scripts", static_cast<int>(files.size()));
  RecordProperty("notes", static_cast<int>(notes));
  RecordProperty("texts", static_cast<int>(texts));
  RecordProperty("script_texts", static_cast<int>(scripts));
  std::printf("%zu scripts, %zu notes of what was left out, %zu movie texts, %zu script texts checked\n",
              files.size(), notes, texts, scripts);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusTimelines, ::testing::Range(0, kShards));

}  // namespace

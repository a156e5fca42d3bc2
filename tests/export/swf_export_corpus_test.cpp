// Every movie of a fixed sample of the corpus that loads, exported whole as standalone SWF files: every character, every stream sound,
// every asset tag and every main frame. Each file must be a movie that outside readers take: swfparser (python3-
// yaswfp) reads it, its header length is its size, it reads to its End, and every character it places, starts or
// gives a button as its sound is defined before (unless the movie itself lacks it); a silent frame file names no
// sound it leaves out. Frame files hold one ShowFrame and no sound or scene tags;
// the H.263 and VP6 video files play in ffmpeg.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_class.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "engine/export/swf_export.h"
#include "platform/sys/paths.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/swf_tag_walk.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 8;
constexpr size_t kStride = 4;  // every fourth movie (every 16th under the sanitizers)

uint16_t U16(std::span<const uint8_t> data, size_t at) {
  return at + 1 < data.size() ? static_cast<uint16_t>(data[at] | (data[at + 1] << 8)) : 0;
}

// The loader takes no movie of fewer than 29 bytes (a body under 21), so smaller files are walked only.
constexpr size_t kSmallestLoadable = 29;

std::string CheckFile(const CInputScript& source, const CTagWalk& sourceWalk, const std::string& path, bool frameFile) {
  const Bytes data = ReadFile(path);
  if (data.size() < 8 || data[0] != 'F' || data[1] != 'W' || data[2] != 'S') return "not an FWS movie";
  if (U16(data, 4) + (uint32_t{U16(data, 6)} << 16) != data.size()) return "header length is not the file size";
  const CTagWalk walk(data);
  if (!walk.EndsWithEnd()) return "its tags do not end with End at the end of the file";
  if (data.size() >= kSmallestLoadable) {
    CInputScript again;
    again.ResetScript(nullptr, path.c_str());
    if (again.Load(OpenSwf) != LoadResult::Loaded || again.m_vecTags.empty() || again.m_vecTags.back()->Code() != 0) {
      return "the engine does not read it to its End";
    }
    if (frameFile) {
      int shown = 0;
      for (const TagPtr& tag : again.m_vecTags) {
        switch (tag->Code()) {
          case 1: ++shown; break;
          case 14: case 15: case 18: case 19: case 45: case 86: case 89:
            return "a frame file holds tag " + std::to_string(tag->Code());
          default: break;
        }
      }
      if (shown != 1) return "a frame file with " + std::to_string(shown) + " ShowFrames";
    }
  }
  for (uint16_t id : walk.Early()) {
    if (!source.m_vecDictionary[id]) continue;  // the movie lacks it too
    if (sourceWalk.UsedEarly(id)) continue;     // the movie uses it before defining it too
    return "id " + std::to_string(id) + " is used before it is defined";
  }
  return "";
}

struct Exported {
  std::string path;
  bool frame = false;
  bool sample = true;  // also read by swfparser
  bool video = false;  // an H.263 or VP6 stream, also played by ffmpeg
};

// Frame files grow by a frame's tags each: swfparser reads the first, the last and a few between of each movie.
constexpr uint32_t kParsedFrames = 8;

// Exports everything the movie holds into `folder`; what wrote nothing for a bad reason goes to `problems`.
std::vector<Exported> ExportEverything(CInputScript& doc, const std::string& folder, std::vector<std::string>& problems) {
  std::vector<Exported> files;
  auto note = [&](ExportStatus status, const std::string& path, bool frame, const std::string& what,
                  bool sample = true) {
    switch (status) {
      case ExportStatus::Written: files.push_back({path, frame, sample}); break;
      case ExportStatus::Unreadable: case ExportStatus::NothingToWrite: case ExportStatus::NotExportable: break;
      default: problems.push_back(what + ": " + ExportStatusText(status));
    }
  };
  for (uint32_t id = 0; id < 65536; ++id) {
    const int kind = GetCharacterKind(doc, id);
    if (kind < 1 || kind > 9) continue;
    const std::string path = folder + "char" + std::to_string(id) + ".swf";
    note(ExportCharacterSwf(doc, id, path), path, false, "character " + std::to_string(id));
    if (const auto* video = FindCharacter<DefineVideoStreamTag>(doc, id); video && !files.empty() &&
        files.back().path == path) {
      files.back().video = video->m_nCodecID == 2 || video->m_nCodecID == 4 || video->m_nCodecID == 5;
    }
    if (kind == 9 && HasSoundStreamBlocks(doc, id)) {
      const std::string stream = folder + "stream" + std::to_string(id) + ".swf";
      note(ExportSoundSwf(doc, 19, id, stream), stream, false, "stream " + std::to_string(id));
    }
  }
  if (HasSoundStreamBlocks(doc, 0)) {
    const std::string stream = folder + "stream0.swf";
    note(ExportSoundSwf(doc, 19, 0, stream), stream, false, "stream 0");
  }
  for (uint32_t index = 1; index <= doc.m_Items.m_vecOthers.size(); ++index) {
    const std::string path = folder + "other" + std::to_string(index) + ".swf";
    doc.SetOutputPath(path.c_str());
    note(ExportOtherSwf(doc, index), path, false, "other " + std::to_string(index));
  }
  const CTimelineModel* main = GetTimeline(doc, 0);
  const uint32_t frames = main ? main->FrameCount() : 0;
  const uint32_t step = (frames + kParsedFrames - 1) / kParsedFrames;
  for (uint32_t frame = 1; frame <= frames; ++frame) {
    const std::string path = folder + "frame" + std::to_string(frame) + ".swf";
    doc.SetOutputPath(path.c_str());
    const bool sample = frame == 1 || frame == frames || frame % step == 0;
    note(ExportFrame(doc, 0, frame), path, true, "frame " + std::to_string(frame), sample);
  }
  return files;
}

// The files' bytes are the same in every build: the sanitizer build leaves the outside readers to the other one.
#if defined(TARNWICK_SANITIZED)
constexpr bool kRunOutsideReaders = false;
#else
constexpr bool kRunOutsideReaders = true;
#endif

// ffmpeg plays every frame of a video file without an error, as many frames as the file holds.
std::string CheckVideo(const std::string& path) {
  const ToolResult played = RunTool("ffmpeg -nostdin -v error -xerror -i " + Quoted(path) + " -f null -");
  if (played.status != 0 || !played.err.empty()) return "ffmpeg: " + played.err.substr(0, 200);
  const ToolResult counted = RunTool("ffprobe -v error -count_frames -select_streams v -show_entries "
                                     "stream=nb_read_frames -of csv=p=0 " + Quoted(path));
  CInputScript video;
  video.ResetScript(nullptr, path.c_str());
  if (video.Load(OpenSwf) != LoadResult::Loaded) return "does not load";
  size_t frames = 0;
  for (const TagPtr& tag : video.m_vecTags) frames += tag->Code() == 61;
  if (std::strtoul(counted.out.c_str(), nullptr, 10) != frames) {
    return "ffprobe reads " + counted.out + " frames of " + std::to_string(frames);
  }
  return "";
}

// swfparser over the files of several movies at once (its start-up costs more than most files): the lines of the
// files it cannot read.
std::vector<std::string> SwfparserFailures(const std::vector<std::pair<std::string, std::string>>& files) {
  return testing_support::SwfparserFailures(files, std::string(TARNWICK_SOURCE_DIR) + "/tests/export/swfparser_check.py");
}

class ExportCorpus : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Exports are written through a temporary file and a flush: on a memory file system the flushes cost nothing.
    if (!std::getenv("TMPDIR") && sys::IsFolder("/dev/shm") && access("/dev/shm", W_OK) == 0) {
      setenv("TMPDIR", "/dev/shm", 1);
    }
  }
};

TEST_P(ExportCorpus, EveryExportedFileIsAMovieOthersRead) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  if (kRunOutsideReaders) {
    ASSERT_TRUE(HaveTool("swfparser")) << "swfparser (python3-yaswfp) is missing";
    ASSERT_TRUE(HaveTool("ffmpeg")) << "ffmpeg is missing";
  }
  constexpr size_t kBatch = 40;  // movies whose files one swfparser run reads
  size_t written = 0, loaded = 0;
  int failed = 0;
  std::vector<std::unique_ptr<CTempFolder>> folders;
  std::vector<std::pair<std::string, std::string>> batch;
  auto parseBatch = [&] {
    for (const std::string& failure : SwfparserFailures(batch)) {
      ++failed;
      ADD_FAILURE() << failure;
    }
    batch.clear();
    folders.clear();
  };
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards) {
    const CorpusMovie& movie = movies[i];
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    ++loaded;
    const CTagWalk sourceWalk(std::span<const uint8_t>(doc.m_vecFileCopy.data(), doc.m_vecFileCopy.size()));
    folders.push_back(std::make_unique<CTempFolder>());
    std::vector<std::string> problems;
    const std::vector<Exported> files = ExportEverything(doc, folders.back()->Path() + "/", problems);
    written += files.size();
    for (const Exported& file : files) {
      if (file.sample && kRunOutsideReaders) batch.emplace_back(movie.path, file.path);
      std::string problem = CheckFile(doc, sourceWalk, file.path, file.frame);
      if (problem.empty() && file.video && kRunOutsideReaders) problem = CheckVideo(file.path);
      if (!problem.empty()) problems.push_back(sys::FileNameOf(file.path) + ": " + problem);
    }
    if (!problems.empty()) {
      ++failed;
      std::string text;
      for (size_t k = 0; k < problems.size() && k < 5; ++k) text += "\n  " + problems[k];
      ADD_FAILURE() << movie.localPath << ":" << text;
    }
    if (folders.size() == kBatch) parseBatch();
  }
  parseBatch();
  EXPECT_EQ(failed, 0) << "of " << loaded << " movies, " << written << " files";
}

INSTANTIATE_TEST_SUITE_P(Shards, ExportCorpus, ::testing::Range(0, kShards));

}  // namespace

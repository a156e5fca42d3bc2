// Every event sound, stream sound and video stream of a fixed sample of the corpus exported natively: ffmpeg reads every WAV, MP3
// and FLV file whole without an error; ffprobe finds each ADPCM sound's rate, channels and sample count in its
// WAV, and each stream's frames in its FLV.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/export/sound_export.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

// The suite is instantiated once per shard; shard k takes sample entries k, k+4, k+8 and so on, so
// the four shards together cover the whole sample with no overlap.
constexpr int kShards = 4;
constexpr size_t kStride = 2;  // every other movie (every eighth under the sanitizers)

// The sample frames ADPCM data holds: after the 2-bit code width, blocks of a 22-bit header a channel and up to
// 4095 codes a channel.
uint64_t AdpcmFrames(const Bytes& data, int channels) {
  // Empty data gives no frames; the check also keeps data[0] in range and stops size*8-2 from
  // wrapping below zero.
  if (data.empty()) return 0;
  // The top two bits of the first byte plus 2 give a code width of 2 to 5 bits; for example, a
  // first byte of 0x40 gives 3.
  const uint64_t width = (data[0] >> 6) + 2;
  uint64_t bits = data.size() * 8 - 2, frames = 0;
  // Worked example, mono, first byte below 0x40 (width 2), 10 bytes: bits=78, the header leaves
  // 56, codes=min(4095,28)=28, frames=29, bits=0; 28 is below 4095, so the loop stops at 29.
  while (bits >= 22u * channels) {
    bits -= 22u * channels;
    const uint64_t codes = std::min<uint64_t>(4095, bits / (width * channels));
    frames += 1 + codes;
    bits -= codes * width * channels;
    // Only a block filled to 4095 codes can be followed by another; a shorter block is taken as
    // the last one.
    if (codes < 4095) break;
  }
  return frames;
}

// Each export that is written gets one entry: the label shown in failure traces, and the facts
// compared against the ffprobe output.
struct Expected {
  std::string what;
  std::string facts;  // WAV: "rate channels samples"; FLV: video frames; empty: only read whole
};

// The parameter is the shard index from the Range at the bottom of the file.
class CorpusSounds : public ::testing::TestWithParam<int> {};

TEST_P(CorpusSounds, ExportedFilesReadWhole) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  // A missing tool fails the test instead of skipping it, unlike a missing corpus.
  ASSERT_TRUE(HaveTool("ffmpeg") && HaveTool("ffprobe"));
  CTempFolder folder;
  // Only exports that return Written are entered, so a failed export is never read back; the map
  // also orders the probing by file name.
  std::map<std::string, Expected> files;
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.signature != "FWS" && movie.signature != "CWS") continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    // Movies that fail to load are passed over without a failure.
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    // The output path must be set on the document before run is called, because the export writes
    // to that path.
    auto exportTo = [&](const std::string& name, const std::string& what, const std::string& facts, auto run) {
      doc.SetOutputPath((folder.Path() + name).c_str());
      const ExportStatus status = run();
      EXPECT_EQ(status, ExportStatus::Written) << what;
      if (status == ExportStatus::Written) files[name] = {what, facts};
    };
    // Timeline 0 is the main timeline; sprite ids are appended while scanning the tags, and each
    // one is checked for a stream sound later.
    std::vector<uint32_t> timelines = {0};
    std::map<uint32_t, uint32_t> videoFrames;
    // Frames are counted in a first pass over every tag, so the count is complete before any video
    // stream is exported.
    for (const TagPtr& tag : doc.m_vecTags) {
      if (const auto* frame = dynamic_cast<const VideoFrameTag*>(tag.get())) ++videoFrames[frame->m_nStreamID];
    }
    for (size_t t = 0; t < doc.m_vecTags.size(); ++t) {
      const TagRecord& rec = *doc.m_vecTags[t];
      const std::string stem = "m" + std::to_string(m) + "_t" + std::to_string(t);
      const std::string what = movie.localPath + " tag " + std::to_string(t);
      // Tag code 39 defines a sprite, which has its own timeline and so may carry a stream sound.
      if (rec.Code() == 39) timelines.push_back(rec.m_nCharacterID);
      if (const auto* sound = dynamic_cast<const DefineSoundTag*>(&rec)) {
        const std::string extension = EventSoundExtension(*sound);
        std::string facts;
        // Only format 1 (ADPCM) sounds get facts to check; every other sound is only read whole.
        if (sound->m_nFormat == 1) {
          // Type 0 gives mono and type 1 gives stereo.
          const int channels = sound->m_nType + 1;
          // The expected count is capped at the frames the data can actually hold, so a declared
          // count larger than the data is not expected from the WAV.
          const uint64_t frames = std::min<uint64_t>(sound->m_nSampleCount, AdpcmFrames(sound->m_vecData, channels));
          static const char* const kRates[] = {"5512", "11025", "22050", "44100"};
          // The low two bits of the rate field index the table, so any value stays inside the four
          // entries.
          facts = std::string(kRates[sound->m_nRate & 3]) + " " + std::to_string(channels) + " " + std::to_string(frames);
        }
        exportTo(stem + "." + extension, what, facts, [&] { return ExportSoundNative(doc, rec.m_nCharacterID); });
      } else if (const auto* video = dynamic_cast<const DefineVideoStreamTag*>(&rec)) {
        if (videoFrames[rec.m_nCharacterID] == 0) continue;  // played inside a sprite: the FLV holds no frame
        exportTo(stem + ".flv", what, std::to_string(videoFrames[rec.m_nCharacterID]),
                 [&] { return ExportVideoFlv(doc, video->m_nCharacterID); });
      }
    }
    for (uint32_t timeline : timelines) {
      const std::string extension = StreamSoundExtension(doc, timeline);
      // An empty extension means this timeline has no stream sound to export.
      if (extension.empty()) continue;
      exportTo("m" + std::to_string(m) + "_stream" + std::to_string(timeline) + "." + extension,
               movie.localPath + " stream sound of " + std::to_string(timeline), "",
               [&] { return ExportSoundNative(doc, timeline); });
    }
  }

  int checked = 0;
  for (const auto& [name, expected] : files) {
    // Every name built above contains a dot, so the extension is the text after the last one.
    const std::string extension = name.substr(name.rfind('.') + 1);
    // Files of other extensions are only exported, not read back.
    if (extension != "wav" && extension != "mp3" && extension != "flv") continue;
    SCOPED_TRACE(expected.what + " as " + name);
    ++checked;
    const std::string path = Quoted(folder.Path() + name);
    // -xerror stops at the first decode error and -f null decodes the whole file and discards the
    // output, so exit status 0 and empty stderr mean the file read cleanly.
    const ToolResult read = RunTool("ffmpeg -hide_banner -v error -xerror -i " + path + " -f null -");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "");
    if (expected.facts.empty()) continue;
    if (extension == "wav") {
      // With nw=1:nk=1, ffprobe prints bare values, which are read as three tokens and joined in
      // the same shape as the facts.
      std::istringstream in(RunTool("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts -of "
                                    "default=nw=1:nk=1 " + path).out);
      std::string rate, channels, samples;
      in >> rate >> channels >> samples;
      EXPECT_EQ(rate + " " + channels + " " + samples, expected.facts);
    } else {
      std::string frames = RunTool("ffprobe -v error -count_frames -select_streams v -show_entries "
                                   "stream=nb_read_frames -of csv=p=0 " + path).out;
      while (!frames.empty() && (frames.back() == '\n' || frames.back() == ',')) frames.pop_back();
      EXPECT_EQ(frames, expected.facts);
    }
  }
  // The count of files read back is recorded as a property in the test report.
  RecordProperty("files", checked);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusSounds, ::testing::Range(0, kShards));

}  // namespace

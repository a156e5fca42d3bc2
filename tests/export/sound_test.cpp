// Sound and video export against ffmpeg: ADPCM decoded sample for sample as ffmpeg and swfdec decode it, WAV
// headers as ffprobe reads them, MP3 and FLV files that ffmpeg reads whole without an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/export/adpcm.h"
#include "engine/export/sound_export.h"
#include "engine/export/wav.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// DefineSound: id 1, the coding flags, the sample count and the data.
Bytes SoundTag(uint8_t format, uint8_t rate, bool stereo, uint32_t samples, const Bytes& data) {
  Bytes body = {1, 0, static_cast<uint8_t>(format << 4 | rate << 2 | 2 | (stereo ? 1 : 0))};
  const Bytes count = U32(samples);
  body.insert(body.end(), count.begin(), count.end());
  body.insert(body.end(), data.begin(), data.end());
  return Tag(14, body, true);
}

// The audio packets of an FLV file, without their header byte.
std::vector<Bytes> FlvAudioPackets(const Bytes& flv) {
  std::vector<Bytes> packets;
  size_t at = 13;
  while (at + 11 <= flv.size()) {
    const size_t size = (flv[at + 1] << 16) | (flv[at + 2] << 8) | flv[at + 3];
    if (at + 11 + size > flv.size()) break;
    if (flv[at] == 8 && size > 1) packets.emplace_back(flv.begin() + at + 12, flv.begin() + at + 11 + size);
    at += 11 + size + 4;
  }
  return packets;
}

// Joins one-block ADPCM packets into one sound: the first packet's code width, then every packet's block bits.
Bytes JoinAdpcmPackets(const std::vector<Bytes>& packets, int channels) {
  std::vector<bool> bits;
  auto take = [&](const Bytes& packet, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) bits.push_back((packet[i / 8] >> (7 - i % 8)) & 1);
  };
  const size_t width = (packets[0][0] >> 6) + 2;
  const size_t blockBits = channels * 22 + 4095 * channels * width;
  for (size_t p = 0; p < packets.size(); ++p) take(packets[p], p == 0 ? 0 : 2, 2 + blockBits);
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) out[i / 8] |= bits[i] << (7 - i % 8);
  return out;
}

int16_t SampleAt(const Bytes& pcm, size_t index) { return static_cast<int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)); }

class SoundExport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
      if (!HaveTool(tool)) FAIL() << tool << " is not installed";
    }
  }
  CInputScript& LoadMovie(const std::vector<Bytes>& tags) {
    m_loaded = LoadBytes(Movie(tags));
    EXPECT_EQ(m_loaded.result, LoadResult::Loaded);
    return *m_loaded.doc;
  }
  std::string Output(const std::string& name) {
    const std::string path = m_folder.Path() + name;
    m_loaded.doc->SetOutputPath(path.c_str());
    return path;
  }
  // ffprobe's sample rate, channels and sample count of a WAV file, as "rate channels samples".
  static std::string WavFacts(const std::string& path) {
    const ToolResult r = RunTool("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts -of "
                                 "default=nw=1:nk=1 " + Quoted(path));
    std::istringstream in(r.out);
    std::string rate, channels, samples;
    in >> rate >> channels >> samples;
    return rate + " " + channels + " " + samples;
  }
  static ToolResult DecodeFully(const std::string& path) {
    return RunTool("ffmpeg -hide_banner -v error -xerror -i " + Quoted(path) + " -f null -");
  }
  // ADPCM sound data made by ffmpeg's encoder from a 440 Hz tone, and ffmpeg's decoding of it.
  void MakeAdpcm(int channels, std::vector<Bytes>& packets, Bytes& decoded) {
    const std::string flv = m_folder.Path() + "tone" + std::to_string(channels) + ".flv";
    ASSERT_EQ(RunTool("ffmpeg -hide_banner -v error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.25 -ac " +
                      std::to_string(channels) + " -c:a adpcm_swf -f flv " + Quoted(flv)).status, 0);
    packets = FlvAudioPackets(ReadFile(flv));
    const ToolResult pcm = RunTool("ffmpeg -hide_banner -v error -i " + Quoted(flv) + " -f s16le -");
    ASSERT_EQ(pcm.status, 0) << pcm.err;
    decoded.assign(pcm.out.begin(), pcm.out.end());
    ASSERT_EQ(packets.size(), 3u);  // 11 025 frames in blocks of 4096
  }

  CTempFolder m_folder;
  Loaded m_loaded;
};

// swfdec's decoding of its ADPCM movies (2 to 5 bits a code): frame k of the .1.0.raw beside each holds sample
// 2k + 1 of the sound on both channels.
TEST_F(SoundExport, AdpcmMatchesSwfdec) {
  const std::string folder = CorpusDir() + "/swfdec/test/sound/";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << CorpusDir();
  int movies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("adpcm-", 0) != 0 || entry.path().extension() != ".swf") continue;
    SCOPED_TRACE(name);
    ++movies;
    m_loaded = LoadBytes(ReadFile(entry.path().string()));
    ASSERT_EQ(m_loaded.result, LoadResult::Loaded);
    const auto* sound = dynamic_cast<const DefineSoundTag*>(m_loaded.doc->m_vecDictionary[1]);
    ASSERT_NE(sound, nullptr);
    const std::string path = Output("sound1." + EventSoundExtension(*sound));
    ASSERT_EQ(ExportSoundNative(*m_loaded.doc, 1), ExportStatus::Written);
    EXPECT_EQ(WavFacts(path), "11025 1 " + std::to_string(sound->m_nSampleCount));
    EXPECT_EQ(DecodeFully(path).err, "");
    const Bytes wav = ReadFile(path);
    const Bytes raw = ReadFile(entry.path().string() + ".1.0.raw");
    ASSERT_EQ(wav.size(), 44 + 2 * size_t{sound->m_nSampleCount});
    ASSERT_EQ(raw.size(), size_t{sound->m_nSampleCount} * 2);
    const Bytes samples(wav.begin() + 44, wav.end());
    size_t differing = 0;
    for (size_t k = 0; k < raw.size() / 4; ++k) {
      const int16_t expected = SampleAt(samples, 2 * k + 1);
      differing += SampleAt(raw, 2 * k) != expected || SampleAt(raw, 2 * k + 1) != expected;
    }
    EXPECT_EQ(differing, 0u);
  }
  EXPECT_EQ(movies, 8);
}

// Stereo and mono sounds of 10 000 frames (three blocks, at frames 0, 4096 and 8192), decoded as ffmpeg decodes
// the same data; data shorter than the sample count gives the frames it holds.
TEST_F(SoundExport, AdpcmStereoAndThreeBlocks) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    std::vector<Bytes> packets;
    Bytes decoded;
    MakeAdpcm(channels, packets, decoded);
    const Bytes data = JoinAdpcmPackets(packets, channels);
    CInputScript& doc = LoadMovie({SoundTag(1, 3, channels == 2, 10000, data), Tag(0, {})});
    const std::string path = Output("sound1.wav");
    ASSERT_EQ(ExportSoundNative(doc, 1), ExportStatus::Written);
    EXPECT_EQ(WavFacts(path), "44100 " + std::to_string(channels) + " 10000");
    const Bytes wav = ReadFile(path);
    ASSERT_EQ(wav.size(), 44u + 20000u * channels);
    EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), decoded.begin()));

    // A sample count far beyond the data: the frames the data holds, nothing read past it.
    CInputScript& lying = LoadMovie({SoundTag(1, 3, channels == 2, 0x7FFFFFFF, packets[0]), Tag(0, {})});
    Output("lying.wav");
    ASSERT_EQ(ExportSoundNative(lying, 1), ExportStatus::Written);
    EXPECT_EQ(ReadFile(m_folder.Path() + "lying.wav").size(), 44u + 4096u * 2 * channels);
  }
  EXPECT_EQ(AdpcmDecoder::FramesInData(nullptr, 0, false), 0u);
  const uint8_t width2[] = {0x00, 0, 0};  // 24 bits: code width and one block header, nothing more
  EXPECT_EQ(AdpcmDecoder::FramesInData(width2, 3, false), 1u);
  EXPECT_EQ(AdpcmDecoder::FramesInData(width2, 3, true), 0u);
}

// An ADPCM stream sound: every block is a sound of its own, decoded into one WAV. A PCM stream keeps its samples.
TEST_F(SoundExport, NonMp3StreamsBecomeWav) {
  std::vector<Bytes> packets;
  Bytes decoded;
  MakeAdpcm(2, packets, decoded);
  std::vector<Bytes> tags = {Tag(45, {0x0F, 0x1F, 0x00, 0x10})};  // ADPCM, 44 kHz, 16 bits, stereo, 4096 frames
  for (const Bytes& packet : packets) tags.push_back(Tag(19, packet, true)), tags.push_back(Tag(1, {}));
  tags.push_back(Tag(0, {}));
  CInputScript& doc = LoadMovie(tags);
  EXPECT_EQ(StreamSoundExtension(doc, 0), "wav");
  const std::string path = Output("soundstream0.wav");
  ASSERT_EQ(ExportSoundNative(doc, 0), ExportStatus::Written);
  EXPECT_EQ(WavFacts(path), "44100 2 12288");
  const Bytes wav = ReadFile(path);
  EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), decoded);

  CInputScript& pcm = LoadMovie({Tag(18, {0x3A, 0x3A, 0x02, 0x00}), Tag(19, {1, 0, 2, 0}), Tag(1, {}),
                                 Tag(19, {3, 0, 4, 0}), Tag(1, {}), Tag(0, {})});  // 16-bit mono at 22 kHz
  const std::string pcmPath = Output("soundstream0.wav");
  ASSERT_EQ(ExportSoundNative(pcm, 0), ExportStatus::Written);
  EXPECT_EQ(WavFacts(pcmPath), "22050 1 4");
  const Bytes pcmWav = ReadFile(pcmPath);
  EXPECT_EQ(Bytes(pcmWav.begin() + 44, pcmWav.end()), (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));

  // No stream blocks: no file.
  CInputScript& silent = LoadMovie({Tag(9, {255, 255, 255}), Tag(1, {}), Tag(1, {}), Tag(0, {})});
  const std::string none = Output("soundstream0.mp3");
  EXPECT_EQ(ExportSoundNative(silent, 0), ExportStatus::NothingToWrite);
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_EQ(StreamSoundExtension(silent, 0), "");
}

// Event sounds other than ADPCM: only MP3 loses its 2-byte seek prefix; every other coding keeps all its bytes.
TEST_F(SoundExport, EventSoundData) {
  const std::string mp3Source = m_folder.Path() + "tone.mp3";
  ASSERT_EQ(RunTool("ffmpeg -hide_banner -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5 "
                    "-c:a libmp3lame -f mp3 " + Quoted(mp3Source)).status, 0);
  const Bytes mp3 = ReadFile(mp3Source);
  struct Case {
    uint8_t format;
    const char* extension;
    Bytes data;
    Bytes written;
  };
  Bytes seekAndMp3 = {0x10, 0x00};
  seekAndMp3.insert(seekAndMp3.end(), mp3.begin(), mp3.end());
  const Bytes pcm = {1, 2, 3, 4, 5, 6};
  const Case cases[] = {{2, "mp3", seekAndMp3, mp3}, {0, "raw", pcm, pcm},  {3, "war", pcm, pcm},
                        {6, "nel", pcm, pcm},        {4, "nel", pcm, pcm},  {11, "speex", pcm, pcm},
                        {9, "raw", pcm, pcm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    CInputScript& doc = LoadMovie({SoundTag(c.format, 2, false, 100, c.data), Tag(0, {})});
    const auto* sound = dynamic_cast<const DefineSoundTag*>(doc.m_vecDictionary[1]);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(EventSoundExtension(*sound), c.extension);
    const std::string path = Output(std::string("sound1.") + c.extension);
    ASSERT_EQ(ExportSoundNative(doc, 1), ExportStatus::Written);
    EXPECT_EQ(ReadFile(path), c.written);
  }
  EXPECT_EQ(DecodeFully(m_folder.Path() + "sound1.mp3").err, "");
}

// A movie made by ffmpeg's SWF muxer: an MP3 stream sound and a Sorenson H.263 video with a key frame every 4
// frames. The stream sound's MP3 has every frame of the movie's; the FLV reads whole, with the same frames, key
// flags on exactly the frames the decoder finds intra-coded, and times from the frame rate.
TEST_F(SoundExport, FfmpegMovieStreamAndVideo) {
  const std::string swf = m_folder.Path() + "video.swf";
  ASSERT_EQ(RunTool("ffmpeg -hide_banner -v error -f lavfi -i testsrc=size=64x48:rate=12 -f lavfi -i "
                    "sine=frequency=440:sample_rate=22050 -t 1 -c:v flv1 -g 4 -c:a libmp3lame -ar 22050 -f swf " +
                    Quoted(swf)).status, 0);
  auto count = [](const std::string& path, const char* stream) {
    return RunTool(std::string("ffprobe -v error -count_frames -select_streams ") + stream +
                   " -show_entries stream=nb_read_frames -of csv=p=0 " + Quoted(path)).out;
  };
  const std::string sourceAudio = count(swf, "a"), sourceVideo = count(swf, "v");
  ASSERT_NE(sourceAudio, "");
  m_loaded = LoadBytes(ReadFile(swf));
  ASSERT_EQ(m_loaded.result, LoadResult::Loaded);
  CInputScript& doc = *m_loaded.doc;
  EXPECT_EQ(StreamSoundExtension(doc, 0), "mp3");

  const std::string mp3 = Output("soundstream0.mp3");
  ASSERT_EQ(ExportSoundNative(doc, 0), ExportStatus::Written);
  EXPECT_EQ(DecodeFully(mp3).err, "");
  EXPECT_EQ(count(mp3, "a"), sourceAudio);

  // ffmpeg gives its video stream the character id 0.
  const std::string flv = Output("video0.flv");
  ASSERT_EQ(ExportVideoFlv(doc, 0), ExportStatus::Written);
  EXPECT_EQ(DecodeFully(flv).err, "");
  EXPECT_EQ(count(flv, "a"), sourceAudio);
  EXPECT_EQ(count(flv, "v"), sourceVideo);
  const std::string flags = RunTool("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 " + Quoted(flv)).out;
  const std::string types = RunTool("ffprobe -v error -select_streams v -show_entries frame=pict_type -of csv=p=0 " + Quoted(flv)).out;
  std::string keys, intra;
  std::istringstream flagLines(flags), typeLines(types);
  for (std::string line; std::getline(flagLines, line);) keys += line.find('K') != std::string::npos ? 'K' : '.';
  for (std::string line; std::getline(typeLines, line);) intra += line.find('I') != std::string::npos ? 'K' : '.';
  EXPECT_EQ(keys, "K...K...K...");
  EXPECT_EQ(keys, intra);
  const std::string times = RunTool("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 " + Quoted(flv)).out;
  EXPECT_EQ(times.substr(0, 12), "0\n83\n167\n250");
}

}  // namespace

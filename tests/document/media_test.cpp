/*
 * Tests the reading, dumping and writing back of sound, video-stream and DoABC records. A table of
 * tag bodies drives a load-and-save check for each case. Further tests check that a sound stream
 * head becomes the document's own record, and that each DoABC payload goes to the ABC parse hook.
 * Corpus samples are checked against their JSON values and written back, and refused raw bodies
 * must save unchanged. The hook is process-wide state, so RestoreAbcParser brings back the
 * engine's parser, and g_seen gathers what RecordingHook saw.
 */
#include <gtest/gtest.h>

#include "engine/document/document_dump.h"
#include "engine/document/records/abc.h"
#include "engine/document/records/media.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

// Puts the ABC parser of the engine back when a test is done with its own.
class RestoreAbcParser {
 public:
  // Takes the hook in place at construction. The destructor puts it back when the scope ends,
  // which also happens when an ASSERT returns early, so later tests see the engine's parser again.
  RestoreAbcParser() : m_saved(GetAbcParseHook()) {}
  ~RestoreAbcParser() { SetAbcParseHook(m_saved); }

 private:
  AbcParseHook m_saved;
};

// --- one table of cases drives reading and writing through the tag loop ----------------------------------------
const LoadCase kCases[] = {
    {"define_sound", 14, {1, 0, 0x2E, 0x10, 0, 0, 0, 0xAA, 0xBB}, true,
     {"id=1", "format=2", "rate=3", "size=1", "type=0", "sampleCount=16", "data=aabb"}},
    {"define_sound_without_data", 14, {1, 0, 0x2E, 0x10, 0, 0, 0}, true, {"data=\n"}},
    {"define_sound_short_body", 14, {1, 0, 0x2E, 0x10, 0, 0}, false, {}},
    {"start_sound_plain", 15, {0x12, 0, 0x10}, true, {"soundId=18", "  syncStop=0", "  syncNoMultiple=1"}},
    {"start_sound_everything", 15,
     Cat({{0x11, 0}, {0x2F}, {1, 0, 0, 0}, {2, 0, 0, 0}, {10, 0}, {2}, {0, 0, 0, 0, 0, 0, 0, 0},
          {0x9E, 0x9F, 0x01, 0, 0, 0x20, 0, 0x20}}),
     true, {"  syncStop=1", "  inPoint=1", "  outPoint=2", "  loopCount=10", "      position=106398"}},
    {"start_sound_envelope_beyond_body", 15, {0x11, 0, 0x08, 3, 0, 0, 0, 0}, false, {}},
    {"start_sound_short_body", 15, {0x11}, false, {}},
    {"stream_head", 18, {0, 0x3E, 0x40, 0x02}, true, {"streamFlags=62", "streamSampleCount=576"}},
    {"stream_head2", 45, {0, 0x2F, 0x40, 0x02, 0, 0}, true, {"streamFlags=47", "streamSampleCount=576"}},
    {"stream_head_short_body", 18, {0}, true, {"streamFlags=0", "streamSampleCount=0"}},
    {"stream_block", 19, {1, 2, 3}, true, {"body=010203"}},
    {"video_stream", 60, {3, 0, 10, 0, 64, 1, 240, 0, 0x0B, 2}, true,
     {"id=3", "frameCount=10", "width=320", "height=240", "flags=11", "codecId=2"}},
    {"video_stream_short_body", 60, {3, 0, 10, 0, 64, 1, 240, 0, 0x0B}, false, {}},
    {"video_frame", 61, {3, 0, 4, 0, 9, 8}, true, {"streamId=3", "frameNumber=4", "data=0908"}},
    {"video_frame_short_body", 61, {3, 0, 4}, false, {}},
    {"do_abc", 82, Cat({{1, 0, 0, 0}, {'m', 0}, {0x10, 0, 0x2E, 0}}), true, {"flags=1", "payload=6d0010002e00\n"}},
    {"do_abc_short_body", 82, {1, 0, 0}, false, {}},
    {"do_abc_old_form", 72, {0x10, 0, 0x2E, 0}, true, {"payload=10002e00\n"}},
};

class MediaCases : public ::testing::TestWithParam<LoadCase> {};

// Each row gives a tag code, a body, whether it must be read into a record (kept), and lines its
// dump must hold.
TEST_P(MediaCases, ReadAndWriteBack) {
  const auto& c = GetParam();
  ExpectLoadsAndSavesUnchanged(c.code, c.body, c.kept, c.lines);
}

// The lambda names each instance after its case, so every case name must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, MediaCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaRecords, StreamHeadBecomesTheDocumentsRecord) {
  // The stream head (code 45) comes first and a stream block follows it, so the head is tag 0.
  Loaded loaded = LoadBytes(Movie({Tag(45, {0, 0x2F, 0x40, 0x02}), Tag(19, {1}), kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  ASSERT_NE(loaded.doc->m_pSoundStreamHead, nullptr);
  // The pointer must be the very record the tag list owns, so the two addresses are compared after
  // the cast to the base type.
  EXPECT_EQ(static_cast<TagRecord*>(loaded.doc->m_pSoundStreamHead), loaded.doc->m_vecTags.at(0).get());
  EXPECT_EQ(loaded.doc->m_pSoundStreamHead->Code(), 45);
}

// The hook sees the payload of each DoABC with its tag code current, and the record keeps its result.
struct SeenAbc {
  uint16_t code;
  Bytes payload;
  // For the first tag the test expects this byte to be zero.
  uint8_t after;  // the byte after the payload
};
std::vector<SeenAbc> g_seen;

// Records the current tag code and the payload bytes. The returned count is 40 plus the payload
// length, so a 3-byte payload gives 43 script items and a 2-byte one gives 42.
uint32_t RecordingHook(CInputScript& doc, const uint8_t* payload, size_t length) {
  g_seen.push_back({doc.m_CurrentTag.m_nTagCode, Bytes(payload, payload + length), payload[length]});
  return 40 + static_cast<uint32_t>(length);
}

TEST(MediaRecords, DoAbcHandsItsPayloadToTheParser) {
  RestoreAbcParser restore;
  g_seen.clear();
  CTempFolder folder;
  // In the code-82 body, the four flag bytes come before the payload 'n',0,7. Code 72 has no
  // flags, so its whole body {8,9} is the payload.
  const std::string path = folder.Write("abc.swf", Movie({Tag(82, {0, 0, 0, 0, 'n', 0, 7}), Tag(72, {8, 9}), kPad, kEnd}));
  Loaded loaded{std::make_unique<CInputScript>()};
  loaded.doc->ResetScript(nullptr, path.c_str());
  SetAbcParseHook(&RecordingHook);  // after the document is made, which registers the engine's parser
  ASSERT_EQ(loaded.doc->Load(OpenSwf), LoadResult::Loaded);
  // There is one hook call per DoABC tag, in file order.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].code, 82);
  EXPECT_EQ(g_seen[0].payload, (Bytes{'n', 0, 7}));
  EXPECT_EQ(g_seen[0].after, 0);
  EXPECT_EQ(g_seen[1].code, 72);
  EXPECT_EQ(g_seen[1].payload, (Bytes{8, 9}));
  // Tags 0 and 1 are the two DoABC records, and each keeps its hook result.
  EXPECT_EQ(dynamic_cast<const DoAbcTag&>(*loaded.doc->m_vecTags.at(0)).m_nScriptItems, 43u);
  EXPECT_EQ(dynamic_cast<const DoAbcTag&>(*loaded.doc->m_vecTags.at(1)).m_nScriptItems, 42u);
}

// --- the shared sample tags -------------------------------------------------------------------------------------
int64_t SoundFormat(const std::string& name) {
  // An entry's index is its format number, for example "Mp3" gives 2. The filler entries put
  // "Speex" at 11.
  const char* const kNames[] = {"UncompressedNativeEndian", "Adpcm", "Mp3", "UncompressedLittleEndian",
                                "Nellymoser16", "Nellymoser8", "Nellymoser", "", "", "", "", "Speex"};
  for (int64_t i = 0; i < 12; ++i) {
    if (name == kNames[i]) return i;
  }
  // A name not in the list gives -1.
  return -1;
}

// For each optional field, its has-flag must match whether the JSON key is present, and the value
// is compared only when the key is there.
void CheckSoundInfo(const json_lite::Value& value, const SoundInfo& info) {
  EXPECT_EQ(info.m_bSyncStop != 0, value["sync_stop"].boolean);
  EXPECT_EQ(info.m_bSyncNoMultiple != 0, value["sync_no_multiple"].boolean);
  EXPECT_EQ(info.m_bHasLoops != 0, value.Has("loop_count"));
  if (value.Has("loop_count")) {
    EXPECT_EQ(info.m_nLoopCount, value["loop_count"].integer);
  }
  EXPECT_EQ(info.m_bHasInPoint != 0, value.Has("in_point"));
  if (value.Has("in_point")) {
    EXPECT_EQ(info.m_nInPoint, value["in_point"].integer);
  }
  EXPECT_EQ(info.m_bHasOutPoint != 0, value.Has("out_point"));
  if (value.Has("out_point")) {
    EXPECT_EQ(info.m_nOutPoint, value["out_point"].integer);
  }
  const json_lite::Value& envelope = value["envelope_records"];
  // ASSERT rather than EXPECT, so that a size mismatch stops before the loop indexes past either
  // list.
  ASSERT_EQ(info.m_vecEnvelope.size(), envelope.size());
  for (size_t i = 0; i < envelope.size(); ++i) {
    EXPECT_EQ(info.m_vecEnvelope[i].m_nPosition, envelope[i]["pos44"].integer);
    EXPECT_EQ(info.m_vecEnvelope[i].m_nLeftLevel, envelope[i]["left_level"].integer);
    EXPECT_EQ(info.m_vecEnvelope[i].m_nRightLevel, envelope[i]["right_level"].integer);
  }
}

TEST(MediaSamples, DecodeToTheirValuesAndWriteBack) {
  // The callback receives each decoded record of these three sample kinds together with its
  // expected JSON values.
  ForEachDecodedSample(
      {"define-sound", "start-sound", "do-abc"},
      [](const fs::path&, CInputScript& doc, const DecodedSample& sample, const json_lite::Value& value) {
        const std::string& type = value["type"].text;
        if (type == "DefineSound") {
          const auto& sound = dynamic_cast<const DefineSoundTag&>(*sample.record);
          // The record's rate code indexes this table, so code 3 means 44000. A size flag of 1
          // means 16-bit samples, 0 means 8-bit.
          const int64_t kRates[] = {5500, 11000, 22000, 44000};
          EXPECT_EQ(sound.m_nCharacterID, value["id"].integer);
          EXPECT_EQ(sound.m_nType, value["sound_type"].text == "Stereo" ? 1 : 0);
          EXPECT_EQ(sound.m_nSize ? 16 : 8, value["sound_size"].integer);
          EXPECT_EQ(kRates[sound.m_nRate], value["sound_rate"].integer);
          EXPECT_EQ(sound.m_nFormat, SoundFormat(value["format"].text));
          EXPECT_EQ(sound.m_nSampleCount, value["sample_count"].integer);
          EXPECT_EQ(Hex(sound.m_vecData), value["data"].text);
        } else if (type == "StartSound") {
          const auto& start = dynamic_cast<const StartSoundTag&>(*sample.record);
          EXPECT_EQ(start.m_nSoundID, value["sound_id"].integer);
          CheckSoundInfo(value["sound_info"], start.m_Info);
        } else if (type == "DoAbc") {
          const auto& abc = dynamic_cast<const DoAbcTag&>(*sample.record);
          // Only the first m_nPayloadLength bytes of the stored payload are compared.
          EXPECT_EQ(
              Hex(Bytes(abc.m_vecPayload.begin(), abc.m_vecPayload.begin() + static_cast<long>(abc.m_nPayloadLength))),
              value["data"].text);
        } else {
          ADD_FAILURE() << "unexpected sample type " << type;
        }
        // Whatever its type, every sample's written body must equal its original bytes.
        EXPECT_EQ(WriteBody(doc, sample), sample.body);
      });
}

// Sound and video samples another parser refused load and are saved unchanged.
TEST(MediaSamples, RefusedBodiesLoadAndSaveUnchanged) {
  // The codes cover the sound, start-sound, stream head and block, video stream and frame, and
  // both DoABC forms.
  ExpectRefusedSamplesSavedUnchanged({14, 15, 18, 19, 45, 60, 61, 72, 82});
}

}  // namespace

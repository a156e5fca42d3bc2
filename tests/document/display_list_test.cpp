/*
 * Checks how the display-list records (tag codes 4, 5, 26, 28 and 70) load from a tag body, dump
 * and save again. One table of bodies drives a parameterised test: each body is loaded under the
 * given movie version, and is expected either as a record with the given dump lines or as its raw
 * bytes, and then to save as `written` or as itself. Further tests build a PlaceObject2 in memory
 * to check the flags, sizes and end mark the writer derives. They capture the parse log through a
 * memory stream, and compare the shared samples against their expected values and canonical
 * output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/document/records/display_list.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

// Clip-action pieces: event flags of SWF 6 and later (4 bytes) and up to SWF 5 (2 bytes).
const Bytes kLoad6 = {0x01, 0, 0, 0}, kKeyPress6 = {0, 0, 0x02, 0}, kEnd6 = {0, 0, 0, 0};
const Bytes kLoad5 = {0x01, 0}, kEnd5 = {0, 0};
// The sixth byte, 0x00, is a matrix with no scale, no rotate and zero translate bits, so it fills
// one byte.
const Bytes kPlaceHead = {0x86, 1, 0, 5, 0, 0x00};  // clip actions, matrix, character 5 at depth 1

// PlaceObject2 body with these clip actions (reserved word included).
Bytes WithClips(const Bytes& clips) { return Cat({kPlaceHead, {0, 0}, clips}); }

// A colour transform with alpha and multiply terms 512, 128, 256, 256 in 11 bits.
const Bytes kCxformAlpha = BitFields({{0, 1}, {1, 1}, {11, 4}, {512, 11}, {128, 11}, {256, 11}, {256, 11}});

// One table row: a tag code and movie version, the body given to the loader, and what loading and
// saving must give.
struct PlaceCase {
  const char* name;
  uint16_t code;
  uint8_t version;
  Bytes body;
  bool kept;                          // read into a record of its kind (false: kept as its bytes)
  std::vector<std::string> dumpHas;   // lines the record's dump holds
  // For place2_wide_matrix_rewritten_minimal, the loaded matrix takes 1+1+5+10+10 = 27 bits, or
  // four bytes. The saved matrix uses zero translate bits and fits the single 0x00 byte of
  // kPlaceHead, so the body shrinks by three bytes.
  Bytes written;                      // the body a save writes; empty: the body itself
};

// Trace of place2_clip_actions_swf6: the reserved word, then all-events {0x01,0,0x02,0} for load
// and keyPress. A load record follows with size 2 (action 0x07 and its end byte). A keyPress
// record has size 3, because the size counts the key code 0x41 (dumped as 65) before action 0x06
// and its end byte. Four zero bytes end the list. A size of 0xFFFF past the body, or a list with
// no end mark, leaves the tag as its bytes.
const PlaceCase kCases[] = {
    {"place_without_cxform", 4, 10, {5, 0, 1, 0, 0x00}, true, {"id=5", "depth=1"}, {}},
    {"place_with_cxform_order_red_green_blue", 4, 10,
     Cat({{5, 0, 1, 0, 0x00}, BitFields({{1, 1}, {1, 1}, {11, 4}, {512, 11}, {128, 11}, {256, 11}, {-255, 11},
                                          {0, 11}, {0, 11}})}),
     true, {"redMult=512", "greenMult=128", "blueMult=256", "redAdd=-255"}, {}},
    {"place_short_body", 4, 10, {5, 0, 1}, false, {}, {}},
    {"remove", 5, 10, {5, 0, 3, 0}, true, {"id=5", "depth=3"}, {}},
    {"remove2", 28, 10, {3, 0}, true, {"depth=3"}, {}},
    {"place2_move_depth_only", 26, 10, {0x01, 2, 0}, true, {"flags=1", "depth=2"}, {}},
    {"place2_every_field", 26, 10, Cat({{0x7E, 1, 0, 5, 0, 0x00}, kCxformAlpha, {7, 0, 'h', 'i', 0, 9, 0}}), true,
     {"flags=126", "redMult=512", "greenMult=128", "ratio=7", "name=\"hi\"", "clipDepth=9"}, {}},
    {"place2_clip_depth_keeps_flag", 26, 10, {0x40, 1, 0, 4, 0}, true, {"flags=64", "clipDepth=4"}, {}},
    {"place2_name_without_nul", 26, 10, {0x20, 1, 0, 'h', 'i'}, false, {}, {}},
    {"place2_clip_actions_swf6", 26, 6,
     WithClips(Cat({{0x01, 0, 0x02, 0}, kLoad6, {2, 0, 0, 0, 0x07, 0}, kKeyPress6, {3, 0, 0, 0, 0x41, 0x06, 0},
                    kEnd6})),
     true, {"allEvents=\"load,keyPress\"", "events=\"load\"", "action=07", "keyCode=65", "action=06"}, {}},
    {"place2_clip_actions_swf5_end_with_a_word", 26, 5, WithClips(Cat({kLoad5, kLoad5, {2, 0, 0, 0, 0x07, 0}, kEnd5})),
     true, {"events=\"load\""}, {}},
    {"place2_clip_action_padding_inside_its_size_is_kept", 26, 10,
     WithClips(Cat({kLoad6, kLoad6, {5, 0, 0, 0, 0x07, 0, 0xAA, 0xBB, 0xCC}, kEnd6})), true, {"padding=aabbcc"}, {}},
    {"place2_clip_action_list_without_end_byte", 26, 10, WithClips(Cat({kLoad6, kLoad6, {1, 0, 0, 0, 0x07}, kEnd6})),
     true, {"action=07"}, {}},
    {"place2_key_press_record_of_size_0_has_no_key_code", 26, 10,
     WithClips(Cat({kKeyPress6, kKeyPress6, {0, 0, 0, 0}, kEnd6})), true, {"events=\"keyPress\""}, {}},
    {"place2_clip_actions_without_end_mark", 26, 10, WithClips(Cat({kLoad6, kLoad6, {2, 0, 0, 0, 0x07, 0}})), false,
     {}, {}},
    {"place2_clip_action_size_beyond_body", 26, 10, WithClips(Cat({kLoad6, kLoad6, {0xFF, 0xFF, 0, 0, 0x07, 0}, kEnd6})),
     false, {}, {}},
    // A translate count of 10 for 0, 0 is written as 0: the clip-action sizes after it still hold.
    {"place2_wide_matrix_rewritten_minimal", 26, 10,
     Cat({{0x86, 1, 0, 5, 0}, BitFields({{0, 1}, {0, 1}, {10, 5}, {0, 10}, {0, 10}}),
          {0, 0}, kLoad6, kLoad6, {2, 0, 0, 0, 0x07, 0}, kEnd6}),
     true, {"action=07"}, WithClips(Cat({kLoad6, kLoad6, {2, 0, 0, 0, 0x07, 0}, kEnd6}))},
    {"place3_class_name_without_character", 70, 10, {0x00, 0x08, 1, 0, 'F', 'o', 'o', 0}, true,
     {"className=\"Foo\"", "flags2=8"}, {}},
    {"place3_image_with_character_has_class_name", 70, 10, {0x02, 0x10, 1, 0, 'B', 0, 5, 0}, true,
     {"className=\"B\"", "id=5"}, {}},
    {"place3_visible_background_cache_blend_and_clip_actions", 70, 10,
     Cat({{0x82, 0x66, 1, 0, 5, 0, 3, 1, 1, 10, 20, 30, 40, 0, 0}, kLoad6, kLoad6, {2, 0, 0, 0, 0x07, 0}, kEnd6}), true,
     {"flags2=102", "blendMode=3", "bitmapCache=1", "visible=1", "a=40", "action=07"}, {}},
    {"place3_image_with_character_without_class_name", 70, 10, {0x06, 0x10, 1, 0, 1, 0, 0x00}, true,
     {"imageWithoutClassName=1", "id=1"}, {}},
    {"place3_reserved_bit_kept", 70, 10, {0x01, 0x80, 1, 0}, true, {"flags2=128"}, {}},
    {"place3_blur_filter", 70, 10, {0x01, 0x01, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0x08}, true, {}, {}},
    {"place3_filter_id_8", 70, 10, {0x01, 0x01, 1, 0, 1, 8, 0, 0, 0, 0}, false, {}, {}},
};

class Placements : public ::testing::TestWithParam<PlaceCase> {};

// Each row runs as its own test, named by its `name` field through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
TEST_P(Placements, ReadAndWriteBack) {
  const auto& c = GetParam();
  // An empty `written` means the save must reproduce `body` byte for byte.
  ExpectLoadsAndSavesBack(c.code, c.version, c.body, c.kept, c.dumpHas, c.written);
}

INSTANTIATE_TEST_SUITE_P(All, Placements, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Records made in memory: the writer derives the flag bytes and the clip-action sizes, key code included,
// and ends the list by the movie's version.
TEST(PlacementWriters, DeriveFlagsSizesAndEndMark) {
  PlaceObject2Tag tag;
  tag.m_Header.m_nTagCode = 26;
  // Only the clip-action flag is set, with no character, matrix or other optional field, so the
  // derived flag byte is 0x80.
  tag.m_nHasClipActions = PlaceObject2Tag::kHasClipActions;
  tag.m_nDepth = 1;
  ClipActionRecord record;
  record.m_Events.m_bKeyPress = 1;
  record.m_nKeyCode = 13;
  // One action of code 0x07 with no payload; the writer appends the list's end byte itself.
  record.m_Actions.m_vecActions.push_back({0x07, 0, {}});
  tag.m_ClipActions.m_vecRecords.push_back(record);
  for (uint8_t version : {5, 6}) {
    SCOPED_TRACE(int{version});
    CInputScript doc;
    // Byte 3 of the file header is the movie version, and it decides the width of the event words
    // and of the end mark.
    doc.m_FileHeader[3] = version;
    CBitstream out;
    // The writer is found by tag code, as the loader finds its reader.
    FindTagCodec(26).Write(doc, tag, out);
    const Bytes body(out.Written().begin(), out.Written().end());
    // SWF 5 has no KeyPress flag, so no key code either.
    const Bytes expected = version > 5 ? Cat({{0x80, 1, 0, 0, 0}, kEnd6, kKeyPress6, {3, 0, 0, 0, 13, 0x07, 0}, kEnd6})
                                       : Cat({{0x80, 1, 0, 0, 0}, kEnd5, kEnd5, {2, 0, 0, 0, 0x07, 0}, kEnd5});
    // At version 6: 0x80, depth 1, the reserved word, an all-zero all-events word, then the
    // record's KeyPress flags. Its size is 3 (key code 13, action 0x07 and its end byte), and a
    // four-byte end mark closes the list. At version 5 the record's two-byte flags are zero and
    // the size is 2.
    EXPECT_EQ(body, expected);
  }
}

// The parse log of the main timeline: RemoveObject and PlaceObject2 lines; RemoveObject2 and PlaceObject3 none.
TEST(PlacementLog, RemoveObjectAndPlaceObject2Lines) {
  // Flags 0x7E set clip depth 64, name 32, ratio 16, colour transform 8, matrix 4 and character 2,
  // and leave out move, as the log's ?-fields show. Matrix bytes 0x0E 0xA1 0xE0 hold no scale, no
  // rotate and 7 translate bits carrying 40 and 60 twips. The log prints these as 2 and 3.
  const Bytes place2 = Cat({{0x7E, 1, 0, 5, 0, 0x0E, 0xA1, 0xE0}, kCxformAlpha, {7, 0, 'h', 'i', 0, 9, 0}});
  RoundTrip trip = LoadAndSave({Tag(5, {5, 0, 3, 0}), Tag(26, place2), Tag(28, {3, 0}), Tag(70, {0x01, 0, 1, 0}),
                                kPad, kEnd},
                               10);
  // Every later step indexes `m_vecTags` from 0 to 3, so a failed load must stop the test here.
  ASSERT_EQ(trip.loaded.result, LoadResult::Loaded);
  char* text = nullptr;
  size_t size = 0;
  CInputScript& doc = *trip.loaded.doc;
  // open_memstream gives a FILE* whose text is written to a malloc'd buffer. `text` and `size` are
  // only brought up to date on flush or close.
  doc.m_pParseLog = open_memstream(&text, &size);
  ASSERT_NE(doc.m_pParseLog, nullptr);
  // The four tags in file order are RemoveObject, PlaceObject2, RemoveObject2 and PlaceObject3;
  // only the first two add lines.
  for (int i = 0; i < 4; ++i) LogPlacement(doc, *doc.m_vecTags[i]);
  // The stream is closed before `text` is read, and the pointer is cleared so nothing later writes
  // to a closed stream.
  std::fclose(doc.m_pParseLog);
  doc.m_pParseLog = nullptr;
  const std::string log(text, size);
  // The buffer belongs to the caller after fclose, so it is released with free.
  std::free(text);
  EXPECT_EQ(log,
            "&   Dph=3  ChID=5 \n"
            "$ ?CpDp=64 ?Nm=32 ?Rt=16 ?Ch=2  ?Mv=0  Dph=1  ChID=5  Rt=7      Nm=hi       CpDp=9  ?clTsFM=8  \n"
            "HasMatrix=4,TrnX=2.000000 TrnY=3.000000 ?Sc=0  ScX=1.000000 ScY=1.000000 ?Rat=0  Rat0=0.000000 "
            "Rat1=0.000000\n");
}

// --- the shared samples -----------------------------------------------------------------------------------------
void CheckClipActions(const json_lite::Value& expected, const ClipActions& actions) {
  // The expected JSON array and the parsed records must match in count before they are compared by
  // index.
  ASSERT_EQ(expected.size(), actions.m_vecRecords.size());
  for (size_t i = 0; i < actions.m_vecRecords.size(); ++i) {
    const ClipActionRecord& record = actions.m_vecRecords[i];
    const json_lite::Value& events = expected[i]["events"];
    EXPECT_EQ(events["load"].boolean, record.m_Events.m_bLoad != 0);
    EXPECT_EQ(events["enter_frame"].boolean, record.m_Events.m_bEnterFrame != 0);
    EXPECT_EQ(events["press"].boolean, record.m_Events.m_bPress != 0);
    EXPECT_EQ(events["release"].boolean, record.m_Events.m_bRelease != 0);
    EXPECT_EQ(events["key_press"].boolean, record.m_Events.m_bKeyPress != 0);
    EXPECT_EQ(events["construct"].boolean, record.m_Events.m_bConstruct != 0);
    CBitstream out;
    // Actions are compared by rewriting the parsed list and hex-encoding it, so the sample holds
    // the actions' bytes and not their decoded form.
    WriteActionList(out, record.m_Actions);
    EXPECT_EQ(Hex(Bytes(out.Written().begin(), out.Written().end())), expected[i]["actions"].text);
  }
}

// The samples named for SWF 5 are read as a version-5 movie's, the others as a version-10 movie's.
uint8_t SampleVersion(const fs::path& folder) {
  // For example, a folder named "clip-actions-swf5" is read as version 5, while one without "swf5"
  // in its name is read as version 10.
  return folder.filename().string().find("swf5") != std::string::npos ? 5 : 10;
}

TEST(PlacementSamples, DecodeToTheirValuesAndWriteBack) {
  ForEachDecodedSample(
      {"place-object"},
      [](const fs::path& folder, CInputScript& doc, const DecodedSample& sample, const json_lite::Value& value) {
        // The reader must use the whole body; leftover bytes would show a field it skipped.
        EXPECT_EQ(sample.consumed, sample.body.size());
        EXPECT_EQ(value["type"].text, "PlaceObject");
        // PlaceObject (code 4) has its own record type. Every other sample is treated as a
        // PlaceObject2 or one derived from it.
        if (const auto* place = dynamic_cast<const PlaceObjectTag*>(sample.record.get())) {
          EXPECT_EQ(value["depth"].integer, place->m_nDepth);
          EXPECT_EQ(value["character_id"].integer, place->m_nCharacterID);
          CheckMatrix(value["matrix"], place->m_Matrix);
          EXPECT_EQ(value.Has("color_transform"), place->m_ColorTransform.has_value());
          if (place->m_ColorTransform) CheckCxform(value["color_transform"], *place->m_ColorTransform);
        } else {
          // The reference dynamic_cast throws std::bad_cast if the record is neither kind, which
          // fails the test.
          const auto& place2 = dynamic_cast<const PlaceObject2Tag&>(*sample.record);
          EXPECT_EQ(value["depth"].integer, place2.m_nDepth);
          EXPECT_EQ(value["is_update"].boolean, place2.m_nMove != 0);
          EXPECT_EQ(value.Has("character_id"), place2.m_nHasCharacter != 0);
          if (place2.m_nHasCharacter) {
            EXPECT_EQ(value["character_id"].integer, place2.m_nCharacterID);
          }
          EXPECT_EQ(value.Has("matrix"), place2.m_nHasMatrix != 0);
          if (place2.m_nHasMatrix) CheckMatrix(value["matrix"], place2.m_Matrix);
          EXPECT_EQ(value.Has("color_transform"), place2.m_nHasColorTransform != 0);
          if (place2.m_nHasColorTransform) CheckCxform(value["color_transform"], place2.m_ColorTransform);
          EXPECT_EQ(value.Has("clip_actions"), place2.m_nHasClipActions != 0);
          if (place2.m_nHasClipActions) CheckClipActions(value["clip_actions"], place2.m_ClipActions);
          // PlaceObject3 records derive from PlaceObject2, so they pass the checks above and only
          // their filter count is checked in addition.
          if (const auto* place3 = dynamic_cast<const PlaceObject3Tag*>(&place2)) {
            EXPECT_EQ(value["filters"].size(), place3->m_vecFilters.size());
          }
        }
        // Written back, it reads to the same values; where the sample holds a canonical form of the same tag code,
        // the writer gives it.
        const Bytes written = WriteBody(doc, sample);
        // The rewritten body is decoded again and compared with the first decode through the dump
        // text.
        const DecodedSample again = DecodeSample(doc, Tag(sample.header.m_nTagCode, written));
        ASSERT_NE(again.record, nullptr);
        EXPECT_EQ(DumpOf(*again.record), DumpOf(*sample.record));
        if (fs::exists(folder / "output.bytes")) {
          const Bytes canonical = ReadFile((folder / "output.bytes").string());
          // The first two bytes of a tag header hold the code in their upper ten bits. For
          // example, 0x86 0x06 gives 0x0686 >> 6 = 26, with a length of 6 in the low six bits.
          const uint16_t code = static_cast<uint16_t>((canonical[0] | (canonical[1] << 8)) >> 6);
          // A canonical file may hold another tag code, and its body is only compared when the
          // codes agree.
          if (code == sample.header.m_nTagCode) {
            EXPECT_EQ(Hex(written), Hex(BodyOf(canonical)));
          }
        }
      },
      SampleVersion);
}

// The samples whose body another parser refused: those of the display-list codes load inside their body and
// are saved unchanged.
TEST(PlacementSamples, RefusedBodiesLoadAndSaveUnchanged) {
  // Only these five codes are checked here, through the same decoder the sample tests use.
  ExpectRefusedSamplesSavedUnchanged({4, 5, 26, 28, 70}, DecodeSample);
}

}  // namespace

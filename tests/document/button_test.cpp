/*
 * Checks that button tags decode, dump and save back, through a table of bodies run by
 * ExpectLoadsAndSavesBack, a DefineButton2 built in memory and written, the links from sound and
 * colour-transform tags to buttons, and the shared decoded samples. Each table row gives a tag
 * code, a body, whether the body loads as a record, text the dump must contain and, when not
 * empty, the exact body the writer must produce in place of the input. Button2 and the record and
 * condition constants build the DefineButton2 bodies that the rows and the writer test share.
 */
#include <gtest/gtest.h>

#include "engine/document/records/buttons.h"
#include "engine/document/tag_class.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

// A DefineButton2 record: state up, character 3 at depth 1, identity matrix, no-term colour transform as the
// writer encodes it (10 bits).
const Bytes kRecord2 = {0x01, 3, 0, 1, 0, 0x00, 0x28};
// The same with a translate count of 10 for 0, 0 and a 1-bit colour transform: both are re-encoded.
const Bytes kWideRecord2 = Cat({{0x01, 3, 0, 1, 0}, BitFields({{0, 1}, {0, 1}, {10, 5}, {0, 10}, {0, 10}}), {0x04}});

// A DefineButton2 body: id 9, TrackAsMenu, the action offset, the records, their end byte, the conditions.
Bytes Button2(uint16_t offset, const Bytes& records, const Bytes& conditions) {
  // The action offset is written low byte first and counts from its own first byte. In Button2(3 +
  // 7, kRecord2, ...) the conditions start after the 2-byte offset, the 7-byte record and the end
  // byte. An offset of 0 goes with no conditions, as in button2_without_conditions.
  return Cat({{9, 0, 0x01, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8)}, records, {0}, conditions});
}

// Condition actions: OverDownToOverUp with play; key code 65 with stop, the last one (size 0).
const Bytes kCond1 = {8, 0, 0x08, 0x00, 0x06, 0x00, 0x00, 0x00};  // size 8: its action list then 2 padding bytes
// This is kCond1 without its padding, so its size of 6 covers only its own bytes. This is the form
// the writer emits.
const Bytes kCond1Exact = {6, 0, 0x08, 0x00, 0x06, 0x00};
// Its size field is 0 because it is the last condition, and the code 65 is stored shifted left by
// one bit.
const Bytes kCondLast = {0, 0, 0x00, 65 << 1, 0x07, 0x00};

// In button2_offset_recomputed the wide record takes 10 bytes and its re-encoding takes 7, so the
// expected body has offset 3 + 7 where the input had 3 + 10. The rows marked false break the body,
// for example with a missing end byte, an offset before the records end or past the body, or a
// condition size that is too large or too small.
const BodyCase kCases[] = {
    {"button_with_actions", 7, {9, 0, 0x0F, 3, 0, 1, 0, 0x00, 0, 0x06, 0x07, 0x00}, true,
     {"id=9", "stateHitTest=1", "stateUp=1", "action=06", "action=07"}, {}},
    {"button_actions_without_end_byte", 7, {9, 0, 0x01, 3, 0, 1, 0, 0x00, 0, 0x06}, true, {"action=06"}, {}},
    {"button_records_without_end_byte", 7, {9, 0, 0x01, 3, 0, 1, 0, 0x00}, false, {}, {}},
    {"button2_without_conditions", 34, Button2(0, kRecord2, {}), true, {"trackAsMenu=1", "id=3"}, {}},
    {"button2_conditions", 34, Button2(3 + 7, kRecord2, Cat({kCond1, kCondLast})), true,
     {"conditions=\"overDownToOverUp\"", "padding=0000", "keyCode=65", "action=07"}, {}},
    // Re-encoded records move the conditions: the offset and the sizes follow them.
    {"button2_offset_recomputed", 34, Button2(3 + 10, kWideRecord2, Cat({kCond1Exact, kCondLast})), true, {},
     Button2(3 + 7, kRecord2, Cat({kCond1Exact, kCondLast}))},
    {"button2_conditions_end_at_body_without_size_0", 34, Button2(10, kRecord2, kCond1Exact), true, {}, {}},
    {"button2_offset_not_after_records", 34, Button2(12, kRecord2, Cat({{0xEE, 0xEE}, kCondLast})), false, {}, {}},
    {"button2_offset_beyond_body", 34, Button2(0xFF08, kRecord2, kCondLast), false, {}, {}},
    {"button2_condition_size_beyond_body", 34, Button2(10, kRecord2, {0x40, 0, 0x08, 0, 0}), false, {}, {}},
    {"button2_condition_size_too_small", 34, Button2(10, kRecord2, {3, 0, 0x08, 0, 0, 0, 0, 0, 0}), false, {}, {}},
    {"button2_filter_id_8", 34, Button2(0, {0x11, 3, 0, 1, 0, 0x00, 0x28, 1, 8}, {}), false, {}, {}},
    {"button_sound", 17, {9, 0, 0, 0, 4, 0, 0x00, 5, 0, 0x14, 2, 0, 0, 0}, true,
     {"buttonId=9", "soundId=4", "soundId=5", "syncNoMultiple=1", "loopCount=2"}, {}},
    {"button_sound_envelope", 17,
     {9, 0, 4, 0, 0x08, 1, 0x10, 0, 0, 0, 0, 0x80, 0, 0x40, 0, 0, 0, 0, 0, 0}, true,
     {"position=16", "left=32768", "right=16384"}, {}},
    {"button_sound_envelope_count_beyond_body", 17, {9, 0, 4, 0, 0x08, 200, 0, 0}, false, {}, {}},
    {"button_cxform", 23, Cat({{9, 0}, BitFields({{0, 1}, {1, 1}, {10, 4}, {256, 10}, {128, 10}, {64, 10}})}), true,
     {"redMult=256", "greenMult=128", "blueMult=64"}, {}},
};

// Each row of kCases becomes one instance of this test.
class Buttons : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Buttons, ReadAndWriteBack) {
  const auto& c = GetParam();
  ExpectLoadsAndSavesBack(c.code, 10, c.body, c.kept, c.dumpHas, c.written);
}

// Names each instance after its row, so a failure points at the case.
INSTANTIATE_TEST_SUITE_P(All, Buttons, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Condition actions made in memory: the offset and every size but the last come from what is written.
TEST(ButtonWriters, RecomputeOffsetAndConditionSizes) {
  DefineButton2Tag tag;
  tag.m_Header.m_nTagCode = 34;
  tag.m_nCharacterID = 9;
  // The offset 999 and the first condition's size 77 do not match what gets written. The expected
  // body shows them replaced by 3 + 7 and 6, while the last condition still gets size 0.
  tag.m_nActionOffset = 999;
  tag.m_bTrackAsMenu = 1;
  tag.m_vecRecords.resize(1);
  tag.m_vecRecords[0].m_bStateUp = 1;
  tag.m_vecRecords[0].m_nCharacterID = 3;
  tag.m_vecRecords[0].m_nDepth = 1;
  tag.m_vecConditions.resize(2);
  tag.m_vecConditions[0].m_nCondActionSize = 77;
  tag.m_vecConditions[0].m_bOverDownToOverUp = 1;
  tag.m_vecConditions[0].m_Actions.m_vecActions.push_back({0x06, 0, {}});
  tag.m_vecConditions[1].m_nKeyCode = 65;
  tag.m_vecConditions[1].m_Actions.m_vecActions.push_back({0x07, 0, {}});
  CInputScript doc;
  CBitstream out;
  // The codec writes the body alone, with no tag header, so the result compares directly with the
  // output of Button2.
  FindTagCodec(34).Write(doc, tag, out);
  const Bytes body(out.Written().begin(), out.Written().end());
  EXPECT_EQ(body, Button2(3 + 7, kRecord2, Cat({kCond1Exact, kCondLast})));
}

// HasScripts counts a DefineButton's actions; a DefineButton2 has condition actions, which it does not count.
// The sound and colour-transform tags link to a button of the matching kind only.
TEST(ButtonLinks, ScriptsSoundsAndColourTransforms) {
  const Bytes button1 = Tag(7, {9, 0, 0x01, 3, 0, 1, 0, 0x00, 0, 0x06, 0x07, 0x00});
  const Bytes button2 = Tag(34, Button2(10, kRecord2, kCondLast));
  const Bytes sound9 = Tag(17, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes sound8 = Tag(17, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes cxform = BitFields({{0, 1}, {0, 1}, {0, 4}});
  const Bytes cxform9 = Tag(23, Cat({{9, 0}, cxform}));
  const Bytes cxform8 = Tag(23, Cat({{8, 0}, cxform}));
  Bytes button2id8 = Button2(10, kRecord2, kCondLast);
  // The DefineButton2 gets id 8, so id 9 names only the DefineButton and id 8 names only the
  // DefineButton2.
  button2id8[0] = 8;
  RoundTrip trip = LoadAndSave({button1, Tag(34, button2id8), sound9, sound8, cxform9, cxform8, kEnd}, 10);
  ASSERT_EQ(trip.loaded.result, LoadResult::Loaded);
  CInputScript& doc = *trip.loaded.doc;
  const auto* first = dynamic_cast<const DefineButtonTag*>(doc.m_vecTags[0].get());
  const auto* second = dynamic_cast<const DefineButton2Tag*>(doc.m_vecTags[1].get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The two actions of button 9 count as 2, while the condition action of button 8 counts as none.
  EXPECT_EQ(HasScripts(doc, 9), 2);
  EXPECT_EQ(HasScripts(doc, 8), 0);
  // Each sound links to the button with its id, whatever that button's kind; sound8 links to the
  // DefineButton2.
  EXPECT_EQ(first->m_pSound, doc.m_vecTags[2].get());
  EXPECT_EQ(second->m_pSound, doc.m_vecTags[3].get());
  EXPECT_EQ(first->m_pCxform, doc.m_vecTags[4].get());  // the one for id 8 names a DefineButton2: no link
  // A sound for an id that is no button links nothing and the tag is kept.
  RoundTrip lone = LoadAndSave({sound9, kPad, kEnd}, 10);
  EXPECT_NE(dynamic_cast<const DefineButtonSoundTag*>(lone.record), nullptr);
}

// --- the shared samples -----------------------------------------------------------------------------------------
void CheckRecords(const json_lite::Value& expected, const std::vector<ButtonRecord>& records, bool second) {
  ASSERT_EQ(expected.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const json_lite::Value& e = expected[i];
    const ButtonRecord& r = records[i];
    EXPECT_EQ(e["state_up"].boolean, r.m_bStateUp != 0);
    EXPECT_EQ(e["state_over"].boolean, r.m_bStateOver != 0);
    EXPECT_EQ(e["state_down"].boolean, r.m_bStateDown != 0);
    EXPECT_EQ(e["state_hit_test"].boolean, r.m_bStateHitTest != 0);
    EXPECT_EQ(e["character_id"].integer, r.m_nCharacterID);
    EXPECT_EQ(e["depth"].integer, r.m_nDepth);
    CheckMatrix(e["matrix"], r.m_Matrix);
    if (second) CheckCxform(e["color_transform"], r.m_ColorTransform);
    EXPECT_EQ(e["filters"].size(), r.m_vecFilters.size());
  }
}

// Re-encodes an action list and formats it in hex, so actions are compared in the encoded form the
// samples store.
std::string ActionHex(const ActionList& list) {
  CBitstream out;
  WriteActionList(out, list);
  return Hex(Bytes(out.Written().begin(), out.Written().end()));
}

TEST(ButtonSamples, DecodeToTheirValuesAndWriteBack) {
  ForEachDecodedSample(
      {"define-button", "define-button-sound", "define-button-cxform"},
      [](const fs::path&, CInputScript& doc, const DecodedSample& sample, const json_lite::Value& value) {
        // The decoder must consume the whole body and leave no trailing bytes.
        EXPECT_EQ(sample.consumed, sample.body.size());
        if (const auto* first = dynamic_cast<const DefineButtonTag*>(sample.record.get())) {
          EXPECT_EQ(value["id"].integer, first->m_nCharacterID);
          CheckRecords(value["records"], first->m_vecRecords, false);
          ASSERT_EQ(value["actions"].size(), 1u);
          EXPECT_EQ(value["actions"][0]["actions"].text, ActionHex(first->m_Actions));
        } else if (const auto* second = dynamic_cast<const DefineButton2Tag*>(sample.record.get())) {
          EXPECT_EQ(value["id"].integer, second->m_nCharacterID);
          EXPECT_EQ(value["track_as_menu"].boolean, second->m_bTrackAsMenu != 0);
          CheckRecords(value["records"], second->m_vecRecords, true);
          // A DefineButton2 has one sample action entry per condition, and the entries are
          // compared in order.
          ASSERT_EQ(value["actions"].size(), second->m_vecConditions.size());
          for (size_t i = 0; i < second->m_vecConditions.size(); ++i) {
            EXPECT_EQ(value["actions"][i]["actions"].text, ActionHex(second->m_vecConditions[i].m_Actions));
          }
        } else if (const auto* sound = dynamic_cast<const DefineButtonSoundTag*>(sample.record.get())) {
          EXPECT_EQ(value["button_id"].integer, sound->m_nButtonID);
          const char* names[4] = {"over_up_to_idle", "idle_to_over_up", "over_up_to_over_down", "over_down_to_over_up"};
          for (size_t i = 0; i < 4; ++i) {
            const json_lite::Value& entry = value[names[i]];
            // A state with no sample entry is expected to have sound id 0.
            EXPECT_EQ(entry.IsNull() ? 0 : entry["sound_id"].integer, sound->m_aSounds[i].m_nSoundID);
          }
        } else {
          ADD_FAILURE() << "unexpected record";
        }
        // Writes the decoded record, decodes the result again and requires the same dump, so the
        // writer loses nothing the decoder reads.
        const Bytes written = WriteBody(doc, sample);
        const DecodedSample again = DecodeSample(doc, Tag(sample.header.m_nTagCode, written));
        ASSERT_NE(again.record, nullptr);
        EXPECT_EQ(DumpOf(*again.record), DumpOf(*sample.record));
      });
}

TEST(ButtonSamples, RefusedBodiesLoadAndSaveUnchanged) {
  // Samples of these four tag codes that the decoder refuses must still load and save back
  // unchanged.
  ExpectRefusedSamplesSavedUnchanged({7, 17, 23, 34}, DecodeSample);
}

}  // namespace

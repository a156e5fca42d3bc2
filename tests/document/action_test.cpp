/*
 * Runs each DoAction (code 12) and DoInitAction (code 59) case through LoadAndSave, followed by a
 * pad tag and an end tag. Each case is checked for whether it became a typed record or an
 * UnknownTag, and a kept record's dump and trailing byte count are compared. The saved bytes must
 * always equal the input. Further tests read a very long list, call ReadActionList directly to
 * check each action's fields and the list size, and decode the shared samples and write them back.
 */
#include <gtest/gtest.h>

#include "engine/document/records/actions.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

// One row of kCases. The name becomes the test's suffix through the INSTANTIATE lambda, and the
// body is wrapped by Tag under the code.
struct ActionCase {
  const char* name;
  uint16_t code;
  Bytes body;
  bool kept;                 // read into a record of its kind (false: kept as its bytes)
  std::string dump;          // the record's dump when kept
  size_t trailing;           // body bytes left after the record, kept and written back after it
};

// length_beyond_body: after 07 comes 0x96 with length 0x00FF, more than the four bytes left, so
// only the stop is read and the five bytes from 0x96 on stay trailing. length_cut_by_body leaves
// the lone 0x96 the same way. push_with_data shows the dump as code then data, without the length.
// init_action_short_body has one byte where the sprite id needs two, so the tag is kept raw.
const ActionCase kCases[] = {
    {"stop", 12, {0x07, 0x00}, true, "actions {\n  action=07\n}\n", 0},
    {"empty_body", 12, {}, true, "actions {\n}\n", 0},
    {"push_with_data", 12, {0x96, 3, 0, 0, 'a', 0, 0x07, 0x00}, true,
     "actions {\n  action=96006100\n  action=07\n}\n", 0},
    {"without_end_byte", 12, {0x07, 0x06}, true, "actions {\n  action=07\n  action=06\n}\n", 0},
    {"bytes_after_end_byte", 12, {0x07, 0x00, 0xAA, 0x00, 0xBB}, true, "actions {\n  action=07\n}\n", 3},
    {"length_beyond_body", 12, {0x07, 0x96, 0xFF, 0x00, 1, 2}, true, "actions {\n  action=07\n}\n", 5},
    {"length_cut_by_body", 12, {0x07, 0x96}, true, "actions {\n  action=07\n}\n", 1},
    {"init_action_sprite_id_first", 59, {9, 0, 0x06, 0x00}, true, "spriteId=9\nactions {\n  action=06\n}\n", 0},
    {"init_action_short_body", 59, {9}, false, "", 0},
};

class Actions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(Actions, ReadAndWriteBack) {
  const ActionCase& c = GetParam();
  const Bytes tag = Tag(c.code, c.body);
  // The tag under test comes before kPad and kEnd, so the save check below also proves the tags
  // after it are untouched.
  RoundTrip trip = LoadAndSave({tag, kPad, kEnd}, 10);
  ASSERT_NE(trip.record, nullptr);
  // A body that cannot be read as its kind is held as an UnknownTag, which is what kept == false
  // expects.
  const bool raw = dynamic_cast<const UnknownTag*>(trip.record) != nullptr;
  ASSERT_EQ(raw, !c.kept);
  if (c.kept) {
    EXPECT_EQ(DumpOf(*trip.record), c.dump);
    EXPECT_EQ(trip.record->m_vecTrailing.size(), c.trailing);
  }
  // Kept or raw, with or without trailing bytes, the written tag must equal the input byte for
  // byte.
  EXPECT_EQ(trip.saved, Cat({tag, kPad, kEnd}));
}

INSTANTIATE_TEST_SUITE_P(All, Actions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list of any length is read whole, and written back as it was.
TEST(ActionLists, AreReadWhateverTheirLength) {
  // 250000 stop actions then an end byte. The count must come back whole with no cap, m_bHasEnd
  // must be set by the final 0x00, and nothing may be left over.
  constexpr size_t kCount = 250000;
  Bytes body(kCount, 0x07);
  body.push_back(0x00);
  RoundTrip trip = LoadAndSave({Tag(12, body), kPad, kEnd}, 10);
  const auto* tag = dynamic_cast<const DoActionTag*>(trip.record);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->m_Actions.m_vecActions.size(), kCount);
  EXPECT_EQ(tag->m_Actions.m_bHasEnd, 1);
  EXPECT_TRUE(tag->m_vecTrailing.empty());
  EXPECT_EQ(trip.saved, Cat({Tag(12, body), kPad, kEnd}));
}

// Actions keep code, length and data for the decompiler; the list's size counts its end byte.
TEST(ActionLists, KeepCodeLengthDataAndSize) {
  // 0x96 with length 2 carries 7 8. 0x81 carries a zero length and so has empty data. 0x07, below
  // 0x80, has no length. 0x00 ends the list and the 0xFF after it is not read. m_nSize is 5 + 3 +
  // 1 action bytes plus the end byte, which makes 10.
  const Bytes bytes = {0x96, 2, 0, 7, 8, 0x81, 0, 0, 0x07, 0x00, 0xFF};
  CBitstream in(bytes.size(), bytes.data());
  ActionList list;
  ReadActionList(in, list);
  ASSERT_EQ(list.m_vecActions.size(), 3u);
  EXPECT_EQ(list.m_vecActions[0].m_nActionCode, 0x96);
  EXPECT_EQ(list.m_vecActions[0].m_nLength, 2);
  EXPECT_EQ(list.m_vecActions[0].m_vecData, (Bytes{7, 8}));
  EXPECT_EQ(list.m_vecActions[1].m_nActionCode, 0x81);
  EXPECT_TRUE(list.m_vecActions[1].m_vecData.empty());
  EXPECT_EQ(list.m_vecActions[2].m_nActionCode, 0x07);
  EXPECT_EQ(list.m_nSize, 10u);
  EXPECT_EQ(list.m_bHasEnd, 1);
  // The end byte stops the reader before it runs past the buffer.
  EXPECT_FALSE(in.Overrun());
}

TEST(ActionSamples, DecodeToTheirValuesAndWriteBack) {
  // For each do-action and do-init-action sample, the list alone is rewritten and compared in hex
  // with the sample's "actions" value, then the whole body is rewritten and compared with the
  // sample.
  ForEachDecodedSample({"do-action", "do-init-action"}, [](const fs::path&, CInputScript& doc,
                                                           const DecodedSample& sample, const json_lite::Value& value) {
    const auto& tag = dynamic_cast<const DoActionTag&>(*sample.record);
    CBitstream list;
    WriteActionList(list, tag.m_Actions);
    EXPECT_EQ(Hex(Bytes(list.Written().begin(), list.Written().end())), value["actions"].text);
    EXPECT_EQ(WriteBody(doc, sample), sample.body);
  });
}

// Samples of codes 12 and 59 that another parser refused must still load and save unchanged.
TEST(ActionSamples, RefusedBodiesLoadAndSaveUnchanged) {
  ExpectRefusedSamplesSavedUnchanged({12, 59});
}

}  // namespace

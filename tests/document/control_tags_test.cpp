/*
 * Tests how the control tags are read, dumped and saved. A table of tag bodies is loaded one at a
 * time into small movies through the tag loop. For each, the test checks whether the tag became a
 * typed record or stayed an UnknownTag, what its dump shows, and which bytes a save writes.
 * Further tests write records built in memory through their codecs and check what the loop puts
 * into the document: the file attributes, the first background, and each timeline's frame labels.
 * The last tests decode the shared sample tags directly with their codec, compare the result
 * against value.json, and check the re-encoded body.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_loop.h"
#include "tests/document/json_lite.h"
#include "tests/document/sample_files.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;
using sample_files::BodyOf;
using sample_files::Cat;
using sample_files::DumpOf;
using sample_files::ExpectRefusedSamplesSavedUnchanged;
using sample_files::kEnd;
using sample_files::kPad;
using sample_files::ReadText;
using sample_files::SampleFolders;
namespace fs = std::filesystem;

// A tag of code 1 with an empty body. The tests below place it between other tags to end frames,
// so labels placed after it get the next frame number.
const Bytes kShowFrame = Tag(1, {});

// Copies the characters byte for byte. Strings built with an explicit length therefore keep their
// embedded NULs in the tag body.
Bytes Str(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The tag bytes of a saved movie after its 21-byte header.
Bytes SavedTags(CInputScript& doc) {
  const Bytes saved = doc.BuildSwf();
  // Only the tags are compared, so the cases below do not depend on the header fields a save
  // writes.
  return Bytes(saved.begin() + 21, saved.end());
}

// --- one table of cases drives reading and writing through the tag loop ----------------------------------------
struct ControlCase {
  const char* name;
  uint16_t code;
  // The movie's version. For code 43 it decides whether a byte after the name is read as the
  // named-anchor flag.
  uint8_t version;
  Bytes body;
  bool kept;         // read into a record of its kind (false: kept as its bytes)
  std::string dump;  // the record's dump when kept
  Bytes written;     // the body a save writes; empty: the body itself
};

// Worked numbers for the table. In export_assets the count {2,0} is 2, and the second id {7,1} is
// 7 + 256 = 263. In scene_data the label frame {0x85,0x01} is 5 + 1·128 = 133, read as seven bits
// per byte. The overlong {0x81,0x00} still means 1 and is written back as the single byte 1. File
// attributes 0x69 = 105 sets the 0x08 and 0x01 bits, and {0x10,0,0,0x80} is 0x80000010 =
// 2147483664.
const ControlCase kCases[] = {
    {"background", 9, 10, {1, 2, 3}, true, "color {\n  r=1\n  g=2\n  b=3\n}\n", {}},
    {"background_with_extra_byte_keeps_it", 9, 10, {1, 2, 3, 4}, true, "color {\n  r=1\n  g=2\n  b=3\n}\n", {}},
    {"background_short_body", 9, 10, {1, 2}, false, "", {}},
    {"protect_password", 24, 10, Str(std::string("abc\0", 4)), true, "password=\"abc\"\nbody=61626300\n", {}},
    {"protect_empty", 24, 10, {}, true, "password=\"\"\nbody=\n", {}},
    {"protect_without_nul", 24, 10, {0x86}, true, "password=\"\\x86\"\nbody=86\n", {}},
    {"protect_bytes_after_inner_nul", 24, 10, Str(std::string("a\0bc", 4)), true, "password=\"a\"\nbody=61006263\n", {}},
    {"label_swf6_without_anchor", 43, 6, Str(std::string("go\0", 3)), true, "name=\"go\"\nframe=1\nnamedAnchor=0\n", {}},
    {"label_swf6_named_anchor", 43, 6, Str(std::string("go\0\1", 4)), true, "name=\"go\"\nframe=1\nnamedAnchor=1\n", {}},
    {"label_swf6_zero_anchor_byte", 43, 6, Str(std::string("go\0\0", 4)), true, "name=\"go\"\nframe=1\nnamedAnchor=0\n", {}},
    {"label_swf5_byte_after_name_is_no_anchor", 43, 5, Str(std::string("go\0\1", 4)), true,
     "name=\"go\"\nframe=1\nnamedAnchor=0\n", {}},
    {"label_without_nul", 43, 10, Str("go"), false, "", {}},
    {"file_attributes_keeps_gpu_and_direct_blit", 69, 10, {0x69, 0, 0, 0}, true,
     "flags=105\nhasMetadata=0\nactionScript3=1\nuseNetwork=1\n", {}},
    {"file_attributes_metadata_and_high_bits", 69, 10, {0x10, 0, 0, 0x80}, true,
     "flags=2147483664\nhasMetadata=1\nactionScript3=0\nuseNetwork=0\n", {}},
    {"file_attributes_short_body", 69, 10, {0x08}, false, "", {}},
    {"export_assets", 56, 10, Cat({{2, 0, 5, 0}, Str(std::string("a\0", 2)), {7, 1}, Str(std::string("bc\0", 3))}), true,
     "asset {\n  id=5\n  name=\"a\"\n}\nasset {\n  id=263\n  name=\"bc\"\n}\n", {}},
    {"export_assets_count_beyond_body", 56, 10, {0xFF, 0xFF, 5, 0, 'a', 0}, false, "", {}},
    {"export_assets_name_without_nul", 56, 10, {1, 0, 5, 0, 'a'}, false, "", {}},
    {"import_assets", 57, 10, Cat({Str(std::string("lib.swf\0", 8)), {1, 0, 3, 0}, Str(std::string("x\0", 2))}), true,
     "url=\"lib.swf\"\nasset {\n  id=3\n  name=\"x\"\n}\n", {}},
    {"symbol_class", 76, 10, Cat({{1, 0, 0, 0}, Str(std::string("Main\0", 5))}), true,
     "symbol {\n  id=0\n  name=\"Main\"\n}\n", {}},
    {"scene_data", 86, 10,
     Cat({{1, 0}, Str(std::string("Scene 1\0", 8)), {2, 0}, Str(std::string("a\0", 2)), {0x85, 0x01},
          Str(std::string("b\0", 2))}),
     true,
     "scene {\n  frameOffset=0\n  name=\"Scene 1\"\n}\nframeLabel {\n  frame=0\n  name=\"a\"\n}\n"
     "frameLabel {\n  frame=133\n  name=\"b\"\n}\n",
     {}},
    {"scene_data_overlong_count_written_minimal", 86, 10, {0x81, 0x00, 0, 0, 0}, true,
     "scene {\n  frameOffset=0\n  name=\"\"\n}\n", {1, 0, 0, 0}},
    {"scene_data_huge_scene_count", 86, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0}, false, "", {}},
    {"scene_data_huge_label_count", 86, 10, {0, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0}, false, "", {}},
};

// Each row of kCases becomes its own test instance.
class ControlTags : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTags, ReadAndWriteBack) {
  const ControlCase& c = GetParam();
  const Bytes tag = Tag(c.code, c.body);
  // The control tag comes first, so it is m_vecTags[0], and its saved bytes start the saved tags.
  Loaded loaded = LoadBytes(Movie({tag, kPad, kEnd}, c.version));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const TagRecord& record = *loaded.doc->m_vecTags[0];
  EXPECT_EQ(record.Code(), c.code);
  // An UnknownTag is what the loop keeps when a body was refused, so its presence marks a raw tag.
  const bool raw = dynamic_cast<const UnknownTag*>(&record) != nullptr;
  EXPECT_EQ(raw, !c.kept);
  // When the kept/raw expectation has already failed, the dump is not compared, which avoids a
  // second, misleading failure.
  if (c.kept && !raw) {
    EXPECT_EQ(DumpOf(record), c.dump);
  }
  // A save writes the original tag unless the case names a different body. The pad and end tags
  // follow unchanged.
  const Bytes expected = Cat({c.written.empty() ? tag : Tag(c.code, c.written), kPad, kEnd});
  EXPECT_EQ(SavedTags(*loaded.doc), expected);
}

// The case names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, ControlTags, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Records made in memory: the modelled flags are applied to the kept word; a label with an anchor gets its byte.
TEST(ControlTagWriters, ApplyTheModelledFields) {
  CInputScript doc;
  FileAttributesTag attributes;
  attributes.m_Header.m_nTagCode = 69;
  attributes.m_nFlags = 0x60 | 0x08;  // direct blit, GPU, ActionScript 3
  // The kept word has 0x08 set, but the modelled fields clear ActionScript 3 and set the network
  // bit. 0x68 therefore becomes 0x60 | 0x01 = 0x61.
  attributes.m_bActionScript3 = 0;
  attributes.m_bUseNetwork = 1;
  CBitstream out;
  FindTagCodec(69).Write(doc, attributes, out);
  EXPECT_EQ(Bytes(out.Written().begin(), out.Written().end()), (Bytes{0x61, 0, 0, 0}));

  FrameLabelTag label;
  label.m_Header.m_nTagCode = 43;
  label.m_strName = "x";
  label.m_nNamedAnchor = 1;
  CBitstream labelOut;
  FindTagCodec(43).Write(doc, label, labelOut);
  // The name and its NUL come first, then the anchor byte 1 because m_nNamedAnchor is set.
  EXPECT_EQ(Bytes(labelOut.Written().begin(), labelOut.Written().end()), (Bytes{'x', 0, 1}));
}

// --- what the loop does with them -------------------------------------------------------------------------------
TEST(ControlTagActions, BackgroundAndFileAttributesBecomeTheDocumentsRecords) {
  // The sprite carries its own background tag {9,9,9}, which must not become the movie's
  // background.
  const Bytes sprite = Tag(39, Cat({{1, 0, 1, 0}, Tag(9, {9, 9, 9}), kShowFrame, kEnd}), true);
  Loaded loaded = LoadBytes(
      Movie({Tag(69, {0x08, 0, 0, 0}), Tag(9, {10, 20, 30}), sprite, kShowFrame, Tag(9, {40, 50, 60}), kShowFrame, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  CInputScript& doc = *loaded.doc;
  ASSERT_NE(doc.m_pFileAttributes, nullptr);
  EXPECT_EQ(doc.m_pFileAttributes->m_bActionScript3, 1);
  // The movie's background is its first: neither a sprite's SetBackgroundColor nor a later frame's replaces it.
  ASSERT_NE(doc.m_pBackground, nullptr);
  SwfInfo info;
  // GetMovieInfo reports the colour of the background record the document kept.
  doc.GetMovieInfo(info);
  EXPECT_EQ(info.m_nRed, 10);
  EXPECT_EQ(info.m_nGreen, 20);
  EXPECT_EQ(info.m_nBlue, 30);
}

TEST(ControlTagActions, RawControlTagsAreNoSpecialRecords) {
  // Each body is too short: one byte for codes 69 and 9, and no NUL for code 43. All three stay
  // raw, and none of them fills a document field.
  Loaded loaded = LoadBytes(Movie({Tag(69, {0x08}), Tag(9, {10}), Tag(43, Str("x")), kPad, kShowFrame, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  EXPECT_EQ(loaded.doc->m_pFileAttributes, nullptr);
  EXPECT_EQ(loaded.doc->m_pBackground, nullptr);
  EXPECT_TRUE(loaded.doc->m_vecFrameLabels.empty());
}

TEST(ControlTagActions, LabelsGetTheirFrameAndJoinTheirTimelinesList) {
  auto label = [](const char* name) { return Tag(43, Str(std::string(name) + '\0')); };
  // The sprite declares two frames, and its label follows the first show-frame, so it belongs to
  // frame 2 of the sprite.
  const Bytes sprite = Tag(39, Cat({{1, 0, 2, 0}, kShowFrame, label("inner"), kShowFrame, kEnd}), true);
  Loaded loaded =
      LoadBytes(Movie({label("a"), kShowFrame, label("b"), label("c"), sprite, kShowFrame, kEnd}, 10, 2));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const auto& labels = loaded.doc->m_vecFrameLabels;
  ASSERT_EQ(labels.size(), 3u);
  const char* names[] = {"a", "b", "c"};
  const uint16_t frames[] = {1, 2, 2};
  for (size_t i = 0; i < 3; ++i) {
    const auto* tag = dynamic_cast<const FrameLabelTag*>(labels[i]);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->m_strName, names[i]);
    EXPECT_EQ(tag->m_nFrame, frames[i]);
  }
  // Index 4 is the sprite, after label a, the show-frame, and labels b and c.
  const auto* spriteTag = dynamic_cast<const DefineSpriteTag*>(loaded.doc->m_vecTags[4].get());
  ASSERT_NE(spriteTag, nullptr);
  ASSERT_EQ(spriteTag->m_vecFrameLabels.size(), 1u);
  EXPECT_EQ(static_cast<const FrameLabelTag*>(spriteTag->m_vecFrameLabels[0])->m_nFrame, 2);
}

// --- the shared sample tags -------------------------------------------------------------------------------------
// One sample tag read by its reader, as in a version 10 movie. Returns the record (null when refused) and
// checks that the reader stayed inside the body.
struct DecodedSample {
  std::unique_ptr<TagRecord> record;
  TagHeader header;
  Bytes body;
};

// Reads the header, copies the body, then limits reading to the body's end, so a reader that runs
// past it shows up as an overrun. Codes without a reader return without a record.
DecodedSample DecodeSample(CInputScript& doc, const Bytes& bytes) {
  DecodedSample out;
  CBitstream in(bytes.size(), bytes.data());
  const size_t headerSize = ReadTagHeader(in, out.header);
  EXPECT_NE(headerSize, 0u);
  out.header.m_nHeaderSize = static_cast<uint8_t>(headerSize);
  const size_t end = headerSize + out.header.m_nBodyLength;
  EXPECT_LE(end, bytes.size());
  out.body.assign(bytes.begin() + static_cast<long>(headerSize), bytes.begin() + static_cast<long>(end));
  // The limit is absolute within the bytes, which is why it is the header size plus the body
  // length.
  in.SetReadLimit(end);
  const TagCodec& codec = FindTagCodec(out.header.m_nTagCode);
  if (!codec.Read) return out;
  out.record = codec.Read(doc, in, out.header);
  EXPECT_FALSE(in.Overrun());
  EXPECT_LE(in.BytePosition(), end);
  // The record takes the header as read, including the measured header size.
  if (out.record) out.record->m_Header = out.header;
  return out;
}

// Compares the count first, then each pair's id and name in order.
void CheckPairs(const json_lite::Value& expected, const std::vector<AssetPair>& pairs) {
  ASSERT_EQ(expected.size(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(expected[i]["id"].integer, pairs[i].m_nCharacterID);
    EXPECT_EQ(expected[i]["name"].text, pairs[i].m_strName);
  }
}

// A record of the wrong kind makes the reference dynamic_cast throw std::bad_cast, which gtest
// reports as a failure of the test.
void CheckSampleValues(const json_lite::Value& value, const TagRecord& record) {
  const std::string& type = value["type"].text;
  if (type == "FrameLabel") {
    const auto& tag = dynamic_cast<const FrameLabelTag&>(record);
    EXPECT_EQ(tag.m_strName, value["name"].text);
    EXPECT_EQ(tag.m_nNamedAnchor != 0, value["is_anchor"].boolean);
  } else if (type == "Protect") {
    EXPECT_EQ(dynamic_cast<const ProtectTag&>(record).Password(), value["password"].text);
  } else if (type == "ExportAssets") {
    CheckPairs(value["assets"], dynamic_cast<const ExportAssetsTag&>(record).m_vecAssets);
  } else if (type == "SymbolClass") {
    CheckPairs(value["symbols"], dynamic_cast<const SymbolClassTag&>(record).m_vecSymbols);
  } else {
    ADD_FAILURE() << "unexpected sample type " << type;
  }
}

TEST(ControlTagSamples, DecodeToTheirValuesAndWriteBack) {
  const auto folders = SampleFolders({"frame-label", "protect", "export-assets", "symbol-class"});
  // The test is skipped, not failed, when no sample folders are found.
  if (folders.empty()) GTEST_SKIP() << "no sample tags";
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    CInputScript doc;
    // The fourth header byte is the movie version, so the codecs read as in a version 10 movie.
    doc.m_FileHeader[3] = 10;
    const DecodedSample sample = DecodeSample(doc, ReadFile((folder / "input.bytes").string()));
    ASSERT_NE(sample.record, nullptr);
    const json_lite::Value value = json_lite::Parse(ReadText(folder / "value.json"));
    CheckSampleValues(value, *sample.record);

    // The written body is the input body, or the canonical re-encoding's body where there is one.
    Bytes expected = sample.body;
    if (fs::exists(folder / "output.bytes")) {
      expected = BodyOf(ReadFile((folder / "output.bytes").string()));
    }
    CBitstream out;
    // Writes the decoded record back through the codec of the same code.
    FindTagCodec(sample.header.m_nTagCode).Write(doc, *sample.record, out);
    EXPECT_EQ(Bytes(out.Written().begin(), out.Written().end()), expected);
  }
}

// The samples whose body another parser refused: those of the control-tag codes load, stay inside their body
// and are saved unchanged.
TEST(ControlTagSamples, RefusedBodiesLoadAndSaveUnchanged) {
  // The codes are those of the table above. DecodeSample serves as the reader for each refused
  // sample.
  ExpectRefusedSamplesSavedUnchanged({9, 24, 43, 56, 57, 69, 76, 86}, DecodeSample);
}

}  // namespace

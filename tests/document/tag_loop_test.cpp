/*
 * Checks the tag loop that reads a movie's tags into a document and saves them again. Each test
 * builds movie bytes with the movie builder helpers, loads them with LoadBytes, and inspects the
 * document's tag lists, frame counts and dictionary. Several tests then compare the BuildSwf
 * output with the input bytes. The cases cover header forms, sprites that are nested, lack an End
 * or store frame counts, unknown codes, cancellation, truncation at every byte, progress events
 * and the parse log. The tag name table and the set of defining codes are pinned exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/com/core/notify.h"
#include "engine/document/document.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_loop.h"
#include "engine/document/tag_names.h"
#include "platform/sys/paths.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// A short header of code 0 with an empty body is two zero bytes, the same pair the nested-sprite
// test appends as its End tags.
const Bytes kEnd = Tag(0, {});
const Bytes kShowFrame = Tag(1, {});
// Movies need a body of at least 21 bytes: small test movies carry this filler.
const Bytes kPad = Tag(77, Bytes(6, 0xEE));

// Builds a code-39 tag whose body starts with the id and the stored frame count, each two bytes
// little-endian, followed by the given tags as they are. The stored count need not match the
// ShowFrames inside. The last argument of Tag asks for the long header, the form the save keeps
// for sprites.
Bytes Sprite(uint16_t id, const std::vector<Bytes>& tags, uint16_t storedFrames = 1) {
  Bytes body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(storedFrames),
                static_cast<uint8_t>(storedFrames >> 8)};
  for (const Bytes& t : tags) body.insert(body.end(), t.begin(), t.end());
  return Tag(39, body, true);
}

Bytes Saved(CInputScript& doc) { return doc.BuildSwf(); }

// The bytes of the tags after the movie header of a built movie.
Bytes TagBytes(const Bytes& movie) { return Bytes(movie.begin() + 21, movie.end()); }

struct HeaderCase {
  const char* name;
  uint16_t code;
  size_t bodyLength;
  bool longIn;
  Bytes expectedHeader;
};

// Short header = code << 6 | length: 9 << 6 | 3 = 0x243, written 43 02, and 77 << 6 | 62 = 0x137E.
// A length of 63 fills the 0x3F field, which marks the long form, so 0x137F is followed by a
// 32-bit length.
const HeaderCase kHeaders[] = {
    {"background_short", 9, 3, false, {0x43, 0x02}},
    {"background_read_long_written_short", 9, 3, true, {0x43, 0x02}},
    {"body_62_short", 77, 62, false, {0x7E, 0x13}},
    {"body_63_long", 77, 63, false, {0x7F, 0x13, 63, 0, 0, 0}},
};

class TagHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TagHeaders, AreWrittenInTheirCanonicalForm) {
  const HeaderCase& c = GetParam();
  Bytes body(c.bodyLength, 0x11);
  Loaded loaded = LoadBytes(Movie({Tag(c.code, body, c.longIn), kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const TagRecord& first = *loaded.doc->m_vecTags[0];
  // DataSize counts the header as it was read: 6 bytes when the file used the long form or the
  // body needs it, otherwise 2. A long header on the 3-byte background body therefore gives 9.
  EXPECT_EQ(first.DataSize(), c.bodyLength + (c.longIn || c.bodyLength >= 63 ? 6 : 2));
  // The first tag starts right after the 21-byte movie header.
  EXPECT_EQ(first.DataOffset(), 21u);
  Bytes expected = c.expectedHeader;
  expected.insert(expected.end(), body.begin(), body.end());
  expected.insert(expected.end(), kPad.begin(), kPad.end());
  expected.insert(expected.end(), kEnd.begin(), kEnd.end());
  // Whatever form was read, the save writes the short header whenever the body fits it.
  EXPECT_EQ(TagBytes(Saved(*loaded.doc)), expected);
}

INSTANTIATE_TEST_SUITE_P(All, TagHeaders, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TagLoop, SpriteIsAlwaysWrittenWithTheLongHeader) {
  Bytes sprite = Sprite(1, {kShowFrame, Tag(77, {}), kEnd});  // body of 10 bytes
  Loaded loaded = LoadBytes(Movie({sprite, kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const Bytes saved = TagBytes(Saved(*loaded.doc));
  // 0xFF 0x09 is code 39 shifted six bits with the 0x3F marker (0x9FF), followed by the 32-bit
  // length 10. That length is 4 bytes of id and count plus three 2-byte tags.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 6), (Bytes{0xFF, 0x09, 10, 0, 0, 0}));
  EXPECT_EQ(saved, TagBytes(Movie({sprite, kPad, kEnd})));
}

TEST(TagLoop, FrameCountsComeFromShowFrames) {
  const Bytes movie = Movie({kShowFrame, Sprite(5, {kShowFrame, kShowFrame, kEnd}, 7), kShowFrame, kShowFrame, kEnd},
                            10, 9);
  Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  // Only top-level ShowFrames count for the main timeline: one before the sprite and two after
  // give 3. The sprite's own two count for the sprite, not its stored 7.
  EXPECT_EQ(loaded.doc->m_nMainFrameCount, 3);
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(loaded.doc->m_vecDictionary[5]);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->m_nFrameCount, 2);
  // The sprite holds ShowFrame, ShowFrame and End, which gives 3. The main list holds ShowFrame,
  // the sprite, two ShowFrames and End, which gives 5, with the sprite counted as one tag.
  EXPECT_EQ(loaded.doc->GetTagCount(5), 3u);
  EXPECT_EQ(loaded.doc->GetTagCount(0), 5u);
  // Id 5 reads as kind 9, the sprite kind, while an id nothing defines gives -1.
  EXPECT_EQ(GetCharacterKind(*loaded.doc, 5), 9);
  EXPECT_EQ(GetCharacterKind(*loaded.doc, 6), -1);
  // Stored counts are written back as they were.
  EXPECT_EQ(Saved(*loaded.doc), movie);
}

TEST(TagLoop, UnknownTagsSurviveUnchanged) {
  // A code-77 tag with text, code 500 and an empty code-41 tag must each come back byte for byte
  // on save.
  const Bytes movie = Movie({Tag(77, {'<', 'x', '/', '>', 0}), Tag(500, {9, 8, 7}), Tag(41, {}), kEnd});
  Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const auto* meta = dynamic_cast<const UnknownTag*>(loaded.doc->m_vecTags[0].get());
  ASSERT_NE(meta, nullptr);
  // m_nFirstWord is the first two body bytes read little-endian, with '<' as the low byte and 'x'
  // as the high byte.
  EXPECT_EQ(meta->m_nFirstWord, static_cast<int16_t>('<' | ('x' << 8)));
  EXPECT_EQ(Saved(*loaded.doc), movie);
}

TEST(TagLoop, NestedSpritesAreKeptAsBytes) {
  // 10 000 sprites, each holding the next and an End; built from the outside in, in one pass.
  constexpr int kDepth = 10000;
  const Bytes innermost = Sprite(2, {kShowFrame, kEnd});
  std::vector<uint32_t> bodyLength(kDepth);
  // Lengths are worked out from the inside out. The innermost sprite is 14 bytes (8-byte body,
  // 6-byte header). The level around it has a body of 4 + 14 + 2 = 20 and a 26-byte tag, the next
  // a body of 32, and so on.
  uint32_t inside = static_cast<uint32_t>(innermost.size());
  for (int level = kDepth - 1; level >= 0; --level) {
    bodyLength[level] = 4 + inside + 2;  // id and frame count, the sprite within, End
    inside = bodyLength[level] + 6;
  }
  Bytes nested;
  nested.reserve(inside + 16);
  for (int level = 0; level < kDepth; ++level) {
    const uint32_t n = bodyLength[level];
    // Each level writes 0xFF 0x09 for code 39, its 32-bit body length, id 3 + level (apart from
    // the innermost id 2) and a stored frame count of 1.
    nested.insert(nested.end(), {0xFF, 0x09, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24),
                                 static_cast<uint8_t>(3 + level), static_cast<uint8_t>((3 + level) >> 8), 1, 0});
  }
  nested.insert(nested.end(), innermost.begin(), innermost.end());
  // One End per level closes the sprites from the innermost outward.
  for (int level = 0; level < kDepth; ++level) nested.insert(nested.end(), {0, 0});
  const Bytes movie = Movie({nested, kShowFrame, kEnd});
  Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const auto* outer = dynamic_cast<const DefineSpriteTag*>(loaded.doc->m_vecTags[0].get());
  ASSERT_NE(outer, nullptr);
  // The outer sprite reads as two tags, its inner sprite and its End. That inner sprite stays an
  // UnknownTag holding its bytes.
  ASSERT_EQ(outer->m_vecTags.size(), 2u);
  EXPECT_NE(dynamic_cast<const UnknownTag*>(outer->m_vecTags[0].get()), nullptr);
  EXPECT_EQ(Saved(*loaded.doc), movie);
}

TEST(TagLoop, SpriteWithoutEndKeepsTheFollowingTags) {
  // The sprite's body holds one ShowFrame and no End, yet the tags after it still load into the
  // main list.
  const Bytes movie = Movie({Sprite(4, {kShowFrame}), Tag(77, {1}), kShowFrame, kEnd});
  Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  // The four main tags are the sprite, the code-77 tag, ShowFrame and End. The sprite keeps only
  // its ShowFrame.
  ASSERT_EQ(loaded.doc->m_vecTags.size(), 4u);
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(loaded.doc->m_vecTags[0].get());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->m_vecTags.size(), 1u);
  EXPECT_EQ(loaded.doc->m_nMainFrameCount, 1);
  EXPECT_EQ(Saved(*loaded.doc), movie);
}

TEST(TagLoop, ProgressRisesToNinetyNineAndSkipsSprites) {
  CEventRecorder events;
  // A 1000-byte movie whose End tag starts at byte 990 of the body.
  std::vector<Bytes> tags = {Sprite(1, {kShowFrame, kEnd})};
  // The sprite tag takes 14 bytes, so 1000 - 21 - 14 - 2 (End) - 6 (long header) leaves a 957-byte
  // filler body, and the movie totals exactly 1000 bytes.
  tags.push_back(Tag(77, Bytes(1000 - 21 - tags[0].size() - 2 - 6, 0), true));
  tags.push_back(kEnd);
  const Bytes movie = Movie(tags);
  ASSERT_EQ(movie.size(), 1000u);
  Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const std::vector<uint8_t> progress = events.ParseProgress();
  // One progress value is recorded for each main tag except the sprite, which gives two values for
  // the three tags.
  ASSERT_EQ(progress.size(), loaded.doc->m_vecTags.size() - 1);  // none after the DefineSprite
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // Progress ends at 99 and never reaches 100 during the tag loop.
  EXPECT_EQ(progress.back(), 99);
  EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 99);
}

TEST(TagLoop, CancelKeepsWhatWasRead) {
  EngineStatus status;
  // Abort is set before loading starts. The load still reports Loaded but keeps only the first tag
  // and sends no progress event.
  status.bParseAbort = 1;
  CEventRecorder events;
  Loaded loaded = LoadBytes(Movie({Tag(77, {1}), kShowFrame, kShowFrame, kEnd}), OpenSwf, &status);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  EXPECT_EQ(loaded.doc->m_vecTags.size(), 1u);
  EXPECT_TRUE(events.ParseProgress().empty());
}

TEST(TagLoop, TruncationsAtEveryByteFailOrKeepWhatWasRead) {
  const Bytes movie = Movie({Tag(9, {1, 2, 3}), Sprite(1, {kShowFrame, Tag(77, {5, 6, 7}), kEnd}),
                             Tag(77, Bytes(70, 3)), kShowFrame, kEnd});
  // Every prefix of the movie, from empty to one byte short, is loaded. Failed loads are skipped,
  // and a successful one may copy at most eight bytes beyond the prefix.
  for (size_t cut = 0; cut < movie.size(); ++cut) {
    Bytes truncated(movie.begin(), movie.begin() + static_cast<long>(cut));
    Loaded loaded = LoadBytes(truncated);
    if (loaded.result != LoadResult::Loaded) continue;
    EXPECT_LE(loaded.doc->m_vecFileCopy.size(), truncated.size() + 8) << cut;
    const Bytes saved = Saved(*loaded.doc);
    if (saved.size() < 29) continue;  // too small to be a movie again
    // Whatever a truncated load saves must load again and save to the same bytes.
    Loaded again = LoadBytes(saved);
    ASSERT_EQ(again.result, LoadResult::Loaded) << cut;
    EXPECT_EQ(Saved(*again.doc), saved) << cut;
  }
}

TEST(TagLoop, ParseLogRecordsFrames) {
  // The log goes to the process's private folder, or where TARNWICK_PARSE_LOG names; never beside the library.
  const Bytes movie = Movie({kShowFrame, kPad, kShowFrame, kEnd});
  const std::string privateLog = GetTempFolder() + "swf_script.txt";
  // Removing any old log first lets the check below prove that this load wrote it.
  std::remove(privateLog.c_str());
  ASSERT_EQ(LoadBytes(movie).result, LoadResult::Loaded);
  EXPECT_TRUE(sys::IsFile(privateLog));

  CTempFolder folder;
  const std::string named = folder.Path() + "/parse.log";
  // The variable sends the log to a named file. It is unset before the assertion can stop the
  // test, so later loads use the private folder again.
  setenv("TARNWICK_PARSE_LOG", named.c_str(), 1);
  const LoadResult result = LoadBytes(movie).result;
  unsetenv("TARNWICK_PARSE_LOG");
  ASSERT_EQ(result, LoadResult::Loaded);
  std::ifstream in(named);
  std::stringstream text;
  text << in.rdbuf();
  // Each ShowFrame adds a frame-count line, a dash line and an empty line, while the filler tag
  // adds nothing.
  EXPECT_EQ(text.str(), "$ FmCnt=1\n@--------\n\n$ FmCnt=2\n@--------\n\n");
}

TEST(TagNames, KeepTheirKnownSpellings) {
  // Entries are pinned exactly as the table spells them. Codes without a name give their number as
  // text, both from the table and from GetTagTypeName.
  EXPECT_STREQ(TagTypeNames[43], "FrameLable");
  EXPECT_STREQ(TagTypeNames[56], "ExprotAssets");
  EXPECT_STREQ(TagTypeNames[76], "76");
  EXPECT_STREQ(TagTypeNames[8], "JpegTables");
  EXPECT_STREQ(TagTypeNames[84], "DefineMorphShape2");
  EXPECT_EQ(GetTagTypeName(86), "86");
  for (int code = 0; code < kTagTypeNameCount; ++code) EXPECT_LT(std::string(TagTypeNames[code]).size(), 80u);
}

TEST(TagClassification, DefiningCodes) {
  const int defining[] = {2, 6, 7, 10, 11, 14, 20, 21, 22, 32, 33, 34, 35, 36, 37, 39, 46, 48, 60, 75, 83, 84};
  int count = 0;
  // Counting codes 0 to 1023 and checking each listed code together pin the defining set to
  // exactly these 22 codes.
  for (int code = 0; code < 1024; ++code) count += IsDefiningTag(static_cast<uint32_t>(code)) ? 1 : 0;
  EXPECT_EQ(count, 22);
  for (int code : defining) EXPECT_TRUE(IsDefiningTag(static_cast<uint32_t>(code))) << code;
}

}  // namespace

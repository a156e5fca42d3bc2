// Text export: static texts decoded through their fonts' code tables, edit texts as their initial text.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/export/text_export.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// DefineFont2 of id `id` with one empty glyph a code, wide codes, flags added (0x40 Shift-JIS).
Bytes Font2(uint16_t id, const std::vector<uint16_t>& codes, uint8_t flags = 0) {
  const uint16_t n = static_cast<uint16_t>(codes.size());
  Bytes body = {uint8_t(id), uint8_t(id >> 8), static_cast<uint8_t>(0x04 | flags), 0, 1, 'F', uint8_t(n), uint8_t(n >> 8)};
  for (uint16_t i = 0; i <= n; ++i) {
    const uint16_t offset = static_cast<uint16_t>((n + 1) * 2 + i * 2);
    body.insert(body.end(), {uint8_t(offset), uint8_t(offset >> 8)});
  }
  for (uint16_t i = 0; i < n; ++i) body.insert(body.end(), {0x10, 0x00});
  for (uint16_t code : codes) body.insert(body.end(), {uint8_t(code), uint8_t(code >> 8)});
  return Tag(48, body, true);
}

// DefineFont (one empty glyph a code) and its DefineFontInfo with wide codes.
std::vector<Bytes> Font1(uint16_t id, const std::vector<uint16_t>& codes) {
  const uint16_t n = static_cast<uint16_t>(codes.size());
  Bytes font = {uint8_t(id), uint8_t(id >> 8)};
  for (uint16_t i = 0; i < n; ++i) font.insert(font.end(), {uint8_t(n * 2 + i * 2), 0});
  for (uint16_t i = 0; i < n; ++i) font.insert(font.end(), {0x10, 0x00});
  Bytes info = {uint8_t(id), uint8_t(id >> 8), 1, 'F', 0x01};
  for (uint16_t code : codes) info.insert(info.end(), {uint8_t(code), uint8_t(code >> 8)});
  return {Tag(10, font, true), Tag(13, info, true)};
}

struct Run {
  uint16_t fontId;  // 0: the record names no font
  std::vector<uint8_t> glyphs;
  int16_t y = -1;   // the record's Y offset; -1: none (the record continues the line)
};

// DefineText of id 1: records with 8-bit glyph indexes and no advances.
Bytes Text(const std::vector<Run>& runs) {
  Bytes body = {1, 0, 0x00, 0x00};  // id, an empty RECT (5 bits of 0) and an empty MATRIX
  body.insert(body.end(), {8, 0});   // glyph bits, advance bits
  for (const Run& run : runs) {
    const uint8_t moves = run.y >= 0 ? 0x02 : 0x00;
    body.push_back(static_cast<uint8_t>((run.fontId != 0 ? 0x88 : 0x80) | moves));
    if (run.fontId != 0) body.insert(body.end(), {uint8_t(run.fontId), uint8_t(run.fontId >> 8)});
    if (moves) body.insert(body.end(), {uint8_t(run.y), uint8_t(run.y >> 8)});
    if (run.fontId != 0) body.insert(body.end(), {240, 0});
    body.push_back(static_cast<uint8_t>(run.glyphs.size()));
    body.insert(body.end(), run.glyphs.begin(), run.glyphs.end());
  }
  body.push_back(0);
  return Tag(11, body, true);
}

class TextExport : public ::testing::Test {
 protected:
  CInputScript& Load(std::vector<Bytes> tags) {
    tags.push_back(Tag(0, {}));
    m_loaded = LoadBytes(Movie(tags));
    EXPECT_EQ(m_loaded.result, LoadResult::Loaded);
    return *m_loaded.doc;
  }
  const DefineTextTag& TextOf(CInputScript& doc) { return *dynamic_cast<const DefineTextTag*>(doc.m_vecDictionary[1]); }
  Bytes Exported(CInputScript& doc) {
    const std::string path = m_folder.Path() + "text1.txt";
    doc.SetOutputPath(path.c_str());
    const TagRecord* record = doc.m_vecDictionary[1];
    const ExportStatus status = record->Code() == 37
                                    ? ExportEditTextTxt(doc, static_cast<const DefineEditTextTag&>(*record))
                                    : ExportStaticTextTxt(doc, static_cast<const DefineTextTag&>(*record));
    EXPECT_EQ(status, ExportStatus::Written);
    return ReadFile(path);
  }
  CTempFolder m_folder;
  Loaded m_loaded;
};

const Bytes kCrLf16 = {0x0D, 0, 0x0A, 0};

TEST_F(TextExport, StaticTextRecordsAndLineEnds) {
  // Two records in one font on two lines; the second names none and keeps it. A glyph beyond the table writes
  // nothing; codes whose bytes hold 0x1A and 0x0A come back unchanged.
  CInputScript& doc = Load({Font2(2, {'H', 'i', 0x4E2D, 0x0A1A}), Text({{2, {0, 1}, 100}, {0, {2, 9, 3}, 300}})});
  Bytes expected = {0xFF, 0xFE, 'H', 0, 'i', 0};
  expected.insert(expected.end(), kCrLf16.begin(), kCrLf16.end());
  expected.insert(expected.end(), {0x2D, 0x4E, 0x1A, 0x0A});
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), kCrLf16.begin(), kCrLf16.end());
  EXPECT_EQ(Exported(doc), expected);

  // The item's text: the characters only.
  Bytes text;
  EXPECT_EQ(GetStaticTextToTemp(doc, TextOf(doc), text, false, false), 0);
  EXPECT_EQ(text, (Bytes{'H', 0, 'i', 0, 0x2D, 0x4E, 0x1A, 0x0A}));

  // A line laid out a record a glyph: records at the line's Y, or without a Y of their own, continue it.
  CInputScript& spread = Load({Font2(2, {'H', 'i', '!'}), Text({{2, {0}, 100}, {0, {1}, 100}, {0, {2}}, {0, {0}, 300}})});
  Bytes line = {0xFF, 0xFE, 'H', 0, 'i', 0, '!', 0};
  line.insert(line.end(), kCrLf16.begin(), kCrLf16.end());
  line.insert(line.end(), {'H', 0});
  for (int i = 0; i < 2; ++i) line.insert(line.end(), kCrLf16.begin(), kCrLf16.end());
  EXPECT_EQ(Exported(spread), line);
}

TEST_F(TextExport, FontInfoCodesAndMissingFonts) {
  // A DefineFont takes its codes from its DefineFontInfo.
  std::vector<Bytes> tags = Font1(2, {'O', 'k'});
  tags.push_back(Text({{2, {1, 0}}}));
  CInputScript& doc = Load(tags);
  EXPECT_EQ(Exported(doc), (Bytes{0xFF, 0xFE, 'k', 0, 'O', 0, 0x0D, 0, 0x0A, 0, 0x0D, 0, 0x0A, 0}));

  // A first record without a font: nothing at all; a font the movie does not define: the same.
  CInputScript& none = Load({Font2(2, {'a'}), Text({{0, {0}}})});
  EXPECT_EQ(Exported(none), Bytes{});
  Bytes text = {1};
  EXPECT_EQ(GetStaticTextToTemp(none, TextOf(none), text, true, true), 0);
  EXPECT_TRUE(text.empty());
  CInputScript& missing = Load({Font2(2, {'a'}), Text({{2, {0}}, {7, {0}}})});
  EXPECT_EQ(Exported(missing), (Bytes{0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0}));  // no final line end
}

// A Shift-JIS font: its codes as Shift-JIS bytes, single-byte line ends, no mark.
TEST_F(TextExport, ShiftJisFont) {
  CInputScript& doc = Load({Font2(2, {0x82A0, 'A'}, 0x40), Text({{2, {0, 1}}})});
  EXPECT_EQ(Exported(doc), (Bytes{0x82, 0xA0, 'A', 0x0D, 0x0A, 0x0D, 0x0A}));
  Bytes text;
  EXPECT_EQ(GetStaticTextToTemp(doc, TextOf(doc), text, true, false), 1);
  EXPECT_EQ(text, (Bytes{0x82, 0xA0, 'A'}));
}

TEST_F(TextExport, EditTextInitialText) {
  struct Case {
    bool hasText;
    std::string text;
    Bytes file;
  };
  const Case cases[] = {{false, "", {' '}}, {true, "Hi", {'H', 'i'}}, {true, "", {}}, {true, "caf\xC3\xA9", {'c', 'a', 'f', 0xC3, 0xA9}}};
  for (const Case& c : cases) {
    Bytes body = {1, 0, 0, 0, 0};  // id, empty RECT (one byte), flags
    body[3] = c.hasText ? 0x80 : 0x00;
    body.insert(body.end(), {'v', 0});  // variable name
    if (c.hasText) {
      body.insert(body.end(), c.text.begin(), c.text.end());
      body.push_back(0);
    }
    CInputScript& doc = Load({Tag(37, body, true)});
    ASSERT_NE(doc.m_vecDictionary[1], nullptr);
    EXPECT_EQ(Exported(doc), c.file) << c.text;
  }
}

}  // namespace

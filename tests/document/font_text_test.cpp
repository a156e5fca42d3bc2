/*
 * Tests reading and writing the bodies of font, font info, align zones and text tags. One table of
 * BodyCase entries drives a parameterized suite, where each case goes through
 * ExpectReadAndWrittenBack. Other tests load small movies to check that info and zones records
 * point at the fonts they name, and that zones tags that do not match their font are saved
 * unchanged. Further tests check that DefineFont2 offsets switch to wide form once the glyphs pass
 * 64 KiB, and that saved offset tables land on the right bytes. Sample tags on disk, when present,
 * are decoded, compared field by field with their value.json through json_lite, and must write
 * back to their input bytes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document/records/fonts.h"
#include "engine/document/tag_codes.h"
#include "tests/document/record_samples.h"
#include "tests/document/shape_checks.h"

namespace {

using namespace record_samples;
using testing_support::Tag;

// --- one table of cases drives reading and writing -------------------------------------------------------------

const BodyCase kCases[] = {
    {"font_first_offset_8_has_4_glyphs", 10, {1, 0, 8, 0, 10, 0, 12, 0, 14, 0, 0x10, 0, 0x10, 0, 0x10, 0, 0x10, 0},
     true, {"glyphCount=4"}, {}},
    {"font_padding_between_glyphs_dropped", 10, {1, 0, 4, 0, 7, 0, 0x10, 0, 0xFF, 0x10, 0}, true, {"glyphCount=2"},
     {1, 0, 4, 0, 6, 0, 0x10, 0, 0x10, 0}},
    {"font_glyph_without_end_record_written_the_same", 10, {1, 0, 4, 0, 5, 0, 0x00, 0x10, 0}, true,
     {"glyphCount=2"}, {}},
    {"font_without_glyphs", 10, {1, 0}, true, {"glyphCount=0"}, {}},
    {"font_offset_beyond_body_kept_raw", 10, {1, 0, 4, 0, 40, 0, 0x10, 0}, false, {}, {}},
    {"font2_narrow_offsets", 48, {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41}, true,
     {"name=\"A\"", "language=1", "glyphCount=1", "codeTable=\"65\""}, {}},
    {"font3_codes_are_16_bit_without_wide_codes", 75, {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 0x01},
     true, {"codeTable=\"321\""}, {}},
    {"font2_wide_offsets_kept_wide", 48, {1, 0, 8, 1, 1, 'A', 1, 0, 8, 0, 0, 0, 10, 0, 0, 0, 0x10, 0, 0x41}, true,
     {"codeTable=\"65\""}, {}},
    {"font2_layout_without_kerning", 48,
     {1, 0, 0x80, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 10, 0, 2, 0, 0xFF, 0xFF, 20, 0, 0, 0, 0}, true,
     {"ascent=10", "descent=2", "leading=-1", "advances=\"20\""}, {}},
    {"font2_kerning_narrow_codes", 48,
     {1, 0, 0x80, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 10, 0, 2, 0, 0, 0, 20, 0, 0, 1, 0, 'A', 'B', 0xFE,
      0xFF},
     true, {"  code1=65\n  code2=66\n  adjustment=-2\n"}, {}},
    {"font2_kerning_wide_codes", 48,
     {1, 0, 0x84, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 0, 10, 0, 2, 0, 0, 0, 20, 0, 0, 1, 0, 0x41, 0x30,
      'B', 0, 3, 0},
     true, {"  code1=12353\n  code2=66\n  adjustment=3\n"}, {}},
    {"font2_without_glyphs_or_code_table_offset", 48, {1, 0, 0, 0, 0, 0, 0}, true, {"glyphCount=0"}, {}},
    {"font2_without_glyphs_with_code_table_offset", 48, {1, 0, 0, 0, 0, 0, 0, 2, 0}, true, {"glyphCount=0"}, {}},
    {"font2_padding_before_code_table_dropped", 48, {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 7, 0, 0x10, 0, 0xEE, 0x41},
     true, {"codeTable=\"65\""}, {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41}},
    {"font2_glyph_without_end_record_written_the_same", 48,
     {1, 0, 0, 0, 0, 2, 0, 6, 0, 7, 0, 9, 0, 0x00, 0x10, 0, 'x', 'y'}, true, {"codeTable=\"120 121\""}, {}},
    {"font2_glyph_count_beyond_body_kept_raw", 48, {1, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, false, {}, {}},
    {"font2_code_table_offset_beyond_body_kept_raw", 48, {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 60, 0, 0x10, 0, 0x41},
     false, {}, {}},
    {"font2_kerning_count_beyond_body_kept_raw", 48,
     {1, 0, 0x80, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 10, 0, 2, 0, 0, 0, 20, 0, 0, 9, 0, 'A', 'B', 0, 0},
     false, {}, {}},
    {"font_info_without_font_keeps_its_codes", 13, {5, 0, 1, 'A', 0x01, 0x41, 0, 0x42, 0}, true,
     {"fontId=5", "flags=1", "codeTable=\"65 66\""}, {}},
    {"font_info2_keeps_language_and_odd_byte", 62, {5, 0, 1, 'A', 0x01, 2, 0x41, 0, 0x42}, true,
     {"language=2", "codeTable=\"65\""}, {}},
    {"align_zones_without_font_kept_raw", 73, {5, 0, 0x40, 1, 0, 0x3C, 0, 0, 3}, false, {}, {}},
    {"text_rgb", 11,
     {1, 0, 0, 0, 4, 5, 0x8F, 2, 0, 0x10, 0x20, 0x30, 5, 0, 0xFB, 0xFF, 0x64, 0, 2, 0x35, 0x0F, 0x40, 0}, true,
     {"  fontId=2\n  textHeight=100\n  color {\n    r=16\n    g=32\n    b=48\n  }\n  xOffset=5\n  yOffset=-5\n"
      "  glyphs=\"3:10 1:-3\"\n"},
     {}},
    {"text2_rgba", 33,
     {1, 0, 0, 0, 4, 5, 0x8F, 2, 0, 0x10, 0x20, 0x30, 0x80, 5, 0, 0xFB, 0xFF, 0x64, 0, 2, 0x35, 0x0F, 0x40, 0}, true,
     {"    b=48\n    a=128\n"}, {}},
    {"text_without_end_byte_kept_raw", 11, {1, 0, 0, 0, 4, 5}, false, {}, {}},
    {"text_with_bytes_after_end_keeps_them", 11, {1, 0, 0, 0, 4, 5, 0, 0xAB}, true, {}, {}},
};

// Parameterized fixture with no state of its own; each instance gets one BodyCase from kCases.
class FontTextCases : public ::testing::TestWithParam<BodyCase> {};

// Every case in the table runs the same shared check, so adding a row adds a test without new
// code.
TEST_P(FontTextCases, ReadAndWriteBack) { ExpectReadAndWrittenBack(GetParam()); }

// Each generated test takes its name from the case's name field, so gtest requires those names to
// be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, FontTextCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Body for tag code 75, which is read into a DefineFont2Tag (see the cast below); it is shared by
// the link and zones tests.
const Bytes kFont3 = {1, 0, 0, 1, 1, 'A', 1, 0, 4, 0, 6, 0, 0x10, 0, 0x41, 0};
const Bytes kFont1 = {1, 0, 2, 0, 0x10, 0};

// The info tag follows the DefineFont it names and the zones tag follows the font-3 tag it names;
// loading must join each pair by pointer.
TEST(FontLinks, InfoAndZonesLinkToTheirFonts) {
  testing_support::Loaded loaded = testing_support::LoadBytes(testing_support::Movie(
      {Tag(10, kFont1), Tag(13, {1, 0, 1, 'A', 0, 0x41}), Tag(75, kFont3), Tag(73, {1, 0, 0x40, 1, 0, 0x3C, 0, 0, 3}),
       kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const TagTable& tags = loaded.doc->m_vecTags;
  // dynamic_cast gives null when a tag was kept as another record type, and the assert below stops
  // the test before any of them is dereferenced.
  const auto* font = dynamic_cast<const DefineFontTag*>(tags[0].get());
  const auto* info = dynamic_cast<const DefineFontInfoTag*>(tags[1].get());
  const auto* font3 = dynamic_cast<const DefineFont2Tag*>(tags[2].get());
  const auto* zones = dynamic_cast<const DefineFontAlignZonesTag*>(tags[3].get());
  ASSERT_TRUE(font && info && font3 && zones);
  EXPECT_EQ(font->m_pFontInfo, info);
  EXPECT_EQ(info->m_nGlyphCount, 1);
  EXPECT_EQ(font3->m_pAlignZones, zones);
  ASSERT_EQ(zones->m_vecZones.size(), 1u);
  // at() fails the test by throwing if no zone data was read. 0x3C00 is the raw half-precision
  // word: HalfToDouble gives exponent 15 and mantissa 0, so the value is 1024·2^(15−25) = 1.0.
  EXPECT_EQ(zones->m_vecZones[0].m_vecZoneData.at(0).m_nAlignmentCoordinate, 0x3C00);
  EXPECT_EQ(zones->m_vecZones[0].m_nMask, 3);
}

// Zones bodies whose counts disagree with their font's glyphs must come out of a save byte for
// byte, with no problem reported.
TEST(FontLinks, ZonesThatDoNotMatchTheirFontAreKeptRaw) {
  const Bytes extraZone = {1, 0, 0x40, 1, 0, 0x3C, 0, 0, 3, 0, 0};  // two zones for one glyph
  const Bytes shortZone = {1, 0, 0x40, 2, 0, 0x3C, 0, 0, 3};        // two zone data announced, one there
  for (const Bytes& body : {extraZone, shortZone}) {
    std::string problem;
    // The two tags are saved through SaveTwice and only the tag bytes of the result are compared,
    // so header changes do not matter here.
    const Bytes saved = SavedTagBytes(SaveTwice({Tag(75, kFont3), Tag(73, body)}, &problem));
    EXPECT_EQ(problem, "");
    // The expected output is the font tag followed by the zones tag, both unchanged.
    Bytes expected = Tag(75, kFont3);
    const Bytes zones = Tag(73, body);
    expected.insert(expected.end(), zones.begin(), zones.end());
    EXPECT_EQ(saved, expected);
  }
}

// Glyphs that outgrow 16-bit offsets are written with wide offsets, and read back the same.
TEST(FontOffsets, GrowBeyond64KiBWithWideOffsets) {
  // Builds a font in memory rather than from bytes, so its written size can be pushed past what
  // 16-bit offsets reach.
  DefineFont2Tag font;
  font.m_Header.m_nTagCode = TagDefineFont2;
  font.m_nCharacterID = 7;
  font.m_bHasCodeTableOffset = true;
  for (int g = 0; g < 3; ++g) {
    // emplace_back returns a reference to the new glyph, which is then filled in place.
    ShapeRecord& glyph = font.m_vecGlyphs.emplace_back();
    glyph.m_nFillBits = 1;
    // Three glyphs of 15000 edges each; the assert after writing confirms the body exceeds 0x10000
    // bytes, so narrow offsets could not reach the later glyphs.
    for (int i = 0; i < 15000; ++i) {
      StraightEdgeRecord edge;
      edge.m_nNumBits = 13;
      edge.m_bGeneralLine = 1;
      edge.m_nDeltaX = i;
      edge.m_nDeltaY = -g;
      glyph.m_vecRecords.emplace_back(edge);
    }
    // One code per glyph, 'a', 'b' and 'c', keeping the code table the same length as the glyph
    // list.
    font.m_vecCodeTable.push_back(static_cast<uint16_t>('a' + g));
  }
  // A blank document is the only context needed to write and read this body.
  CInputScript doc;
  const Bytes body = WriteBody(doc, font);
  ASSERT_GT(body.size(), 0x10000u);
  EXPECT_EQ(body[2] & 0x08, 0x08);  // WideOffsets
  std::unique_ptr<TagRecord> again = ReadBody(doc, TagDefineFont2, body);
  ASSERT_NE(again, nullptr);
  // Comparing dumps checks every read-back field, not just the count.
  EXPECT_EQ(DumpOf(*again), DumpOf(font));
  // Writing the read-back record again must reproduce the same bytes, so the wide-offsets choice
  // survives a round trip.
  EXPECT_EQ(WriteBody(doc, *again), body);
}

// The saved offset tables point at the glyphs and the code table, followed by hand.
TEST(FontOffsets, SavedTablesPointAtTheirBytes) {
  const Bytes glyph0 = {0x10, 0x04, 0x4F, 0x83, 0x00};  // move to (1, -1), a vertical line, end
  const Bytes glyph1 = {0x10, 0x00};
  // DefineFont2 with padding after each glyph; narrow offsets, narrow codes.
  Bytes body = {3, 0, 0, 0, 0, 2, 0, 6, 0, 12, 0, 15, 0};
  // Input layout: the offset table starts at byte 7, and offsets 6, 12 and 15 put glyph0 at 13–17,
  // a pad at 18, glyph1 at 19–20, a pad at 21 and the codes at 22.
  body.insert(body.end(), glyph0.begin(), glyph0.end());
  // Padding byte that no offset points at; saving must drop it.
  body.push_back(0xEE);
  body.insert(body.end(), glyph1.begin(), glyph1.end());
  body.push_back(0xEE);
  body.insert(body.end(), {'x', 'y'});
  std::string problem;
  // Split separates the tag header from its body; only the body holds the offsets.
  const SplitTag saved = Split(SavedTagBytes(SaveTwice({Tag(48, body)}, &problem)));
  EXPECT_EQ(problem, "");
  const Bytes& b = saved.body;
  // The body must at least reach the end of the three-word offset table at bytes 7–12.
  ASSERT_GE(b.size(), 13u);
  // Offsets are counted from the start of the table, not from the start of the body.
  const size_t table = 7;
  // Reads a little-endian 16-bit word; at() throws rather than reading past the end.
  auto word = [&](size_t at) { return size_t{b.at(at)} | (size_t{b.at(at + 1)} << 8); };
  const size_t first = table + word(table), second = table + word(table + 2), codes = table + word(table + 4);
  // With the padding gone, the glyphs sit back to back: second must be first + 5 and codes second
  // + 2.
  EXPECT_EQ(Bytes(b.begin() + static_cast<long>(first), b.begin() + static_cast<long>(second)), glyph0);
  EXPECT_EQ(Bytes(b.begin() + static_cast<long>(second), b.begin() + static_cast<long>(codes)), glyph1);
  EXPECT_EQ(Bytes(b.begin() + static_cast<long>(codes), b.end()), Bytes({'x', 'y'}));
}

// --- the sample tags decode to their values ------------------------------------------------------------------
std::string WithoutNul(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Strips every trailing NUL, so "A\0\0" compares equal to "A" and an all-NUL name becomes empty.
  return text;
}

// Shape records are compared glyph by glyph; an ASSERT failure here returns only from this helper,
// and SCOPED_TRACE tags any failure with the glyph index.
void CheckGlyphs(const json_lite::Value& glyphs, const std::vector<ShapeRecord>& shapes) {
  ASSERT_EQ(glyphs.size(), shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE("glyph " + std::to_string(i));
    CheckRecords(glyphs[i]["records"], shapes[i].m_vecRecords);
  }
}

// Code units are compared in order; a length mismatch ends only this helper, not the calling test.
void CheckCodes(const json_lite::Value& codes, const std::vector<uint16_t>& table) {
  ASSERT_EQ(codes.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(codes[i].integer, table[i]);
}

// Decodes an IEEE half: 5 exponent bits and 10 mantissa bits. Exponent 0 is subnormal (m·2^−24);
// otherwise (1024+m)·2^(e−25). For example, 0xC000 gives e = 16 and m = 0, so 1024·2^−9 = 2.0, and
// the sign bit makes it −2.0.
double HalfToDouble(uint16_t h) {
  const int exponent = (h >> 10) & 0x1F;
  const double mantissa = h & 0x3FF;
  const double value = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  return (h & 0x8000) ? -value : value;
}

// Picks the checks by the record's dynamic type; any record matching none of the branches fails
// the test.
void CheckSample(const json_lite::Value& v, const TagRecord& record) {
  const std::string& type = v["type"].text;
  if (const auto* font = dynamic_cast<const DefineFontTag*>(&record)) {
    EXPECT_EQ(type, "DefineGlyphFont");
    EXPECT_EQ(v["id"].integer, font->m_nCharacterID);
    CheckGlyphs(v["glyphs"], font->m_vecGlyphs);
  } else if (const auto* font2 = dynamic_cast<const DefineFont2Tag*>(&record)) {
    EXPECT_EQ(type, "DefineFont");
    EXPECT_EQ(v["id"].integer, font2->m_nCharacterID);
    EXPECT_EQ(v["font_name"].text, WithoutNul(font2->m_strName));
    EXPECT_EQ(v["is_bold"].boolean, font2->m_bBold != 0);
    EXPECT_EQ(v["is_italic"].boolean, font2->m_bItalic != 0);
    EXPECT_EQ(v["is_ansi"].boolean, font2->m_bANSI != 0);
    EXPECT_EQ(v["is_small"].boolean, font2->m_bSmallText != 0);
    EXPECT_EQ(v["is_shift_jis"].boolean, font2->m_bShiftJIS != 0);
    // The sample names the language as text; only code 1 must read "Latin".
    EXPECT_EQ(v["language"].text == "Latin", font2->m_nLanguageCode == 1);
    // Font-3 records share DefineFont2Tag and differ by tag code, which selects the em square of
    // 20480 instead of 1024.
    EXPECT_EQ(v["em_square_size"].integer, font2->Code() == TagDefineFont3 ? 20480 : 1024);
    CheckGlyphs(v["glyphs"], font2->m_vecGlyphs);
    CheckCodes(v["code_units"], font2->m_vecCodeTable);
    EXPECT_EQ(v.Has("layout"), font2->m_bHasLayout != 0);
  } else if (const auto* info = dynamic_cast<const DefineFontInfoTag*>(&record)) {
    EXPECT_EQ(type, "DefineFontInfo");
    EXPECT_EQ(v["font_id"].integer, info->m_nCharacterID);
    EXPECT_EQ(v["font_name"].text, WithoutNul(info->m_strName));
    EXPECT_EQ(v["is_bold"].boolean, info->Bold());
    EXPECT_EQ(v["is_italic"].boolean, info->Italic());
    EXPECT_EQ(v["is_ansi"].boolean, info->ANSI());
    EXPECT_EQ(v["is_small"].boolean, info->SmallText());
    EXPECT_EQ(v["is_shift_jis"].boolean, info->ShiftJIS());
    CheckCodes(v["code_units"], info->m_vecCodeTable);
  } else if (const auto* zones = dynamic_cast<const DefineFontAlignZonesTag*>(&record)) {
    EXPECT_EQ(type, "DefineFontAlignZones");
    EXPECT_EQ(v["font_id"].integer, zones->m_nCharacterID);
    const char* const kHints[] = {"Thin", "Medium", "Thick", "?"};
    // The hint's top two bits, after shifting right by 6, index the four names, so the shifted
    // value must be 0–3.
    EXPECT_EQ(v["csm_table_hint"].text, kHints[zones->m_nCsmTableHint >> 6]);
    ASSERT_EQ(v["zones"].size(), zones->m_vecZones.size());
    for (size_t i = 0; i < zones->m_vecZones.size(); ++i) {
      const ZoneRecord& zone = zones->m_vecZones[i];
      const json_lite::Value& z = v["zones"][i];
      // Mask bit 0 marks an x zone and bit 1 a y zone.
      EXPECT_EQ(z["has_x"].boolean, (zone.m_nMask & 1) != 0);
      EXPECT_EQ(z["has_y"].boolean, (zone.m_nMask & 2) != 0);
      ASSERT_EQ(z["data"].size(), zone.m_vecZoneData.size());
      for (size_t d = 0; d < zone.m_vecZoneData.size(); ++d) {
        // Both origin and size are stored as half-precision words and compared after decoding.
        EXPECT_DOUBLE_EQ(z["data"][d]["origin"].number, HalfToDouble(zone.m_vecZoneData[d].m_nAlignmentCoordinate));
        EXPECT_DOUBLE_EQ(z["data"][d]["size"].number, HalfToDouble(zone.m_vecZoneData[d].m_nRange));
      }
    }
  } else if (const auto* text = dynamic_cast<const DefineTextTag*>(&record)) {
    EXPECT_EQ(type, "DefineText");
    EXPECT_EQ(v["id"].integer, text->m_nCharacterID);
    CheckRect(v["bounds"], text->m_Bounds);
    CheckMatrix(v["matrix"], text->m_Matrix);
    ASSERT_EQ(v["records"].size(), text->m_vecRecords.size());
    for (size_t i = 0; i < text->m_vecRecords.size(); ++i) {
      const TextRecord& r = text->m_vecRecords[i];
      const json_lite::Value& j = v["records"][i];
      EXPECT_EQ(j.Has("font_id"), r.HasFont());
      // Compared even when the record has no font: an absent JSON key yields a null value whose
      // integer is 0, so the record's font id must then be 0 as well.
      EXPECT_EQ(j["font_id"].integer, r.m_nFontID);
      EXPECT_EQ(j["font_size"].integer, r.m_nTextHeight);
      EXPECT_EQ(j.Has("color"), r.HasColor());
      if (r.HasColor()) CheckRgba(j["color"], r.m_Color);
      EXPECT_EQ(j["offset_x"].integer, r.m_nXOffset);
      EXPECT_EQ(j["offset_y"].integer, r.m_nYOffset);
      ASSERT_EQ(j["entries"].size(), r.m_vecGlyphs.size());
      for (size_t g = 0; g < r.m_vecGlyphs.size(); ++g) {
        EXPECT_EQ(j["entries"][g]["index"].integer, r.m_vecGlyphs[g].m_nGlyphIndex);
        EXPECT_EQ(j["entries"][g]["advance"].integer, r.m_vecGlyphs[g].m_nAdvance);
      }
    }
  } else {
    ADD_FAILURE() << "unexpected record for " << type;
  }
}

// The sample folder kinds this file covers; both sample tests use the same list.
const std::vector<std::string> kSampleKinds = {"define-glyph-font", "define-font", "define-font-info",
                                               "define-font-align-zones", "define-text"};

// The font a sample of font info or align zones belongs to: the sample font with that id and kind.
std::unique_ptr<TagRecord> SampleFontFor(CInputScript& doc, uint16_t code, uint16_t id) {
  // Only font samples are searched, and each candidate is fully read to learn its id.
  for (const fs::path& folder : SampleFolders({"define-glyph-font", "define-font"})) {
    const SplitTag tag = Split(testing_support::ReadFile((folder / "input.bytes").string()));
    // Zones samples are paired only with font-3 fonts, and info samples only with DefineFont
    // fonts.
    if (code == TagDefineFontAlignZones && tag.header.m_nTagCode != TagDefineFont3) continue;
    if (code != TagDefineFontAlignZones && tag.header.m_nTagCode != TagDefineFont) continue;
    std::unique_ptr<TagRecord> font = ReadBody(doc, tag.header.m_nTagCode, tag.body);
    if (font && font->m_nCharacterID == id) return font;
  }
  // No sample font of the right kind has the id, so the caller's assert fails.
  return nullptr;
}

TEST(FontTextSamples, DecodeToTheirValuesAndWriteBack) {
  const auto folders = SampleFolders(kSampleKinds);
  // Without sample folders on disk, the test is skipped rather than passed.
  if (folders.empty()) GTEST_SKIP() << "no sample tags";
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    const SplitTag tag = Split(testing_support::ReadFile((folder / "input.bytes").string()));
    CInputScript doc;
    // Byte 3 of the file header is the version; it is set to 10 for every sample.
    doc.m_FileHeader[3] = 10;
    const uint16_t code = tag.header.m_nTagCode;
    std::unique_ptr<TagRecord> font;
    if (code == TagDefineFontInfo || code == TagDefineFontInfo2 || code == TagDefineFontAlignZones) {
      // Info and zones bodies begin with the id of their font as a little-endian 16-bit word.
      const uint16_t id = static_cast<uint16_t>(tag.body.at(0) | (tag.body.at(1) << 8));
      font = SampleFontFor(doc, code, id);
      ASSERT_NE(font, nullptr);
      // The matching font goes to Define on the same document before the dependent record is read,
      // so the record can find it.
      Define(doc, *font);
    }
    std::unique_ptr<TagRecord> record = ReadBody(doc, code, tag.body);
    ASSERT_NE(record, nullptr);
    CheckSample(ReadJson(folder / "value.json"), *record);
    // Reading followed by writing must give back the exact input body.
    EXPECT_EQ(WriteBody(doc, *record), tag.body);
  }
}

// Damaged variants of the same sample kinds must load and then save to stable bytes.
TEST(FontTextSamples, DamagedTagsLoadAndSaveStably) {
  ExpectDamagedSamplesSaveStably(kSampleKinds);
}

}  // namespace

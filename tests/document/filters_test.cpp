/*
 * Checks the filter-list reader and writer against hand-built filter bodies of ids 0 to 7. Fixed
 * and Cat build little-endian fields, and List prefixes a count byte. A table of lists must read
 * to the expected ids, stop at the list's end, write back byte for byte, and read again to the
 * same dump. Further tests check single field values against their file bits and the sizes of the
 * variable-length filters. A second table of broken lists must mark the stream overrun.
 */
#include <gtest/gtest.h>

#include "engine/document/records/filters.h"
#include "tests/support/movie_builder.h"

namespace {

using testing_support::Bytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Four bytes, least significant first; 0x50000 is 5.0 in 16.16 fixed point.
Bytes Fixed(uint32_t bits) {
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 24)};
}

// Filter bodies with their id, fields in file order.
const Bytes kDropShadow = Cat({{0, 0x11, 0x22, 0x33, 0x80}, Fixed(0x50000), Fixed(0x60000), Fixed(0xC90F),
                               Fixed(0x40000), {0x00, 0x01}, {0b10100001}});
// The last byte holds passes in its top five bits, 0b00011 = 3, and the reserved value 5 in its
// low three bits.
const Bytes kBlur = Cat({{1}, Fixed(0x50000), Fixed(0x50000), {0b00011000 | 0b101}});  // 3 passes, reserved 5
const Bytes kGlow = Cat({{2, 0xFF, 0, 0, 0xFF}, Fixed(0x60000), Fixed(0x70000), {0x00, 0x02}, {0b01100010}});
const Bytes kBevel = Cat({{3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Fixed(0x50000), Fixed(0x50000), Fixed(0xC90F),
                          Fixed(0x40000), {0x00, 0x01}, {0b10110001}});
// Id 4 with 3 colours (12 RGBA bytes) and ratios 0, 128 and 255. Strength bytes 0x80 0x01 read as
// 0x180. Flag byte 0b01000011 sets knockout and gives passes 3 in the low four bits.
const Bytes kGradientGlow = Cat({{4, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 128, 255}, Fixed(0x40000),
                                 Fixed(0x40000), Fixed(0), Fixed(0), {0x80, 0x01}, {0b01000011}});
// 3 by 3 matrix; the divisor, bias and nine matrix values are stored most significant byte first.
// Flag byte 0b10000011 gives a reserved value of 0x20 in the top six bits, then clamp and
// preserve-alpha.
const Bytes kConvolution = Cat({{5, 3, 3, 0x3F, 0x80, 0, 0, 0, 0, 0, 0},
                                {0, 0, 0, 0, 0xBF, 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0, 0x40, 0xA0, 0, 0, 0xBF,
                                 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0, 0, 0, 0, 0},
                                {1, 2, 3, 4}, {0b10000011}});
Bytes ColorMatrix() {
  Bytes out = {6};
  // Each of the 20 values is four bytes read most significant first, so i = 19 gives 0x3F, 0x93,
  // 0x13, 0xA5, or 0x3F9313A5.
  for (uint8_t i = 0; i < 20; ++i) out.insert(out.end(), {0x3F, static_cast<uint8_t>(0x80 + i), i, 0xA5});
  return out;
}
const Bytes kColorMatrix = ColorMatrix();
// Two colours and ratios 0 and 255. Flag byte 0b00011111 sets the on-top bit and gives passes 15.
const Bytes kGradientBevel = Cat({{7, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 255}, Fixed(0x40000),
                                  Fixed(0x40000), Fixed(0xC90F), Fixed(0x40000), {0x00, 0x01}, {0b00011111}});

// The count byte comes first and is taken from the number of filters given, so one list holds at
// most 255.
Bytes List(std::initializer_list<Bytes> filters) {
  Bytes out = {static_cast<uint8_t>(filters.size())};
  for (const Bytes& f : filters) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// --- one table drives reading and writing ---------------------------------------------------------------------
struct FilterCase {
  const char* name;
  Bytes list;
  std::vector<uint8_t> ids;
};

const FilterCase kCases[] = {
    {"empty", {0}, {}},
    {"drop_shadow", List({kDropShadow}), {0}},
    {"blur_and_glow", List({kBlur, kGlow}), {1, 2}},
    {"bevel", List({kBevel}), {3}},
    {"gradient_glow", List({kGradientGlow}), {4}},
    {"convolution", List({kConvolution}), {5}},
    {"color_matrix_then_blur", List({kColorMatrix, kBlur}), {6, 1}},
    {"gradient_bevel", List({kGradientBevel}), {7}},
    {"all_eight", List({kDropShadow, kBlur, kGlow, kBevel, kGradientGlow, kConvolution, kColorMatrix, kGradientBevel}),
     {0, 1, 2, 3, 4, 5, 6, 7}},
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, ReadAndWriteBackByteForByte) {
  const FilterCase& c = GetParam();
  Bytes stream = c.list;
  // A byte after the list shows whether the reader stops exactly at the list's end.
  stream.push_back(0x5A);  // what follows the list in its record
  CBitstream in(stream.size(), stream.data());
  FilterList filters;
  ReadFilterList(in, filters);
  ASSERT_FALSE(in.Overrun());
  // The position must equal the list's size, which leaves the trailing 0x5A unread.
  EXPECT_EQ(in.BytePosition(), c.list.size());
  ASSERT_EQ(filters.size(), c.ids.size());
  for (size_t i = 0; i < filters.size(); ++i) EXPECT_EQ(filters[i].m_nFilterID, c.ids[i]);

  CBitstream out;
  WriteFilterList(out, filters);
  // A byte-for-byte match means every reserved and unused bit was kept through reading.
  EXPECT_EQ(Bytes(out.Written().begin(), out.Written().end()), c.list);

  // A second read gives the same values.
  CBitstream again(out.Written().size(), out.Written().data());
  FilterList reread;
  ReadFilterList(again, reread);
  CRecordDump first, second;
  DumpFilterList(first, filters);
  DumpFilterList(second, reread);
  // Reading again is compared through the dump text, because FilterList entries are compared by
  // their dump rather than by value.
  EXPECT_EQ(first.Text(), second.Text());
}

INSTANTIATE_TEST_SUITE_P(All, Filters, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

FilterList ReadList(const Bytes& bytes) {
  CBitstream in(bytes.size(), bytes.data());
  FilterList filters;
  ReadFilterList(in, filters);
  EXPECT_FALSE(in.Overrun());
  return filters;
}

TEST(FilterValues, AreReadFromTheirFileFields) {
  const FilterList filters =
      ReadList(List({kDropShadow, kBlur, kGradientGlow, kConvolution, kColorMatrix, kGradientBevel}));
  ASSERT_EQ(filters.size(), 6u);

  // From kDropShadow: colour 0x11, 0x22, 0x33, 0x80. Strength bytes 0x00 0x01 give 0x100. Flag
  // byte 0b10100001 sets inner shadow and composite source and gives passes 1.
  const DropShadowFilter& shadow = *filters[0].m_DropShadow;
  EXPECT_EQ(shadow.m_Color.m_nRed, 0x11);
  EXPECT_EQ(shadow.m_Color.m_nAlpha, 0x80);
  EXPECT_EQ(shadow.m_nBlurX, 0x50000u);
  EXPECT_EQ(shadow.m_nAngle, 0xC90Fu);
  EXPECT_EQ(shadow.m_nStrength, 0x100);
  EXPECT_EQ(shadow.m_bInnerShadow, 1);
  EXPECT_EQ(shadow.m_bKnockout, 0);
  EXPECT_EQ(shadow.m_bCompositeSource, 1);
  EXPECT_EQ(shadow.m_nPasses, 1);

  EXPECT_EQ(filters[1].m_Blur->m_nPasses, 3);
  EXPECT_EQ(filters[1].m_Blur->m_nReserved, 5);

  const GradientFilter& glow = *filters[2].m_Gradient;
  ASSERT_EQ(glow.m_vecColors.size(), 3u);
  EXPECT_EQ(glow.m_vecColors[2].m_nRed, 9);
  EXPECT_EQ(glow.m_vecColors[2].m_nAlpha, 12);
  EXPECT_EQ(glow.m_vecRatios, (std::vector<uint8_t>{0, 128, 255}));
  EXPECT_EQ(glow.m_nStrength, 0x180);
  EXPECT_EQ(glow.m_bKnockout, 1);
  EXPECT_EQ(glow.m_nPasses, 3);

  const ConvolutionFilter& convolution = *filters[3].m_Convolution;
  EXPECT_EQ(convolution.m_nDivisor, 0x3F800000u);  // 1.0f, its bytes taken most significant first
  EXPECT_EQ(convolution.m_nBias, 0u);
  EXPECT_EQ(convolution.m_vecMatrix,
            (std::vector<uint32_t>{0, 0xBF800000, 0, 0xBF800000, 0x40A00000, 0xBF800000, 0, 0xBF800000, 0}));
  EXPECT_EQ(convolution.m_DefaultColor.m_nAlpha, 4);
  // The six top bits of 0b10000011 are 0b100000, or 0x20.
  EXPECT_EQ(convolution.m_nReserved, 0x20);
  EXPECT_EQ(convolution.m_bClamp, 1);
  EXPECT_EQ(convolution.m_bPreserveAlpha, 1);

  EXPECT_EQ(filters[4].m_ColorMatrix->m_aMatrix[0], 0x3F8000A5u);
  EXPECT_EQ(filters[4].m_ColorMatrix->m_aMatrix[19], 0x3F9313A5u);
  EXPECT_EQ(filters[5].m_nFilterID, 7);
  EXPECT_EQ(filters[5].m_Gradient->m_bOnTop, 1);
  EXPECT_EQ(filters[5].m_Gradient->m_nPasses, 15);
}

TEST(FilterValues, SizesOfTheVariableFilters) {
  // 1 + 1 + 12 + 3 + 16 + 2 + 1 = 36 bytes: the id, the count, colours, ratios, four fixed values,
  // strength and flags.
  EXPECT_EQ(kGradientGlow.size(), 1 + 1 + 12 + 3 + 16 + 2 + 1u);  // the count, then colours, then ratios
  // 15 bytes are the two dimensions, divisor, bias, default colour and flags; 36 bytes are nine
  // four-byte matrix values.
  EXPECT_EQ(kConvolution.size(), 1 + 15 + 36u);
  EXPECT_EQ(kColorMatrix.size(), 81u);
}

// Malformed lists: the stream is marked overrun (so the owning tag is kept as its bytes), nothing is read past
// the stream's limit and nothing is allocated from a count alone.
Bytes WithoutLastByte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

struct BrokenCase {
  const char* name;
  Bytes list;
};

// Each list runs out before its counts are met. Count 200 with one blur, 255 gradient colours
// needing over 1000 bytes, or a 255 by 255 convolution matrix all stop at the end of the bytes.
// Ids 8 and 255 are unknown ids, and the empty list lacks even its count.
const BrokenCase kBroken[] = {
    {"filter_id_8", Cat({{2}, kBlur, {8}, Bytes(30, 0)})},
    {"filter_id_255", Cat({{1, 255}, Bytes(30, 0)})},
    {"count_beyond_body", Cat({{200}, kBlur})},
    {"cut_short", WithoutLastByte(List({kDropShadow}))},
    {"gradient_colours_beyond_body", Cat({{1, 4, 255}, Bytes(30, 0)})},
    {"convolution_matrix_beyond_body", Cat({{1, 5, 255, 255}, Bytes(30, 0)})},
    {"empty", {}},
};

class BrokenFilters : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFilters, MarkTheStreamOverrun) {
  const Bytes& list = GetParam().list;
  CBitstream in(list.size(), list.data());
  FilterList filters;
  ReadFilterList(in, filters);
  EXPECT_TRUE(in.Overrun());
  // At most two filters can be read before a failure, and filter_id_8 gives two at most.
  EXPECT_LE(filters.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(All, BrokenFilters, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

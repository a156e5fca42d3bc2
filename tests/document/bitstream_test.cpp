/*
 * Checks CBitstream's bit and byte work. This covers unsigned, signed and fixed bit reads at any
 * bit offset, the EncodedU32 varint in both directions, the bit counts the writers rely on, seeks
 * and clamping, strings, read limits, and a byte far into a large buffer. Over builds a reading
 * stream over a byte vector through Create. The tables drive parameterised suites whose names come
 * from each case's name.
 */
#include "engine/document/bitstream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CBitstream Over(const Bytes& bytes) {
  CBitstream s;
  s.Create(bytes.size(), bytes.data());
  return s;
}

struct BitReadCase {
  const char* name;
  Bytes bytes;
  uint64_t startBit;
  unsigned width;
  char kind;  // 'u' ReadUBits, 's' ReadSBits, 'f' ReadFBits
  int64_t expected;
};

// across_bytes: 00000011 10000000 read from bit 6 gives the bits 1 1 1, which is 7. A one-bit
// ReadSBits of a set bit gives 1, while ReadFBits gives -1. fbits_32_raw_word takes the bytes in
// bit order, so the result is 0xCDCCCC3D as a signed 32-bit number.
const BitReadCase kBitReads[] = {
    {"zero_width", {0xFF}, 0, 0, 'u', 0},
    {"across_bytes", {0x03, 0x80}, 6, 3, 'u', 7},
    {"sbits_width1_unsigned", {0x80}, 0, 1, 's', 1},
    {"fbits_width1_negative", {0x80}, 0, 1, 'f', -1},
    {"sbits_all_ones", {0xF8}, 0, 5, 's', -1},
    {"sbits_positive", {0x78}, 0, 5, 's', 15},
    {"fbits_32_raw_word", {0xCD, 0xCC, 0xCC, 0x3D}, 0, 32, 'f', -842216387},
    {"over_32_keeps_low_bits", {0x00, 0x00, 0x00, 0x00, 0x01}, 0, 40, 'u', 1},
};

class BitReads : public ::testing::TestWithParam<BitReadCase> {};

TEST_P(BitReads, GiveTheirValue) {
  const BitReadCase& c = GetParam();
  CBitstream s = Over(c.bytes);
  s.SetBitPosition(c.startBit);
  int64_t got = 0;
  switch (c.kind) {
    case 'u': got = s.ReadUBits(c.width); break;
    case 's': got = s.ReadSBits(c.width); break;
    default: got = s.ReadFBits(c.width); break;
  }
  EXPECT_EQ(got, c.expected);
  // The position must move by exactly the width, including zero for the zero-width read.
  EXPECT_EQ(s.BitPosition(), c.startBit + c.width);
}

INSTANTIATE_TEST_SUITE_P(All, BitReads, ::testing::ValuesIn(kBitReads),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncodedCase {
  uint32_t value;
  Bytes bytes;
};

// 300 is 0b1_0010_1100. The low seven bits 0x2C with the continuation bit make 0xAC, and then 2
// follows. The largest value needs five bytes, the last holding only its top four bits, 0x0F.
const EncodedCase kEncoded[] = {
    {0, {0x00}},
    {128, {0x80, 0x01}},
    {300, {0xAC, 0x02}},
    {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

class EncodedU32 : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedU32, ReadsAndWrites) {
  CBitstream in = Over(GetParam().bytes);
  EXPECT_EQ(in.ReadEncodedU32(), GetParam().value);
  EXPECT_EQ(in.BytePosition(), GetParam().bytes.size());
  CBitstream out;
  out.WriteEncodedU32(GetParam().value);
  EXPECT_EQ(Bytes(out.Written().begin(), out.Written().end()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(All, EncodedU32, ::testing::ValuesIn(kEncoded));

TEST(BitCounts, MatchTheWritersRules) {
  // The count includes a sign bit: 1 and -2 need two bits, -3 needs three, and zero needs none.
  const std::pair<int32_t, unsigned> sbits[] = {{0, 0}, {1, 2}, {-1, 2}, {-2, 2}, {-3, 3}, {255, 9}, {-256, 9}};
  for (auto [v, n] : sbits) EXPECT_EQ(CountSBits(v), n) << v;
  EXPECT_EQ(CountUBits(0), 0u);
  EXPECT_EQ(CountUBits(255), 8u);
  EXPECT_EQ(CountUBits(0x80000000u), 32u);
}

TEST(Bitstream, PositionsAndSeeks) {
  CBitstream s(8);
  // From bit 13, AlignAndSeek(0) rounds up to byte 2, which is bit 16. A seek of -2 bytes from
  // there lands on bit 0.
  s.SetBitPosition(13);
  EXPECT_EQ(s.AlignAndSeek(0), 16u);
  EXPECT_EQ(s.AlignAndSeek(-2), 0u);
  // The stream holds 8 bytes, so a long Skip stops on bit 63.
  EXPECT_EQ(s.Skip(1000), 8u * 8 - 1);  // clamps on the last bit

  CBitstream s24 = Over({0xFE, 0xFF, 0xFF});
  // FE FF FF read little-endian is 0xFFFFFE, which sign-extends to -2.
  EXPECT_EQ(s24.ReadS24(), -2);
}

TEST(Bitstream, WritesAreByteExact) {
  CBitstream out;
  EXPECT_EQ(out.PutBits(0xFF, 0), 0u);  // nothing written
  // Thirteen set bits fill one byte and five bits of the next, so the output is FF F8 with the
  // rest of the second byte zero.
  out.WriteUBits(0x1FFF, 13);
  EXPECT_EQ(out.Written().size(), 2u);
  // A null string writes only its terminator, which moves the position to byte 3.
  out.WriteString(nullptr);
  EXPECT_EQ(out.BytePosition(), 3u);
  EXPECT_EQ(out.Written()[2], 0);
  out.WriteString("ab");
  out.PutWord(0x1234);
  out.PutDWord(0xAABBCCDD);
  const Bytes expected = {0xFF, 0xF8, 0x00, 'a', 'b', 0x00, 0x34, 0x12, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(Bytes(out.Written().begin(), out.Written().end()), expected);
}

TEST(Bitstream, ReadStringTakesItsTerminator) {
  CBitstream s = Over({'a', 'b', 'c', 0, 'd'});
  EXPECT_EQ(s.ReadString(), "abc");
  EXPECT_EQ(s.BytePosition(), 4u);
  EXPECT_FALSE(s.Overrun());
  EXPECT_EQ(s.ReadString(), "d");  // no terminator before the end
  EXPECT_TRUE(s.Overrun());
}

TEST(Bitstream, ReadsStopAtTheLimit) {
  CBitstream s = Over({1, 2, 3, 4, 5, 6});
  {
    // Inside the limit only the first two bytes can be read. Reads past it give zeros and set
    // Overrun, and a huge ReadBytes copies nothing. When the scope ends, the limit goes back to
    // the full six bytes.
    CReadLimit limit(s, 2);
    EXPECT_EQ(s.ReadU16(), 0x0201);
    EXPECT_FALSE(s.Overrun());
    EXPECT_EQ(s.ReadU32(), 0u);  // past the limit: zeros
    EXPECT_TRUE(s.Overrun());
    std::vector<uint8_t> copy;
    s.ReadBytes(copy, 1u << 30);  // a lying length allocates nothing
    EXPECT_TRUE(copy.empty());
  }
  EXPECT_EQ(s.ReadLimit(), 6u);
}

TEST(Bitstream, FarPositionsKeepTheirByte) {
  // The buffer is 16 MiB plus 16 bytes. A byte set near the end must read back after the position
  // is moved away and back again.
  const size_t size = (16u << 20) + 16;
  CBitstream s(size);
  s.SetBytePosition(size - 3);
  s.SetByte(0x5A);
  s.SetBitPosition(0);
  s.SetBytePosition(size - 3);
  EXPECT_EQ(s.GetByte(), 0x5A);
}

}  // namespace

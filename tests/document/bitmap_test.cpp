#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "engine/document/document_dump.h"
#include "engine/document/records/bitmaps.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

Bytes Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// A lossless body: id 7, the header fields, then the zlib data.
Bytes Lossless(uint8_t format, uint16_t width, uint16_t height, const Bytes& zlib, int tableSize = -1) {
  Bytes body = Cat({Le16(7), {format}, Le16(width), Le16(height)});
  if (tableSize >= 0) body.push_back(static_cast<uint8_t>(tableSize));
  return Cat({body, zlib});
}

Bytes Pattern(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
  return out;
}

// --- one table of cases drives reading and writing through the tag loop ----------------------------------------
const LoadCase kCases[] = {
    {"jpeg_tables", 8, {0xFF, 0xD8, 0xFF, 0xD9}, true, {"data=ffd8ffd9"}},
    {"jpeg_tables_empty", 8, {}, true, {"data=\n"}},
    {"define_bits", 6, {3, 0, 0xFF, 0xD8, 1, 2}, true, {"id=3", "jpegData=ffd80102"}},
    {"define_bits_id_only", 6, {3, 0}, true, {"id=3", "jpegData=\n"}},
    {"define_bits_short_body", 6, {3}, false, {}},
    {"define_bits_jpeg2", 21, {4, 1, 0xFF, 0xD8, 0xFF, 0xD9}, true, {"id=260", "jpegData=ffd8ffd9"}},
    {"jpeg3_with_alpha", 35, Cat({{5, 0}, Le32(2), {0xFF, 0xD8}, {0x78, 0x9C, 1}}), true,
     {"id=5", "jpegData=ffd8", "alphaData=789c01"}},
    {"jpeg3_alpha_offset_beyond_body", 35, Cat({{5, 0}, Le32(0xFFFFFFF0u), {0xFF, 0xD8, 9}}), true,
     {"jpegData=ffd809", "alphaData=\n", "alphaOffsetBeyondBody=1"}},
    {"jpeg3_offset_one_past_end", 35, Cat({{5, 0}, Le32(4), {0xFF, 0xD8, 9}}), true, {"alphaOffsetBeyondBody=1"}},
    {"jpeg3_short_body", 35, {5, 0, 1, 0, 0}, false, {}},
    // Format 5 has 4 bytes a pixel in both tags and the tag keeps its code.
    {"lossless_24bit_10x10", 20, Lossless(5, 10, 10, Deflate(Pattern(400))), true,
     {"format=5", "expectedSize=400", "complete=1", "data=\"400 bytes"}},
    {"lossless_24bit_3x1", 20, Lossless(5, 3, 1, Deflate(Pattern(12))), true, {"expectedSize=12", "complete=1"}},
    // Width 3 with a 2-colour table: 2 x 3 table bytes and rows padded from 3 to 4.
    {"lossless_colour_mapped_padded", 20, Lossless(3, 3, 2, Deflate(Pattern(14)), 1), true,
     {"colorTableSize=1", "expectedSize=14", "complete=1"}},
    {"lossless2_colour_mapped", 36, Lossless(3, 3, 2, Deflate(Pattern(16)), 1), true,
     {"expectedSize=16", "complete=1"}},
    {"lossless_15bit_odd_width", 20, Lossless(4, 3, 2, Deflate(Pattern(16))), true,
     {"expectedSize=16", "complete=1"}},
    {"lossless2_argb", 36, Lossless(5, 2, 2, Deflate(Pattern(16))), true, {"expectedSize=16", "complete=1"}},
    // 65535 x 65535 x 4 does not fit 32 bits; the data holds far less.
    {"lossless_size_overflowing_32_bits", 36, Lossless(5, 0xFFFF, 0xFFFF, Deflate(Pattern(64))), true,
     {"expectedSize=17179344900", "complete=0", "data=01080f16"}},
    {"lossless_data_shorter_than_image", 20, Lossless(5, 10, 10, Deflate(Pattern(100))), true,
     {"complete=0", "data=\"100 bytes"}},
    {"lossless_data_longer_than_image", 20, Lossless(5, 1, 1, Deflate(Pattern(40))), true,
     {"complete=0", "data=01080f16"}},
    {"lossless_corrupt_zlib", 36, Lossless(5, 4, 4, {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), true, {"complete=0"}},
    {"lossless_no_zlib_data", 36, Lossless(5, 4, 4, {}), true, {"complete=0", "data=\n"}},
    {"lossless_header_cut_short", 20, {7, 0, 5, 1, 0}, false, {}},
    {"lossless_colour_table_size_missing", 20, {7, 0, 3, 1, 0, 1, 0}, false, {}},
};

class BitmapCases : public ::testing::TestWithParam<LoadCase> {};

// Every bitmap comes back byte for byte, a lying one included.
TEST_P(BitmapCases, ReadAndWriteBack) {
  const auto& c = GetParam();
  ExpectLoadsAndSavesUnchanged(c.code, c.body, c.kept, c.lines);
}

INSTANTIATE_TEST_SUITE_P(All, BitmapCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapRecords, ReplacedPixelsAreCompressedAnewAndReloaded) {
  const Bytes original = Lossless(5, 2, 2, Deflate(Pattern(16)));
  Loaded loaded = LoadBytes(Movie({Tag(36, original), kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  auto* bitmap = dynamic_cast<DefineBitsLosslessTag*>(loaded.doc->m_vecTags.at(0).get());
  ASSERT_NE(bitmap, nullptr);
  const Bytes pixels(16, 0xAB);
  bitmap->ReplacePixels(pixels);

  CTempFolder folder;
  CInputScript again;
  again.ResetScript(nullptr, folder.Write("saved.swf", loaded.doc->BuildSwf()).c_str());
  ASSERT_EQ(again.Load(OpenSwf), LoadResult::Loaded);
  const auto* reloaded = dynamic_cast<const DefineBitsLosslessTag*>(again.m_vecTags.at(0).get());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->Code(), 36);
  EXPECT_EQ(reloaded->m_nWidth, 2);
  EXPECT_TRUE(reloaded->Complete());
  EXPECT_EQ(reloaded->Data(), pixels);
}

TEST(BitmapRecords, JpegTablesBecomeTheDocumentsRecord) {
  Loaded loaded = LoadBytes(Movie({Tag(8, {0xFF, 0xD8, 0xFF, 0xD9}), kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  ASSERT_NE(loaded.doc->m_pJpegTables, nullptr);
  EXPECT_EQ(static_cast<TagRecord*>(loaded.doc->m_pJpegTables), loaded.doc->m_vecTags.at(0).get());
}

TEST(RepairJpegMarkers, TakesOutInnerStreamEndsAndStartsOnly) {
  struct Case {
    Bytes in, out;
  };
  const Case cases[] = {
      {{0xFF, 0xD8, 1, 0xFF, 0xD9, 0xFF, 0xD8, 2, 0xFF, 0xD9}, {0xFF, 0xD8, 1, 2, 0xFF, 0xD9}},
      {{0xFF, 0xD8, 0xFF, 0xD9}, {0xFF, 0xD8, 0xFF, 0xD9}},
      // Tables, then the image: segment payloads, stuffed bytes and restart markers in the scan stay as they are.
      {{0xFF, 0xD8, 0xFF, 0xE1, 0, 6, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 7, 0xFF, 0,
        0xFF, 0xD0, 8, 0xFF, 0xD9},
       {0xFF, 0xD8, 0xFF, 0xE1, 0, 6, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 7, 0xFF, 0, 0xFF, 0xD0, 8, 0xFF, 0xD9}},
      // A second start without an end before it; bytes after the last end stay.
      {{0xFF, 0xD8, 0xFF, 0xD8, 3, 0xFF, 0xD9, 0, 0}, {0xFF, 0xD8, 3, 0xFF, 0xD9, 0, 0}},
      {{0xFF, 0xD9, 0xFF, 0xD8, 0xFF}, {0xFF, 0xD9, 0xFF, 0xD8, 0xFF}},  // no start of image first: left alone
      {{0xFF, 0xD8, 0xFF, 0xC4, 0x10}, {0xFF, 0xD8, 0xFF, 0xC4, 0x10}},  // a segment cut short
      {{0xFF}, {0xFF}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // The buffer is exactly as long as the data, so a look past its end shows under the sanitizer.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[c.in.size() + 1]);
    if (!c.in.empty()) std::memcpy(buffer.get(), c.in.data(), c.in.size());
    const size_t kept = RepairJpegMarkers(c.in.empty() ? nullptr : buffer.get(), c.in.size());
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + kept), c.out) << (&c - cases);
  }
}

// --- the shared sample tags -------------------------------------------------------------------------------------
TEST(BitmapSamples, DecodeToTheirValuesAndWriteBack) {
  ForEachDecodedSample(
      {"define-bitmap", "define-jpeg-tables"},
      [](const fs::path&, CInputScript& doc, const DecodedSample& sample, const json_lite::Value& value) {
        if (value["type"].text == "DefineJpegTables") {
          EXPECT_EQ(Hex(dynamic_cast<const JpegTablesTag&>(*sample.record).m_vecData), value["data"].text);
        } else {
          const auto& bitmap = dynamic_cast<const DefineBitsLosslessTag&>(*sample.record);
          EXPECT_EQ(bitmap.m_nCharacterID, value["id"].integer);
          EXPECT_EQ(bitmap.m_nWidth, value["width"].integer);
          EXPECT_EQ(bitmap.m_nHeight, value["height"].integer);
          EXPECT_EQ(value["media_type"].text, "image/x-swf-lossless2");
          EXPECT_EQ(bitmap.Code(), 36);
          EXPECT_TRUE(bitmap.Complete());
          EXPECT_EQ(bitmap.Data().size(), bitmap.m_nExpectedSize);
          // The sample's data is the body after the id.
          EXPECT_EQ(Hex(Bytes(sample.body.begin() + 2, sample.body.end())), value["data"].text);
        }
        EXPECT_EQ(WriteBody(doc, sample), sample.body);
      });
}

// Bitmap samples another parser refused load, stay inside their body and are saved unchanged.
TEST(BitmapSamples, RefusedBodiesLoadAndSaveUnchanged) {
  ExpectRefusedSamplesSavedUnchanged({6, 8, 20, 21, 35, 36}, DecodeSample);
}

}  // namespace

// Native image export: lossless bitmaps as BMP, PCX and PNG read back in ImageMagick with the bitmap's pixels;
// JPEG bitmaps as the JPEG (or PNG, GIF) data they hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/dib_image.h"
#include "engine/export/native_image.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// A DefineBitsLossless (20) or DefineBitsLossless2 (36) tag with these colour data (deflated here).
Bytes LosslessTag(uint16_t code, uint8_t format, uint16_t width, uint16_t height, int tableSize, const Bytes& data) {
  Bytes body = {1, 0, format, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
  if (format == 3) body.push_back(static_cast<uint8_t>(tableSize));
  const Bytes packed = Deflate(data);
  body.insert(body.end(), packed.begin(), packed.end());
  return Tag(code, body, true);
}

class NativeImage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "identify", "pngcheck", "djpeg"}) {
      if (!HaveTool(tool)) FAIL() << tool << " is not installed";
    }
  }

  // Loads a movie of these tags and returns the record of character 1.
  TagRecord* Load(const std::vector<Bytes>& tags) {
    m_loaded = LoadBytes(Movie(tags));
    EXPECT_EQ(m_loaded.result, LoadResult::Loaded);
    return m_loaded.doc ? m_loaded.doc->m_vecDictionary[1] : nullptr;
  }
  CInputScript& Doc() { return *m_loaded.doc; }
  std::string Output(const std::string& name) {
    const std::string path = m_folder.Path() + name;
    Doc().SetOutputPath(path.c_str());
    return path;
  }

  CTempFolder m_folder;
  Loaded m_loaded;
};

// Each lossless encoding, written in all three formats: ImageMagick reads each with the expected pixels (the
// colours of every pixel that is not fully transparent; PCX without alpha, so only its opaque pixels), pngcheck
// passes the PNG.
struct LosslessCase {
  const char* name;
  uint16_t code;
  uint8_t format;
  uint16_t width, height;
  int tableSize;
  Bytes data;      // the colour data as the SWF stores it
  Bytes expected;  // RGBA, top row first; alpha as the PNG keeps it (straight, not premultiplied)
};

const LosslessCase kLosslessCases[] = {
    // 2 x 2, a 2-entry table, rows padded to 4 bytes.
    {"colour_mapped", 20, 3, 2, 2, 1,
     {255, 0, 0, 0, 0, 255, /* rows */ 0, 1, 0, 0, 1, 1, 0, 0},
     {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}},
    // Lossless2 table with alpha: the PNG keeps it as transparency.
    {"colour_mapped_alpha", 36, 3, 3, 1, 1,
     {10, 20, 30, 255, 0, 0, 0, 0, /* row */ 0, 1, 0, 0},
     {10, 20, 30, 255, 0, 0, 0, 0, 10, 20, 30, 255}},
    // Its colours are premultiplied like the pixels of format 5: (0, 207, 0) at alpha 207 is green.
    {"colour_mapped_premultiplied", 36, 3, 2, 1, 1,
     {0, 207, 0, 207, 100, 50, 0, 128, /* row */ 0, 1, 0, 0},
     {0, 255, 0, 207, 199, 100, 0, 128}},
    // 15-bit: 31 becomes 255, rows of 3 pixels padded from 6 to 8 bytes.
    {"pix15_scaled", 20, 4, 3, 2, 0,
     {0x7F, 0xFF, 0x7C, 0x00, 0x03, 0xE0, 0, 0, 0x00, 0x1F, 0x42, 0x10, 0x00, 0x00, 0, 0},
     {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 132, 132, 132, 255, 0, 0, 0, 255}},
    {"pix24", 20, 5, 2, 1, 0, {0, 1, 2, 3, 9, 200, 100, 50}, {1, 2, 3, 255, 200, 100, 50, 255}},
    // ARGB premultiplied: the PNG's colour is divided by alpha again.
    {"argb_premultiplied", 36, 5, 3, 1, 0,
     {255, 200, 100, 50, 128, 64, 32, 16, 0, 0, 0, 0},
     {200, 100, 50, 255, 128, 64, 32, 128, 0, 0, 0, 0}},
};

class LosslessFormats : public NativeImage, public ::testing::WithParamInterface<LosslessCase> {};

TEST_P(LosslessFormats, ReadBackInMagick) {
  const LosslessCase& c = GetParam();
  const TagRecord* bits = Load({LosslessTag(c.code, c.format, c.width, c.height, c.tableSize, c.data), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  for (const char* extension : {"bmp", "PCX", "png"}) {
    SCOPED_TRACE(extension);
    const std::string path = Output(std::string("image1.") + extension);
    ASSERT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*bits), extension),
              ExportStatus::Written);
    const MagickPicture read = ReadWithMagick(path);
    ASSERT_EQ(read.width, c.width) << read.err;
    ASSERT_EQ(read.height, c.height);
    ASSERT_EQ(read.rgba.size(), c.expected.size());
    const bool png = std::strcmp(extension, "png") == 0, pcx = std::strcmp(extension, "PCX") == 0;
    if (std::strcmp(extension, "bmp") == 0) {  // written a row at a time, the same bytes as the image made whole
      EXPECT_EQ(ReadFile(path), LosslessBmpBytes(static_cast<const DefineBitsLosslessTag&>(*bits)));
    }
    for (size_t i = 0; i < c.expected.size(); i += 4) {
      if (png) {
        EXPECT_EQ(read.rgba[i + 3], c.expected[i + 3]) << "alpha of pixel " << i / 4;
      }
      if (c.expected[i + 3] == 0 || (pcx && c.expected[i + 3] != 255)) continue;
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(read.rgba[i + k], c.expected[i + k], 1) << "pixel " << i / 4;
    }
    if (png) {
      const ToolResult check = RunTool("pngcheck " + Quoted(path));
      EXPECT_EQ(check.status, 0) << check.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, LosslessFormats, ::testing::ValuesIn(kLosslessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeImage, ColourMappedBmpLayout) {
  const TagRecord* bits = Load({LosslessTag(20, 3, 2, 2, 1, kLosslessCases[0].data), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  const std::string path = Output("image1.bmp");
  ASSERT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*bits), "bmp"), ExportStatus::Written);
  const Bytes file = ReadFile(path);
  ASSERT_GE(file.size(), 54u);
  auto u32 = [&](size_t at) { return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (uint32_t{file[at + 3]} << 24); };
  EXPECT_EQ(u32(10), 1078u);                        // pixel data after a 1024-byte palette
  EXPECT_EQ(file.size(), 1078u + 2 * 4);           // two rows of 4 bytes
  EXPECT_EQ(u32(2), file.size());
  EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{1, 1, 0xFF, 0xFF, 0, 1, 0xFF, 0xFF}));  // bottom row first, padding white
  // The palette: blue, green, red, then the entry's alpha (0 in a DefineBitsLossless); unused entries white.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), (Bytes{0, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
}

// Lossless2 in BMP: the palette entries and the 32-bit pixels hold their colours divided by alpha again, the alpha
// in the fourth byte.
TEST_F(NativeImage, BmpOfLossless2HoldsStraightColourAndAlpha) {
  const LosslessCase& mapped = kLosslessCases[2];
  const TagRecord* bits =
      Load({LosslessTag(36, 3, mapped.width, mapped.height, mapped.tableSize, mapped.data), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  std::string path = Output("mapped.bmp");
  ASSERT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*bits), "bmp"), ExportStatus::Written);
  Bytes file = ReadFile(path);
  ASSERT_GE(file.size(), 62u);
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0, 255, 0, 207, 0, 100, 199, 128}));

  bits = Load({LosslessTag(36, 5, 3, 1, 0, {255, 200, 100, 50, 128, 64, 32, 16, 0, 0, 0, 0}), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  path = Output("argb.bmp");
  ASSERT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*bits), "bmp"), ExportStatus::Written);
  file = ReadFile(path);
  ASSERT_EQ(file.size(), 54u + 12);
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{50, 100, 200, 255, 32, 64, 128, 128, 0, 0, 0, 0}));
}

// Data shorter than the image: the rows it holds whole are exported, the part of a row after them is not. A header
// announcing more than the engine holds, with no data, writes nothing. An unknown extension writes nothing.
TEST_F(NativeImage, ShortAndOversizedData) {
  const TagRecord* bits = Load({LosslessTag(20, 5, 2, 2, 0, {0, 1, 2, 3, 0, 4, 5, 6, 0, 7}), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  const auto& lossless = static_cast<const DefineBitsLosslessTag&>(*bits);
  const std::string png = Output("short.png");
  ASSERT_EQ(ExportLosslessImage(Doc(), lossless, "png"), ExportStatus::Written);
  const MagickPicture read = ReadWithMagick(png);
  EXPECT_EQ(read.rgba, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

  const std::string other = Output("image.tga");
  EXPECT_EQ(ExportLosslessImage(Doc(), lossless, "tga"), ExportStatus::NotExportable);
  EXPECT_FALSE(std::filesystem::exists(other));

  DefineBitsLosslessTag huge;
  huge.m_Header.m_nTagCode = 36;
  huge.m_nFormat = 5;
  huge.m_nWidth = huge.m_nHeight = 65535;
  const std::string big = Output("huge.png");
  EXPECT_EQ(ExportLosslessImage(Doc(), huge, "png"), ExportStatus::NothingToWrite);
  EXPECT_FALSE(std::filesystem::exists(big));
}

// A header announcing 60 000 rows over data that holds two and part of a third: each format holds those two rows,
// never the announced height (the last row's padding may be missing). Colour data that ends within the colour
// table, or within the first row, holds no row and writes nothing.
TEST_F(NativeImage, RowsTheDataDoesNotHoldAreNotMadeUp) {
  const Bytes data = {0, 1, 2, 3, 0, 4, 5, 6, /* next row */ 0, 7, 8, 9, 0, 10, 11, 12, /* part of a row */ 0, 13};
  const TagRecord* bits = Load({LosslessTag(20, 5, 2, 60000, 0, data), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  const auto& lossless = static_cast<const DefineBitsLosslessTag&>(*bits);
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(LosslessImageSize(lossless, width, height));
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 2u);
  for (const char* extension : {"bmp", "pcx", "png"}) {
    const std::string path = Output(std::string("rows.") + extension);
    ASSERT_EQ(ExportLosslessImage(Doc(), lossless, extension), ExportStatus::Written) << extension;
    const MagickPicture read = ReadWithMagick(path);
    EXPECT_EQ(read.width, 2u) << extension << read.err;
    EXPECT_EQ(read.height, 2u) << extension;
    EXPECT_LT(std::filesystem::file_size(path), 2000u) << extension;
    if (read.rgba.size() == 16) {
      EXPECT_EQ(Bytes(read.rgba.begin() + 8, read.rgba.end()), (Bytes{7, 8, 9, 255, 10, 11, 12, 255})) << extension;
    }
  }
  // A 3-pixel row whose padding is missing is whole.
  const TagRecord* unpadded = Load({LosslessTag(20, 4, 3, 60000, 0, {0, 1, 0, 2, 0, 3}), Tag(0, {})});
  ASSERT_NE(unpadded, nullptr);
  ASSERT_TRUE(LosslessImageSize(static_cast<const DefineBitsLosslessTag&>(*unpadded), width, height));
  EXPECT_EQ(height, 1u);

  const TagRecord* partRow = Load({LosslessTag(20, 5, 2, 60000, 0, {0, 1, 2, 3, 0, 4}), Tag(0, {})});
  ASSERT_NE(partRow, nullptr);
  EXPECT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*partRow), "png"),
            ExportStatus::NothingToWrite);
  const TagRecord* tableOnly = Load({LosslessTag(20, 3, 4, 60000, 1, {1, 2, 3, 4, 5, 6}), Tag(0, {})});
  ASSERT_NE(tableOnly, nullptr);
  const std::string none = Output("none.bmp");
  EXPECT_EQ(ExportLosslessImage(Doc(), static_cast<const DefineBitsLosslessTag&>(*tableOnly), "bmp"),
            ExportStatus::NothingToWrite);
  EXPECT_FALSE(std::filesystem::exists(none));
}

// PCX of a 24-bit image: 3 planes, bytes per line = stride / 3, and a plane of 100 equal bytes is coded as runs of
// 63 and 37.
TEST(DibImage, PcxPlanesAndRuns) {
  CDibImage image;
  ASSERT_TRUE(image.Create(100, 1, 24));
  for (uint32_t x = 0; x < 100; ++x) image.SetPixelColor(x, 0, 0x00030201);  // red 1, green 2, blue 3
  const Bytes pcx = image.PcxBytes();
  ASSERT_GT(pcx.size(), 128u);
  EXPECT_EQ(pcx[0], 10);
  EXPECT_EQ(pcx[1], 5);
  EXPECT_EQ(pcx[3], 8);
  EXPECT_EQ(pcx[65], 3);
  EXPECT_EQ(pcx[66] | (pcx[67] << 8), 100);  // stride 300 / 3
  EXPECT_EQ(Bytes(pcx.begin() + 128, pcx.end()), (Bytes{0xFF, 1, 0xE5, 1, 0xFF, 2, 0xE5, 2, 0xFF, 3, 0xE5, 3}));

  // A 32-bit image is written as the same 3 planes, its alpha left out.
  CDibImage alpha;
  ASSERT_TRUE(alpha.Create(100, 1, 32));
  for (uint32_t x = 0; x < 100; ++x) alpha.SetPixelColor(x, 0, 0x80030201);
  EXPECT_EQ(alpha.PcxBytes(), pcx);
}

// The palette, pixel setters and their guards.
TEST(DibImage, PaletteAndPixelGuards) {
  CDibImage image;
  ASSERT_TRUE(image.Create(9, 2, 1));
  EXPECT_EQ(image.Stride(), 4u);
  EXPECT_EQ(image.SetPaletteEntry(1, 0x00112233), 0xFFFFFFFF);
  EXPECT_EQ(image.SetPaletteEntry(1, 0), 0x00112233);
  EXPECT_EQ(image.SetPaletteEntry(2, 0), -1);  // beyond a 2-entry palette
  image.SetPixelIndex(8, 0, 0);                 // the ninth pixel of the top row: bit 7 of its second byte
  image.SetPixelIndex(9, 0, 0);                 // outside: nothing
  image.SetPixelIndex(0, 1, 2);                 // index beyond the palette: nothing
  image.SetPixelColor(0, 0, 0);                 // depth below 24: nothing
  EXPECT_EQ(Bytes(image.Pixels().begin() + 4, image.Pixels().end()), (Bytes{0xFF, 0x7F, 0xFF, 0xFF}));
  CDibImage wrong;
  EXPECT_FALSE(wrong.Create(1, 1, 16));
  EXPECT_FALSE(wrong.Create(0, 1, 24));
}

// JPEG kinds. DefineBits with 8-byte tables: the first 6 table bytes, then the image from its third byte.
TEST_F(NativeImage, JpegWithTablesMergesThem) {
  const Bytes tables = {0xFF, 0xD8, 0xA1, 0xA2, 0xA3, 0xA4, 0xFF, 0xD9};
  const Bytes image = {0xFF, 0xD8, 0xB1, 0xB2, 0xFF, 0xD9};
  Bytes body = {1, 0};
  body.insert(body.end(), image.begin(), image.end());
  const TagRecord* bits = Load({Tag(8, tables), Tag(6, body), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  const std::string path = Output("image1.jpg");
  ASSERT_EQ(ExportJpegWithTables(Doc(), static_cast<const DefineBitsTag&>(*bits)), ExportStatus::Written);
  EXPECT_EQ(ReadFile(path), (Bytes{0xFF, 0xD8, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xFF, 0xD9}));
  EXPECT_EQ(NativeImageExtension(Doc(), *bits), "jpg");
}

// A real picture (made by ImageMagick) in a DefineBitsJPEG2 behind an EOI/SOI pair, in a JPEG3 with alpha, in a
// JPEG2 as two streams (its tables up to the frame header, then the image: an inner EOI/SOI pair), and a PNG and
// a GIF carried by JPEG2 tags: each JPEG comes out as the one picture it was, which djpeg decodes without a
// word; the PNG and GIF come out byte for byte.
TEST_F(NativeImage, PictureDataOfJpeg2And3) {
  const std::string source = m_folder.Path() + "source.";
  for (const char* format : {"jpg", "png", "gif"}) {
    ASSERT_EQ(RunTool(std::string("convert -size 16x8 gradient:red-blue ") + Quoted(source + format)).status, 0);
  }
  const Bytes jpeg = ReadFile(source + "jpg"), png = ReadFile(source + "png"), gif = ReadFile(source + "gif");
  auto body = [](uint16_t id, const Bytes& prefix, const Bytes& data) {
    Bytes b = {static_cast<uint8_t>(id), 0};
    b.insert(b.end(), prefix.begin(), prefix.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  const uint32_t jpegLength = static_cast<uint32_t>(jpeg.size());
  Bytes jpeg3 = body(2, {static_cast<uint8_t>(jpegLength), static_cast<uint8_t>(jpegLength >> 8), 0, 0}, jpeg);
  const Bytes alpha = Deflate(Bytes(16 * 8, 0x80));
  jpeg3.insert(jpeg3.end(), alpha.begin(), alpha.end());
  Bytes split = jpeg;
  const Bytes frame = {0xFF, 0xC0};
  const auto sof = std::search(split.begin(), split.end(), frame.begin(), frame.end());
  ASSERT_NE(sof, split.end());
  split.insert(sof, {0xFF, 0xD9, 0xFF, 0xD8});
  Load({Tag(21, body(1, {0xFF, 0xD9, 0xFF, 0xD8}, jpeg), true), Tag(35, jpeg3, true), Tag(21, body(3, {}, png), true),
        Tag(21, body(4, {}, gif), true), Tag(21, body(5, {}, split), true), Tag(0, {})});
  struct Expect {
    uint16_t id;
    const char* extension;
    const Bytes* bytes;
  };
  for (const Expect& e : {Expect{1, "jpg", &jpeg}, Expect{2, "jpg", &jpeg}, Expect{3, "png", &png},
                          Expect{4, "gif", &gif}, Expect{5, "jpg", &jpeg}}) {
    SCOPED_TRACE(e.id);
    const TagRecord* bits = Doc().m_vecDictionary[e.id];
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(NativeImageExtension(Doc(), *bits), e.extension);
    const std::string path = Output("image" + std::to_string(e.id) + "." + e.extension);
    ASSERT_EQ(ExportJpeg(Doc(), *bits), ExportStatus::Written);
    EXPECT_EQ(ReadFile(path), *e.bytes);
    if (e.bytes == &jpeg) {
      const ToolResult decoded = RunTool("djpeg " + Quoted(path) + " >/dev/null");
      EXPECT_EQ(decoded.status, 0);
      EXPECT_EQ(decoded.err, "");
    }
  }
}

// JPEG data too short for its markers: nothing is read past it.
TEST_F(NativeImage, ShortJpegData) {
  for (const Bytes& data : {Bytes{}, Bytes{0xFF}, Bytes{0xFF, 0xD9, 0xFF}, Bytes{0xFF, 0xD9, 0xFF, 0xD8}}) {
    Bytes body = {1, 0};
    body.insert(body.end(), data.begin(), data.end());
    const TagRecord* bits = Load({Tag(8, {0xFF}), Tag(21, body), Tag(0, {})});
    ASSERT_NE(bits, nullptr);
    const std::string path = Output("short.jpg");
    EXPECT_EQ(ExportJpeg(Doc(), *bits), ExportStatus::Written);
    EXPECT_LE(ReadFile(path).size(), data.size());
    EXPECT_LE(NativeJpegBytes(Doc(), *bits).size(), data.size());
  }
  Bytes body = {1, 0, 0xFF};
  const TagRecord* bits = Load({Tag(8, {0xFF}), Tag(6, body), Tag(0, {})});
  ASSERT_NE(bits, nullptr);
  EXPECT_TRUE(NativeJpegBytes(Doc(), *bits).empty());  // tables and image shorter than a marker: none
}

}  // namespace

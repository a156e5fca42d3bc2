// The imaging kit against ImageMagick: pictures that ImageMagick writes decode to the pixels ImageMagick reads
// from them, pictures the kit writes read back in ImageMagick with their size and pixels, damaged pictures give
// 0 x 0, and resampling gives exactly the size asked for.
#include "platform/imaging/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr uint32_t kWidth = 13;
constexpr uint32_t kHeight = 7;

// A picture with colour ramps across and down and a transparent corner: no two neighbouring rows alike.
Bytes Sample(bool withAlpha) {
  Bytes rgba;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool clear = withAlpha && x < 3 && y < 2;
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 36),
                               static_cast<uint8_t>(255 - x * 9 - y * 5), static_cast<uint8_t>(clear ? 0 : 255)});
    }
  }
  return rgba;
}

// The largest difference of one channel between two RGBA pictures, over pixels that are opaque in both (and
// over alpha everywhere).
int LargestDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    largest = std::max(largest, std::abs(a[i + 3] - b[i + 3]));
    if (a[i + 3] != 255 || b[i + 3] != 255) continue;
    for (size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[i + c] - b[i + c]));
  }
  return largest;
}

class Imaging : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("convert") || !HaveTool("identify")) FAIL() << "ImageMagick is not installed";
  }
  CTempFolder m_folder;
};

// Pictures written by ImageMagick in the encodings each format has; the kit decodes each, by its type id and
// by content, to the pixels ImageMagick reads from the same file.
struct MagickCase {
  const char* name;
  const char* options;  // how ImageMagick writes the file
  int type;
  int tolerance;        // 0 for lossless encodings
};
const MagickCase kMagickCases[] = {
    {"bmp_24bit.bmp", "BMP3:", IMAGE_TYPE_BMP, 0},
    {"bmp_8bit_run_lengths.bmp", "-type Palette BMP3:", IMAGE_TYPE_BMP, 0},
    {"bmp_8bit_palette.bmp", "-type Palette -compress None BMP3:", IMAGE_TYPE_BMP, 0},
    {"bmp_4bit_palette.bmp", "-colors 8 -type Palette -depth 4 BMP3:", IMAGE_TYPE_BMP, 0},
    {"bmp_1bit.bmp", "-threshold 50% -type Bilevel BMP3:", IMAGE_TYPE_BMP, 0},
    {"bmp_32bit_alpha_masks.bmp", "BMP:", IMAGE_TYPE_BMP, 0},
    {"bmp_16bit_565.bmp", "-define bmp:subtype=RGB565 BMP:", IMAGE_TYPE_BMP, 0},
    {"bmp_core_header.bmp", "BMP2:", IMAGE_TYPE_BMP, 0},
    {"gif_palette.gif", "GIF:", IMAGE_TYPE_GIF, 0},
    {"gif_interlaced.gif", "-interlace GIF GIF:", IMAGE_TYPE_GIF, 0},
    {"png_rgba.png", "PNG32:", IMAGE_TYPE_PNG, 0},
    {"png_rgb.png", "-alpha off PNG24:", IMAGE_TYPE_PNG, 0},
    {"png_palette.png", "PNG8:", IMAGE_TYPE_PNG, 0},
    {"png_gray.png", "-alpha off -colorspace Gray PNG:", IMAGE_TYPE_PNG, 0},
    {"png_16bit_interlaced.png", "-depth 16 -interlace PNG PNG64:", IMAGE_TYPE_PNG, 0},
    {"jpeg_baseline.jpg", "-alpha off -quality 90 JPG:", IMAGE_TYPE_JPG, 2},
    {"jpeg_progressive.jpg", "-alpha off -interlace JPEG JPG:", IMAGE_TYPE_JPG, 2},
    {"jpeg_gray.jpg", "-alpha off -colorspace Gray JPG:", IMAGE_TYPE_JPG, 2},
    {"jpeg_cmyk.jpg", "-alpha off -colorspace CMYK JPG:", IMAGE_TYPE_JPG, 3},
};

class MagickFiles : public Imaging, public ::testing::WithParamInterface<MagickCase> {};

TEST_P(MagickFiles, DecodeToTheirPixels) {
  const MagickCase& c = GetParam();
  const std::string source = m_folder.Write("sample.rgba", Sample(true));
  const std::string path = m_folder.Path() + c.name;
  const ToolResult made = RunTool("convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                  " -depth 8 rgba:" + Quoted(source) + " " + c.options + Quoted(path));
  ASSERT_EQ(made.status, 0) << made.err;
  const MagickPicture expected = ReadWithMagick(path);
  const Bytes file = ReadFile(path);
  for (int type : {c.type, int{IMAGE_TYPE_UNKNOWN}}) {
    CImage image;
    ASSERT_TRUE(image.Decode(file.data(), file.size(), type)) << "type " << type;
    EXPECT_EQ(image.GetWidth(), expected.width);
    EXPECT_EQ(image.GetHeight(), expected.height);
    EXPECT_LE(LargestDifference(image.Pixels(), expected.rgba), c.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(All, MagickFiles, ::testing::ValuesIn(kMagickCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// Files the kit writes: ImageMagick reads each with the size and the pixels of the picture (within the loss of
// JPEG and of GIF's palette), and the kit reads each back the same way.
TEST_F(Imaging, SavedFilesReadBackInMagick) {
  struct SaveCase {
    int type;
    const char* extension;
    bool alpha;      // the format keeps transparency
    int tolerance;
  };
  const SaveCase cases[] = {{IMAGE_TYPE_BMP, "bmp", false, 0},
                            {IMAGE_TYPE_PNG, "png", true, 0},
                            {IMAGE_TYPE_JPG, "jpg", false, 32},
                            {IMAGE_TYPE_GIF, "gif", false, 12}};
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.extension);
    CImage image;
    ASSERT_TRUE(image.SetPixels(kWidth, kHeight, Sample(c.alpha)));
    const std::string path = m_folder.Path() + "saved." + c.extension;
    ASSERT_TRUE(image.Save(path.c_str(), c.type));
    const MagickPicture read = ReadWithMagick(path);
    EXPECT_EQ(read.width, kWidth);
    EXPECT_EQ(read.height, kHeight);
    EXPECT_LE(LargestDifference(read.rgba, Sample(c.alpha)), c.tolerance);
    CImage again;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(again.Decode(file, IMAGE_TYPE_UNKNOWN));
    std::fclose(file);
    EXPECT_LE(LargestDifference(again.Pixels(), Sample(c.alpha)), c.tolerance);
  }
}

// Damaged pictures: every cut of a file, a file decoded as another type, and a header announcing a picture
// larger than the kit holds give an empty image. A JPEG cut inside its scan is the exception: libjpeg makes the
// picture of what there is, with a warning, and the kit takes it, as it takes stray bytes before a marker.
TEST_F(Imaging, DamagedPicturesGiveNoSize) {
  CImage source;
  ASSERT_TRUE(source.SetPixels(kWidth, kHeight, Sample(true)));
  for (int type : {IMAGE_TYPE_BMP, IMAGE_TYPE_GIF, IMAGE_TYPE_JPG, IMAGE_TYPE_PNG}) {
    SCOPED_TRACE(type);
    Bytes file;
    ASSERT_TRUE(source.Encode(type, file));
    // Where a JPEG's entropy-coded data begins: after the start-of-scan header.
    size_t scan = file.size();
    for (size_t i = 0; type == IMAGE_TYPE_JPG && i + 3 < file.size(); ++i) {
      if (file[i] == 0xFF && file[i + 1] == 0xDA) {
        scan = i + 2 + ((size_t{file[i + 2]} << 8) | file[i + 3]);
        break;
      }
    }
    for (size_t cut : {size_t{1}, size_t{10}, file.size() / 2, file.size() - 3}) {
      CImage image;
      const bool inScan = cut > scan;
      EXPECT_EQ(image.Decode(file.data(), cut, type), inScan) << "cut at " << cut;
      EXPECT_EQ(image.GetWidth(), inScan ? kWidth : 0u);
      EXPECT_EQ(image.GetHeight(), inScan ? kHeight : 0u);
    }
    if (type == IMAGE_TYPE_JPG) {
      // A zero byte pair before a marker (what clearing an inner EOI/SOI pair leaves): decoded as ever.
      Bytes stray = file;
      stray.insert(stray.begin() + 2, {0xFF, 0x00, 0xFF, 0x00});
      CImage image, plain;
      ASSERT_TRUE(plain.Decode(file.data(), file.size(), type));
      ASSERT_TRUE(image.Decode(stray.data(), stray.size(), type));
      EXPECT_EQ(image.Pixels(), plain.Pixels());
    }
    const int other = type == IMAGE_TYPE_PNG ? IMAGE_TYPE_JPG : IMAGE_TYPE_PNG;
    CImage mismatched;
    EXPECT_FALSE(mismatched.Decode(file.data(), file.size(), other));
  }

  // A PNG whose header says 60000 x 60000 (its checksum made right): refused before any pixel is allocated.
  Bytes png;
  ASSERT_TRUE(source.Encode(IMAGE_TYPE_PNG, png));
  Bytes huge = png;
  for (size_t at : {size_t{16}, size_t{20}}) huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0xEA, huge[at + 3] = 0x60;
  const uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  CImage large;
  EXPECT_FALSE(large.Decode(huge.data(), huge.size(), IMAGE_TYPE_PNG));

  // A decoder that fails leaves no picture behind from an earlier decode.
  CImage reused;
  ASSERT_TRUE(reused.Decode(png.data(), png.size(), IMAGE_TYPE_PNG));
  EXPECT_FALSE(reused.Decode(png.data(), png.size() / 2, IMAGE_TYPE_PNG));
  EXPECT_EQ(reused.GetWidth(), 0u);
  EXPECT_TRUE(reused.Pixels().empty());
}

// Measuring: every format gives its size; a JPEG is measured by its header, so one cut after the header still
// measures, while data cut inside the header or of no known format does not.
TEST_F(Imaging, MeasureGivesThePictureSize) {
  CImage source;
  ASSERT_TRUE(source.SetPixels(kWidth, kHeight, Sample(true)));
  for (int type : {IMAGE_TYPE_BMP, IMAGE_TYPE_GIF, IMAGE_TYPE_JPG, IMAGE_TYPE_PNG}) {
    SCOPED_TRACE(type);
    Bytes file;
    ASSERT_TRUE(source.Encode(type, file));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(MeasureImage(file.data(), file.size(), width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_FALSE(MeasureImage(file.data(), 10, width, height));
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
  }
  Bytes jpeg;
  ASSERT_TRUE(source.Encode(IMAGE_TYPE_JPG, jpeg));
  uint32_t width = 0, height = 0;
  EXPECT_TRUE(MeasureImage(jpeg.data(), jpeg.size() - 20, width, height));
  EXPECT_EQ(width, kWidth);
  const Bytes noise = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(MeasureImage(noise.data(), noise.size(), width, height));
}

// ImageMagick writes no 4-bit run lengths: a 4 x 2 file made by hand, a run in the bottom row and absolute codes
// in the top one.
TEST(ImageBmp, FourBitRunLengths) {
  Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0};
  const Bytes info = {40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 2, 0, 0, 0,
                      0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), {0, 0, 255, 0, 0, 255, 0, 0});  // palette: red, green (stored blue, green, red)
  file.insert(file.end(), {4, 0x10, 0, 0, 0, 4, 0x01, 0x10, 0, 1});
  CImage image;
  ASSERT_TRUE(image.Decode(file.data(), file.size(), IMAGE_TYPE_BMP));
  const uint8_t R[4] = {255, 0, 0, 255}, G[4] = {0, 255, 0, 255};
  const uint8_t* expected[8] = {R, G, G, R, G, R, G, R};  // top row first
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Bytes(image.Pixels().begin() + 4 * i, image.Pixels().begin() + 4 * i + 4),
                                        Bytes(expected[i], expected[i] + 4)) << i;
  file.resize(file.size() - 4);  // the absolute codes run past the data
  EXPECT_FALSE(image.Decode(file.data(), file.size(), IMAGE_TYPE_BMP));
}

TEST_F(Imaging, ResampleGivesExactlyTheSizeAskedFor) {
  CImage image;
  ASSERT_TRUE(image.SetPixels(kWidth, kHeight, Sample(false)));
  for (auto [w, h] : {std::pair{1u, 1u}, {100u, 3u}, {5u, 40u}, {kWidth, kHeight}, {400u, 200u}}) {
    CImage copy;
    ASSERT_TRUE(copy.SetPixels(kWidth, kHeight, Sample(false)));
    ASSERT_TRUE(copy.Resample(w, h, 1));
    EXPECT_EQ(copy.GetWidth(), w);
    EXPECT_EQ(copy.GetHeight(), h);
    const std::string path = m_folder.Path() + "resampled.png";
    ASSERT_TRUE(copy.Save(path.c_str(), IMAGE_TYPE_PNG));
    EXPECT_EQ(RunTool("identify -format '%w %h' " + Quoted(path)).out, std::to_string(w) + " " + std::to_string(h));
  }
  EXPECT_FALSE(image.Resample(0, 5, 1));
  CImage empty;
  EXPECT_FALSE(empty.Resample(5, 5, 1));
  // A tall strip turned into a wide one: both pictures are small, but the rows scaled across (the new width by
  // the old height) would be 64 GiB of floats. Refused, the picture kept.
  CImage strip;
  ASSERT_TRUE(strip.SetPixels(1, 65536, Bytes(size_t{65536} * 4, 0x80)));
  EXPECT_FALSE(strip.Resample(65536, 1, 1));
  EXPECT_EQ(strip.GetWidth(), 1u);
  EXPECT_EQ(strip.GetHeight(), 65536u);

  // A reduction averages: a 2 x 2 checker of black and white becomes one mid-grey pixel; a transparent pixel
  // lends no colour to its opaque neighbour.
  CImage checker;
  ASSERT_TRUE(checker.SetPixels(2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}));
  ASSERT_TRUE(checker.Resample(1, 1, 1));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(checker.Pixels()[c], 128, 1);
  CImage half;
  ASSERT_TRUE(half.SetPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 0}));
  ASSERT_TRUE(half.Resample(1, 1, 1));
  EXPECT_EQ(half.Pixels()[0], 255);
  EXPECT_EQ(half.Pixels()[1], 0);
  EXPECT_NEAR(half.Pixels()[3], 128, 1);
}

TEST(ImageNames, ExtensionsAndTypes) {
  const std::pair<const char*, int> types[] = {{"bmp", 1}, {"GIF", 2}, {"jpg", 3}, {"JPEG", 3}, {"Png", 4},
                                               {"pcx", 0}, {"", 0},    {"jpe", 0}, {"png ", 0}};
  for (auto [extension, type] : types) EXPECT_EQ(ImageTypeFromExtension(extension), type) << extension;
  EXPECT_EQ(ImageTypeFromExtension(nullptr), 0);

  const std::pair<const char*, const char*> extensions[] = {
      {"/home/a/picture.jpeg", "jpeg"}, {"picture.tar.gz", "gz"}, {"/a.b/picture", ""},
      {"/a/b/.hidden", "hidden"},       {"noextension", ""},       {"ends.with.", ""}};
  for (auto [path, extension] : extensions) EXPECT_EQ(GetFileExtension(path), extension) << path;

  const std::pair<Bytes, int> contents[] = {{{'B', 'M', 0}, 1},          {{'G', 'I', 'F', '8', '9'}, 2},
                                            {{0xFF, 0xD8, 0xFF}, 3},      {{0x89, 'P', 'N', 'G'}, 4},
                                            {{0x89, 'P', 'N'}, 0},        {{'F', 'W', 'S'}, 0}};
  for (const auto& [bytes, type] : contents) EXPECT_EQ(ImageTypeFromContent(bytes.data(), bytes.size()), type);
}

}  // namespace

// Fitting a picture into a box and replacing a bitmap of the movie by it.
#include "engine/export/image_replace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/document/records/bitmaps.h"
#include "engine/export/dispatch.h"
#include "engine/export/document_handle.h"
#include "platform/imaging/image.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/event_recorder.h"

namespace {

using namespace testing_support;

// A picture file of that size and type, in the folder.
std::string Picture(const CTempFolder& folder, const std::string& name, uint32_t width, uint32_t height, int type) {
  CImage image;
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  // Every fourth byte is an opaque alpha. The colour bytes vary (byte 5 is 35), so a re-encoded
  // file differs from its source.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) % 251);
  EXPECT_TRUE(image.SetPixels(width, height, std::move(rgba)));
  const std::string path = folder.Path() + "/" + name;
  EXPECT_TRUE(image.Save(path.c_str(), type));
  return path;
}

// The cases cut toward zero and never round up. For example, 0.999 with 3 gives 0.99, not 1.0, and
// 0.5 with 0 gives 0.
TEST(ImageReplace, CutDecimalsCutsWithoutRounding) {
  const struct {
    double value;
    int n;
    double cut;
  } cases[] = {{0.4567, 3, 0.45}, {1.0 / 3, 3, 0.33}, {0.25, 3, 0.25}, {0.999, 3, 0.99}, {2.0, 3, 2.0},
               {12.3456, 2, 12.3}, {0.5, 0, 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CutDecimals(c.value, c.n), c.cut) << c.value << " " << c.n;
}

TEST(ImageReplace, FitImageScalesDownOrKeepsThePicture) {
  CTempFolder folder;
  const std::string wide = Picture(folder, "wide.jpg", 400, 200, IMAGE_TYPE_JPG);
  const std::string small = Picture(folder, "small.png", 50, 50, IMAGE_TYPE_PNG);
  const std::string smallJpeg = Picture(folder, "small.jpeg", 50, 50, IMAGE_TYPE_JPG);
  // The scale is the smaller of box/width and box/height, and it is never applied above 1. For the
  // 400 x 200 picture in a box of 100, 0.25 and 0.5 give 100 x 50. A 50 x 50 picture in 100 stays
  // 50 x 50.
  const struct {
    std::string source;
    uint32_t box;
    uint32_t width, height;
    bool copied;  // the source bytes, unchanged
  } cases[] = {
      {wide, 100, 100, 50, false},     // 0.25 and 0.5: the smaller
      {small, 100, 50, 50, false},     // fits, re-encoded as JPEG
      {smallJpeg, 100, 50, 50, true},  // fits and is JPEG already
      {wide, 300, 300, 150, false},    // 0.75 and 1.5
  };
  for (const auto& c : cases) {
    // Width and height go in as the box and come back as the fitted size.
    uint32_t width = c.box, height = c.box;
    std::vector<uint8_t> out;
    ASSERT_TRUE(FitImage(c.source.c_str(), width, height, IMAGE_TYPE_JPG, out)) << c.source;
    EXPECT_EQ(width, c.width) << c.source;
    EXPECT_EQ(height, c.height) << c.source;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(MeasureImage(out.data(), out.size(), w, h));
    EXPECT_EQ(ImageTypeFromContent(out.data(), out.size()), IMAGE_TYPE_JPG);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // Only a JPEG that already fits is passed through byte for byte. The fitting PNG is still
    // re-encoded, because JPEG is asked for.
    EXPECT_EQ(out == ReadFile(c.source), c.copied) << c.source;
  }
  uint32_t width = 100, height = 100;
  const std::string written = folder.Path() + "/fitted.jpg";
  EXPECT_TRUE(FitImageFile(written.c_str(), wide.c_str(), width, height, IMAGE_TYPE_JPG));
  EXPECT_EQ(ImageTypeFromContent(ReadFile(written).data(), ReadFile(written).size()), IMAGE_TYPE_JPG);

  // The recorder collects error codes raised during the calls. The text file raises exactly one
  // error, code 20.
  CEventRecorder events;
  std::vector<uint8_t> out;
  const std::string text = folder.Write("picture.txt", {'h', 'i'});
  EXPECT_FALSE(FitImage(text.c_str(), width, height, IMAGE_TYPE_JPG, out));
  EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{20}));
  // A missing folder and a PNG cut off after its signature both fail. Their events are not
  // checked.
  EXPECT_FALSE(FitImage((folder.Path() + "/missing/a.png").c_str(), width, height, IMAGE_TYPE_JPG, out));
  const std::string broken = folder.Write("broken.png", {0x89, 'P', 'N', 'G'});
  EXPECT_FALSE(FitImage(broken.c_str(), width, height, IMAGE_TYPE_JPG, out));
}

// A replacing picture keeps its size and its pixels, however large against the stage (550 x 400 pixels): a JPEG
// goes in as its bytes, any other picture as 32-bit lossless rows, with premultiplied alpha when it has any.
TEST(ImageReplace, ReplacedBitmapsKeepThePicturesPixelsAtItsSize) {
  CTempFolder pictures;
  const std::string seeThrough = pictures.Path() + "/alpha.png";
  {
    CImage image;
    std::vector<uint8_t> rgba(size_t{700} * 500 * 4);
    // The alpha runs through 0 to 255 across the pixels, so the picture is partly see-through and
    // must be stored premultiplied.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? (i / 4) % 256 : (i * 7) % 251);
    ASSERT_TRUE(image.SetPixels(700, 500, std::move(rgba)));
    ASSERT_TRUE(image.Save(seeThrough.c_str(), IMAGE_TYPE_PNG));
  }
  // The expected codes list the three bitmaps, then the shape (2) and the end (0). Opaque non-JPEG
  // pictures turn all three into 20, and a picture with alpha turns them into 36. A JPEG makes ids
  // 1 and 2 code 21, while id 4 stays 35 with its alpha dropped.
  const struct {
    std::string picture;
    uint32_t width, height;
    std::vector<uint16_t> codes;  // of the saved movie
  } sources[] = {
      {Picture(pictures, "big.png", 1100, 400, IMAGE_TYPE_PNG), 1100, 400, {20, 20, 20, 2, 0}},
      {seeThrough, 700, 500, {36, 36, 36, 2, 0}},
      {Picture(pictures, "small.bmp", 40, 30, IMAGE_TYPE_BMP), 40, 30, {20, 20, 20, 2, 0}},
      {Picture(pictures, "photo.jpg", 3612, 268, IMAGE_TYPE_JPG), 3612, 268, {21, 21, 35, 2, 0}},
  };
  // The hand-built DefineBitsJPEG3 has id 4, an alpha offset of 2, the JPEG bytes FF D9, then a
  // zlib header as its alpha data.
  const Bytes jpeg3 = Tag(35, {4, 0, 2, 0, 0, 0, 0xFF, 0xD9, 0x78, 0x9C});
  for (const auto& source : sources) {
    SCOPED_TRACE(source.picture);
    CTempFolder folder;
    const std::string path = folder.Write(
        "m.swf", Movie({export_fixtures::Lossless(1, 4, 4), export_fixtures::DefineBits(2), jpeg3,
                        ShapeTag(3, Rect(0, 20, 0, 20)), export_fixtures::End()}));
    CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
    ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
    // Ids 1, 2 and 4 are the three bitmaps, each of a different tag type.
    for (const uint32_t id : {1u, 2u, 4u}) EXPECT_TRUE(ReplaceImageCharacter(handle, source.picture.c_str(), id)) << id;
    // The shape id returns true although nothing is replaced. Id 0 and a null picture return
    // false.
    EXPECT_TRUE(ReplaceImageCharacter(handle, source.picture.c_str(), 3));  // a shape: nothing replaced
    EXPECT_FALSE(ReplaceImageCharacter(handle, source.picture.c_str(), 0));
    EXPECT_FALSE(ReplaceImageCharacter(handle, nullptr, 1));
    EXPECT_EQ(handle->m_bModified, 1);
    const std::string saved = folder.Path() + "/saved.swf";
    ASSERT_TRUE(handle->Document()->SaveSwf(saved.c_str()));
    FreeDocumentHandle(handle);

    const Bytes file = ReadFile(saved);
    // Bytes 4 to 7 of an SWF header hold the file length, little-endian, so the saved length must
    // match the file's size.
    EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16 | uint32_t{file[7]} << 24, file.size());
    export_fixtures::Written written = export_fixtures::ReadWritten(saved);
    ASSERT_TRUE(written.doc);
    EXPECT_EQ(written.Codes(), source.codes);
    CImage original;
    const Bytes picture = ReadFile(source.picture);
    ASSERT_TRUE(original.Decode(picture.data(), picture.size(), IMAGE_TYPE_UNKNOWN));
    for (const uint32_t id : {1u, 2u, 4u}) {
      const TagRecord* record = written.doc->m_vecDictionary[id];
      ASSERT_NE(record, nullptr);
      if (const auto* lossless = dynamic_cast<const DefineBitsLosslessTag*>(record)) {
        EXPECT_EQ(lossless->m_nFormat, Lossless32Bit);
        EXPECT_EQ(std::make_pair(uint32_t{lossless->m_nWidth}, uint32_t{lossless->m_nHeight}),
                  std::make_pair(source.width, source.height));
        const std::vector<uint8_t>& argb = lossless->Data();
        const std::vector<uint8_t>& rgba = original.Pixels();
        ASSERT_EQ(argb.size(), rgba.size());
        // Every pixel as the picture has it, its colours premultiplied by its alpha.
        size_t wrong = 0;
        // Lossless data is stored A, R, G, B and the picture is R, G, B, A. Each colour is
        // premultiplied with rounding. Colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        for (size_t i = 0; i < rgba.size(); i += 4) {
          wrong += argb[i] != rgba[i + 3];
          for (int c = 0; c < 3; ++c) wrong += argb[i + 1 + c] != (rgba[i + c] * rgba[i + 3] + 127) / 255;
        }
        EXPECT_EQ(wrong, 0u) << id;
        continue;
      }
      // A JPEG is the file's bytes; a DefineBitsJPEG3 takes no alpha.
      const auto* bits = dynamic_cast<const DefineBitsTag*>(record);
      const auto* bits3 = dynamic_cast<const DefineBitsJpeg3Tag*>(record);
      ASSERT_TRUE(bits || bits3) << id;
      if (bits3) {
        // The replacing JPEG carries no alpha, so the JPEG3 keeps none even though it had some
        // before.
        EXPECT_TRUE(bits3->m_vecAlphaData.empty());
      }
      // Both tag kinds must hold exactly the picture file's bytes.
      EXPECT_EQ(bits ? bits->m_vecJpegData : bits3->m_vecJpegData, picture) << id;
    }
  }
}

// A DefineBitsJPEG2 of two streams (tables, then the image), as the engine exports it, is a picture that replaces
// a bitmap like any other.
TEST(ImageReplace, AJpegTheEngineExportedReplacesABitmap) {
  CTempFolder folder;
  const Bytes photo = ReadFile(Picture(folder, "photo.jpg", 24, 16, IMAGE_TYPE_JPG));
  // The body opens with character id 2, little-endian.
  Bytes body = {2, 0};
  const Bytes frame = {0xFF, 0xC0};
  // The tables part ends where the frame marker FF C0 begins. An end marker and a start marker are
  // inserted there, splitting the file into two streams.
  const auto sof = std::search(photo.begin(), photo.end(), frame.begin(), frame.end());
  ASSERT_NE(sof, photo.end());
  body.insert(body.end(), photo.begin(), sof);
  body.insert(body.end(), {0xFF, 0xD9, 0xFF, 0xD8});
  body.insert(body.end(), sof, photo.end());
  const std::string path = folder.Write("m.swf", Movie({export_fixtures::Lossless(1, 4, 4), Tag(21, body, true),
                                                       export_fixtures::End()}));
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
  ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
  const std::string exported = folder.Path() + "/image2.jpg";
  handle->Document()->SetOutputPath(exported.c_str());
  // Character 2 is written to the path set just before, as a JPEG file.
  ASSERT_EQ(ExportCharacter(*handle->Document(), 2), ExportStatus::Written);
  EXPECT_TRUE(ReplaceImageCharacter(handle, exported.c_str(), 1));
  const auto* replaced = dynamic_cast<const DefineBitsTag*>(handle->Document()->m_vecDictionary[1]);
  ASSERT_NE(replaced, nullptr);
  uint32_t w = 0, h = 0;
  // The replaced bitmap holds a JPEG that measures back to the source's 24 x 16.
  EXPECT_TRUE(MeasureImage(replaced->m_vecJpegData.data(), replaced->m_vecJpegData.size(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(24u, 16u));
  FreeDocumentHandle(handle);
}

}  // namespace

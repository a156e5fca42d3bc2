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
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) % 251);
  EXPECT_TRUE(image.SetPixels(width, height, std::move(rgba)));
  const std::string path = folder.Path() + "/" + name;
  EXPECT_TRUE(image.Save(path.c_str(), type));
  return path;
}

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
    EXPECT_EQ(out == ReadFile(c.source), c.copied) << c.source;
  }
  uint32_t width = 100, height = 100;
  const std::string written = folder.Path() + "/fitted.jpg";
  EXPECT_TRUE(FitImageFile(written.c_str(), wide.c_str(), width, height, IMAGE_TYPE_JPG));
  EXPECT_EQ(ImageTypeFromContent(ReadFile(written).data(), ReadFile(written).size()), IMAGE_TYPE_JPG);

  CEventRecorder events;
  std::vector<uint8_t> out;
  const std::string text = folder.Write("picture.txt", {'h', 'i'});
  EXPECT_FALSE(FitImage(text.c_str(), width, height, IMAGE_TYPE_JPG, out));
  EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{20}));
  EXPECT_FALSE(FitImage((folder.Path() + "/missing/a.png").c_str(), width, height, IMAGE_TYPE_JPG, out));
  const std::string broken = folder.Write("broken.png", {0x89, 'P', 'N', 'G'});
  EXPECT_FALSE(FitImage(broken.c_str(), width, height, IMAGE_TYPE_JPG, out));
}

TEST(ImageReplace, ReplacedBitmapsBecomeJpegRecordsOfTheFittedSize) {
  CTempFolder pictures;
  // The stage is 550 x 400 pixels.
  const struct {
    std::string picture;
    uint32_t width, height;
  } sources[] = {
      {Picture(pictures, "big.png", 1100, 400, IMAGE_TYPE_PNG), 550, 200},
      {Picture(pictures, "small.bmp", 40, 30, IMAGE_TYPE_BMP), 40, 30},
      {Picture(pictures, "anim.gif", 600, 1600, IMAGE_TYPE_GIF), 150, 400},
      {Picture(pictures, "photo.jpg", 20, 10, IMAGE_TYPE_JPG), 20, 10},
  };
  const Bytes jpeg3 = Tag(35, {4, 0, 2, 0, 0, 0, 0xFF, 0xD9, 0x78, 0x9C});
  for (const auto& source : sources) {
    CTempFolder folder;
    const std::string path = folder.Write(
        "m.swf", Movie({export_fixtures::Lossless(1, 4, 4), export_fixtures::DefineBits(2), jpeg3,
                        ShapeTag(3, Rect(0, 20, 0, 20)), export_fixtures::End()}));
    CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
    ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
    for (const uint32_t id : {1u, 2u, 4u}) {
      EXPECT_TRUE(ReplaceImageCharacter(handle, source.picture.c_str(), id)) << source.picture << " " << id;
    }
    EXPECT_TRUE(ReplaceImageCharacter(handle, source.picture.c_str(), 3));  // a shape: nothing replaced
    EXPECT_FALSE(ReplaceImageCharacter(handle, source.picture.c_str(), 0));
    EXPECT_FALSE(ReplaceImageCharacter(handle, nullptr, 1));
    EXPECT_EQ(handle->m_bModified, 1);
    const std::string saved = folder.Path() + "/saved.swf";
    ASSERT_TRUE(handle->Document()->SaveSwf(saved.c_str()));
    FreeDocumentHandle(handle);

    const Bytes file = ReadFile(saved);
    EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16 | uint32_t{file[7]} << 24, file.size());
    export_fixtures::Written written = export_fixtures::ReadWritten(saved);
    ASSERT_TRUE(written.doc);
    EXPECT_EQ(written.Codes(), (std::vector<uint16_t>{21, 21, 35, 2, 0}));
    for (const uint32_t id : {1u, 2u, 4u}) {
      const TagRecord* record = written.doc->m_vecDictionary[id];
      ASSERT_NE(record, nullptr);
      const auto* bits = dynamic_cast<const DefineBitsTag*>(record);
      const auto* bits3 = dynamic_cast<const DefineBitsJpeg3Tag*>(record);
      const std::vector<uint8_t>& data = bits ? bits->m_vecJpegData : bits3->m_vecJpegData;
      if (bits3) {
        EXPECT_TRUE(bits3->m_vecAlphaData.empty());
      }
      uint32_t w = 0, h = 0;
      ASSERT_TRUE(MeasureImage(data.data(), data.size(), w, h));
      EXPECT_EQ(ImageTypeFromContent(data.data(), data.size()), IMAGE_TYPE_JPG);
      EXPECT_EQ(w, source.width) << source.picture;
      EXPECT_EQ(h, source.height) << source.picture;
    }
  }
}

// A DefineBitsJPEG2 of two streams (tables, then the image), as the engine exports it, is a picture that replaces
// a bitmap like any other.
TEST(ImageReplace, AJpegTheEngineExportedReplacesABitmap) {
  CTempFolder folder;
  const Bytes photo = ReadFile(Picture(folder, "photo.jpg", 24, 16, IMAGE_TYPE_JPG));
  Bytes body = {2, 0};
  const Bytes frame = {0xFF, 0xC0};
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
  ASSERT_EQ(ExportCharacter(*handle->Document(), 2), ExportStatus::Written);
  EXPECT_TRUE(ReplaceImageCharacter(handle, exported.c_str(), 1));
  const auto* replaced = dynamic_cast<const DefineBitsTag*>(handle->Document()->m_vecDictionary[1]);
  ASSERT_NE(replaced, nullptr);
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(MeasureImage(replaced->m_vecJpegData.data(), replaced->m_vecJpegData.size(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(24u, 16u));
  FreeDocumentHandle(handle);
}

}  // namespace

// The standalone SWF file of a bitmap: the bitmap on a rectangle shape of its size that fills with it.
#include <algorithm>
#include <vector>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codes.h"
#include "engine/export/native_image.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/swf_export.h"
#include "platform/imaging/image.h"

namespace {

// The pixel size of a bitmap; 0 x 0 when it cannot be measured.
void BitmapSize(const CInputScript& doc, const TagRecord& bitmap, uint32_t& width, uint32_t& height) {
  width = height = 0;
  if (bitmap.Code() == TagDefineBitsLossless || bitmap.Code() == TagDefineBitsLossless2) {
    uint16_t w = 0, h = 0;
    if (ReadPixelSize(doc, bitmap, w, h)) width = w, height = h;
    return;
  }
  // The JPEG kinds as their native export writes them (PNG and GIF data included).
  const std::vector<uint8_t> picture = NativeJpegBytes(doc, bitmap);
  if (picture.empty()) return;
  MeasureImage(picture.data(), picture.size(), width, height);
}

// The edges of one side of the rectangle: a straight line of `length` twips, cut into pieces an edge record can
// hold (deltas of at most 65 535 twips, so its NumBits fits its 4 bits).
void AddSide(std::vector<ShapeRecordItem>& records, int64_t length, bool vertical) {
  constexpr int64_t kMaxDelta = 65535;
  int64_t left = length;
  do {
    const int64_t piece = std::clamp(left, -kMaxDelta, kMaxDelta);
    left -= piece;
    StraightEdgeRecord edge;
    edge.m_bVertical = vertical ? 1 : 0;
    (vertical ? edge.m_nDeltaY : edge.m_nDeltaX) = static_cast<int32_t>(piece);
    const int bits = static_cast<int>(CountSBits(static_cast<int32_t>(piece))) - 2;
    edge.m_nNumBits = static_cast<uint8_t>(std::max(bits, vertical ? 1 : 0));
    records.emplace_back(edge);
  } while (left != 0);
}

// A DefineShape2 of `width` x `height` twips filled with the bitmap, repeated at 20 twips a pixel.
TagPtr ImageShape(uint16_t shapeId, uint16_t bitmapId, int64_t width, int64_t height) {
  auto shape = NewRecord<DefineShapeTag>(TagDefineShape2);
  shape->m_nCharacterID = shapeId;
  shape->m_Bounds = StageRect(0, width, 0, height);
  FillStyleRecord fill;
  fill.m_nType = FillRepeatingBitmap;
  fill.m_nBitmapID = bitmapId;
  fill.m_Matrix.m_bHasScale = 1;
  fill.m_Matrix.m_nScaleX = fill.m_Matrix.m_nScaleY = 20 << 16;
  shape->m_Shape.m_vecFillStyles.push_back(fill);
  shape->m_Shape.m_nFillBits = 1;
  StyleChangeRecord start;
  start.m_bStateFillStyle1 = 1;
  start.m_nFillStyle1 = 1;
  std::vector<ShapeRecordItem>& records = shape->m_Shape.m_vecRecords;
  records.emplace_back(start);
  AddSide(records, width, false);
  AddSide(records, height, true);
  AddSide(records, -width, false);
  AddSide(records, -height, true);
  return shape;
}

}  // namespace

ExportStatus ExportImageSwf(CInputScript& doc, uint32_t bitmapId, const std::string& path) {
  const TagRecord* bitmap = bitmapId <= 0xFFFF ? doc.m_vecDictionary[bitmapId] : nullptr;
  if (!bitmap) return ExportStatus::NoCharacter;
  switch (bitmap->Code()) {
    case TagDefineBits: case TagDefineBitsJPEG2: case TagDefineBitsJPEG3: case TagDefineBitsLossless:
    case TagDefineBitsLossless2:
      break;
    default:
      return ExportStatus::NotExportable;
  }
  uint32_t width = 0, height = 0;
  BitmapSize(doc, *bitmap, width, height);
  const int64_t twipsWide = int64_t{width} * 20, twipsHigh = int64_t{height} * 20;
  CScratchMovie movie(doc, 0, StageRect(0, twipsWide, 0, twipsHigh), doc.m_MovieHeader.m_nFrameRate, 1);
  movie.AddBackground();
  movie.AddCharacter(*bitmap);
  // The shape takes the id after the bitmap's, or 1 when that would wrap.
  const uint16_t shapeId = bitmapId == 0xFFFF ? 1 : static_cast<uint16_t>(bitmapId + 1);
  movie.Add(ImageShape(shapeId, static_cast<uint16_t>(bitmapId), twipsWide, twipsHigh));
  movie.Place(shapeId, 1, 1, true);
  movie.ShowFrame();
  movie.End();
  CreateFolders(path.c_str());
  return movie.Save(path);
}

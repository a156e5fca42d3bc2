// Standalone SWF files of shapes, morph shapes and bitmaps, and the library form of bitmap-filled shapes.
#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codes.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/swf_export.h"

namespace {

constexpr int kMorphFrames = 100;
constexpr uint16_t kMorphRatioStep = 655;

// A shape on a stage of its own size. Shown alone it is moved so that its bounds fill the stage (a shape drawn
// away from 0, 0 would otherwise lie partly or wholly off it); as a library asset it keeps its own coordinates, so
// the imported symbol's registration point is the character's origin.
ExportStatus ExportOneShape(CInputScript& doc, const TagRecord& shape, bool fillStage = true) {
  RectRecord bounds;
  if (!ReadCharacterRect(doc, shape, bounds)) return ExportStatus::Unreadable;
  const int64_t width = int64_t{bounds.m_nXMax} - bounds.m_nXMin;
  const int64_t height = int64_t{bounds.m_nYMax} - bounds.m_nYMin;
  if (!fillStage) return ExportOneFrame(doc, shape, StageRect(0, width, 0, height));
  return ExportOneFrame(doc, shape, StageRect(0, width, 0, height), {.x = -bounds.m_nXMin, .y = -bounds.m_nYMin});
}

// A morph stepping through its ratios in `frames` frames, `step` apart (the last frame at most 65535).
ExportStatus ExportOneMorph(CInputScript& doc, const TagRecord& morph, uint8_t version, int frames = kMorphFrames,
                            double step = kMorphRatioStep) {
  RectRecord start, end;
  if (!ReadCharacterRect(doc, morph, start) || !ReadMorphEndRect(doc, morph, end)) return ExportStatus::Unreadable;
  const RectRecord stage = StageRect(std::min(start.m_nXMin, end.m_nXMin), std::max(start.m_nXMax, end.m_nXMax),
                                     std::min(start.m_nYMin, end.m_nYMin), std::max(start.m_nYMax, end.m_nYMax));
  CScratchMovie movie(doc, version, stage, DoubledFrameRate(doc.m_MovieHeader.m_nFrameRate), frames);
  movie.AddBackground();
  movie.AddJpegTables();
  movie.AddDependencies(morph.m_nCharacterID);
  movie.AddCharacter(morph);
  for (int i = 0; i < frames; ++i) {
    auto place = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
    place->m_nDepth = 1;
    place->m_nHasRatio = PlaceObject2Tag::kHasRatio;
    place->m_nHasClipDepth = PlaceObject2Tag::kHasClipDepth;
    place->m_nRatio = static_cast<uint16_t>(std::min(std::lround(step * i), 65535L));
    if (i == 0) {
      place->m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
      place->m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
      place->m_nCharacterID = morph.m_nCharacterID;
      place->m_Matrix.m_nTranslateX = 20;
      place->m_Matrix.m_nTranslateY = 20;
    } else {
      place->m_nMove = PlaceObject2Tag::kMove;
    }
    movie.Add(place);
    movie.ShowFrame();
  }
  movie.End();
  return movie.Save(doc.MakeOutputFileName("morph", morph.m_nCharacterID, "swf"));
}

// The fill styles of a shape in the order they are declared: the main list, then the new styles of its
// style-change records.
template <class Visit>
void ForEachFillStyle(const DefineShapeTag& shape, Visit visit) {
  for (const FillStyleRecord& style : shape.m_Shape.m_vecFillStyles) {
    if (visit(style)) return;
  }
  for (const ShapeRecordItem& item : shape.m_Shape.m_vecRecords) {
    const auto* change = std::get_if<StyleChangeRecord>(&item);
    if (!change || !change->m_bStateNewStyles) continue;
    for (const FillStyleRecord& style : change->m_vecFillStyles) {
      if (visit(style)) return;
    }
  }
}

const DefineShapeTag* ShapeOf(const CInputScript& doc, uint32_t id) {
  if (id == 0 || id > 0xFFFF) return nullptr;
  return dynamic_cast<const DefineShapeTag*>(doc.m_vecDictionary[id]);
}


}  // namespace

ExportStatus ExportShapeSwf(CInputScript& doc, const TagRecord& shape) { return ExportOneShape(doc, shape); }

ExportStatus ExportShape4Swf(CInputScript& doc, const TagRecord& shape) { return ExportOneShape(doc, shape); }

ExportStatus ExportMorphSwf(CInputScript& doc, const TagRecord& morph) { return ExportOneMorph(doc, morph, 6); }

ExportStatus ExportShapeAssetForLibrary(CInputScript& doc, uint32_t shapeId) {
  const TagRecord* shape = shapeId <= 0xFFFF ? doc.m_vecDictionary[shapeId] : nullptr;
  if (!shape) return ExportStatus::NoCharacter;
  return ExportOneShape(doc, *shape, false);
}

ExportStatus ExportMorphForLibrary(CInputScript& doc, uint32_t morphId) {
  const TagRecord* morph = morphId <= 0xFFFF ? doc.m_vecDictionary[morphId] : nullptr;
  if (!morph) return ExportStatus::NoCharacter;
  return ExportOneMorph(doc, *morph, morph->Code() == TagDefineMorphShape ? 6 : 0, kLibraryMorphFrames,
                        65535.0 / (kLibraryMorphFrames - 1));
}

ExportStatus ExportMorph2Swf(CInputScript& doc, const TagRecord& morph) { return ExportOneMorph(doc, morph, 0); }

uint16_t GetShapeBitmapId(const CInputScript& doc, uint32_t shapeId) {
  const DefineShapeTag* shape = ShapeOf(doc, shapeId);
  if (!shape) return 0;
  uint16_t found = 0;
  ForEachFillStyle(*shape, [&](const FillStyleRecord& style) {
    if (style.m_nBitmapID == 0 || style.m_nBitmapID == 0xFFFF) return false;
    found = style.m_nBitmapID;
    return true;
  });
  return found;
}

ExportStatus ExportShapeForLibrary(CInputScript& doc, uint32_t shapeId) {
  const DefineShapeTag* shape = ShapeOf(doc, shapeId);
  if (!shape) return shapeId != 0 && shapeId <= 0xFFFF && doc.m_vecDictionary[shapeId]
                        ? ExportStatus::NotExportable
                        : ExportStatus::NoCharacter;
  // A DefineShape2 with the fills and without the outlines: its styles come in a first style-change record.
  auto rebuilt = NewRecord<DefineShapeTag>(TagDefineShape2);
  rebuilt->m_nCharacterID = shape->m_nCharacterID;
  rebuilt->m_Bounds = shape->m_Bounds;
  rebuilt->m_Shape.m_nFillBits = shape->m_Shape.m_nFillBits;
  rebuilt->m_Shape.m_nLineBits = shape->m_Shape.m_nLineBits;
  std::vector<ShapeRecordItem>& records = rebuilt->m_Shape.m_vecRecords;
  if (!shape->m_Shape.m_vecFillStyles.empty()) {
    StyleChangeRecord styles;
    styles.m_bStateNewStyles = 1;
    styles.m_vecFillStyles = shape->m_Shape.m_vecFillStyles;
    styles.m_nNewFillBits = shape->m_Shape.m_nFillBits;
    styles.m_nNewLineBits = shape->m_Shape.m_nLineBits;
    records.emplace_back(std::move(styles));
  }
  for (const ShapeRecordItem& item : shape->m_Shape.m_vecRecords) {
    records.push_back(item);
    if (auto* change = std::get_if<StyleChangeRecord>(&records.back())) change->m_vecLineStyles.clear();
  }
  CScratchMovie movie(doc, 0, shape->m_Bounds, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.AddBackground();
  movie.AddJpegTables();
  movie.AddDependencies(shape->m_nCharacterID);
  movie.Add(rebuilt);
  movie.Place(shape->m_nCharacterID, 0, 0);
  movie.ShowFrame();
  movie.End();
  return movie.Save(doc.MakeOutputFileName("shape", shapeId, "swf"));
}

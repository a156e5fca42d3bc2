// The boxes library items are placed by: exact twips, an asset's own offset, a symbol's first frame through its
// placements, the Up state of a button, and what the rebuild holds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/export/item_box.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;

MatrixRecord Scaled(double sx, double sy, int32_t tx, int32_t ty) {
  MatrixRecord m = Translation(tx, ty);
  m.m_bHasScale = 1;
  m.m_nScaleX = static_cast<int32_t>(std::lround(sx * 65536));
  m.m_nScaleY = static_cast<int32_t>(std::lround(sy * 65536));
  return m;
}

struct Box {
  bool set;
  double xmin, xmax, ymin, ymax, cx, cy;
};

Box Of(CItemBoxes& boxes, uint16_t id) {
  const ItemBox& b = boxes.Of(id);
  EXPECT_TRUE(b.m_bMeasured) << id;
  return {b.m_bSet, b.m_fXMin, b.m_fXMax, b.m_fYMin, b.m_fYMax, b.CentreX(), b.CentreY()};
}

void ExpectBox(const Box& got, const Box& want, const char* what) {
  EXPECT_EQ(got.set, want.set) << what;
  for (auto [g, w] : {std::pair{got.xmin, want.xmin}, {got.xmax, want.xmax}, {got.ymin, want.ymin},
                      {got.ymax, want.ymax}, {got.cx, want.cx}, {got.cy, want.cy}}) {
    EXPECT_NEAR(g, w, 1e-9) << what;
  }
}

TEST(ItemBoxes, MeasureWhatTheItemShowsInItsFirstFrame) {
  // Shape 1 of 0.05 to 10.35 px; sprite 2 places it twice in its first frame (once scaled, once removed again
  // before the frame shows) and shape 3 only in its second; sprite 4 nests sprite 2 moved; button 5 shows shape 3
  // in Up and shape 1 in Over only; sprite 6 shows nothing; sprite 7 counts no frame and places shape 1 unshown.
  const Bytes movie = Movie({
      ShapeTag(1, Rect(1, 207, -20, 20)), ShapeTag(3, Rect(0, 2000, 0, 2000)),
      SpriteTag(2, {PlaceTag(1, 1, Scaled(2, 1, 200, 0)), PlaceTag(1, 2, Translation(4000, 0)), Remove2Tag(2),
                    kShowFrameTag, PlaceTag(3, 3), kShowFrameTag, kEndTag}, 2),
      SpriteTag(4, {PlaceTag(2, 1, Translation(-200, 400)), kShowFrameTag, kEndTag}),
      ButtonTag(5, {{0x01, 3, Translation(20, 20)}, {0x02, 1, Translation(10000, 0)}}),
      SpriteTag(6, {kShowFrameTag, kEndTag}), SpriteTag(7, {PlaceTag(1, 1), kEndTag}, 0), kShowFrameTag, kEndTag});
  const Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  CItemBoxes boxes(*loaded.doc);
  ExpectBox(Of(boxes, 1), {true, 0.05, 10.35, -1, 1, 5.2, 0}, "a shape: its own twips, not whole pixels");
  ExpectBox(Of(boxes, 2), {true, 10.1, 30.7, -1, 1, 20.4, 0}, "a sprite: its first frame through the matrix");
  ExpectBox(Of(boxes, 4), {true, 0.1, 20.7, 19, 21, 10.4, 20}, "a nested sprite");
  ExpectBox(Of(boxes, 5), {true, 1, 101, 1, 101, 51, 51}, "a button: its Up state");
  ExpectBox(Of(boxes, 6), {false, 0, 0, 0, 0, 0, 0}, "an empty sprite: its registration point");
  ExpectBox(Of(boxes, 7), {false, 0, 0, 0, 0, 0, 0}, "a sprite of no frames: what it places never shows");
  ExpectBox(Of(boxes, 9), {false, 0, 0, 0, 0, 0, 0}, "no definition");

  // What the rebuild has no item for is not in a symbol's frame.
  CItemBoxes held(*loaded.doc);
  held.SetHeld([](uint16_t id) { return id != 1; });
  ExpectBox(Of(held, 2), {false, 0, 0, 0, 0, 0, 0}, "a sprite of items not held");
}

TEST(ItemBoxes, AMorphAssetHoldsItsStartShapeOnePixelIn) {
  ItemBox morph;
  morph.m_bSet = true;
  morph.m_fXMax = 10;
  morph.m_fYMax = 4;
  morph.m_fOriginX = morph.m_fOriginY = 1;
  EXPECT_DOUBLE_EQ(morph.CentreX(), 6);
  EXPECT_DOUBLE_EQ(morph.CentreY(), 3);
  // The element sits the asset's offset back, through its matrix, so the morph shows where the movie has it.
  double x = 0, y = 0;
  ElementTranslation(morph, Scaled(2, 3, 100, 200), x, y);
  EXPECT_DOUBLE_EQ(x, 5 - 2);
  EXPECT_DOUBLE_EQ(y, 10 - 3);
}

TEST(ItemBoxes, ASpriteThatPlacesItselfEnds) {
  const Bytes movie = Movie({ShapeTag(1, Rect(0, 200, 0, 200)),
                             SpriteTag(2, {PlaceTag(2, 1), PlaceTag(1, 2), kShowFrameTag, kEndTag}), kShowFrameTag,
                             kEndTag});
  const Loaded loaded = LoadBytes(movie);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  CItemBoxes boxes(*loaded.doc);
  ExpectBox(Of(boxes, 2), {true, 0, 10, 0, 10, 5, 5}, "the cycle adds nothing");
}

}  // namespace

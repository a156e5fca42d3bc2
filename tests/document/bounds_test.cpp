// Bounds of buttons and sprites, and the decomposition of placement matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/sprite.h"
#include "engine/document/bounds.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;

const Bytes& kEnd = kEndTag;
const Bytes& kShow = kShowFrameTag;

// Lists a rectangle as xmin, xmax, ymin, ymax, the order in which every expected vector in this
// file is written.
std::vector<int32_t> Values(const RectRecord& r) { return {r.m_nXMin, r.m_nXMax, r.m_nYMin, r.m_nYMax}; }

// Stores each real factor as 16.16 fixed point, truncated toward zero, so 0.5 becomes 32768 and -1
// becomes -65536. The scale flag is set only when a factor differs from 1, and the rotate flag
// only when a skew is nonzero, so Matrix(1, 1, 0, 0, x, y) carries a translation alone.
MatrixRecord Matrix(double scaleX, double scaleY, double skew0, double skew1, int32_t x = 0, int32_t y = 0) {
  MatrixRecord m;
  m.m_bHasScale = scaleX != 1 || scaleY != 1;
  m.m_nScaleX = static_cast<int32_t>(scaleX * 65536);
  m.m_nScaleY = static_cast<int32_t>(scaleY * 65536);
  m.m_bHasRotate = skew0 != 0 || skew1 != 0;
  m.m_nRotateSkew0 = static_cast<int32_t>(skew0 * 65536);
  m.m_nRotateSkew1 = static_cast<int32_t>(skew1 * 65536);
  m.m_nTranslateX = x;
  m.m_nTranslateY = y;
  return m;
}

// A load that does not finish is recorded as a non-fatal failure, and the document is returned
// either way, so the test body goes on.
std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags) {
  Loaded loaded = LoadBytes(Movie(tags));
  EXPECT_EQ(loaded.result, LoadResult::Loaded);
  return std::move(loaded.doc);
}

// One row holds a name for failure messages, the matrix, the expected scales and the two expected
// angles in degrees.
struct DecomposeCase {
  const char* name;
  MatrixRecord matrix;
  double scaleX, scaleY, rotate0, rotate1;
};

// Scales come out as magnitudes. The mirrored rows keep scale 1 and show the flip as a 180-degree
// angle on the flipped axis. The quarter turn has scale fields of 0 and still gets scale 1,
// because its skew fields carry the length.
TEST(DecomposeMatrix, ScalesAndAngles) {
  const DecomposeCase cases[] = {
      {"identity", Matrix(1, 1, 0, 0), 1, 1, 0, 0},
      {"scale only", Matrix(2, 0.5, 0, 0), 2, 0.5, 0, 0},
      {"mirrored x", Matrix(-1, 1, 0, 0), 1, 1, 180, 0},
      {"quarter turn", Matrix(0, 0, 1, -1), 1, 1, 90, 90},
      {"mirrored y, skew", Matrix(1, -1, 0, 0), 1, 1, 0, 180},
      // A scale of 0 hides an instance; its angles are 0, never not-a-number.
      {"scale 0", Matrix(0, 0, 0, 0), 0, 0, 0, 0},
  };
  for (const DecomposeCase& c : cases) {
    // Every output starts at -1, a value no row expects, so a row fails if the call leaves any
    // output unset.
    double sx = -1, sy = -1, r0 = -1, r1 = -1;
    DecomposeMatrix(&c.matrix, sx, sy, r0, r1);
    EXPECT_NEAR(sx, c.scaleX, 1e-6) << c.name;
    EXPECT_NEAR(sy, c.scaleY, 1e-6) << c.name;
    EXPECT_NEAR(r0, c.rotate0, 1e-4) << c.name;
    EXPECT_NEAR(r1, c.rotate1, 1e-4) << c.name;
  }
  // With no matrix, all four outputs must be left alone. Passing one variable for all of them
  // checks this in a single comparison.
  double untouched = 7;
  DecomposeMatrix(nullptr, untouched, untouched, untouched, untouched);
  EXPECT_EQ(untouched, 7);
}

TEST(TransformBounds, MovesScalesAndTurns) {
  RectRecord r = Rect(0, 100, 0, 50);
  MatrixRecord move = Matrix(1, 1, 0, 0, 100, 200);
  // Moving by (100, 200) turns (0..100, 0..50) into (100..200, 200..250), and the return value 1
  // reports success.
  ASSERT_EQ(TransformBounds(&r, &move), 1);
  EXPECT_EQ(Values(r), std::vector<int32_t>({100, 200, 200, 250}));
  r = Rect(-10, 10, -20, 20);
  MatrixRecord twice = Matrix(2, 2, 0, 0);
  TransformBounds(&r, &twice);
  EXPECT_EQ(Values(r), std::vector<int32_t>({-20, 20, -40, 40}));
  r = Rect(-10, 10, -20, 20);
  // A zero scale sends every corner to the translation, so the box shrinks to the point (5, 6).
  MatrixRecord zero = Matrix(0, 0, 0, 0, 5, 6);
  TransformBounds(&r, &zero);
  EXPECT_EQ(Values(r), std::vector<int32_t>({5, 5, 6, 6}));
  r = Rect(1, 2, 3, 4);
  // No matrix counts as identity, so the call succeeds and the rectangle is unchanged. A missing
  // rectangle returns 0.
  EXPECT_EQ(TransformBounds(&r, nullptr), 1);
  EXPECT_EQ(Values(r), std::vector<int32_t>({1, 2, 3, 4}));
  EXPECT_EQ(TransformBounds(nullptr, &move), 0);
}

TEST(ButtonBounds, LeadingUpRecordsAndTheFirstOtherState) {
  const MatrixRecord none = Matrix(1, 1, 0, 0);
  // Button 10 unites its up record, shape 1 moved 10 right to (10..110, 0..100), with its over
  // record, shape 2 at (-50..0, 0..10), giving (-50, 110, 0, 100). The down record's far larger
  // shape 3 is left out.
  auto doc = Load({ShapeTag(1, Rect(0, 100, 0, 100)), ShapeTag(2, Rect(-50, 0, 0, 10)),
                   ShapeTag(3, Rect(0, 1000, 0, 1000)),
                   ButtonTag(10, {{0x01, 1, Matrix(1, 1, 0, 0, 10, 0)}, {0x02, 2, none}, {0x04, 3, none}}),
                   ButtonTag(11, {}), ButtonTag(12, {{0x08, 1, none}}, true), kShow, kEnd});
  RectRecord out;
  ASSERT_EQ(GetButtonBounds(*doc, doc->m_vecDictionary[10], &out), 1);
  EXPECT_EQ(Values(out), std::vector<int32_t>({-50, 110, 0, 100}));
  GetButtonBounds(*doc, doc->m_vecDictionary[11], &out);
  // With no records nothing is united, so the rectangle keeps its starting extremes: 65535 for
  // each min and -65535 for each max.
  EXPECT_EQ(Values(out), std::vector<int32_t>({65535, -65535, 65535, -65535}));
  // Button 12 has a single record, and its bounds are those of shape 1, unmoved.
  GetButtonBounds(*doc, doc->m_vecDictionary[12], &out);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 100, 0, 100}));
  EXPECT_EQ(GetButtonBounds(*doc, nullptr, &out), 0);
  // The catalogue files the same bounds.
  ASSERT_EQ(doc->m_Items.m_vecButtons.size(), 3u);
  // Button 10 is the first catalogued button, and its item holds the same -50 and 110.
  EXPECT_EQ(doc->m_Items.m_vecButtons[0]->m_nXmin, -50);
  EXPECT_EQ(doc->m_Items.m_vecButtons[0]->m_nXmax, 110);
}

TEST(SpriteBounds, FirstFramesOnly) {
  const MatrixRecord at = Matrix(1, 1, 0, 0, 100, 200);
  auto doc = Load({ShapeTag(1, Rect(0, 10, 0, 10)), SpriteTag(5, {kShow, PlaceTag(1, 1, at), kShow, kEnd}, 2),
                   SpriteTag(6, {kShow, kEnd}, 1), kShow, kEnd});
  RectRecord out;
  // The placement of shape 1 at (100, 200) comes after the first show frame, yet it counts when
  // the last argument is 0, giving (100..110, 200..210).
  ASSERT_EQ(GetSpriteBounds(*doc, doc->m_vecDictionary[5], &out, 0), 1);
  EXPECT_EQ(Values(out), std::vector<int32_t>({100, 110, 200, 210}));
  // With 1 as the last argument, the same sprite gives all zeros, and so does sprite 6, which
  // places nothing.
  GetSpriteBounds(*doc, doc->m_vecDictionary[5], &out, 1);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 0, 0, 0}));
  GetSpriteBounds(*doc, doc->m_vecDictionary[6], &out, 0);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 0, 0, 0}));
  // The output is preset to ones, so the test shows that a missing sprite clears it to zeros as
  // well as returning 0.
  out = Rect(1, 1, 1, 1);
  EXPECT_EQ(GetSpriteBounds(*doc, nullptr, &out, 0), 0);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 0, 0, 0}));
  EXPECT_EQ(GetSpriteBounds(*doc, doc->m_vecDictionary[5], nullptr, 0), 0);
}

// Characters that place themselves, directly or through each other, are measured once and the walk ends.
TEST(SpriteBounds, CyclesEnd) {
  const MatrixRecord none = Matrix(1, 1, 0, 0);
  // Sprite 5 places shape 1 and also places itself, moved by (50, 50). The self placement adds
  // nothing, so the bounds stay those of shape 1, (0..10, 0..10).
  auto doc = Load({ShapeTag(1, Rect(0, 10, 0, 10)),
                   SpriteTag(5, {PlaceTag(1, 1, none), PlaceTag(5, 2, Matrix(1, 1, 0, 0, 50, 50)), kShow, kEnd}, 1),
                   ButtonTag(9, {{0x01, 1, none}, {0x01, 9, none}, {0x02, 8, none}}), ButtonTag(8, {{0x02, 9, none}}),
                   kShow, kEnd});
  RectRecord out;
  GetSpriteBounds(*doc, doc->m_vecDictionary[5], &out, 0);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 10, 0, 10}));
  // Button 9 places itself and button 8, and button 8 places button 9 back. Both walks end, and
  // both give the edges of shape 1.
  GetButtonBounds(*doc, doc->m_vecDictionary[9], &out);
  EXPECT_EQ(out.m_nXMin, 0);
  GetButtonBounds(*doc, doc->m_vecDictionary[8], &out);
  EXPECT_EQ(out.m_nXMax, 10);
}

// Sprites (and buttons) that each place the one before twice: the paths through them double at every level,
// the measurements do not. The catalogue's bounds and a later measurement agree.
TEST(Bounds, DoublingNestingIsMeasuredOnce) {
  struct Case {
    const char* name;
    Bytes movie;
    bool buttons;
  };
  const Case cases[] = {{"sprites", DoublingSpritesMovie(40), false}, {"buttons", DoublingButtonsMovie(40), true}};
  for (const Case& c : cases) {
    Loaded loaded = LoadBytes(c.movie);
    ASSERT_EQ(loaded.result, LoadResult::Loaded) << c.name;
    const CInputScript& doc = *loaded.doc;
    // Each level adds the 10 twips its second placement is moved by.
    const std::vector<int32_t> expected = {0, 100 + 10 * 40, 0, 100};
    RectRecord out;
    if (c.buttons) {
      ASSERT_EQ(doc.m_Items.m_vecButtons.size(), 40u);
      const CFlashButton& top = *doc.m_Items.m_vecButtons.back();
      EXPECT_EQ(std::vector<int32_t>({top.m_nXmin, top.m_nXmax, top.m_nYmin, top.m_nYmax}), expected) << c.name;
      // Character 41 is the top of the chain, the level described by the last catalogue item.
      GetButtonBounds(doc, doc.m_vecDictionary[41], &out);
    } else {
      ASSERT_EQ(doc.m_Items.m_vecSprites.size(), 40u);
      const CFlashSprite& top = *doc.m_Items.m_vecSprites.back();
      EXPECT_EQ(std::vector<int32_t>({top.m_nXmin, top.m_nXmax, top.m_nYmin, top.m_nYmax}), expected) << c.name;
      GetSpriteBounds(doc, doc.m_vecDictionary[41], &out, 0);
    }
    EXPECT_EQ(Values(out), expected) << c.name;
  }
}

// What was measured before a character it places was defined is measured again once it is.
TEST(Bounds, LaterDefinitionsAreMeasured) {
  const MatrixRecord none = Matrix(1, 1, 0, 0);
  // Sprite 5 places shape 6 before the tag that defines it. Sprite 7, which places sprite 5, comes
  // after that tag.
  auto doc = Load({ShapeTag(1, Rect(0, 10, 0, 10)), SpriteTag(5, {PlaceTag(1, 1, none), PlaceTag(6, 2, none), kShow, kEnd}),
                   ShapeTag(6, Rect(0, 500, 0, 20)), SpriteTag(7, {PlaceTag(5, 1, none), kShow, kEnd}), kShow, kEnd});
  const auto& sprites = doc->m_Items.m_vecSprites;
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->m_nXmax, 10);   // shape 6 did not exist yet
  EXPECT_EQ(sprites[1]->m_nXmax, 500);  // it did when sprite 7 was measured
  RectRecord out;
  // Measured now that shape 6 is known, sprite 5 spans the (0..500, 0..20) of shape 6, unlike the
  // bounds it was given when catalogued.
  GetSpriteBounds(*doc, doc->m_vecDictionary[5], &out, 0);
  EXPECT_EQ(Values(out), std::vector<int32_t>({0, 500, 0, 20}));
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(doc->m_vecDictionary[5]);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(Values(sprite->m_Bounds), std::vector<int32_t>({0, 10, 0, 10}));  // what the catalogue stored
}

}  // namespace

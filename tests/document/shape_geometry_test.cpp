// Shape geometry: edges in absolute twips with the styles in force, new style lists numbered after the earlier
// ones, morph end edges with the styles of their start edges.
#include <gtest/gtest.h>

#include <limits>

#include "engine/document/records/shapes.h"
#include "engine/document/shape_geometry.h"
#include "engine/document/tag_codes.h"

namespace {

// Only the move flag is set, so the styles in force stay. The move is absolute: MoveTo(-5, -5)
// starts the next edge at (-5, -5) wherever the pen was.
StyleChangeRecord MoveTo(int32_t x, int32_t y) {
  StyleChangeRecord r;
  r.m_bStateMoveTo = 1;
  r.m_nMoveDeltaX = x;
  r.m_nMoveDeltaY = y;
  return r;
}

// All three style flags are set, so each index replaces the one in force; 0 means no style.
StyleChangeRecord Styles(uint32_t fill0, uint32_t fill1, uint32_t line) {
  StyleChangeRecord r;
  r.m_bStateFillStyle0 = r.m_bStateFillStyle1 = r.m_bStateLineStyle = 1;
  r.m_nFillStyle0 = fill0;
  r.m_nFillStyle1 = fill1;
  r.m_nLineStyle = line;
  return r;
}

// The flags follow the deltas: Line(0, 7) is vertical, Line(100, 0) sets neither flag, and two
// nonzero deltas make a general line.
StraightEdgeRecord Line(int32_t dx, int32_t dy) {
  StraightEdgeRecord r;
  r.m_bGeneralLine = dx != 0 && dy != 0;
  r.m_bVertical = dx == 0;
  r.m_nDeltaX = dx;
  r.m_nDeltaY = dy;
  return r;
}

// Both steps are relative. The control is offset from the start and the anchor from the control:
// from (200, 50), Curve(10, 20, 30, 40) gives control (210, 70) and end (240, 110).
CurvedEdgeRecord Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  CurvedEdgeRecord r;
  r.m_nControlDeltaX = cx;
  r.m_nControlDeltaY = cy;
  r.m_nAnchorDeltaX = ax;
  r.m_nAnchorDeltaY = ay;
  return r;
}

// A straight edge reports its end point as its control, as edge 0 below shows.
std::vector<int32_t> Points(const ShapeEdge& e) {
  return {e.m_nStartX, e.m_nStartY, e.m_nControlX, e.m_nControlY, e.m_nEndX, e.m_nEndY};
}
std::vector<uint32_t> StylesOf(const ShapeEdge& e) { return {e.m_nFill0, e.m_nFill1, e.m_nLine}; }

TEST(ShapeGeometry, EdgesInAbsoluteTwipsWithTheirStyles) {
  DefineShapeTag shape;
  shape.m_Header.m_nTagCode = TagDefineShape3;
  shape.m_Shape.m_vecFillStyles.resize(2);
  shape.m_Shape.m_vecLineStyles.resize(1);
  StyleChangeRecord first = Styles(0, 2, 1);
  first.m_bStateMoveTo = 1;
  first.m_nMoveDeltaX = 100;
  first.m_nMoveDeltaY = 50;
  StyleChangeRecord renew = Styles(1, 3, 1);  // fill 3 is beyond the two styles: none
  renew.m_bStateNewStyles = 1;
  renew.m_vecFillStyles.resize(1);
  // Pen path: the move to (100, 50); Line(100, 0) to (200, 50); the curve to (240, 110); an
  // absolute move to (-5, -5); Line(0, 7) to (-5, 2); then two more lines after the style changes.
  shape.m_Shape.m_vecRecords = {first, Line(100, 0), Curve(10, 20, 30, 40), MoveTo(-5, -5), Line(0, 7),
                                renew, Line(1, 1), Styles(5, 1, 0), Line(-1, 0)};
  const ShapeGeometry g = GetShapeGeometry(shape);
  // Only edge records become edges: nine records, four of them style changes, leave five edges.
  ASSERT_EQ(g.m_vecEdges.size(), 5u);
  EXPECT_EQ(Points(g.m_vecEdges[0]), std::vector<int32_t>({100, 50, 200, 50, 200, 50}));
  EXPECT_TRUE(g.m_vecEdges[1].m_bCurved);
  EXPECT_EQ(Points(g.m_vecEdges[1]), std::vector<int32_t>({200, 50, 210, 70, 240, 110}));
  EXPECT_EQ(Points(g.m_vecEdges[2]), std::vector<int32_t>({-5, -5, -5, 2, -5, 2}));  // after an absolute move
  EXPECT_EQ(StylesOf(g.m_vecEdges[0]), std::vector<uint32_t>({0, 2, 1}));
  // The new list's fill 1 is the third fill of the shape; its line list is empty, so line 1 is none.
  EXPECT_EQ(StylesOf(g.m_vecEdges[3]), std::vector<uint32_t>({3, 0, 0}));
  // Fill 5 is beyond the three numbered fills and becomes none; fill 1 of the new list becomes 3.
  EXPECT_EQ(StylesOf(g.m_vecEdges[4]), std::vector<uint32_t>({0, 3, 0}));
  ASSERT_EQ(g.m_vecFillStyles.size(), 3u);
  EXPECT_EQ(g.m_vecFillStyles[0], &shape.m_Shape.m_vecFillStyles[0]);
  EXPECT_EQ(g.m_vecFillStyles[2], &std::get<StyleChangeRecord>(shape.m_Shape.m_vecRecords[5]).m_vecFillStyles[0]);
  // The fill-edge lists are indexed by style number 0 to 3. Fill 2 is the right fill of edges 0 to
  // 2, and fill 3 is used by edges 3 and 4.
  ASSERT_EQ(g.m_vecFillEdges.size(), 4u);
  EXPECT_EQ(g.m_vecFillEdges[2], std::vector<uint32_t>({0, 1, 2}));
  EXPECT_EQ(g.m_vecFillEdges[3], std::vector<uint32_t>({3, 4}));
  EXPECT_EQ(g.m_vecLineEdges[1], std::vector<uint32_t>({0, 1, 2}));
}

// In a DefineShape the new-styles flag changes nothing: fill 1 still names the shape's one fill.
// Two lines of INT32_MAX would pass the int32 range; the end point stays at the maximum.
TEST(ShapeGeometry, DefineShapeHasNoNewStylesAndFarPointsStopAtTheRange) {
  DefineShapeTag shape;
  shape.m_Header.m_nTagCode = TagDefineShape;
  shape.m_Shape.m_vecFillStyles.resize(1);
  StyleChangeRecord renew = Styles(1, 0, 0);
  renew.m_bStateNewStyles = 1;  // DefineShape readers take no new styles: the shape's list stays
  const int32_t big = std::numeric_limits<int32_t>::max();
  shape.m_Shape.m_vecRecords = {renew, Line(big, 0), Line(big, 0)};
  const ShapeGeometry g = GetShapeGeometry(shape);
  ASSERT_EQ(g.m_vecEdges.size(), 2u);
  EXPECT_EQ(g.m_vecEdges[1].m_nFill0, 1u);
  EXPECT_EQ(g.m_vecEdges[1].m_nEndX, big);
  EXPECT_EQ(g.m_vecFillStyles.size(), 1u);
  // A tag that is not a shape gives empty geometry.
  EXPECT_TRUE(GetShapeGeometry(TagRecord(TagDefineSprite)).m_vecEdges.empty());
}

// The end edges carry only a move and deltas: from (5, 5), Line(20, 0) reaches (25, 5), then
// Line(0, 20) reaches (25, 25). Edge 1 takes the styles (0, 2, 0) of start edge 1.
TEST(MorphGeometry, EndEdgesTakeTheStylesOfTheirStartEdges) {
  DefineMorphShapeTag morph;
  morph.m_Header.m_nTagCode = TagDefineMorphShape;
  morph.m_vecFillStyles.resize(2);
  morph.m_StartEdges.m_vecRecords = {Styles(0, 2, 0), Line(10, 0), Line(0, 10)};
  morph.m_EndEdges.m_vecRecords = {MoveTo(5, 5), Line(20, 0), Line(0, 20)};
  const MorphGeometry g = GetMorphGeometry(morph);
  ASSERT_EQ(g.m_End.m_vecEdges.size(), 2u);
  EXPECT_EQ(Points(g.m_End.m_vecEdges[1]), std::vector<int32_t>({25, 5, 25, 25, 25, 25}));
  EXPECT_EQ(StylesOf(g.m_End.m_vecEdges[1]), std::vector<uint32_t>({0, 2, 0}));
  EXPECT_EQ(g.m_End.m_vecFillEdges[2], std::vector<uint32_t>({0, 1}));
  // Fill 2 lists edges 0 and 1 in both shapes, since the end edges copy the start edges' styles.
  EXPECT_EQ(g.m_Start.m_vecFillEdges[2], std::vector<uint32_t>({0, 1}));
  EXPECT_TRUE(g.m_Start.m_vecFillStyles.empty());  // a morph's indexes name the morph record's own styles
}

}  // namespace

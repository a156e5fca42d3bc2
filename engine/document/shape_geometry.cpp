/*
 * Turns the shape records of a shape or morph definition into edges in absolute twips, each
 * carrying resolved style numbers, plus lists of the edges each style touches. CGeometryWalk keeps
 * the pen, the raw style indexes set by the records, and the numbering of style groups. Its calls
 * must come in order: AddStyles or BeginGroup to number the first group, Walk for the records,
 * then Finish, which sizes its per-style lists from the total numbered. GetMorphGeometry runs one
 * walk for the start edges and one for the end edges, with no new styles in either.
 */
#include "engine/document/shape_geometry.h"

#include <algorithm>
#include <limits>

#include "engine/document/tag_codes.h"

namespace {

// Saturates a 64-bit pen coordinate into 32 bits, so 3 000 000 000 becomes 2 147 483 647 instead
// of wrapping.
int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Walks shape records with the pen and the styles in force.
class CGeometryWalk {
 public:
  CGeometryWalk(ShapeGeometry& out, bool newStyles) : m_Out(out), m_bNewStyles(newStyles) {}

  // The first style group: the shape's own lists (or, for a morph, the counts of its lists).
  void BeginGroup(uint32_t fills, uint32_t lines) {
    // The base is the count numbered so far: own lists of 3 fills, then a new group of 2, give
    // base 3 and count 2, and the total becomes 5.
    m_nFillBase = m_nFills;
    m_nLineBase = m_nLines;
    m_nFillCount = fills;
    m_nLineCount = lines;
    m_nFills += fills;
    m_nLines += lines;
  }
  void AddStyles(const std::vector<FillStyleRecord>& fills, const std::vector<LineStyleRecord>& lines) {
    // The geometry keeps pointers into the vectors passed in, so the shape record must outlive it.
    for (const FillStyleRecord& fill : fills) m_Out.m_vecFillStyles.push_back(&fill);
    for (const LineStyleRecord& line : lines) m_Out.m_vecLineStyles.push_back(&line);
    BeginGroup(static_cast<uint32_t>(fills.size()), static_cast<uint32_t>(lines.size()));
  }

  void Walk(const std::vector<ShapeRecordItem>& records) {
    for (const ShapeRecordItem& item : records) {
      if (const auto* change = std::get_if<StyleChangeRecord>(&item)) {
        Change(*change);
      } else if (const auto* line = std::get_if<StraightEdgeRecord>(&item)) {
        ShapeEdge edge = Begin();
        // A general line moves both ways; otherwise the vertical flag picks one axis, so a
        // vertical line with delta Y 20 leaves X unchanged.
        m_nX += line->m_bGeneralLine || !line->m_bVertical ? line->m_nDeltaX : 0;
        m_nY += line->m_bGeneralLine || line->m_bVertical ? line->m_nDeltaY : 0;
        edge.m_nControlX = edge.m_nEndX = Clamp(m_nX);
        edge.m_nControlY = edge.m_nEndY = Clamp(m_nY);
        m_Out.m_vecEdges.push_back(edge);
      } else if (const auto* curve = std::get_if<CurvedEdgeRecord>(&item)) {
        ShapeEdge edge = Begin();
        edge.m_bCurved = true;
        // The control point is the pen plus the control delta, and the end is the control point
        // plus the anchor delta: from (0, 0), deltas (10, 0) then (0, 10) give control (10, 0) and
        // end (10, 10).
        m_nX += curve->m_nControlDeltaX;
        m_nY += curve->m_nControlDeltaY;
        edge.m_nControlX = Clamp(m_nX);
        edge.m_nControlY = Clamp(m_nY);
        m_nX += curve->m_nAnchorDeltaX;
        m_nY += curve->m_nAnchorDeltaY;
        edge.m_nEndX = Clamp(m_nX);
        edge.m_nEndY = Clamp(m_nY);
        m_Out.m_vecEdges.push_back(edge);
      }
    }
  }

  void Finish() {
    // One extra slot, because style number 0 means none and is never filled.
    m_Out.m_vecFillEdges.assign(m_nFills + 1, {});
    m_Out.m_vecLineEdges.assign(m_nLines + 1, {});
    for (uint32_t i = 0; i < m_Out.m_vecEdges.size(); ++i) {
      const ShapeEdge& edge = m_Out.m_vecEdges[i];
      if (edge.m_nFill0) m_Out.m_vecFillEdges[edge.m_nFill0].push_back(i);
      // An edge with the same fill on both sides is listed once for it.
      if (edge.m_nFill1 && edge.m_nFill1 != edge.m_nFill0) m_Out.m_vecFillEdges[edge.m_nFill1].push_back(i);
      if (edge.m_nLine) m_Out.m_vecLineEdges[edge.m_nLine].push_back(i);
    }
  }

 private:
  void Change(const StyleChangeRecord& change) {
    if (change.m_bStateMoveTo) {
      // A MoveTo sets the pen absolutely rather than adding to it.
      m_nX = change.m_nMoveDeltaX;
      m_nY = change.m_nMoveDeltaY;
    }
    // New styles are numbered before the indexes in the same record are read, so those indexes
    // resolve against the new group.
    if (change.m_bStateNewStyles && m_bNewStyles) AddStyles(change.m_vecFillStyles, change.m_vecLineStyles);
    if (change.m_bStateFillStyle0) m_nFill0 = change.m_nFillStyle0;
    if (change.m_bStateFillStyle1) m_nFill1 = change.m_nFillStyle1;
    if (change.m_bStateLineStyle) m_nLine = change.m_nLineStyle;
  }

  ShapeEdge Begin() const {
    ShapeEdge edge;
    edge.m_nStartX = Clamp(m_nX);
    edge.m_nStartY = Clamp(m_nY);
    edge.m_nFill0 = Resolve(m_nFill0, m_nFillBase, m_nFillCount);
    edge.m_nFill1 = Resolve(m_nFill1, m_nFillBase, m_nFillCount);
    edge.m_nLine = Resolve(m_nLine, m_nLineBase, m_nLineCount);
    return edge;
  }
  // With base 3 and count 2, index 2 gives 5, while index 0 or 3 gives 0.
  static uint32_t Resolve(uint32_t index, uint32_t base, uint32_t count) {
    return index == 0 || index > count ? 0 : base + index;
  }

  ShapeGeometry& m_Out;
  bool m_bNewStyles;
  // Kept in 64 bits so long runs of deltas add up exactly before Clamp narrows them.
  int64_t m_nX = 0, m_nY = 0;
  uint32_t m_nFill0 = 0, m_nFill1 = 0, m_nLine = 0;  // as the records set them, within the group in force
  uint32_t m_nFillBase = 0, m_nLineBase = 0, m_nFillCount = 0, m_nLineCount = 0;
  uint32_t m_nFills = 0, m_nLines = 0;  // numbered so far
};

}  // namespace

ShapeGeometry GetShapeGeometry(const TagRecord& record) {
  ShapeGeometry geometry;
  const ShapeWithStyleRecord* shape = nullptr;
  if (const auto* tag = dynamic_cast<const DefineShapeTag*>(&record)) shape = &tag->m_Shape;
  if (const auto* tag = dynamic_cast<const DefineShape4Tag*>(&record); tag && tag->m_Shape) shape = &*tag->m_Shape;
  if (!shape) return geometry;
  // DefineShape has no new styles (its readers take none).
  geometry.m_vecEdges.reserve(shape->m_vecRecords.size());
  // A plain DefineShape ignores any new styles in its records.
  CGeometryWalk walk(geometry, record.Code() != TagDefineShape);
  // The shape's own lists form the first group, numbered from 1.
  walk.AddStyles(shape->m_vecFillStyles, shape->m_vecLineStyles);
  walk.Walk(shape->m_vecRecords);
  walk.Finish();
  return geometry;
}

MorphGeometry GetMorphGeometry(const TagRecord& record) {
  MorphGeometry geometry;
  const auto* morph = dynamic_cast<const DefineMorphShapeTag*>(&record);
  if (!morph) return geometry;
  const auto fills = static_cast<uint32_t>(morph->m_vecFillStyles.size());
  const auto lines = static_cast<uint32_t>(morph->m_vecLineStyles.size());
  for (auto [shape, edges] : {std::pair{&geometry.m_Start, &morph->m_StartEdges},
                              std::pair{&geometry.m_End, &morph->m_EndEdges}}) {
    // No style pointers are added here, so the morph's style lists stay empty and its numbers are
    // plain 1-based indexes into the morph record's lists.
    CGeometryWalk walk(*shape, false);
    walk.BeginGroup(fills, lines);
    walk.Walk(edges->m_vecRecords);
    // Styles are copied only when both sides have as many edges, and before Finish, so the end
    // shape's per-style lists follow the start's styles; otherwise the end edges keep what their
    // own records set.
    if (shape == &geometry.m_End && geometry.m_End.m_vecEdges.size() == geometry.m_Start.m_vecEdges.size()) {
      for (size_t i = 0; i < geometry.m_End.m_vecEdges.size(); ++i) {
        ShapeEdge& end = geometry.m_End.m_vecEdges[i];
        const ShapeEdge& start = geometry.m_Start.m_vecEdges[i];
        end.m_nFill0 = start.m_nFill0;
        end.m_nFill1 = start.m_nFill1;
        end.m_nLine = start.m_nLine;
      }
    }
    walk.Finish();
  }
  return geometry;
}

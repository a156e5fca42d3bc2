// The edges of a shape in absolute coordinates, with the fill and line styles each edge carries: what drawing a
// shape (SVG, the FLA shapes) or measuring it needs, read once from its shape records.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document/records/shapes.h"

struct TagRecord;

// One edge, in twips from the shape's origin. A straight edge has its control point at its end.
struct ShapeEdge {
  int32_t m_nStartX = 0, m_nStartY = 0;
  int32_t m_nControlX = 0, m_nControlY = 0;
  int32_t m_nEndX = 0, m_nEndY = 0;
  bool m_bCurved = false;
  // The styles in force: 1-based indexes into the geometry's style lists, 0 for none. Fill 0 lies to the left
  // of the edge's direction, fill 1 to its right.
  uint32_t m_nFill0 = 0, m_nFill1 = 0, m_nLine = 0;
};

// The pen starts at (0, 0); a MoveTo sets it, each edge moves it on. Style indexes of a style-change record
// refer to the styles in force after it: the shape's own lists, or the lists of the latest record with new
// styles (DefineShape2 and later), which the geometry numbers after all earlier ones. An index beyond the list
// in force means no style. Coordinates beyond 32 bits stop at the ends of the range.
struct ShapeGeometry {
  std::vector<ShapeEdge> m_vecEdges;  // in record order
  // Every style an index can name, in numbering order: style i is entry i - 1. For a morph shape these stay
  // empty: its indexes name the entries of the morph record's own lists.
  std::vector<const FillStyleRecord*> m_vecFillStyles;
  std::vector<const LineStyleRecord*> m_vecLineStyles;
  // Per style index (entry 0 unused): the edges that have the fill on either side, the edges drawn with the line.
  std::vector<std::vector<uint32_t>> m_vecFillEdges;
  std::vector<std::vector<uint32_t>> m_vecLineEdges;
};

// The start and end shapes of a morph. The end edges carry the styles of the start edges they pair with, edge
// for edge, as the format defines (when both have as many edges).
struct MorphGeometry {
  ShapeGeometry m_Start;
  ShapeGeometry m_End;
};

// DefineShape, DefineShape2, DefineShape3 and DefineShape4 (its parsed view); empty for any other record.
ShapeGeometry GetShapeGeometry(const TagRecord& shape);
// DefineMorphShape and DefineMorphShape2; empty for any other record.
MorphGeometry GetMorphGeometry(const TagRecord& morph);

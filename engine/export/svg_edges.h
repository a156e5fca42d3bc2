// The edges of a shape as the SVG writer draws them: every edge carries at most one fill (on its left), edges of
// equal fills are grouped, and each group is chained so that one edge's end is the next one's start wherever the
// shape allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/document/records/shapes.h"

struct ShapeGeometry;

namespace svg {

// One edge in twips, absolute; a straight edge has its control point at its end.
struct EdgeNode {
  bool m_bCurved = false;
  int32_t m_nStartX = 0, m_nStartY = 0;
  int32_t m_nControlX = 0, m_nControlY = 0;
  int32_t m_nEndX = 0, m_nEndY = 0;
  // The shape's style entries; null for index 0 and for an index that names no style.
  const FillStyleRecord* m_pFill0 = nullptr;
  const FillStyleRecord* m_pFill1 = nullptr;
  const LineStyleRecord* m_pLine = nullptr;
  bool m_bVisited = false;

  bool StartsAt(int32_t x, int32_t y) const { return m_nStartX == x && m_nStartY == y; }
};

using EdgeList = std::vector<EdgeNode>;

// Twips as pixels.
inline double Pixels(int32_t twips) { return twips / 20.0; }

// The shape's edges in record order, with pointers to the styles of its geometry (which must outlive the list).
EdgeList BuildEdgeList(const ShapeGeometry& geometry);

// Turns every edge with a fill 1 into one with that fill as fill 0: reversed, and when it also has a fill 0, a
// copy keeping that fill is appended to the list.
void SplitDoubleSidedEdges(EdgeList& edges);

// One list per distinct fill 0 (SameFillStyle), in the order the fills first appear; edges without fill 0 form
// one list too. Each list is chained (ChainEdges).
std::vector<EdgeList> GroupEdgesByFill(const EdgeList& edges);

// Reorders a list so that each edge is followed by the first later edge that starts where it ends, as long as
// one does; then goes on with the first edge not yet placed.
void ChainEdges(EdgeList& edges);

// Whether two fills draw alike: solid by colour, gradients by matrix, modes, focal point and records (ratio and
// colour), bitmaps by id and matrix; other types of one kind are alike.
bool SameFillStyle(const FillStyleRecord* a, const FillStyleRecord* b);
// Width and colour (or the fill of a line that has one) equal, or both absent.
bool SameLineStyle(const LineStyleRecord* a, const LineStyleRecord* b);
bool SameMatrix(const MatrixRecord& a, const MatrixRecord& b);

// A hash of what SameFillStyle compares: fills that draw alike hash alike. Both take null.
struct FillStyleHash {
  size_t operator()(const FillStyleRecord* fill) const;
};
struct FillStyleEqual {
  bool operator()(const FillStyleRecord* a, const FillStyleRecord* b) const { return SameFillStyle(a, b); }
};

// Whether `node` can go on in the path of `previous`: the same fill, and in the line mode (1) the same line.
bool ContinuesPath(const EdgeNode& previous, const EdgeNode& node, int mode);

}  // namespace svg

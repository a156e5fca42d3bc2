/*
 * Turns a shape's edges into per-fill edge lists for SVG output. BuildEdgeList resolves 1-based
 * style indexes to style pointers. SplitDoubleSidedEdges then leaves every edge with at most its
 * left fill, reversing edges filled on the right and adding a copy of those filled on both sides.
 * GroupEdgesByFill puts edges into one list for each set of fills that draw alike, found through
 * FillStyleHash and SameFillStyle, and ChainEdges orders each list so an edge ends where the next
 * begins wherever one does. ContinuesPath compares neighbouring edges' fills and, unless mode is
 * 0, their line styles.
 */
#include "engine/export/svg_edges.h"

#include <unordered_map>
#include <utility>

#include "engine/document/shape_geometry.h"

namespace svg {

namespace {

bool SameColor(const RgbaRecord& a, const RgbaRecord& b) {
  return a.m_nRed == b.m_nRed && a.m_nGreen == b.m_nGreen && a.m_nBlue == b.m_nBlue && a.m_nAlpha == b.m_nAlpha;
}

template <class Style>
const Style* StyleAt(const std::vector<const Style*>& styles, uint32_t index) {
  // Indexes are 1-based: index 1 is styles[0], and 0 or an index past the end gives null, meaning
  // no style.
  return index >= 1 && index <= styles.size() ? styles[index - 1] : nullptr;
}

uint64_t PointKey(int32_t x, int32_t y) {
  // x goes in the high 32 bits and y in the low 32, with sign bits kept. Example: (-1, 2) gives
  // 0xFFFFFFFF00000002.
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

void Mix(size_t& seed, uint64_t value) {
  // The result depends on the order of the calls, so equal styles must be mixed in the same order.
  seed ^= static_cast<size_t>(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

void MixMatrix(size_t& seed, const MatrixRecord& m) {
  // Scale and rotation values are mixed only when present, as SameMatrix compares them only then.
  Mix(seed, m.m_bHasScale);
  if (m.m_bHasScale) Mix(seed, PointKey(m.m_nScaleX, m.m_nScaleY));
  Mix(seed, m.m_bHasRotate);
  if (m.m_bHasRotate) Mix(seed, PointKey(m.m_nRotateSkew0, m.m_nRotateSkew1));
  Mix(seed, PointKey(m.m_nTranslateX, m.m_nTranslateY));
}

uint32_t ColorKey(const RgbaRecord& c) {
  return uint32_t{c.m_nRed} | uint32_t{c.m_nGreen} << 8 | uint32_t{c.m_nBlue} << 16 | uint32_t{c.m_nAlpha} << 24;
}

}  // namespace

size_t FillStyleHash::operator()(const FillStyleRecord* fill) const {
  if (!fill) return 0;
  // The hash reads exactly the fields SameFillStyle compares, so records that compare equal hash
  // equal. Types that SameFillStyle treats as all alike hash by type alone.
  size_t seed = fill->m_nType;
  switch (fill->m_nType) {
    case FillSolid:
      Mix(seed, ColorKey(fill->m_Color));
      break;
    case FillLinearGradient:
    case FillRadialGradient:
    case FillFocalGradient:
      MixMatrix(seed, fill->m_Matrix);
      // Only the high four bits of the gradient's first byte are mixed, the same bits
      // SameFillStyle compares.
      Mix(seed, fill->m_Gradient.m_nFirstByte & 0xF0);
      if (fill->m_nType == FillFocalGradient) Mix(seed, static_cast<uint16_t>(fill->m_Gradient.m_nFocalPoint));
      for (const GradRecord& record : fill->m_Gradient.m_vecRecords) {
        Mix(seed, uint64_t{record.m_nRatio} << 32 | ColorKey(record.m_Color));
      }
      break;
    case FillRepeatingBitmap:
    case FillClippedBitmap:
    case FillRepeatingBitmapHard:
    case FillClippedBitmapHard:
      Mix(seed, fill->m_nBitmapID);
      MixMatrix(seed, fill->m_Matrix);
      break;
    default:
      break;
  }
  return seed;
}

EdgeList BuildEdgeList(const ShapeGeometry& geometry) {
  EdgeList edges;
  // Room for the copies SplitDoubleSidedEdges appends too.
  size_t doubleSided = 0;
  for (const ShapeEdge& edge : geometry.m_vecEdges) {
    // An edge counts when both fill indexes resolve, the case in which SplitDoubleSidedEdges adds
    // a copy.
    doubleSided += StyleAt(geometry.m_vecFillStyles, edge.m_nFill0) && StyleAt(geometry.m_vecFillStyles, edge.m_nFill1);
  }
  edges.reserve(geometry.m_vecEdges.size() + doubleSided);
  for (const ShapeEdge& edge : geometry.m_vecEdges) {
    EdgeNode node;
    node.m_bCurved = edge.m_bCurved;
    node.m_nStartX = edge.m_nStartX, node.m_nStartY = edge.m_nStartY;
    node.m_nControlX = edge.m_nControlX, node.m_nControlY = edge.m_nControlY;
    node.m_nEndX = edge.m_nEndX, node.m_nEndY = edge.m_nEndY;
    node.m_pFill0 = StyleAt(geometry.m_vecFillStyles, edge.m_nFill0);
    node.m_pFill1 = StyleAt(geometry.m_vecFillStyles, edge.m_nFill1);
    node.m_pLine = StyleAt(geometry.m_vecLineStyles, edge.m_nLine);
    edges.push_back(node);
  }
  return edges;
}

void SplitDoubleSidedEdges(EdgeList& edges) {
  // The count is fixed before the loop, so appended copies are not visited again.
  const size_t count = edges.size();
  size_t copies = 0;
  for (const EdgeNode& node : edges) copies += node.m_pFill0 && node.m_pFill1;
  // After the reserve, no push_back reallocates; the reference `node` is also bound only after the
  // push.
  edges.reserve(count + copies);
  for (size_t i = 0; i < count; ++i) {
    if (!edges[i].m_pFill1) continue;
    if (edges[i].m_pFill0) {
      EdgeNode copy = edges[i];
      copy.m_pFill1 = nullptr;
      edges.push_back(copy);
    }
    EdgeNode& node = edges[i];
    // Swapping start and end moves the right-hand fill to the left. A quadratic curve's control
    // point serves both directions, so it stays.
    std::swap(node.m_nStartX, node.m_nEndX);
    std::swap(node.m_nStartY, node.m_nEndY);
    node.m_pFill0 = node.m_pFill1;
    node.m_pFill1 = nullptr;
  }
}

std::vector<EdgeList> GroupEdgesByFill(const EdgeList& edges) {
  // Each list is keyed by the first fill that opened it; a fill that draws like it finds it by hash, and a style
  // record met before goes straight to the list it went to then.
  std::unordered_map<const FillStyleRecord*, uint32_t, FillStyleHash, FillStyleEqual> listOfLike;
  std::unordered_map<const FillStyleRecord*, uint32_t> listOf;
  std::vector<uint32_t> listOfEdge(edges.size());
  std::vector<size_t> sizes;
  const FillStyleRecord* lastFill = nullptr;
  uint32_t lastList = UINT32_MAX;
  for (size_t i = 0; i < edges.size(); ++i) {
    const FillStyleRecord* fill = edges[i].m_pFill0;
    // A run of edges with the same style pointer reuses the last list without a lookup.
    if (lastList == UINT32_MAX || fill != lastFill) {
      auto known = listOf.find(fill);
      if (known == listOf.end()) {
        // try_emplace either finds an earlier fill that draws alike or inserts this one under the
        // next list number, and only a new number grows sizes. Example: fill A opens list 0, a
        // separate record B equal to A joins list 0, and a different C opens list 1.
        const auto like = listOfLike.try_emplace(fill, static_cast<uint32_t>(sizes.size())).first;
        if (like->second == sizes.size()) sizes.push_back(0);
        // Remembered by pointer, so the same record met later skips the hash.
        known = listOf.emplace(fill, like->second).first;
      }
      lastFill = fill;
      lastList = known->second;
    }
    listOfEdge[i] = lastList;
    // The counts let each list be reserved exactly below.
    ++sizes[lastList];
  }
  std::vector<EdgeList> lists(sizes.size());
  for (size_t list = 0; list < lists.size(); ++list) lists[list].reserve(sizes[list]);
  // Within a list, edges keep their relative order until they are chained.
  for (size_t i = 0; i < edges.size(); ++i) lists[listOfEdge[i]].push_back(edges[i]);
  for (EdgeList& list : lists) ChainEdges(list);
  return lists;
}

namespace {

// The edges of a list grouped by start point, in flat arrays: an open-addressing table of the points, and for
// each point its edges in ascending order with a cursor past those already placed.
class CStartPoints {
 public:
  explicit CStartPoints(const EdgeList& edges) {
    size_t capacity = 16;
    while (capacity < edges.size() * 2) capacity *= 2;
    m_nMask = capacity - 1;
    m_vecKeys.resize(capacity);
    m_vecSlotOfPoint.assign(capacity, kEmpty);
    std::vector<uint32_t> pointOfEdge(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
      const uint64_t key = PointKey(edges[i].m_nStartX, edges[i].m_nStartY);
      size_t slot = Slot(key);
      // A new point gets the next point number; for now m_vecFirst counts that point's edges.
      if (m_vecSlotOfPoint[slot] == kEmpty) {
        m_vecKeys[slot] = key;
        m_vecSlotOfPoint[slot] = static_cast<uint32_t>(m_vecFirst.size());
        m_vecFirst.push_back(0);
      }
      pointOfEdge[i] = m_vecSlotOfPoint[slot];
      ++m_vecFirst[pointOfEdge[i]];
    }
    // Counts to starting offsets, then the edges of each point in ascending order.
    uint32_t offset = 0;
    // An exclusive prefix sum. Example: counts 3, 1, 2 become offsets 0, 3, 4, and 6 is appended
    // as the end.
    for (uint32_t& first : m_vecFirst) {
      const uint32_t count = first;
      first = offset;
      offset += count;
    }
    m_vecFirst.push_back(offset);
    m_vecCursor.assign(m_vecFirst.begin(), m_vecFirst.end() - 1);
    m_vecEdges.resize(edges.size());
    std::vector<uint32_t> fill(m_vecFirst.begin(), m_vecFirst.end() - 1);
    // Edges are placed in ascending index, so each point's range keeps the original order.
    for (size_t i = 0; i < edges.size(); ++i) m_vecEdges[fill[pointOfEdge[i]]++] = static_cast<uint32_t>(i);
  }

  // The first edge not yet visited that starts at the point; -1 for none.
  int64_t NextFrom(int32_t x, int32_t y, const EdgeList& edges) {
    const size_t slot = Find(PointKey(x, y));
    if (slot == SIZE_MAX) return -1;
    const uint32_t point = m_vecSlotOfPoint[slot];
    uint32_t& cursor = m_vecCursor[point];
    const uint32_t end = m_vecFirst[point + 1];
    while (cursor < end && edges[m_vecEdges[cursor]].m_bVisited) ++cursor;
    return cursor < end ? static_cast<int64_t>(m_vecEdges[cursor]) : -1;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // Every bit of both coordinates reaches the low bits the table uses.
  static size_t Hash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return static_cast<size_t>(key);
  }
  // The slot of the key, or the empty slot where it would go.
  size_t Slot(uint64_t key) const {
    size_t slot = Hash(key) & m_nMask;
    while (m_vecSlotOfPoint[slot] != kEmpty && m_vecKeys[slot] != key) slot = (slot + 1) & m_nMask;
    return slot;
  }
  size_t Find(uint64_t key) const {
    const size_t slot = Slot(key);
    return m_vecSlotOfPoint[slot] == kEmpty ? SIZE_MAX : slot;
  }

  size_t m_nMask = 0;
  std::vector<uint64_t> m_vecKeys;
  std::vector<uint32_t> m_vecSlotOfPoint;  // per slot: its point's number, or kEmpty
  std::vector<uint32_t> m_vecFirst;        // per point: where its edges begin in m_vecEdges (one more at the end)
  std::vector<uint32_t> m_vecCursor;       // per point: the first of its edges that may not be placed yet
  std::vector<uint32_t> m_vecEdges;
};

}  // namespace

void ChainEdges(EdgeList& edges) {
  // The flags are reset so a list that was chained before is chained again from scratch.
  for (EdgeNode& node : edges) node.m_bVisited = false;
  // The new order as indexes, then the edges moved into it in place.
  std::vector<uint32_t> order;
  order.reserve(edges.size());
  {
    // `starts` lives only while the order is built, because it indexes the edges at their original
    // positions.
    CStartPoints starts(edges);
    for (uint32_t first = 0; first < edges.size(); ++first) {
      if (edges[first].m_bVisited) continue;
      // From each unvisited edge, the walk follows the first unvisited edge that starts at the
      // current end until there is none, then resumes at the lowest unvisited index. Example:
      // 0:(0,0)→(1,0), 1:(5,5)→(6,6), 2:(1,0)→(0,0) give the order 0, 2, 1.
      for (int64_t at = first; at >= 0;) {
        EdgeNode& node = edges[static_cast<size_t>(at)];
        node.m_bVisited = true;
        order.push_back(static_cast<uint32_t>(at));
        at = starts.NextFrom(node.m_nEndX, node.m_nEndY, edges);
      }
    }
  }
  // Position i takes the edge at order[i]: each cycle of the permutation is walked once.
  for (uint32_t i = 0; i < order.size(); ++i) {
    // Example: for the order 0, 2, 1, position 1 takes edge 2 and position 2 takes the held edge
    // 1, all in one cycle. Setting order[at] = at lets later positions of a finished cycle be
    // skipped.
    if (order[i] == i) continue;
    EdgeNode held = std::move(edges[i]);
    uint32_t at = i;
    while (order[at] != i) {
      const uint32_t from = order[at];
      edges[at] = std::move(edges[from]);
      order[at] = at;
      at = from;
    }
    edges[at] = std::move(held);
    order[at] = at;
  }
}

bool SameMatrix(const MatrixRecord& a, const MatrixRecord& b) {
  // Scale and rotation values are compared only when both matrices carry them, matching MixMatrix.
  if (a.m_bHasScale != b.m_bHasScale) return false;
  if (a.m_bHasScale && (a.m_nScaleX != b.m_nScaleX || a.m_nScaleY != b.m_nScaleY)) return false;
  if (a.m_bHasRotate != b.m_bHasRotate) return false;
  if (a.m_bHasRotate && (a.m_nRotateSkew0 != b.m_nRotateSkew0 || a.m_nRotateSkew1 != b.m_nRotateSkew1)) return false;
  return a.m_nTranslateX == b.m_nTranslateX && a.m_nTranslateY == b.m_nTranslateY;
}

bool SameFillStyle(const FillStyleRecord* a, const FillStyleRecord* b) {
  // The same pointer, two nulls included, is equal; a single null is not.
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->m_nType != b->m_nType) return false;
  switch (a->m_nType) {
    case FillSolid:
      return SameColor(a->m_Color, b->m_Color);
    case FillLinearGradient:
    case FillRadialGradient:
    case FillFocalGradient: {
      const auto& ra = a->m_Gradient.m_vecRecords;
      const auto& rb = b->m_Gradient.m_vecRecords;
      if (!SameMatrix(a->m_Matrix, b->m_Matrix) || ra.size() != rb.size()) return false;
      // Spread and interpolation modes, and the focal point.
      if ((a->m_Gradient.m_nFirstByte & 0xF0) != (b->m_Gradient.m_nFirstByte & 0xF0)) return false;
      if (a->m_nType == FillFocalGradient && a->m_Gradient.m_nFocalPoint != b->m_Gradient.m_nFocalPoint) return false;
      for (size_t i = 0; i < ra.size(); ++i) {
        if (ra[i].m_nRatio != rb[i].m_nRatio || !SameColor(ra[i].m_Color, rb[i].m_Color)) return false;
      }
      return true;
    }
    case FillRepeatingBitmap:
    case FillClippedBitmap:
    case FillRepeatingBitmapHard:
    case FillClippedBitmapHard:
      return a->m_nBitmapID == b->m_nBitmapID && SameMatrix(a->m_Matrix, b->m_Matrix);
    default:
      // Other types compare equal on type alone.
      return true;
  }
}

bool SameLineStyle(const LineStyleRecord* a, const LineStyleRecord* b) {
  // Null matches only null.
  if (!a || !b) return a == b;
  if (a->m_nWidth != b->m_nWidth) return false;
  // A line style's fill counts only when HasFill says so and the fill is present. Then the fills
  // decide and the plain colour is ignored, and a fill against no fill is unequal.
  const FillStyleRecord* fa = a->HasFill() && a->m_Fill ? &*a->m_Fill : nullptr;
  const FillStyleRecord* fb = b->HasFill() && b->m_Fill ? &*b->m_Fill : nullptr;
  if (fa || fb) return SameFillStyle(fa, fb);
  return SameColor(a->m_Color, b->m_Color);
}

bool ContinuesPath(const EdgeNode& previous, const EdgeNode& node, int mode) {
  if (!SameFillStyle(previous.m_pFill0, node.m_pFill0)) return false;
  // Mode 0 compares fills only.
  return mode == 0 || SameLineStyle(previous.m_pLine, node.m_pLine);
}

}  // namespace svg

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
  return index >= 1 && index <= styles.size() ? styles[index - 1] : nullptr;
}

uint64_t PointKey(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

}  // namespace

EdgeList BuildEdgeList(const ShapeGeometry& geometry) {
  EdgeList edges;
  edges.reserve(geometry.m_vecEdges.size());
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
  const size_t count = edges.size();
  for (size_t i = 0; i < count; ++i) {
    if (!edges[i].m_pFill1) continue;
    if (edges[i].m_pFill0) {
      EdgeNode copy = edges[i];
      copy.m_pFill1 = nullptr;
      edges.push_back(copy);
    }
    EdgeNode& node = edges[i];
    std::swap(node.m_nStartX, node.m_nEndX);
    std::swap(node.m_nStartY, node.m_nEndY);
    node.m_pFill0 = node.m_pFill1;
    node.m_pFill1 = nullptr;
  }
}

std::vector<EdgeList> GroupEdgesByFill(const EdgeList& edges) {
  std::vector<EdgeList> lists;
  // A style record met before goes to the list it went to then: the same answer the comparisons would give.
  std::unordered_map<const FillStyleRecord*, size_t> listOf;
  for (const EdgeNode& node : edges) {
    auto known = listOf.find(node.m_pFill0);
    if (known == listOf.end()) {
      size_t list = 0;
      while (list < lists.size() && !SameFillStyle(lists[list].front().m_pFill0, node.m_pFill0)) ++list;
      if (list == lists.size()) lists.emplace_back();
      known = listOf.emplace(node.m_pFill0, list).first;
    }
    lists[known->second].push_back(node);
  }
  for (EdgeList& list : lists) ChainEdges(list);
  return lists;
}

void ChainEdges(EdgeList& edges) {
  // The edges starting at each point, ascending; each point's cursor passes those already placed.
  std::unordered_map<uint64_t, std::pair<size_t, std::vector<uint32_t>>> startingAt;
  for (uint32_t i = 0; i < edges.size(); ++i) {
    edges[i].m_bVisited = false;
    startingAt[PointKey(edges[i].m_nStartX, edges[i].m_nStartY)].second.push_back(i);
  }
  auto nextFrom = [&](int32_t x, int32_t y) -> int64_t {
    const auto found = startingAt.find(PointKey(x, y));
    if (found == startingAt.end()) return -1;
    auto& [cursor, starts] = found->second;
    while (cursor < starts.size() && edges[starts[cursor]].m_bVisited) ++cursor;
    return cursor < starts.size() ? static_cast<int64_t>(starts[cursor]) : -1;
  };
  EdgeList chained;
  chained.reserve(edges.size());
  for (uint32_t first = 0; first < edges.size(); ++first) {
    if (edges[first].m_bVisited) continue;
    for (int64_t at = first; at >= 0;) {
      EdgeNode& node = edges[static_cast<size_t>(at)];
      node.m_bVisited = true;
      chained.push_back(node);
      at = nextFrom(node.m_nEndX, node.m_nEndY);
    }
  }
  edges = std::move(chained);
}

bool SameMatrix(const MatrixRecord& a, const MatrixRecord& b) {
  if (a.m_bHasScale != b.m_bHasScale) return false;
  if (a.m_bHasScale && (a.m_nScaleX != b.m_nScaleX || a.m_nScaleY != b.m_nScaleY)) return false;
  if (a.m_bHasRotate != b.m_bHasRotate) return false;
  if (a.m_bHasRotate && (a.m_nRotateSkew0 != b.m_nRotateSkew0 || a.m_nRotateSkew1 != b.m_nRotateSkew1)) return false;
  return a.m_nTranslateX == b.m_nTranslateX && a.m_nTranslateY == b.m_nTranslateY;
}

bool SameFillStyle(const FillStyleRecord* a, const FillStyleRecord* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->m_nType != b->m_nType) return false;
  switch (a->m_nType) {
    case FillSolid:
      return SameColor(a->m_Color, b->m_Color);
    case FillLinearGradient:
    case FillRadialGradient: {
      const auto& ra = a->m_Gradient.m_vecRecords;
      const auto& rb = b->m_Gradient.m_vecRecords;
      if (!SameMatrix(a->m_Matrix, b->m_Matrix) || ra.size() != rb.size()) return false;
      for (size_t i = 0; i < ra.size(); ++i) {
        if (!SameColor(ra[i].m_Color, rb[i].m_Color)) return false;
      }
      return true;
    }
    case FillRepeatingBitmap:
    case FillClippedBitmap:
    case FillRepeatingBitmapHard:
    case FillClippedBitmapHard:
      return a->m_nBitmapID == b->m_nBitmapID && SameMatrix(a->m_Matrix, b->m_Matrix);
    default:
      return true;
  }
}

bool SameLineStyle(const LineStyleRecord* a, const LineStyleRecord* b) {
  if (!a || !b) return a == b;
  return a->m_nWidth == b->m_nWidth && SameColor(a->m_Color, b->m_Color);
}

bool ContinuesPath(const EdgeNode& previous, const EdgeNode& node, int mode) {
  if (!SameFillStyle(previous.m_pFill0, node.m_pFill0)) return false;
  return mode == 0 || SameLineStyle(previous.m_pLine, node.m_pLine);
}

}  // namespace svg

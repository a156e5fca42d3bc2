/*
 * Builds shape tags by filling the engine's shape records and encoding them with the engine's own
 * tag writer. Shape turns each outline into a style-change record that moves to its first point
 * and sets its three styles. One straight or curved edge follows for each later point, as a delta
 * from the point before. DefineShape4 is built another way: the shape writer turns the styles and
 * edges into bytes, and those bytes are stored raw in a DefineShape4 record.
 */
#include "tests/support/shape_builder.h"

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/records/shape_io.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace testing_support {

Bytes Encoded(const TagRecord& record, uint8_t version) {
  CInputScript doc;
  // Byte 3 of the header is the movie version; the codec is handed this document, so any
  // version-dependent writing follows the requested version.
  doc.m_FileHeader[3] = version;
  CBitstream body;
  FindTagCodec(record.Code()).Write(doc, record, body);
  const auto bytes = body.Written();
  return Tag(record.Code(), Bytes(bytes.begin(), bytes.end()));
}

namespace {

StyleChangeRecord MoveTo(int32_t x, int32_t y) {
  StyleChangeRecord move;
  move.m_bStateMoveTo = 1;
  // Moves are written with 24 bits per coordinate, enough for any signed delta from -8388608 to
  // 8388607 twips.
  move.m_nMoveBits = 24;
  move.m_nMoveDeltaX = x;
  move.m_nMoveDeltaY = y;
  return move;
}

}  // namespace

FillStyleRecord Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  FillStyleRecord fill;
  fill.m_nType = FillSolid;
  fill.m_Color = {r, g, b, a};
  return fill;
}

LineStyleRecord Line(uint16_t width, uint8_t r, uint8_t g, uint8_t b) {
  LineStyleRecord line;
  line.m_nWidth = width;
  line.m_Color = {r, g, b, 255};
  return line;
}

Outline Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill0, uint32_t fill1, uint32_t line) {
  return {fill0, fill1, line, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}};
}

Bytes Shape(uint16_t id, const RectRecord& bounds, const std::vector<FillStyleRecord>& fills,
            const std::vector<LineStyleRecord>& lines, const std::vector<Outline>& outlines, uint16_t code) {
  DefineShapeTag shape;
  shape.m_Header.m_nTagCode = code;
  shape.m_nCharacterID = id;
  shape.m_Bounds = bounds;
  shape.m_Shape.m_vecFillStyles = fills;
  shape.m_Shape.m_vecLineStyles = lines;
  // Four bits an index, or as many as the styles need.
  auto bits = [](size_t count) {
    // An index runs from 1 to count, so it needs the bits for count itself: 3 styles keep 4 bits,
    // while 16 styles need 5 because 1 << 4 equals 16.
    uint8_t needed = 4;
    while ((size_t{1} << needed) <= count) ++needed;
    return needed;
  };
  shape.m_Shape.m_nFillBits = bits(fills.size());
  shape.m_Shape.m_nLineBits = bits(lines.size());
  for (const Outline& outline : outlines) {
    if (outline.points.empty()) continue;
    StyleChangeRecord start = MoveTo(outline.points[0].first, outline.points[0].second);
    // All three style flags are set, so an outline whose style is 0 clears the style the previous
    // outline chose instead of inheriting it.
    start.m_bStateFillStyle0 = start.m_bStateFillStyle1 = start.m_bStateLineStyle = 1;
    start.m_nFillStyle0 = outline.fill0;
    start.m_nFillStyle1 = outline.fill1;
    start.m_nLineStyle = outline.line;
    shape.m_Shape.m_vecRecords.emplace_back(start);
    for (size_t i = 1; i < outline.points.size(); ++i) {
      const int32_t dx = outline.points[i].first - outline.points[i - 1].first;
      const int32_t dy = outline.points[i].second - outline.points[i - 1].second;
      if (outline.curved) {
        CurvedEdgeRecord curve;
        // Edges use 14 bits, signed deltas of at most 8191 twips each way.
        curve.m_nNumBits = 14;
        // The control point is the edge's middle pushed sideways by an eighth of the edge; dx 800,
        // dy 0 gives control (400, -100) and anchor (400, 100), which sum back to the edge, so the
        // curve ends on the next point.
        curve.m_nControlDeltaX = dx / 2 + dy / 8;
        curve.m_nControlDeltaY = dy / 2 - dx / 8;
        curve.m_nAnchorDeltaX = dx - curve.m_nControlDeltaX;
        curve.m_nAnchorDeltaY = dy - curve.m_nControlDeltaY;
        shape.m_Shape.m_vecRecords.emplace_back(curve);
      } else {
        StraightEdgeRecord edge;
        edge.m_nNumBits = 14;
        edge.m_bGeneralLine = 1;
        edge.m_nDeltaX = dx;
        edge.m_nDeltaY = dy;
        shape.m_Shape.m_vecRecords.emplace_back(edge);
      }
    }
  }
  // Every other code goes through the record writer at the default version 10.
  if (code != TagDefineShape4) return Encoded(shape);
  // DefineShape4 keeps its styles and edges as bytes: the engine's writer of the style part makes them.
  DefineShape4Tag shape4;
  shape4.m_Header.m_nTagCode = code;
  shape4.m_nCharacterID = id;
  shape4.m_ShapeBounds = shape4.m_EdgeBounds = bounds;
  CInputScript doc;
  CBitstream raw;
  WriteShapeWithStyle(doc, raw, code, shape.m_Shape);
  const auto bytes = raw.Written();
  shape4.m_vecRaw.assign(bytes.begin(), bytes.end());
  return Encoded(shape4);
}

}  // namespace testing_support

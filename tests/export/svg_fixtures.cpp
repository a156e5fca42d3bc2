#include "tests/export/svg_fixtures.h"

#include <fstream>
#include <sstream>

#include "engine/document/records/display_list.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/tools.h"

namespace svg_fixtures {

using testing_support::Quoted;
using testing_support::RunTool;

namespace {

StyleChangeRecord MoveTo(int32_t x, int32_t y) {
  StyleChangeRecord move;
  move.m_bStateMoveTo = 1;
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
  shape.m_Shape.m_nFillBits = 4;
  shape.m_Shape.m_nLineBits = 4;
  for (const Outline& outline : outlines) {
    if (outline.points.empty()) continue;
    StyleChangeRecord start = MoveTo(outline.points[0].first, outline.points[0].second);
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
        curve.m_nNumBits = 14;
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
  return export_fixtures::Encoded(shape);
}

Bytes PlaceAt(uint16_t id, uint16_t depth, int32_t tx, int32_t ty, const CxformRecord* cx, bool move) {
  PlaceObject2Tag place;
  place.m_Header.m_nTagCode = 26;
  place.m_nDepth = depth;
  place.m_nMove = move ? PlaceObject2Tag::kMove : 0;
  place.m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  place.m_nCharacterID = id;
  place.m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
  place.m_Matrix.m_nTranslateBits = 24;
  place.m_Matrix.m_nTranslateX = tx;
  place.m_Matrix.m_nTranslateY = ty;
  if (cx) {
    place.m_nHasColorTransform = PlaceObject2Tag::kHasColorTransform;
    place.m_ColorTransform = *cx;
  }
  return export_fixtures::Encoded(place);
}

std::string WriteCatalog(const std::string& folder) {
  const std::string path = folder + "/svg-catalog.xml";
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                         "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                         "  <system systemId=\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg11.dtd\"\n"
                         "          uri=\"file:///usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/"
                         "svg11.dtd\"/>\n"
                         "</catalog>\n";
  return path;
}

std::vector<SvgCheck> CheckSvgFiles(const std::vector<std::string>& svgs, const std::vector<std::string>& pngs,
                                    const std::string& catalog) {
  std::vector<SvgCheck> checks(svgs.size());
  // One shell run for all the files: each file's outputs go to files beside it.
  std::string script = "export XML_CATALOG_FILES=" + Quoted(catalog) + "\n";
  for (size_t i = 0; i < svgs.size(); ++i) {
    const std::string f = Quoted(svgs[i]);
    script += "xmllint --nonet --noout " + f + " >" + Quoted(svgs[i] + ".wf") + " 2>&1\n";
    script += "xmllint --nonet --noout --valid " + f + " >" + Quoted(svgs[i] + ".valid") + " 2>&1; echo $? >" +
              Quoted(svgs[i] + ".validrc") + "\n";
    if (i < pngs.size() && !pngs[i].empty()) {
      script += "rsvg-convert " + f + " -o " + Quoted(pngs[i]) + " 2>" + Quoted(svgs[i] + ".rsvg") + "; echo $? >" +
                Quoted(svgs[i] + ".rsvgrc") + "\n";
    }
  }
  const std::string scriptPath = svgs.empty() ? std::string() : svgs[0] + ".checks.sh";
  if (svgs.empty()) return checks;
  std::ofstream(scriptPath) << script;
  RunTool("sh " + Quoted(scriptPath));
  for (size_t i = 0; i < svgs.size(); ++i) {
    checks[i].wellFormed = Text(svgs[i] + ".wf");
    checks[i].valid = Text(svgs[i] + ".valid");
    std::istringstream(Text(svgs[i] + ".validrc")) >> checks[i].validStatus;
    if (i < pngs.size() && !pngs[i].empty()) {
      std::istringstream(Text(svgs[i] + ".rsvgrc")) >> checks[i].renderStatus;
      checks[i].renderErr = Text(svgs[i] + ".rsvg");
    }
  }
  return checks;
}

std::string Text(const std::string& path) {
  const Bytes bytes = testing_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace svg_fixtures

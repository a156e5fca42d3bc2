#include "engine/export/svg_export.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/shapes.h"
#include "engine/document/shape_geometry.h"
#include "engine/document/tag_class.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "engine/export/export_file.h"
#include "engine/export/native_image.h"
#include "engine/export/svg_display_list.h"
#include "engine/export/svg_edges.h"
#include "platform/imaging/image.h"

namespace {

using svg::EdgeList;
using svg::EdgeNode;
using svg::Pixels;

constexpr int kShapeKind = 2, kImageKind = 1;

bool IsGradient(const FillStyleRecord& fill) {
  return fill.m_nType == FillLinearGradient || fill.m_nType == FillRadialGradient ||
         fill.m_nType == FillFocalGradient;
}
bool IsBitmap(const FillStyleRecord& fill) {
  return fill.m_nType >= FillRepeatingBitmap && fill.m_nType <= FillClippedBitmapHard;
}
// Repeating bitmap fills tile the plane; clipped ones show the bitmap once.
bool IsRepeatingBitmap(const FillStyleRecord& fill) {
  return fill.m_nType == FillRepeatingBitmap || fill.m_nType == FillRepeatingBitmapHard;
}
double Fixed(int32_t value) { return value / 65536.0; }

// A gradient colour as the stops carry it: channels from 0 to 255, not rounded yet.
struct StopColor {
  double r = 0, g = 0, b = 0, a = 255;
};
struct GradientStop {
  double offset = 0;  // 0 to 1
  StopColor color;
};

StopColor ToStopColor(const RgbaRecord& c) {
  return {static_cast<double>(c.m_nRed), static_cast<double>(c.m_nGreen), static_cast<double>(c.m_nBlue),
          static_cast<double>(c.m_nAlpha)};
}

double ToLinearLight(double channel) {
  const double c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double FromLinearLight(double light) {
  const double c = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  return std::clamp(c * 255, 0.0, 255.0);
}

// The colour a fraction t of the way from a to b, mixed in sRGB or in linear light (alpha always straight).
StopColor Mix(const StopColor& a, const StopColor& b, double t, bool linearLight) {
  auto channel = [&](double x, double y) {
    if (!linearLight) return x + (y - x) * t;
    const double lx = ToLinearLight(x), ly = ToLinearLight(y);
    return FromLinearLight(lx + (ly - lx) * t);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), a.a + (b.a - a.a) * t};
}

// The stops of a gradient's records as the player draws them, from its ramp of 256 entries filled in record
// order. The first record fills the entries up to its ratio with its colour. A later record whose ratio lies above
// the last entry filled is reached by a mix from the record before, over the entries in between; one whose ratio
// does not takes the next single entry, and once the ramp is full the records left go nowhere. The entries after
// the last filled one keep its colour (the pad of the last stop). Without records the gradient is black. In the
// linear-light mode each mix gets the stops in between that keep an sRGB mix within a level of the linear-light
// one.
std::vector<GradientStop> PlayerStops(const std::vector<GradRecord>& records, bool linearLight) {
  constexpr int kLastEntry = 255;
  std::vector<GradientStop> stops;
  if (records.empty()) return {{0, {0, 0, 0, 255}}};
  auto add = [&](double entry, const StopColor& color) { stops.push_back({entry / kLastEntry, color}); };
  int filled = records[0].m_nRatio;  // the last entry filled
  StopColor color = ToStopColor(records[0].m_Color);
  add(filled, color);
  for (size_t k = 1; k < records.size() && filled < kLastEntry; ++k) {
    const StopColor next = ToStopColor(records[k].m_Color);
    const int ratio = records[k].m_nRatio;
    if (ratio <= filled) {
      add(++filled, next);
      color = next;
      continue;
    }
    if (linearLight) {
      // Stops in between, halving each piece until its middle is within a level of the true mix.
      std::vector<double> cuts = {0.0, 1.0};
      for (size_t i = 0; i + 1 < cuts.size() && cuts.size() < 257;) {
        const double a = cuts[i], b = cuts[i + 1], mid = (a + b) / 2;
        const StopColor ca = Mix(color, next, a, true), cb = Mix(color, next, b, true), cm = Mix(color, next, mid, true);
        const StopColor straight = Mix(ca, cb, 0.5, false);
        const double error =
            std::max({std::abs(straight.r - cm.r), std::abs(straight.g - cm.g), std::abs(straight.b - cm.b)});
        if (error > 1 && b - a > 1.0 / 256) {
          cuts.insert(cuts.begin() + static_cast<long>(i) + 1, mid);
        } else {
          ++i;
        }
      }
      for (size_t i = 1; i + 1 < cuts.size(); ++i) add(filled + cuts[i] * (ratio - filled), Mix(color, next, cuts[i], true));
    }
    add(ratio, next);
    filled = ratio;
    color = next;
  }
  return stops;
}

// A file name as a relative URI reference: every byte but letters, digits and "-._~" percent-encoded, which
// leaves nothing an XML attribute would have to escape either.
std::string UriName(const std::string& name) {
  std::string out;
  for (const unsigned char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// One SVG file being written: the text (its line ends CR LF), the ids handed out and the
// bitmaps already written beside it.
class CSvgWriter {
 public:
  CSvgWriter(CInputScript& doc, std::string svgPath) : m_Doc(doc), m_strSvgPath(std::move(svgPath)) {
    const size_t slash = m_strSvgPath.rfind('/');
    m_strFolder = slash == std::string::npos ? "" : m_strSvgPath.substr(0, slash + 1);
    const std::string name = m_strSvgPath.substr(m_strFolder.size());
    const size_t dot = name.rfind('.');
    m_strStem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }

  void Prologue(const RectRecord& canvas) {
    Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Write("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n");
    Write("\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg11.dtd\">\n\n");
    Write("<!-- Generated by OSTREL -->\n\n");
    const double x = Pixels(canvas.m_nXMin), y = Pixels(canvas.m_nYMin);
    const double w = Pixels(canvas.m_nXMax) - x, h = Pixels(canvas.m_nYMax) - y;
    Write("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    Write(" width=\"%0.2f\" height=\"%0.2f\" viewBox=\"%0.2f %0.2f %0.2f %0.2f\">\n\n", w, h, x, y, w, h);
  }

  void WriteSvgShapeGroup(const TagRecord& shape, bool inDefs, const PlacementFacts* placement) {
    const uint16_t id = GetCharacterId(shape);
    m_mapFillIds.clear();
    if (!inDefs) Write("<defs>\n\n");
    Write("<!-- Shape %i -->\n\n", id);
    // A shape drawn again in the same file takes the number of its drawing into its id, which must be unique.
    const uint32_t drawn = ++m_mapShapesDrawn[id];
    if (drawn == 1) {
      Write("<g id=\"shape_%i\"", id);
    } else {
      Write("<g id=\"shape_%i_%u\"", id, drawn);
    }
    if (placement) WriteSvgTransform(placement->m_Matrix);
    // Where the edges of one fill enclose an area twice, the player leaves it empty.
    Write(" style=\"stroke-linecap: round; stroke-linejoin: round; fill-rule: evenodd; clip-rule: evenodd;\">\n\n");
    // Lines are at least a pixel wide on the canvas, whatever the placement's scale.
    const MatrixRecord* m = placement ? &placement->m_Matrix : nullptr;
    const double area =
        m ? Fixed(m->m_nScaleX) * Fixed(m->m_nScaleY) - Fixed(m->m_nRotateSkew0) * Fixed(m->m_nRotateSkew1) : 1.0;
    const double scale = std::sqrt(std::abs(area));
    m_dThinnestLine = scale > 0 ? 1 / scale : 1;
    const ShapeGeometry geometry = GetShapeGeometry(shape);
    EdgeList edges = svg::BuildEdgeList(geometry);
    // About what a path command of an edge takes, so the text seldom grows by copying.
    m_strText.reserve(m_strText.size() + edges.size() * 48);
    svg::SplitDoubleSidedEdges(edges);
    for (const EdgeList& list : svg::GroupEdgesByFill(edges)) {
      WriteSvgPaths(list, 0);
      WriteSvgPaths(list, 1);
    }
    Write("</g>\n\n");
    if (!inDefs) Write("</defs>\n\n");
  }

  // The colour transform on the colours as they are stored (sRGB), as the player applies it. An alpha add term
  // would make the transparent surroundings of the drawing visible: then what the drawing leaves fully
  // transparent stays so ("shown" is 1 wherever the drawing has any alpha).
  void WriteSvgColorFilter(const CxformRecord& cx, const std::string& id) {
    Write("<filter id=\"%s\" color-interpolation-filters=\"sRGB\">\n", id.c_str());
    const bool mask = cx.m_nAlphaAdd > 0;
    if (mask) {
      Write("<feComponentTransfer in=\"SourceAlpha\" result=\"shown\"><feFuncA type=\"linear\" slope=\"255\" />"
            "</feComponentTransfer>\n");
    }
    Write("<feColorMatrix type=\"matrix\" %sresult=\"SourceGraphic\" ", mask ? "in=\"SourceGraphic\" " : "");
    Write("values=\"%.3f,0,0,0,%.3f 0,%.3f,0,0,%.3f 0,0,%.3f,0,%.3f 0,0,0,%.3f,%.3f\" />\n", cx.m_nRedMult / 256.0,
          cx.m_nRedAdd / 255.0, cx.m_nGreenMult / 256.0, cx.m_nGreenAdd / 255.0, cx.m_nBlueMult / 256.0,
          cx.m_nBlueAdd / 255.0, cx.m_nAlphaMult / 256.0, cx.m_nAlphaAdd / 255.0);
    if (mask) Write("<feComposite operator=\"in\" in2=\"shown\" />\n");
    Write("</filter>\n\n");
  }

  // An id of the file: the prefix and the next number, in 8 hexadecimal digits.
  std::string NewId(const char* prefix) {
    char id[48];
    std::snprintf(id, sizeof id, "%s%08X", prefix, ++m_nLastId);
    return id;
  }

  [[gnu::format(printf, 2, 3)]] void Write(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof buffer) {
      Append(buffer, static_cast<size_t>(length));
      return;
    }
    std::string large(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    Append(large.data(), large.size() - 1);
  }

  // The text, at the SVG path.
  ExportStatus Save() {
    if (m_Doc.SetOutputPath(m_strSvgPath.c_str()) == 0) return ExportStatus::NoPath;
    return WriteExportFile(m_Doc, std::span(reinterpret_cast<const uint8_t*>(m_strText.data()), m_strText.size()));
  }

 private:
  // Appends text, its line ends as CR LF.
  void Append(const char* text, size_t length) {
    for (const char* end = text + length; text < end;) {
      const char* newline = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
      if (!newline) {
        m_strText.append(text, end);
        return;
      }
      m_strText.append(text, newline);
      m_strText += "\r\n";
      text = newline + 1;
    }
  }

  // "c x,y " with the numbers as Hundredths writes them.
  static char* Command(char* at, char letter, double x, double y) {
    *at++ = letter;
    *at++ = ' ';
    return Pair(at, x, y);
  }
  static char* Pair(char* at, double x, double y) {
    at = Hundredths(at, x);
    *at++ = ',';
    at = Hundredths(at, y);
    *at++ = ' ';
    return at;
  }

  // A number with two decimals, the text "%0.2f" gives (at most 24 characters). The numbers of a path are
  // twips over 20 and their differences, each a hair from a whole number of hundredths: those are written from
  // that integer, anything nearer a halfway point goes through the library's exact conversion.
  static char* Hundredths(char* at, double value) {
    const double scaled = value * 100;
    if (std::abs(scaled) < 1e15) {
      const double whole = std::nearbyint(scaled);
      if (std::abs(scaled - whole) < 0.25) {
        if (std::signbit(value)) *at++ = '-';
        auto hundredths = static_cast<uint64_t>(std::abs(whole));
        char digits[24];
        char* end = digits + sizeof digits;
        char* first = end;
        for (int place = 0; place < 3 || hundredths != 0; ++place) {
          if (place == 2) *--first = '.';
          *--first = static_cast<char>('0' + hundredths % 10);
          hundredths /= 10;
        }
        return std::copy(first, end, at);
      }
    }
    return std::to_chars(at, at + 24, value, std::chars_format::fixed, 2).ptr;
  }

  // The pen and fill of the paths of one list (`mode` 0 the fills, 1 the lines).
  void WriteSvgPaths(const EdgeList& list, int mode) {
    Write("%s", mode == 0 ? "<!-- Path Fills -->\n\n" : "<!-- Path Lines -->\n\n");
    double fillOpacity = 0;
    const FillStyleRecord* pendingClip = nullptr;
    int32_t penX = 0, penY = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const EdgeNode& node = list[i];
      if (i == 0 || !svg::ContinuesPath(list[i - 1], node, mode)) {
        if (i > 0) Write("\" />\n\n");
        if (pendingClip) CloseClip(*pendingClip);
        pendingClip = StartPath(node, mode, fillOpacity);
        penX = node.m_nStartX, penY = node.m_nStartY;
      }
      const bool draws = mode == 0 ? node.m_pFill0 != nullptr : node.m_pLine != nullptr;
      if (!draws) continue;
      // The commands of an edge, as "%0.2f" would write their numbers.
      char command[160];
      char* at = command;
      const double sx = Pixels(node.m_nStartX), sy = Pixels(node.m_nStartY);
      if (!node.StartsAt(penX, penY)) at = Command(at, 'M', sx, sy);
      if (node.m_bCurved) {
        at = Command(at, 'q', Pixels(node.m_nControlX) - sx, Pixels(node.m_nControlY) - sy);
        at = Pair(at, Pixels(node.m_nEndX) - sx, Pixels(node.m_nEndY) - sy);
      } else {
        at = Command(at, 'l', Pixels(node.m_nEndX) - sx, Pixels(node.m_nEndY) - sy);
      }
      m_strText.append(command, at);
      penX = node.m_nEndX, penY = node.m_nEndY;
    }
    if (!list.empty()) Write("\"/>\n\n");
    if (pendingClip) CloseClip(*pendingClip);
  }

  // Writes what a path of the node's styles needs first and the path's opening; returns the bitmap fill whose
  // clip path is now open, or null.
  const FillStyleRecord* StartPath(const EdgeNode& node, int mode, double& fillOpacity) {
    std::string stroke = "none", fill = "none";
    double strokeOpacity = 0, strokeWidth = 0;
    const FillStyleRecord* clip = nullptr;
    if (mode == 0 && node.m_pFill0) {
      const FillStyleRecord& style = *node.m_pFill0;
      if (IsBitmap(style) && !IsRepeatingBitmap(style)) {
        Write("<clipPath id=\"%s\">\n\n", FillId("clip_", style).c_str());
        clip = &style;
        fill = "#000000";
        fillOpacity = 1;
      } else if (style.m_nType == FillSolid || IsGradient(style) || IsBitmap(style)) {
        fill = Paint(style, fillOpacity);
      }
    } else if (mode == 1 && node.m_pLine) {
      const LineStyleRecord& line = *node.m_pLine;
      if (line.HasFill() && line.m_Fill) {
        stroke = Paint(*line.m_Fill, strokeOpacity);
      } else {
        stroke = SolidColor(line.m_Color, strokeOpacity);
      }
      strokeWidth = std::max(line.m_nWidth / 20.0, m_dThinnestLine);
      fillOpacity = 0;
    } else {
      fillOpacity = 0;
    }
    Write("<path style=\"");
    Write("stroke: %s; ", stroke.c_str());
    Write("stroke-opacity: %0.3f; ", strokeOpacity);
    Write("stroke-width: %0.2f; ", strokeWidth);
    Write("fill: %s; ", fill.c_str());
    Write("fill-opacity: %0.3f; ", fillOpacity);
    Write("\" d=\"M %0.2f,%0.2f ", Pixels(node.m_nStartX), Pixels(node.m_nStartY));
    return clip;
  }

  static std::string SolidColor(const RgbaRecord& color, double& opacity) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color.m_nRed, color.m_nGreen, color.m_nBlue);
    opacity = color.m_nAlpha / 255.0;
    return text;
  }

  // The paint of a solid, gradient or tiled bitmap fill (a clipped bitmap in a line tiles too), its definition
  // written first; "none" for a bitmap that cannot be written.
  std::string Paint(const FillStyleRecord& style, double& opacity) {
    if (style.m_nType == FillSolid) return SolidColor(style.m_Color, opacity);
    opacity = 1;
    if (IsGradient(style)) {
      const std::string id = FillId("gradient_", style);
      WriteSvgGradient(style, id);
      return "url(#" + id + ")";
    }
    if (IsBitmap(style)) {
      if (TilesBelowAPixel(style)) return SolidColor(MeanColor(style.m_nBitmapID), opacity);
      const std::string id = FillId("pattern_", style);
      if (WriteSvgBitmapPattern(style, id)) return "url(#" + id + ")";
    }
    return "none";
  }

  void CloseClip(const FillStyleRecord& fill) {
    Write("</clipPath>\n\n");
    WriteSvgBitmapImage(fill);
  }

  // The id of a fill style within the current shape group: one number a style record.
  std::string FillId(const char* prefix, const FillStyleRecord& style) {
    auto found = m_mapFillIds.find(&style);
    if (found == m_mapFillIds.end()) found = m_mapFillIds.emplace(&style, ++m_nLastId).first;
    char id[48];
    std::snprintf(id, sizeof id, "%s%08X", prefix, found->second);
    return id;
  }

  // The gradient square (-819.2 to 819.2 pixels a side) placed by the fill's matrix, with the record's spread
  // (pad, reflect, repeat), focal point and stops as the player mixes them (PlayerStops). A gradient written
  // before in the same group is not written again.
  void WriteSvgGradient(const FillStyleRecord& fill, const std::string& id) {
    if (!m_setDefined.insert(id).second) return;
    const bool linear = fill.m_nType == FillLinearGradient;
    if (linear) {
      Write("<linearGradient x1=\"%0.3f\" y1=\"%0.3f\" x2=\"%0.3f\" y2=\"%0.3f\" ", -819.2, 0.0, 819.2, 0.0);
    } else {
      const double focal =
          fill.m_nType == FillFocalGradient ? std::clamp(fill.m_Gradient.m_nFocalPoint / 256.0, -1.0, 1.0) : 0;
      Write("<radialGradient cx=\"%0.3f\" cy=\"%0.3f\" r=\"%0.3f\" ", 0.0, 0.0, 819.2);
      Write("fx=\"%0.3f\" fy=\"%0.3f\" ", focal * 819.2, 0.0);
    }
    Write("id=\"%s\" gradientUnits=\"userSpaceOnUse\" ", id.c_str());
    const int spread = fill.m_Gradient.m_nFirstByte >> 6;
    if (spread == 1 || spread == 2) Write("spreadMethod=\"%s\" ", spread == 1 ? "reflect" : "repeat");
    // Gradient matrices scale the square down a great deal: six decimals keep small gradients their size.
    WriteFillTransform("gradientTransform", fill.m_Matrix, 1);
    Write(">\n");
    const bool linearLight = ((fill.m_Gradient.m_nFirstByte >> 4) & 3) == 1;
    for (const GradientStop& stop : PlayerStops(fill.m_Gradient.m_vecRecords, linearLight)) {
      Write("<stop style=\"stop-color: #%02X%02X%02X; ", static_cast<unsigned>(std::lround(stop.color.r)),
            static_cast<unsigned>(std::lround(stop.color.g)), static_cast<unsigned>(std::lround(stop.color.b)));
      Write("stop-opacity: %0.3f;\" ", stop.color.a / 255.0);
      Write("offset=\"%0.3f\" />\n", stop.offset);
    }
    Write("%s", linear ? "</linearGradient>\n\n" : "</radialGradient>\n\n");
  }

  // The bitmap of a clipped fill as a PNG beside the SVG, drawn by the fill's matrix inside the fill's clip path.
  // A fill whose bitmap cannot be written draws nothing.
  void WriteSvgBitmapImage(const FillStyleRecord& fill) {
    const std::optional<std::pair<uint32_t, uint32_t>> size = BitmapFile(fill.m_nBitmapID);
    if (!size) return;
    Write("<g clip-path=\"url(#%s)\">\n", FillId("clip_", fill).c_str());
    Write("<image x=\"%.2f\" y=\"%.2f\" width=\"%u\" height=\"%u\"", 0.0, 0.0, size->first, size->second);
    Write(" xlink:href=\"%s\"", UriName(BitmapName(fill.m_nBitmapID)).c_str());
    WriteFillTransform(" transform", fill.m_Matrix, 20);
    Write(" />\n</g>\n\n");
  }

  // The bitmap of a repeating fill as a pattern of one copy of it, tiled by the fill's matrix. False (nothing
  // written) when the bitmap cannot be written.
  bool WriteSvgBitmapPattern(const FillStyleRecord& fill, const std::string& id) {
    const std::optional<std::pair<uint32_t, uint32_t>> size = BitmapFile(fill.m_nBitmapID);
    if (!size) return false;
    if (!m_setDefined.insert(id).second) return true;
    Write("<pattern id=\"%s\" patternUnits=\"userSpaceOnUse\" width=\"%u\" height=\"%u\"", id.c_str(), size->first,
          size->second);
    WriteFillTransform(" patternTransform", fill.m_Matrix, 20);
    Write(">\n<image x=\"%.2f\" y=\"%.2f\" width=\"%u\" height=\"%u\"", 0.0, 0.0, size->first, size->second);
    Write(" xlink:href=\"%s\" />\n</pattern>\n\n", UriName(BitmapName(fill.m_nBitmapID)).c_str());
    return true;
  }

  // Whether one copy of a repeating fill's bitmap is less than a pixel across on the canvas. Renderers draw a
  // pattern tile that small as nothing, where the player shows the tiles blended into their mean colour.
  bool TilesBelowAPixel(const FillStyleRecord& fill) {
    const std::optional<std::pair<uint32_t, uint32_t>> size = BitmapFile(fill.m_nBitmapID);
    if (!size) return false;
    const MatrixRecord& m = fill.m_Matrix;
    const double canvas = 1 / (20 * m_dThinnestLine);  // canvas pixels a twip of the shape
    return std::hypot(Fixed(m.m_nScaleX), Fixed(m.m_nRotateSkew0)) * size->first * canvas < 1 ||
           std::hypot(Fixed(m.m_nRotateSkew1), Fixed(m.m_nScaleY)) * size->second * canvas < 1;
  }

  // The mean colour of a bitmap written beside the SVG, its colours weighted by their alpha.
  RgbaRecord MeanColor(uint16_t id) const {
    RgbaRecord mean{0, 0, 0, 0};
    CImage image;
    FILE* file = std::fopen((m_strFolder + BitmapName(id)).c_str(), "rb");
    if (!file) return mean;
    const bool decoded = image.Decode(file, IMAGE_TYPE_PNG);
    std::fclose(file);
    if (!decoded || image.Pixels().empty()) return mean;
    double sum[4] = {};
    const std::vector<uint8_t>& rgba = image.Pixels();
    for (size_t i = 0; i < rgba.size(); i += 4) {
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(rgba[i + c]) * rgba[i + 3];
      sum[3] += rgba[i + 3];
    }
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); };
    if (sum[3] > 0) mean = {byte(sum[0] / sum[3]), byte(sum[1] / sum[3]), byte(sum[2] / sum[3]), 0};
    mean.m_nAlpha = byte(sum[3] / static_cast<double>(rgba.size() / 4));
    return mean;
  }

  // A fill's matrix as an attribute: scale and rotate/skew as numbers divided by `divisor` (six decimals: fill
  // matrices scale a great deal), the translation in pixels.
  void WriteFillTransform(const char* attribute, const MatrixRecord& m, double divisor) {
    Write("%s=\"matrix(%0.6f,%0.6f,%0.6f,%0.6f,%0.3f,%0.3f)\"", attribute, Fixed(m.m_nScaleX) / divisor,
          Fixed(m.m_nRotateSkew0) / divisor, Fixed(m.m_nRotateSkew1) / divisor, Fixed(m.m_nScaleY) / divisor,
          Pixels(m.m_nTranslateX), Pixels(m.m_nTranslateY));
  }

  // A placement's matrix: scale and rotate/skew as numbers, the translation in pixels.
  void WriteSvgTransform(const MatrixRecord& m) {
    Write(" transform=\"matrix(%.3f,%.3f,%.3f,%.3f,%.3f,%.3f)\"", Fixed(m.m_nScaleX), Fixed(m.m_nRotateSkew0),
          Fixed(m.m_nRotateSkew1), Fixed(m.m_nScaleY), Pixels(m.m_nTranslateX), Pixels(m.m_nTranslateY));
  }

  std::string BitmapName(uint16_t id) const { return m_strStem + "_image" + std::to_string(id) + ".png"; }

  // Writes the bitmap's PNG once per file; its pixel size, or nothing when it could not be written.
  std::optional<std::pair<uint32_t, uint32_t>> BitmapFile(uint16_t id) {
    const auto known = m_mapBitmaps.find(id);
    if (known != m_mapBitmaps.end()) return known->second;
    std::optional<std::pair<uint32_t, uint32_t>>& size = m_mapBitmaps[id];
    const TagRecord* record = m_Doc.m_vecDictionary[id];
    if (!record || GetCharacterKind(m_Doc, id) != kImageKind) return size;
    const std::string path = m_strFolder + BitmapName(id);
    if (record->Code() == 20 || record->Code() == 36) {
      // Lossless bitmaps go through their own exporter as PNG.
      const uint8_t option = m_Doc.GetExportType(1);
      m_Doc.SetExportType(1, 2);
      const bool written = m_Doc.SetOutputPath(path.c_str()) != 0 && Wrote(ExportCharacter(m_Doc, id));
      m_Doc.SetExportType(1, option);
      // the size of the picture written: the rows its data has
      uint32_t width = 0, height = 0;
      const auto* bits = RecordAs<DefineBitsLosslessTag>(record);
      if (written && bits && LosslessImageSize(*bits, width, height)) size.emplace(width, height);
    } else {
      const std::vector<uint8_t> picture = NativeJpegBytes(m_Doc, *record);
      CImage image;
      if (!picture.empty() && image.Decode(picture.data(), picture.size(), IMAGE_TYPE_UNKNOWN) &&
          AddJpegAlpha(*record, picture, image) && image.Save(path.c_str(), IMAGE_TYPE_PNG)) {
        size.emplace(image.GetWidth(), image.GetHeight());
      }
    }
    m_Doc.SetOutputPath(m_strSvgPath.c_str());
    return size;
  }

  // A DefineBitsJPEG3 whose picture is a JPEG carries its alpha beside it, one byte a pixel; the colours of
  // the JPEG are premultiplied by it. Missing alpha bytes leave their pixels opaque. False when the picture
  // cannot take the alpha.
  static bool AddJpegAlpha(const TagRecord& record, const std::vector<uint8_t>& picture, CImage& image) {
    const auto* jpeg3 = dynamic_cast<const DefineBitsJpeg3Tag*>(&record);
    if (!jpeg3 || jpeg3->m_vecAlphaData.empty() ||
        ImageTypeFromContent(picture.data(), picture.size()) != IMAGE_TYPE_JPG) {
      return true;
    }
    const size_t pixels = size_t{image.GetWidth()} * image.GetHeight();
    const std::vector<uint8_t> alpha = InflateJpegAlpha(*jpeg3, pixels);
    std::vector<uint8_t> rgba = image.Pixels();
    for (size_t i = 0; i < alpha.size(); ++i) {
      uint8_t* pixel = rgba.data() + i * 4;
      pixel[3] = alpha[i];
      for (int c = 0; c < 3; ++c) pixel[c] = Unpremultiplied(pixel[c], alpha[i]);
    }
    return image.SetPixels(image.GetWidth(), image.GetHeight(), std::move(rgba));
  }

  CInputScript& m_Doc;
  std::string m_strSvgPath, m_strFolder, m_strStem;
  std::string m_strText;
  uint32_t m_nLastId = 0;
  std::unordered_map<const FillStyleRecord*, uint32_t> m_mapFillIds;
  std::set<std::string> m_setDefined;  // gradients and patterns written
  double m_dThinnestLine = 1;         // pixels, in the current group's own units
  std::map<uint16_t, uint32_t> m_mapShapesDrawn;
  std::map<uint16_t, std::optional<std::pair<uint32_t, uint32_t>>> m_mapBitmaps;
};

bool IsShapeRecord(const TagRecord& record) {
  return dynamic_cast<const DefineShapeTag*>(&record) != nullptr ||
         dynamic_cast<const DefineShape4Tag*>(&record) != nullptr;
}

}  // namespace

ExportStatus ExportShapeSvg(CInputScript& doc, const TagRecord& shape) {
  RectRecord bounds;
  if (!IsShapeRecord(shape) || !ReadCharacterRect(doc, shape, bounds)) return ExportStatus::Unreadable;
  // A DefineShape4 whose styles and edges do not parse is kept as its bytes: there is nothing to draw.
  if (const auto* shape4 = dynamic_cast<const DefineShape4Tag*>(&shape); shape4 && !shape4->m_Shape) {
    return ExportStatus::Unreadable;
  }
  if (doc.m_strOutputPath.empty()) return ExportStatus::NoPath;
  CSvgWriter svg(doc, doc.MakeOutputFileName("shape", GetCharacterId(shape), "svg"));
  svg.Prologue(bounds);
  svg.WriteSvgShapeGroup(shape, true, nullptr);
  svg.Write("</svg>");
  return svg.Save();
}

ExportStatus ExportFrameSvg(CInputScript& doc, uint32_t timelineId, uint32_t frame) {
  const CTimelineModel* timeline = timelineId <= 0xFFFF ? GetTimeline(doc, timelineId) : nullptr;
  if (!timeline) {
    return timelineId <= 0xFFFF && doc.m_vecDictionary[timelineId] ? ExportStatus::NotExportable
                                                                   : ExportStatus::NoCharacter;
  }
  if (doc.m_strOutputPath.empty()) return ExportStatus::NoPath;
  CSvgWriter svg(doc, doc.MakeOutputFileName("frame", frame, "svg"));
  svg.Prologue(doc.m_MovieHeader.m_FrameSize);
  svg::DisplayList list;
  // The frames up to the one asked for; beyond the last shown frame, every placement of the timeline.
  for (const FrameSpan& span : timeline->Frames()) {
    if (span.m_nIndex >= frame) break;
    for (const uint32_t event : span.m_vecEvents) {
      const PlacementFacts& facts = timeline->Events()[event].m_Facts;
      list.Place(facts);
      list.Remove(facts);
    }
  }
  for (PlacementFacts node; list.Next(node);) {
    // A shape that masks the depths above it is not seen itself.
    if (GetCharacterKind(doc, node.m_nCharacterID) != kShapeKind || node.Has(DisplayEntry::kHasClipDepth)) continue;
    const TagRecord& shape = *doc.m_vecDictionary[node.m_nCharacterID];
    const bool filtered = node.Has(DisplayEntry::kHasColorTransform);
    if (filtered) {
      const std::string id = svg.NewId("color_transform_");
      svg.WriteSvgColorFilter(node.m_ColorTransform, id);
      svg.Write("<g filter=\"url(#%s)\">\n", id.c_str());
    }
    svg.WriteSvgShapeGroup(shape, true, &node);
    if (filtered) svg.Write("</g>\n");
    svg.Write("\n");
  }
  svg.Write("</svg>");
  return svg.Save();
}

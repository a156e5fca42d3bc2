// SVG export: how edges become paths (splitting, grouping, chaining), what the writer prints for fills, lines,
// gradients, bitmaps and colour transforms, and which placements a frame draws.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <tuple>

#include "engine/document/records/display_list.h"
#include "engine/document/shape_geometry.h"
#include "engine/document/tag_codes.h"
#include "engine/export/dispatch.h"
#include "engine/export/svg_display_list.h"
#include "engine/export/svg_edges.h"
#include "engine/export/svg_export.h"
#include "platform/imaging/image.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/svg_fixtures.h"
#include "tests/support/tools.h"

namespace {

using namespace svg_fixtures;
using export_fixtures::Load;
using export_fixtures::ShowFrame;
using testing_support::CTempFolder;
using testing_support::MagickPicture;
using testing_support::ReadWithMagick;
using testing_support::Rect;
using testing_support::Tag;

// --- edges ------------------------------------------------------------------------------------------------

ShapeEdge Edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill0 = 1, uint32_t fill1 = 0) {
  ShapeEdge edge;
  edge.m_nStartX = x0, edge.m_nStartY = y0;
  edge.m_nControlX = edge.m_nEndX = x1;
  edge.m_nControlY = edge.m_nEndY = y1;
  edge.m_nFill0 = fill0, edge.m_nFill1 = fill1;
  return edge;
}

// A bitmap fill of `type` whose matrix scales by `scale` (twips a bitmap pixel; 0 for no scale).
FillStyleRecord BitmapFill(uint8_t type, uint16_t bitmap, int32_t scale = 0) {
  FillStyleRecord fill;
  fill.m_nType = type;
  fill.m_nBitmapID = bitmap;
  if (scale != 0) {
    fill.m_Matrix.m_bHasScale = 1;
    fill.m_Matrix.m_nScaleBits = 24;
    fill.m_Matrix.m_nScaleX = fill.m_Matrix.m_nScaleY = scale << 16;
  }
  return fill;
}

std::vector<std::pair<int32_t, int32_t>> Starts(const svg::EdgeList& list) {
  std::vector<std::pair<int32_t, int32_t>> starts;
  for (const svg::EdgeNode& node : list) starts.emplace_back(node.m_nStartX, node.m_nStartY);
  return starts;
}

TEST(SvgEdges, ChainingFollowsTheFirstLaterEdgeThatStartsWhereTheLastEnds) {
  const FillStyleRecord red = Solid(255, 0, 0);
  ShapeGeometry geometry;
  geometry.m_vecFillStyles = {&red};
  // Edges 0, 2 and 1 form a run; 4 also starts where 0 ends but comes later than 2; 3 stands alone.
  geometry.m_vecEdges = {Edge(0, 0, 1, 0), Edge(2, 0, 3, 0), Edge(1, 0, 2, 0), Edge(5, 5, 6, 6), Edge(1, 0, 9, 9)};
  svg::EdgeList edges = svg::BuildEdgeList(geometry);
  svg::ChainEdges(edges);
  EXPECT_EQ(Starts(edges), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {5, 5}, {1, 0}}));
  EXPECT_EQ(edges[4].m_nEndX, 9);
}

TEST(SvgEdges, DoubleSidedEdgesGoToBothFillsAndIndexesBeyondTheStylesMeanNone) {
  const FillStyleRecord red = Solid(255, 0, 0), blue = Solid(0, 0, 255), alsoRed = Solid(255, 0, 0);
  ShapeGeometry geometry;
  geometry.m_vecFillStyles = {&red, &blue, &alsoRed};
  geometry.m_vecEdges = {Edge(0, 0, 10, 0, 1, 2), Edge(10, 0, 20, 0, 0, 3), Edge(20, 0, 30, 0, 7, 0)};
  svg::EdgeList edges = svg::BuildEdgeList(geometry);
  EXPECT_EQ(edges[2].m_pFill0, nullptr);  // index 7 of three styles
  svg::SplitDoubleSidedEdges(edges);
  ASSERT_EQ(edges.size(), 4u);
  for (const svg::EdgeNode& node : edges) EXPECT_EQ(node.m_pFill1, nullptr);
  // The edge with both fills: reversed for its fill 1, and a copy keeping its fill 0 at the end.
  EXPECT_EQ(edges[0].m_pFill0, &blue);
  EXPECT_EQ(edges[0].m_nStartX, 10);
  EXPECT_EQ(edges[3].m_pFill0, &red);
  EXPECT_EQ(edges[3].m_nStartX, 0);
  // Two styles of one colour share a list; edges without fill have one of their own.
  const std::vector<svg::EdgeList> lists = svg::GroupEdgesByFill(edges);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].front().m_pFill0, &blue);
  EXPECT_EQ(lists[1].size(), 2u);
  EXPECT_EQ(lists[2].front().m_pFill0, nullptr);
}

TEST(SvgEdges, SameFillStyle) {
  FillStyleRecord gradient;
  gradient.m_nType = FillLinearGradient;
  gradient.m_Gradient.m_vecRecords = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
  FillStyleRecord otherRatios = gradient;
  otherRatios.m_Gradient.m_vecRecords[1].m_nRatio = 100;
  FillStyleRecord otherColour = gradient;
  otherColour.m_Gradient.m_vecRecords[1].m_Color.m_nGreen = 1;
  FillStyleRecord moved = gradient;
  moved.m_Matrix.m_nTranslateX = 20;
  FillStyleRecord radial = gradient;
  radial.m_nType = FillRadialGradient;
  FillStyleRecord bitmap;
  bitmap.m_nType = FillClippedBitmap;
  bitmap.m_nBitmapID = 3;
  FillStyleRecord otherBitmap = bitmap;
  otherBitmap.m_nBitmapID = 4;
  FillStyleRecord scaledBitmap = bitmap;
  scaledBitmap.m_Matrix.m_bHasScale = 1;
  FillStyleRecord reflected = gradient;
  reflected.m_Gradient.m_nFirstByte = 0x40;
  FillStyleRecord focal = gradient, otherFocus = gradient;
  focal.m_nType = otherFocus.m_nType = FillFocalGradient;
  otherFocus.m_Gradient.m_nFocalPoint = 128;
  const FillStyleRecord red = Solid(255, 0, 0), halfRed = Solid(255, 0, 0, 128);
  // Alike although fields differ that do not draw: a solid's matrix, a scale the matrix does not have, the bits
  // the fields took, the record count of the first byte.
  FillStyleRecord movedRed = red;
  movedRed.m_Matrix.m_nTranslateX = 40;
  FillStyleRecord unscaled = gradient;
  unscaled.m_Matrix.m_nScaleX = 7;
  unscaled.m_Matrix.m_nTranslateBits = 9;
  unscaled.m_Gradient.m_nFirstByte = 0x02;
  struct Case {
    const FillStyleRecord *a, *b;
    bool same;
  } cases[] = {
      {nullptr, nullptr, true}, {&red, nullptr, false},     {&red, &halfRed, false},
      {&gradient, &otherRatios, false}, {&gradient, &otherColour, false}, {&gradient, &moved, false},
      {&gradient, &radial, false}, {&gradient, &reflected, false}, {&focal, &otherFocus, false},
      {&bitmap, &otherBitmap, false}, {&bitmap, &scaledBitmap, false}, {&red, &movedRed, true},
      {&gradient, &unscaled, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(svg::SameFillStyle(c.a, c.b), c.same) << (&c - cases);
    EXPECT_EQ(svg::SameFillStyle(c.b, c.a), c.same) << (&c - cases);
    // Edges are grouped by this hash: fills that draw alike must meet in one bucket.
    if (c.same) {
      EXPECT_EQ(svg::FillStyleHash()(c.a), svg::FillStyleHash()(c.b)) << (&c - cases);
    }
  }
}

TEST(SvgDisplayList, KeepsOneObjectADepthInDepthOrder) {
  auto facts = [](uint16_t code, uint16_t depth, uint8_t flags, uint16_t id, int32_t tx = 0) {
    PlacementFacts f;
    f.m_nCode = code, f.m_nDepth = depth, f.m_nFlags = flags, f.m_nCharacterID = id;
    f.m_Matrix.m_nTranslateX = tx;
    return f;
  };
  constexpr uint8_t kPlace = DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix;
  svg::DisplayList list;
  list.Place(facts(26, 5, kPlace, 1, 100));
  list.Place(facts(4, 2, kPlace, 2));
  list.Place(facts(70, 3, kPlace, 3));                                      // PlaceObject3: ignored
  list.Place(facts(26, 5, DisplayEntry::kMove | DisplayEntry::kHasRatio, 0));  // keeps character and matrix
  list.Place(facts(26, 9, kPlace, 4));
  list.Place(facts(26, 9, DisplayEntry::kHasCharacter, 6));  // without Move: replaces the object whole
  list.Place(facts(26, 7, kPlace, 7));
  list.Remove(facts(5, 7, DisplayEntry::kHasCharacter, 99));  // whatever the character
  std::vector<std::tuple<uint16_t, uint16_t, int32_t, uint8_t>> seen;
  for (PlacementFacts node; list.Next(node);) {
    seen.emplace_back(node.m_nDepth, node.m_nCharacterID, node.m_Matrix.m_nTranslateX, node.m_nFlags);
  }
  using Row = std::tuple<uint16_t, uint16_t, int32_t, uint8_t>;
  EXPECT_EQ(seen, (std::vector<Row>{{2, 2, 0, kPlace}, {5, 1, 100, kPlace | DisplayEntry::kHasRatio},
                                     {9, 6, 0, DisplayEntry::kHasCharacter}}));
  list.Clear();
  PlacementFacts node;
  EXPECT_FALSE(list.Next(node));
}

// --- files ------------------------------------------------------------------------------------------------

class SvgExport : public ::testing::Test {
 protected:
  std::string ShapeText(CInputScript& doc, uint16_t id, const std::string& name = "shape.svg") {
    const std::string path = m_Folder.Path() + "/out/" + name;
    doc.SetOutputPath(path.c_str());
    doc.SetExportType(2, 1);
    EXPECT_EQ(ExportCharacter(doc, id), ExportStatus::Written) << id;
    return Text(path);
  }
  std::string FrameText(CInputScript& doc, uint32_t timeline, uint32_t frame) {
    const std::string path = m_Folder.Path() + "/out/frame.svg";
    doc.SetOutputPath(path.c_str());
    doc.SetExportType(11, 1);
    EXPECT_EQ(ExportFrame(doc, timeline, frame), ExportStatus::Written) << frame;
    return Text(path);
  }
  CTempFolder m_Folder;
};

TEST_F(SvgExport, FileHasThePrologueAndCrLfLineEnds) {
  auto doc = Load({Shape(1, Rect(-200, 400, 100, 300), {Solid(1, 2, 3)}, {}, {Box(0, 0, 20, 20, 1)})});
  const std::string text = ShapeText(*doc, 1);
  const std::string prologue =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\r\n"
      "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg11.dtd\">\r\n\r\n<!-- Generated by OSTREL -->\r\n\r\n";
  EXPECT_EQ(text.substr(0, prologue.size()), prologue);
  EXPECT_EQ(LinesWith(text, "<svg ").at(0),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"30.00\" "
            "height=\"10.00\" viewBox=\"-10.00 5.00 30.00 10.00\">");
  EXPECT_EQ(text.substr(text.size() - 6), "</svg>");
  EXPECT_EQ(std::regex_search(text, std::regex("[^\r]\n")), false) << "a line end without CR";
  EXPECT_EQ(LinesWith(text, "<g id=").at(0),
            "<g id=\"shape_1\" style=\"stroke-linecap: round; stroke-linejoin: round; fill-rule: evenodd; "
            "clip-rule: evenodd;\">");
}

TEST_F(SvgExport, ARectangleWithFillOneIsOneClosedPathInReverseOrder) {
  auto doc = Load({Shape(1, Rect(0, 200, 0, 100), {Solid(255, 0, 0)}, {}, {Box(0, 0, 200, 100, 0, 1)})});
  const std::string text = ShapeText(*doc, 1);
  const std::vector<std::string> fills = LinesWith(text, "fill: #FF0000");
  ASSERT_EQ(fills.size(), 1u) << text;
  EXPECT_NE(fills[0].find("stroke: none; stroke-opacity: 0.000; stroke-width: 0.00; fill: #FF0000; "
                          "fill-opacity: 1.000; \" d=\"M 10.00,0.00 l -10.00,0.00 l 0.00,5.00 l 10.00,0.00 "
                          "l 0.00,-5.00 \"/>"),
            std::string::npos)
      << fills[0];
}

TEST_F(SvgExport, FillsAndLines) {
  // Two boxes and a curve of one colour (two styles) share a path, each run starting with a move; the edges of
  // the red-and-blue box appear in both fills, reversed for blue; the line has its colour and width; DefineShape
  // colours are opaque.
  const std::vector<FillStyleRecord> fills = {Solid(255, 0, 0), Solid(0, 0, 255), Solid(255, 0, 0)};
  Outline curve{0, 3, 1, {{400, 0}, {600, 0}}, true};
  auto doc = Load({Shape(1, Rect(0, 600, 0, 200), fills, {Line(40, 0, 128, 0)},
                         {Box(0, 0, 100, 100, 0, 1), Box(100, 0, 200, 100, 1, 2), Box(300, 0, 400, 100, 0, 3), curve},
                         2)});
  const std::string text = ShapeText(*doc, 1);
  const std::vector<std::string> red = LinesWith(text, "fill: #FF0000; fill-opacity: 1.000;");
  const std::vector<std::string> blue = LinesWith(text, "fill: #0000FF");
  ASSERT_EQ(red.size(), 1u) << text;
  ASSERT_EQ(blue.size(), 1u) << text;
  EXPECT_NE(red[0].find("d=\"M 5.00,0.00 l -5.00,0.00 l 0.00,5.00 l 5.00,0.00 l 0.00,-5.00 l 5.00,0.00 l 0.00,5.00 "
                        "l -5.00,0.00 l 0.00,-5.00 M 20.00,0.00 l -5.00,0.00 l 0.00,5.00 l 5.00,0.00 l 0.00,-5.00 "
                        "M 30.00,0.00 q -5.00,-1.25 -10.00,0.00 \"/>"),
            std::string::npos)
      << red[0];
  EXPECT_NE(blue[0].find("d=\"M 10.00,0.00 l -5.00,0.00 l 0.00,5.00 l 5.00,0.00 l 0.00,-5.00 \"/>"), std::string::npos)
      << blue[0];
  EXPECT_EQ(LinesWith(text, "stroke: #008000"),
            std::vector<std::string>{"<path style=\"stroke: #008000; stroke-opacity: 1.000; stroke-width: 2.00; "
                                     "fill: none; fill-opacity: 0.000; \" d=\"M 30.00,0.00 q -5.00,-1.25 -10.00,0.00 "
                                     "\"/>"});
}

TEST_F(SvgExport, GradientStopsKeepTheirColourAndRatio) {
  FillStyleRecord gradient;
  gradient.m_nType = FillRadialGradient;
  gradient.m_Matrix.m_bHasScale = 1;
  gradient.m_Matrix.m_nScaleBits = 20;
  gradient.m_Matrix.m_nScaleX = gradient.m_Matrix.m_nScaleY = 8000;
  gradient.m_Matrix.m_nTranslateBits = 20;
  gradient.m_Matrix.m_nTranslateX = 2000;
  gradient.m_Gradient.m_vecRecords = {{0, {0xAB, 0xCD, 0xEF, 255}}, {51, {0, 0, 0, 0}}, {255, {1, 2, 3, 255}}};
  auto doc = Load({Shape(1, Rect(0, 4000, 0, 4000), {gradient}, {}, {Box(0, 0, 4000, 4000, 1)})});
  const std::string text = ShapeText(*doc, 1);
  const std::vector<std::string> opening = LinesWith(text, "<radialGradient");
  ASSERT_EQ(opening.size(), 1u) << text;
  EXPECT_EQ(opening[0],
            "<radialGradient cx=\"0.000\" cy=\"0.000\" r=\"819.200\" fx=\"0.000\" fy=\"0.000\" id=\"gradient_00000001\" "
            "gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(0.122070,0.000000,0.000000,0.122070,"
            "100.000,0.000)\">");
  EXPECT_EQ(LinesWith(text, "<stop"),
            (std::vector<std::string>{
                "<stop style=\"stop-color: #ABCDEF; stop-opacity: 1.000;\" offset=\"0.000\" />",
                "<stop style=\"stop-color: #000000; stop-opacity: 0.000;\" offset=\"0.200\" />",
                "<stop style=\"stop-color: #010203; stop-opacity: 1.000;\" offset=\"1.000\" />"}));
  EXPECT_EQ(LinesWith(text, "url(#gradient_00000001)").size(), 1u);
}

TEST_F(SvgExport, BitmapFillsGoBesideTheSvgAsPng) {
  const FillStyleRecord bitmap = BitmapFill(FillClippedBitmap, 7, 20);
  FillStyleRecord missing = bitmap;
  missing.m_nBitmapID = 65535;
  auto doc = Load({export_fixtures::Lossless(7, 4, 3),
                   Shape(1, Rect(0, 200, 0, 200), {bitmap, missing}, {},
                         {Box(0, 0, 80, 60, 1), Box(100, 100, 200, 200, 2)})});
  const std::string text = ShapeText(*doc, 1, "my shape.svg");
  EXPECT_TRUE(std::filesystem::exists(m_Folder.Path() + "/out/my shape_image7.png"));
  EXPECT_EQ(text.substr(0, 5), "<?xml");
  EXPECT_EQ(LinesWith(text, "<image"),
            std::vector<std::string>{"<image x=\"0.00\" y=\"0.00\" width=\"4\" height=\"3\" "
                                     "xlink:href=\"my%20shape_image7.png\" transform=\"matrix(1.000000,0.000000,"
                                     "0.000000,1.000000,0.000,0.000)\" />"});
  // Each bitmap fill clips with its own path; the one without a bitmap draws no image.
  EXPECT_EQ(LinesWith(text, "<clipPath id=").size(), 2u);
  EXPECT_EQ(LinesWith(text, "<g clip-path=\"url(#clip_").size(), 1u);
  EXPECT_EQ(doc->m_strOutputPath, m_Folder.Path() + "/out/my shape.svg");
  EXPECT_EQ(doc->GetExportType(1), 0);
}

// A bitmap whose header announces 60 000 rows over data for 3: its PNG holds the 3 rows, drawn at that size.
TEST_F(SvgExport, ABitmapFillDrawsTheRowsItsDataHas) {
  FillStyleRecord bitmap;
  bitmap.m_nType = FillClippedBitmap;
  bitmap.m_nBitmapID = 7;
  Bytes bits = export_fixtures::Lossless(7, 4, 3);
  const size_t height = ((bits[0] & 0x3F) == 0x3F ? 6 : 2) + 5;  // after the tag header, id, format and width
  bits[height] = 60000 & 0xFF, bits[height + 1] = 60000 >> 8;
  auto doc = Load({bits, Shape(1, Rect(0, 200, 0, 200), {bitmap}, {}, {Box(0, 0, 80, 60, 1)})});
  const std::string text = ShapeText(*doc, 1, "rows.svg");
  const std::vector<std::string> images = LinesWith(text, "<image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NE(images[0].find("width=\"4\" height=\"3\""), std::string::npos) << images[0];
  EXPECT_LT(std::filesystem::file_size(m_Folder.Path() + "/out/rows_image7.png"), 1000u);
}

TEST_F(SvgExport, FramesDrawTheShapesOfTheDisplayListInDepthOrder) {
  CxformRecord invert;
  invert.m_bHasMult = invert.m_bHasAdd = 1;
  invert.m_nBits = 11;
  invert.m_nRedMult = invert.m_nGreenMult = invert.m_nBlueMult = -256;
  invert.m_nRedAdd = invert.m_nGreenAdd = invert.m_nBlueAdd = 255;
  invert.m_nAlphaAdd = -51;
  auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {Solid(255, 0, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   Shape(2, Rect(0, 100, 0, 100), {Solid(0, 255, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   export_fixtures::Font2(3, 0), export_fixtures::Text(4, 3),
                   PlaceAt(2, 5, 200, 0), PlaceAt(1, 1), PlaceAt(4, 9), ShowFrame(),
                   PlaceAt(1, 3, 0, 0, &invert), PlaceAt(1, 1, 40, 60, nullptr, true), ShowFrame(),
                   Tag(28, {5, 0}), ShowFrame()});
  const std::string first = FrameText(*doc, 0, 1);
  EXPECT_EQ(LinesWith(first, "<g id=").size(), 2u) << "the text is not drawn";
  EXPECT_LT(first.find("shape_1"), first.find("shape_2"));
  EXPECT_EQ(LinesWith(first, "<filter").size(), 0u);
  EXPECT_NE(first.find("<g id=\"shape_2\" transform=\"matrix(1.000,0.000,0.000,1.000,10.000,0.000)\""),
            std::string::npos);
  const std::vector<std::string> viewBox = LinesWith(first, "viewBox=\"0.00 0.00 550.00 400.00\"");
  EXPECT_EQ(viewBox.size(), 1u);

  const std::string second = FrameText(*doc, 0, 2);
  // The move at depth 1 takes the new matrix; the shape placed twice has two ids; the filter wraps one group.
  EXPECT_NE(second.find("<g id=\"shape_1\" transform=\"matrix(1.000,0.000,0.000,1.000,2.000,3.000)\""),
            std::string::npos);
  EXPECT_EQ(LinesWith(second, "<g id=\"shape_1_2\"").size(), 1u);
  const std::vector<std::string> filters = LinesWith(second, "<filter id=");
  ASSERT_EQ(filters.size(), 1u);
  const std::string id = filters[0].substr(12, filters[0].find('"', 12) - 12);
  EXPECT_EQ(id.substr(0, 16), "color_transform_");
  EXPECT_EQ(id.size(), 24u);
  EXPECT_EQ(LinesWith(second, "<g filter=\"url(#" + id + ")\">").size(), 1u);
  EXPECT_EQ(LinesWith(second, "values=").at(0),
            "<feColorMatrix type=\"matrix\" result=\"SourceGraphic\" values=\"-1.000,0,0,0,1.000 0,-1.000,0,0,1.000 "
            "0,0,-1.000,0,1.000 0,0,0,1.000,-0.200\" />");
  // Ids stay unique with the same fill drawn twice.
  std::set<std::string> ids;
  static const std::regex kId(" id=\"([^\"]*)\"");
  for (std::sregex_iterator it(second.begin(), second.end(), kId), end; it != end; ++it) {
    EXPECT_TRUE(ids.insert((*it)[1]).second) << (*it)[1];
  }

  const std::string third = FrameText(*doc, 0, 3);
  EXPECT_EQ(third.find("shape_2"), std::string::npos) << "removed";
  EXPECT_EQ(FrameText(*doc, 0, 99), third) << "frames past the end show the last";
  EXPECT_EQ(LinesWith(FrameText(*doc, 0, 0), "<g").size(), 0u);
  doc->SetOutputPath((m_Folder.Path() + "/none.svg").c_str());
  EXPECT_EQ(ExportFrameSvg(*doc, 1, 1), ExportStatus::NotExportable);
  EXPECT_EQ(ExportFrameSvg(*doc, 77, 1), ExportStatus::NoCharacter);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() + "/none.svg"));
}

TEST_F(SvgExport, SpriteFrames) {
  auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {Solid(255, 0, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   export_fixtures::Sprite(5, {PlaceAt(1, 1), ShowFrame(), Tag(28, {1, 0}), ShowFrame()})});
  EXPECT_EQ(LinesWith(FrameText(*doc, 5, 1), "<g id=\"shape_1\"").size(), 1u);
  EXPECT_EQ(LinesWith(FrameText(*doc, 5, 2), "<g id=").size(), 0u);
}

// Colour transforms act on the colours as they are stored (sRGB), and an alpha add term leaves what the drawing
// does not cover transparent.
TEST_F(SvgExport, ColourTransformFilters) {
  CxformRecord add;
  add.m_bHasAdd = 1;
  add.m_nBits = 9;
  add.m_nRedAdd = add.m_nGreenAdd = add.m_nBlueAdd = 80;
  CxformRecord alpha = add;
  alpha.m_nAlphaAdd = 51;
  auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {Solid(255, 0, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   PlaceAt(1, 1, 0, 0, &add), PlaceAt(1, 2, 0, 0, &alpha), ShowFrame()});
  const std::string text = FrameText(*doc, 0, 1);
  const std::string values = "values=\"1.000,0,0,0,0.314 0,1.000,0,0,0.314 0,0,1.000,0,0.314 0,0,0,1.000,";
  EXPECT_EQ(
      LinesWith(text, "<filter"),
      (std::vector<std::string>{"<filter id=\"color_transform_00000001\" color-interpolation-filters=\"sRGB\">",
                                "<filter id=\"color_transform_00000002\" color-interpolation-filters=\"sRGB\">"}));
  EXPECT_EQ(LinesWith(text, "<fe"),
            (std::vector<std::string>{
                "<feColorMatrix type=\"matrix\" result=\"SourceGraphic\" " + values + "0.000\" />",
                "<feComponentTransfer in=\"SourceAlpha\" result=\"shown\"><feFuncA type=\"linear\" slope=\"255\" />"
                "</feComponentTransfer>",
                "<feColorMatrix type=\"matrix\" in=\"SourceGraphic\" result=\"SourceGraphic\" " + values + "0.200\" />",
                "<feComposite operator=\"in\" in2=\"shown\" />"}));
}

// Gradients as the player draws them: the focal point, the spread, the mix in linear light, and stops of equal or
// falling ratios, or none.
TEST_F(SvgExport, GradientsSpreadAndMixAsThePlayerDoes) {
  const RgbaRecord red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Case {
    const char* name;
    uint8_t type, firstByte;
    int16_t focal;
    std::vector<GradRecord> records;
    std::string opening;             // the text of the opening line after its coordinates, up to the matrix
    std::vector<std::string> stops;  // colour, opacity and offset of each stop
  };
  const std::string common = "id=\"gradient_00000001\" gradientUnits=\"userSpaceOnUse\" ";
  const Case cases[] = {
      {"focal, reflected", FillFocalGradient, 0x40, 128, {{0, red}, {255, blue}},
       "<radialGradient cx=\"0.000\" cy=\"0.000\" r=\"819.200\" fx=\"409.600\" fy=\"0.000\" " + common +
           "spreadMethod=\"reflect\" ",
       {"#FF0000 1.000 0.000", "#0000FF 1.000 1.000"}},
      {"repeated", FillLinearGradient, 0x80, 0, {{0, red}, {255, blue}},
       "<linearGradient x1=\"-819.200\" y1=\"0.000\" x2=\"819.200\" y2=\"0.000\" " + common +
           "spreadMethod=\"repeat\" ",
       {"#FF0000 1.000 0.000", "#0000FF 1.000 1.000"}},
      // The ramp is full at 255: the second record of that ratio finds no entry.
      {"equal ends", FillLinearGradient, 0, 0, {{0, red}, {255, green}, {255, blue}}, "",
       {"#FF0000 1.000 0.000", "#00FF00 1.000 1.000"}},
      // The record whose ratio falls back takes the entry after 200; white is mixed from it.
      {"falling ratio", FillLinearGradient, 0, 0, {{0, red}, {200, green}, {100, blue}, {255, white}}, "",
       {"#FF0000 1.000 0.000", "#00FF00 1.000 0.784", "#0000FF 1.000 0.788", "#FFFFFF 1.000 1.000"}},
      // Equal ratios: one entry each after the first.
      {"equal ratios", FillLinearGradient, 0, 0, {{10, red}, {10, green}, {10, blue}}, "",
       {"#FF0000 1.000 0.039", "#00FF00 1.000 0.043", "#0000FF 1.000 0.047"}},
      {"no records", FillRadialGradient, 0, 0, {}, "", {"#000000 1.000 0.000"}},
  };
  static const std::regex kStop("stop-color: (#[0-9A-F]{6}); stop-opacity: ([0-9.]+);\" offset=\"([0-9.]+)\"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillStyleRecord fill;
    fill.m_nType = c.type;
    fill.m_Gradient.m_nFirstByte = c.firstByte;
    fill.m_Gradient.m_nFocalPoint = c.focal;
    fill.m_Gradient.m_vecRecords = c.records;
    auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {fill}, {}, {Box(0, 0, 100, 100, 1)})});
    const std::string text = ShapeText(*doc, 1);
    if (!c.opening.empty()) {
      EXPECT_EQ(LinesWith(text, "Gradient ").at(0),
                c.opening + "gradientTransform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000,0.000)\">");
    }
    std::vector<std::string> stops;
    for (const std::string& line : LinesWith(text, "<stop")) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(line, m, kStop)) << line;
      stops.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    }
    EXPECT_EQ(stops, c.stops);
  }

  // Mixed in linear light: black to white passes 50 % light (188 in sRGB) half way; the stops in between keep an
  // sRGB mix of neighbours within a level or two of the linear-light colour.
  FillStyleRecord light;
  light.m_nType = FillLinearGradient;
  light.m_Gradient.m_nFirstByte = 0x10;
  light.m_Gradient.m_vecRecords = {{0, {0, 0, 0, 255}}, {255, white}};
  auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {light}, {}, {Box(0, 0, 100, 100, 1)})});
  const std::vector<std::string> lines = LinesWith(ShapeText(*doc, 1), "<stop");
  ASSERT_GT(lines.size(), 8u);
  ASSERT_LT(lines.size(), 100u);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, kStop)) << line;
    const double offset = std::stod(m[3].str());
    const double expected = 255 * (offset <= 0.0031308 ? offset * 12.92 : 1.055 * std::pow(offset, 1 / 2.4) - 0.055);
    EXPECT_NEAR(std::stoi(m[1].str().substr(1, 2), nullptr, 16), expected, 1.5) << line;
  }
}

// A line with a fill (LINESTYLE2 of a DefineShape4) strokes with that fill; a line thinner than a pixel on the
// canvas is drawn a pixel wide, whatever the placement's scale.
TEST_F(SvgExport, LinesTakeTheirFillAndAtLeastAPixel) {
  FillStyleRecord gradient;
  gradient.m_nType = FillLinearGradient;
  gradient.m_Gradient.m_vecRecords = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
  LineStyleRecord filled;
  filled.m_nWidth = 60;
  filled.m_nFlags = 0x0800;
  filled.m_Fill = gradient;
  LineStyleRecord hairline = Line(1, 0, 0, 0);
  hairline.m_Color.m_nAlpha = 255;
  auto doc = Load({Shape(1, Rect(0, 200, 0, 200), {}, {filled, hairline},
                         {Box(0, 0, 100, 100, 0, 0, 1), Box(100, 100, 200, 200, 0, 0, 2)}, TagDefineShape4),
                   PlaceAt(1, 1, 0, 0, nullptr, false, 2 << 16), ShowFrame(),
                   PlaceAt(1, 1, 0, 0, nullptr, true, 1 << 15), ShowFrame()});
  const std::string text = ShapeText(*doc, 1);
  EXPECT_EQ(text.substr(0, 5), "<?xml") << "a DefineShape4 chosen as SVG is written as SVG";
  EXPECT_EQ(LinesWith(text, "<linearGradient").size(), 1u);
  const std::vector<std::string> strokes = LinesWith(text, "<path style=\"stroke: ");
  const std::string drawn = "stroke-opacity: 1.000; stroke-width: ";
  ASSERT_EQ(LinesWith(text, "stroke: url(#gradient_00000001); " + drawn + "3.00;").size(), 1u) << text;
  EXPECT_EQ(LinesWith(text, "stroke: #000000; " + drawn + "1.00;").size(), 1u) << text;
  // At twice the size a pixel of the canvas is half a pixel of the shape; at half the size the hairline is two.
  EXPECT_EQ(LinesWith(FrameText(*doc, 0, 1), "stroke: #000000; " + drawn + "0.50;").size(), 1u);
  EXPECT_EQ(LinesWith(FrameText(*doc, 0, 2), "stroke: #000000; " + drawn + "2.00;").size(), 1u);

  // With the SWF option the same dispatch writes a SWF file.
  const std::string swf = m_Folder.Path() + "/out/shape4.swf";
  doc->SetOutputPath(swf.c_str());
  doc->SetExportType(2, 0);
  ASSERT_EQ(ExportCharacter(*doc, 1), ExportStatus::Written);
  EXPECT_EQ(Text(swf).substr(1, 2), "WS");
}

// A repeating bitmap fill tiles as a pattern; one whose copies are smaller than a pixel on the canvas is drawn
// in their mean colour. A DefineBitsJPEG3 keeps its alpha in the PNG beside the SVG.
TEST_F(SvgExport, RepeatingBitmapsTileAndJpeg3KeepsItsAlpha) {
  const FillStyleRecord tiled = BitmapFill(FillRepeatingBitmap, 9, 40);  // two pixels a bitmap pixel
  const FillStyleRecord tiny = BitmapFill(FillRepeatingBitmap, 9, 1);    // a twentieth of a pixel
  const FillStyleRecord photo = BitmapFill(FillClippedBitmap, 8);

  // An 8 x 8 JPEG of (100, 50, 0) at alpha 128, stored premultiplied, the left half of its alpha 0.
  CImage flat;
  ASSERT_TRUE(flat.SetPixels(8, 8, [] {
    Bytes rgba;
    for (int i = 0; i < 64; ++i) rgba.insert(rgba.end(), {50, 25, 0, 255});
    return rgba;
  }()));
  Bytes jpeg;
  ASSERT_TRUE(flat.Encode(IMAGE_TYPE_JPG, jpeg));
  Bytes alpha;
  for (int i = 0; i < 64; ++i) alpha.push_back(i % 8 < 4 ? 0 : 128);
  uLongf packedSize = compressBound(static_cast<uLong>(alpha.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, alpha.data(), static_cast<uLong>(alpha.size()));
  packed.resize(packedSize);
  Bytes jpeg3 = {8, 0, static_cast<uint8_t>(jpeg.size()), static_cast<uint8_t>(jpeg.size() >> 8), 0, 0};
  jpeg3.insert(jpeg3.end(), jpeg.begin(), jpeg.end());
  jpeg3.insert(jpeg3.end(), packed.begin(), packed.end());

  auto doc = Load({RedBlueBitmap(9), Tag(35, jpeg3), Shape(1, Rect(0, 400, 0, 400), {tiled, tiny, photo}, {},
                                                            {Box(0, 0, 100, 100, 1), Box(100, 100, 200, 200, 2),
                                                             Box(200, 200, 360, 360, 3)})});
  const std::string text = ShapeText(*doc, 1);
  EXPECT_EQ(LinesWith(text, "pattern"),
            (std::vector<std::string>{
                "<pattern id=\"pattern_00000001\" patternUnits=\"userSpaceOnUse\" width=\"2\" height=\"1\" "
                "patternTransform=\"matrix(2.000000,0.000000,0.000000,2.000000,0.000,0.000)\">",
                "</pattern>",
                "<path style=\"stroke: none; stroke-opacity: 0.000; stroke-width: 0.00; fill: url(#pattern_00000001); "
                "fill-opacity: 1.000; \" d=\"M 0.00,0.00 l 5.00,0.00 l 0.00,5.00 l -5.00,0.00 l 0.00,-5.00 \"/>"}));
  EXPECT_EQ(LinesWith(text, "fill: #800080; fill-opacity: 1.000;").size(), 1u) << text;
  const MagickPicture png = ReadWithMagick(m_Folder.Path() + "/out/shape_image8.png");
  ASSERT_EQ(png.width, 8u) << png.err;
  for (size_t i = 0; i < 64; ++i) {
    const uint8_t* px = png.rgba.data() + i * 4;
    EXPECT_EQ(px[3], alpha[i]) << i;
    if (alpha[i] == 0) continue;
    EXPECT_NEAR(px[0], 100, 6) << i;
    EXPECT_NEAR(px[1], 50, 6) << i;
    EXPECT_NEAR(px[2], 0, 6) << i;
  }
}

// In a frame a shape that masks the depths above it is not drawn itself.
TEST_F(SvgExport, MaskShapesAreNotDrawn) {
  PlaceObject2Tag mask;
  mask.m_Header.m_nTagCode = 26;
  mask.m_nDepth = 1;
  mask.m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  mask.m_nCharacterID = 1;
  mask.m_nHasClipDepth = PlaceObject2Tag::kHasClipDepth;
  mask.m_nClipDepth = 5;
  auto doc = Load({Shape(1, Rect(0, 100, 0, 100), {Solid(255, 0, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   Shape(2, Rect(0, 100, 0, 100), {Solid(0, 255, 0)}, {}, {Box(0, 0, 100, 100, 1)}),
                   export_fixtures::Encoded(mask), PlaceAt(2, 2), ShowFrame()});
  const std::string text = FrameText(*doc, 0, 1);
  EXPECT_EQ(LinesWith(text, "<g id=").size(), 1u);
  EXPECT_EQ(LinesWith(text, "<g id=\"shape_2\"").size(), 1u);
}

}  // namespace

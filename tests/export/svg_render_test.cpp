// SVG files as outside tools see them: xmllint finds them well formed and valid against the SVG 1.1 DTD,
// rsvg-convert renders them, and ImageMagick reads the colours that fills, lines and colour transforms give at
// chosen points of the rendering, as the player draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/export/dispatch.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/svg_fixtures.h"
#include "tests/support/tools.h"

namespace {

using namespace svg_fixtures;
using testing_support::CTempFolder;
using testing_support::HaveTool;
using testing_support::MagickPicture;
using testing_support::ReadWithMagick;
using testing_support::Rect;
using testing_support::Tag;

struct Probe {
  uint32_t x, y;
  uint8_t r, g, b, a;
};

// The colour of a red (0) - green (128) - blue (255) gradient at t (0..1).
Probe GradientAt(uint32_t x, uint32_t y, double t) {
  const double mid = 128 / 255.0;
  double r = 0, g = 0, b = 0;
  if (t <= mid) {
    r = 255 * (1 - t / mid), g = 255 * t / mid;
  } else {
    g = 255 * (1 - (t - mid) / (1 - mid)), b = 255 * (t - mid) / (1 - mid);
  }
  return {x, y, static_cast<uint8_t>(std::lround(r)), static_cast<uint8_t>(std::lround(g)),
          static_cast<uint8_t>(std::lround(b)), 255};
}

TEST(SvgRender, FillsShowTheirColoursAtProbePoints) {
  for (const char* tool : {"xmllint", "rsvg-convert", "convert"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  ASSERT_TRUE(std::filesystem::exists("/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd"));

  FillStyleRecord gradient;
  gradient.m_nType = FillLinearGradient;
  gradient.m_Matrix.m_bHasScale = 1;
  gradient.m_Matrix.m_nScaleBits = 20;
  gradient.m_Matrix.m_nScaleX = gradient.m_Matrix.m_nScaleY = 8000;  // the 32 768-twip square to 200 pixels
  gradient.m_Matrix.m_nTranslateBits = 20;
  gradient.m_Matrix.m_nTranslateX = 2000;
  gradient.m_Gradient.m_vecRecords = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 255}}, {255, {0, 0, 255, 255}}};

  FillStyleRecord bitmap;
  bitmap.m_nType = FillClippedBitmap;
  bitmap.m_nBitmapID = 9;
  bitmap.m_Matrix.m_bHasScale = 1;
  bitmap.m_Matrix.m_nScaleBits = 30;
  bitmap.m_Matrix.m_nScaleX = bitmap.m_Matrix.m_nScaleY = 1000 << 16;  // 50 pixels a bitmap pixel
  bitmap.m_Matrix.m_nTranslateBits = 20;
  bitmap.m_Matrix.m_nTranslateX = 200;

  FillStyleRecord light;  // black to white, mixed in linear light
  light.m_nType = FillLinearGradient;
  light.m_Matrix = gradient.m_Matrix;
  light.m_Gradient.m_nFirstByte = 0x10;
  light.m_Gradient.m_vecRecords = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
  // Ramps whose records fall back or repeat a ratio, as the player was seen to draw them: over 200 pixels from
  // x 0 (the radial one from its centre at 0, 20), the shape running 20 pixels beyond.
  auto ramp = [&](uint8_t type, int32_t ty, std::vector<GradRecord> records) {
    FillStyleRecord fill;
    fill.m_nType = type;
    fill.m_Matrix = gradient.m_Matrix;
    fill.m_Matrix.m_nTranslateX = type == FillLinearGradient ? 2000 : 0;
    fill.m_Matrix.m_nTranslateY = ty;
    fill.m_Gradient.m_vecRecords = std::move(records);
    return fill;
  };
  const RgbaRecord red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, cyan{0, 255, 255, 255},
      magenta{255, 0, 255, 255}, yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
  const FillStyleRecord fallsToZero = ramp(FillLinearGradient, 0, {{127, red}, {0, green}});
  const FillStyleRecord fullRamp = ramp(FillLinearGradient, 0, {{254, red}, {0, blue}, {0, green}});
  const FillStyleRecord equalEnd =
      ramp(FillRadialGradient, 400, {{31, red}, {80, green}, {100, cyan}, {100, red}, {100, blue}, {100, black},
                                     {100, yellow}});
  const FillStyleRecord fallsBack =
      ramp(FillLinearGradient, 0, {{31, red}, {80, green}, {50, cyan}, {100, magenta}, {200, blue}, {150, yellow}});

  CxformRecord add80;
  add80.m_bHasAdd = 1;
  add80.m_nBits = 9;
  add80.m_nRedAdd = add80.m_nGreenAdd = add80.m_nBlueAdd = 80;
  CxformRecord alphaAdd = add80;
  alphaAdd.m_nRedAdd = alphaAdd.m_nGreenAdd = alphaAdd.m_nBlueAdd = 0;
  alphaAdd.m_nAlphaAdd = 51;

  struct Fixture {
    const char* name;
    uint16_t id;  // a shape, or with a frame the timeline (0 the stage)
    std::vector<Probe> probes;
    uint32_t frame = 0;
  };
  std::vector<Fixture> fixtures = {
      // Half-transparent red in a box with a margin of 10 pixels.
      {"solid", 1, {{50, 50, 255, 0, 0, 128}, {5, 5, 0, 0, 0, 0}, {95, 50, 0, 0, 0, 0}}},
      {"gradient", 2, {}},
      // Red from x 10 to 60, blue from 60 to 110 (probed at the pixels' centres, which smoothing leaves alone),
      // clipped to the box from 0 to 95.
      {"bitmap", 3, {{35, 25, 255, 0, 0, 255}, {85, 25, 0, 0, 255, 255}, {5, 25, 0, 0, 0, 0}, {102, 25, 0, 0, 0, 0}}},
      // Two boxes of one fill overlapping from 40 to 60: the overlap stays empty.
      {"even-odd", 4, {{20, 50, 0, 0, 255, 255}, {50, 50, 0, 0, 0, 0}, {80, 50, 0, 0, 255, 255}}},
      // A line 1 twip wide along the middle of pixel row 10 is a pixel wide.
      {"hairline", 5, {{50, 10, 0, 0, 0, 255}, {50, 12, 0, 0, 0, 0}}},
      // Black to white in linear light: half the light (188 in sRGB) half way.
      {"linear light", 6, {{100, 20, 188, 188, 188, 255}}},
      // Red plus 80 on each channel is (255, 80, 80).
      {"add 80", 0, {{50, 50, 255, 80, 80, 255}}, 1},
      // Half-transparent red with 51 added to alpha: 179, and transparent around it.
      {"alpha add", 0, {{50, 50, 255, 0, 0, 179}, {5, 5, 0, 0, 0, 0}, {97, 50, 0, 0, 0, 0}}, 2},
      // (127 red)(0 green): red up to the middle, green beyond.
      {"ratio falls to 0", 10, {{50, 20, 255, 0, 0, 255}, {150, 20, 0, 255, 0, 255}, {210, 20, 0, 255, 0, 255}}},
      // (254 red)(0 blue)(0 green): red, then blue in the last entry, which the pad carries on; green finds no room.
      {"ramp full", 11, {{100, 20, 255, 0, 0, 255}, {210, 20, 0, 0, 255, 255}}},
      // Four records at 100 after cyan take an entry each: a thin dark ring, then yellow.
      {"equal ratios", 12, {{10, 20, 255, 0, 0, 255}, {60, 20, 255, 255, 0, 255}, {150, 20, 255, 255, 0, 255}}},
      // (50 cyan) after (80 green) takes one entry; magenta at 100 and blue at 200 are mixed from the record before;
      // (150 yellow) takes the entry after blue, and yellow goes on beyond.
      {"ratio falls back", 13,
       {{20, 20, 255, 0, 0, 255}, {125, 20, 102, 0, 255, 255}, {190, 20, 255, 255, 0, 255}, {215, 20, 255, 255, 0, 255}}},
  };
  for (uint32_t x : {9u, 50u, 100u, 150u, 190u}) fixtures[1].probes.push_back(GradientAt(x, 20, (x + 0.5) / 200));

  auto doc = export_fixtures::Load(
      {Shape(1, Rect(0, 2000, 0, 2000), {Solid(255, 0, 0, 128)}, {}, {Box(200, 200, 1800, 1800, 1)}),
       Shape(2, Rect(0, 4000, 0, 800), {gradient}, {}, {Box(0, 0, 4000, 800, 0, 1)}), RedBlueBitmap(9),
       Shape(3, Rect(0, 2400, 0, 1000), {bitmap}, {}, {Box(0, 0, 1900, 1000, 1)}),
       Shape(4, Rect(0, 2000, 0, 2000), {Solid(0, 0, 255)}, {}, {Box(0, 0, 1200, 2000, 1), Box(800, 0, 2000, 2000, 1)}),
       Shape(5, Rect(0, 2000, 0, 400), {}, {Line(1, 0, 0, 0)}, {{0, 0, 1, {{0, 210}, {2000, 210}}}}),
       Shape(6, Rect(0, 4000, 0, 800), {light}, {}, {Box(0, 0, 4000, 800, 1)}),
       Shape(7, Rect(0, 2000, 0, 2000), {Solid(255, 0, 0)}, {}, {Box(200, 200, 1800, 1800, 1)}),
       svg_fixtures::PlaceAt(7, 1, 0, 0, &add80), export_fixtures::ShowFrame(), Tag(28, {1, 0}),
       svg_fixtures::PlaceAt(1, 1, 0, 0, &alphaAdd), export_fixtures::ShowFrame(),
       Shape(10, Rect(0, 4400, 0, 800), {fallsToZero}, {}, {Box(0, 0, 4400, 800, 1)}),
       Shape(11, Rect(0, 4400, 0, 800), {fullRamp}, {}, {Box(0, 0, 4400, 800, 1)}),
       Shape(12, Rect(0, 4400, 0, 800), {equalEnd}, {}, {Box(0, 0, 4400, 800, 1)}),
       Shape(13, Rect(0, 4400, 0, 800), {fallsBack}, {}, {Box(0, 0, 4400, 800, 1)})});
  CTempFolder folder;
  std::vector<std::string> svgs, pngs;
  for (const Fixture& fixture : fixtures) {
    svgs.push_back(folder.Path() + "/" + fixture.name + ".svg");
    pngs.push_back(folder.Path() + "/" + fixture.name + ".render.png");
    doc->SetOutputPath(svgs.back().c_str());
    doc->SetExportType(2, 1);
    doc->SetExportType(11, 1);
    const ExportStatus status =
        fixture.frame ? ExportFrame(*doc, fixture.id, fixture.frame) : ExportCharacter(*doc, fixture.id);
    ASSERT_EQ(status, ExportStatus::Written) << fixture.name;
  }
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/bitmap_image9.png"));
  const std::vector<SvgCheck> checks = CheckSvgFiles(svgs, pngs, WriteCatalog(folder.Path()));
  for (size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    EXPECT_EQ(checks[i].wellFormed, "");
    EXPECT_EQ(checks[i].validStatus, 0) << checks[i].valid;
    EXPECT_EQ(checks[i].valid, "");
    ASSERT_EQ(checks[i].renderStatus, 0) << checks[i].renderErr;
    const MagickPicture picture = ReadWithMagick(pngs[i]);
    ASSERT_GT(picture.width, 0u) << picture.err;
    for (const Probe& p : fixtures[i].probes) {
      ASSERT_LT(p.x, picture.width);
      ASSERT_LT(p.y, picture.height);
      const uint8_t* px = picture.rgba.data() + (size_t{p.y} * picture.width + p.x) * 4;
      const uint8_t want[4] = {p.r, p.g, p.b, p.a};
      for (int c = 0; c < 4; ++c) {
        // A transparent pixel has no colour to compare.
        if (c < 3 && p.a == 0) continue;
        EXPECT_NEAR(px[c], want[c], 2) << "pixel " << p.x << "," << p.y << " channel " << c;
      }
    }
  }
}

}  // namespace

// The library statements of the script buffer: imports and names, filters, blend modes, colours, sounds and
// button symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/records/buttons.h"
#include "engine/export/jsfl_script.h"
#include "engine/export/timeline_records.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

// A buffer whose flushes go to a file of the test folder; Written() is the file and the text still held.
struct ScriptFile {
  CTempFolder folder;
  std::string path = folder.Path() + "part.jsfl";
  CJsflScript script;
  ScriptFile() {
    script.Create(kJsflScriptCapacity, nullptr);
    script.SetFilePath(path.c_str());
  }
  std::string Written() const {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end()) + script.Text();
  }
};

TEST(JsflLibrary, ImportAndNamingStatements) {
  const struct {
    int kind;
    const char* type;
  } cases[] = {{2, "graphic"}, {3, "graphic"}, {7, "movie clip"}, {0x102, "graphic"},  // a morph holds a frame
               // Only symbols have a symbol type: a sound or a video item gets none.
               {4, nullptr}, {5, nullptr}, {6, nullptr}};
  for (const auto& c : cases) {
    CJsflScript script;
    script.Create(kJsflScriptCapacity, nullptr);
    EXPECT_EQ(script.ImportFile("shape/shape3.swf", 16), 16);
    EXPECT_EQ(script.SetLibraryItemType("shape3.swf", "shape3", c.kind), 1);
    std::string expected = "fl.getDocumentDOM().importFile(folderURI+\"shape/shape3.swf\", true);\n"
                           "si=lib.findItemIndex(\"shape3.swf\");\nlib.items[si].name=\"shape3\";\n";
    if (c.type) expected += std::string("lib.items[si].symbolType=\"") + c.type + "\";\n";
    EXPECT_EQ(script.Text(), expected) << c.kind;
  }
}

FilterRecord Blur(uint8_t passes) {
  FilterRecord f;
  f.m_nFilterID = 1;
  f.m_Blur = BlurFilter{5 << 16, 1 << 15, passes, 0};
  return f;
}

FilterRecord Glow() {
  FilterRecord f;
  f.m_nFilterID = 2;
  f.m_Glow.emplace();
  f.m_Glow->m_Color = {255, 0, 0, 255};
  f.m_Glow->m_nBlurX = f.m_Glow->m_nBlurY = 2 << 16;
  f.m_Glow->m_nStrength = 512;
  f.m_Glow->m_nPasses = 0;
  f.m_Glow->m_bInnerGlow = 1;
  return f;
}

FilterRecord Convolution() {
  FilterRecord f;
  f.m_nFilterID = 5;
  f.m_Convolution.emplace();
  return f;
}

TEST(JsflLibrary, FiltersAddressTheFiltersAdded) {
  // A convolution has no counterpart: the glow after it is the second filter added, fs[1].
  ScriptFile out;
  const FilterList filters{Blur(3), Convolution(), Glow()};
  EXPECT_EQ(out.script.AddFilters(&filters, 3, 0), 1);
  EXPECT_EQ(out.script.GetLength(), 0);  // written block by block
  EXPECT_EQ(out.Written(),
            "doc.removeAllFilters();\ndoc.addFilter(\"blurFilter\");\ndoc.addFilter(\"glowFilter\");\n"
            "fs=doc.getFilters();\n"
            "fs[0].blurX=5.000;\nfs[0].blurY=0.500;\nfs[0].quality=\"high\";\n"
            "fs[1].blurX=2.000;\nfs[1].blurY=2.000;\nfs[1].strength=200;\nfs[1].color=\"#ff0000ff\";\n"
            "fs[1].knockout=false;\nfs[1].inner=true;\ndoc.setFilters(fs);\n");

  // The closing statement follows the last filter even when that is a convolution.
  ScriptFile last;
  const FilterList trailing{Blur(1), Convolution()};
  last.script.AddFilters(&trailing, 2, 0);
  EXPECT_EQ(last.Written(),
            "doc.removeAllFilters();\ndoc.addFilter(\"blurFilter\");\nfs=doc.getFilters();\n"
            "fs[0].blurX=5.000;\nfs[0].blurY=0.500;\nfs[0].quality=\"low\";\ndoc.setFilters(fs);\n");

  ScriptFile none;
  EXPECT_EQ(none.script.AddFilters(nullptr, 2, 0), -1);
  EXPECT_EQ(none.Written(), "");
  none.script.AddFilters(&filters, 0, 0);
  EXPECT_EQ(none.Written(), "fs=doc.getFilters();\n");
}

TEST(JsflLibrary, FilterValues) {
  FilterRecord shadow;
  shadow.m_nFilterID = 0;
  shadow.m_DropShadow.emplace();
  shadow.m_DropShadow->m_nPasses = 2;
  shadow.m_DropShadow->m_nAngle = 51472;  // 0.785398 rad
  shadow.m_DropShadow->m_nDistance = 4 << 16;
  shadow.m_DropShadow->m_nStrength = 256;
  FilterRecord bevel;
  bevel.m_nFilterID = 3;
  bevel.m_Bevel.emplace();
  bevel.m_Bevel->m_HighlightColor = {1, 2, 3, 4};
  bevel.m_Bevel->m_ShadowColor = {5, 6, 7, 8};
  bevel.m_Bevel->m_bInnerShadow = 1;
  bevel.m_Bevel->m_nAngle = static_cast<uint32_t>(-51472);  // -45 degrees: 315
  bevel.m_Bevel->m_nStrength = 0xFFFF;                      // past the tool's 25500 percent
  FilterRecord gradient;
  gradient.m_nFilterID = 7;
  gradient.m_Gradient.emplace();
  gradient.m_Gradient->m_vecColors = {{255, 0, 0, 255}, {0, 0, 255, 128}};
  gradient.m_Gradient->m_vecRatios = {0, 255};
  gradient.m_Gradient->m_bOnTop = 1;
  gradient.m_Gradient->m_bInnerShadow = 1;
  ScriptFile out;
  const FilterList filters{shadow, bevel, gradient};
  out.script.AddFilters(&filters, 3, 0);
  const std::vector<std::string> lines = ScriptLines(out.Written());
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter(\"dropShadowFilter\");", "doc.addFilter(\"bevelFilter\");",
                              "doc.addFilter(\"gradientBevelFilter\");", "fs[0].strength=100;",
                              "fs[0].quality=\"medium\";", "fs[0].angle=45;", "fs[0].distance=4.000;",
                              "fs[0].hideObject=false;", "fs[1].strength=25500;", "fs[1].highlightColor=\"#01020304\";",
                              "fs[1].angle=315;", "fs[1].shadowColor=\"#05060708\";", "fs[1].type=\"inner\";",
                              "fs[2].type=\"full\";", "fs[2].colorArray=[\"#ff0000ff\",\"#0000ff80\"];",
                              "fs[2].posArray=[0,255];", "doc.setFilters(fs);"}))
      << out.Written();
  EXPECT_EQ(CountLine(lines, "fs[1].quality=\"\";"), 0u);
  EXPECT_EQ(CountLine(lines, "fs[1].color=\"#01020304\";"), 0u);  // a bevel has two colours, no "color"
}

TEST(JsflLibrary, BlendModesAndColourLines) {
  CJsflScript script;
  script.Create(kJsflScriptCapacity, nullptr);
  EXPECT_EQ(script.SetBlendMode(15), 0);
  EXPECT_EQ(script.SetBlendMode(1), 1);
  EXPECT_EQ(script.SetBlendMode(14), 1);
  EXPECT_EQ(script.Text(), "doc.setBlendMode(\"normal\");doc.setBlendMode(\"hardlight\");");

  CxformRecord cxform;
  cxform.m_bHasMult = cxform.m_bHasAdd = 1;
  cxform.m_nRedMult = 128;
  cxform.m_nGreenMult = 256;
  cxform.m_nAlphaMult = 151;  // not a whole percentage
  cxform.m_nBlueAdd = -20;
  EXPECT_EQ(CJsflScript::ButtonColorLines(cxform),
            "newSel[0].colorRedPercent=50;\nnewSel[0].colorAlphaPercent=58.9844;\nnewSel[0].colorBlueAmount=-20;\n");
  // The tool's percentages run from -100 to 100 and its amounts from -255 to 255.
  cxform.m_nRedMult = 1024;
  cxform.m_nAlphaMult = -512;
  cxform.m_nBlueAdd = -300;
  cxform.m_nGreenAdd = 400;
  EXPECT_EQ(CJsflScript::ButtonColorLines(cxform),
            "newSel[0].colorAlphaPercent=-100;\nnewSel[0].colorGreenAmount=255;\nnewSel[0].colorBlueAmount=-255;\n");
  cxform.m_bHasMult = cxform.m_bHasAdd = 0;
  EXPECT_EQ(CJsflScript::ButtonColorLines(cxform), "");
}

TEST(JsflLibrary, FrameSounds) {
  const auto info = [](uint8_t stop, uint8_t noMultiple, uint8_t loops, std::vector<SoundEnvelopePoint> points,
                        bool envelope = true) {
    SoundInfo i;
    i.m_bSyncStop = stop;
    i.m_bSyncNoMultiple = noMultiple;
    i.m_bHasLoops = loops ? 1 : 0;
    i.m_nLoopCount = loops;
    i.m_bHasEnvelope = envelope ? 1 : 0;
    i.m_vecEnvelope = std::move(points);
    return i;
  };
  const auto point = [](uint16_t left, uint16_t right) { return SoundEnvelopePoint{0, left, right}; };
  const std::string sync = "tl.layers[0].frames[2].soundSync=";
  const std::string effect = "tl.layers[0].frames[2].soundEffect=";
  const struct {
    SoundInfo info;
    std::string expected;
  } cases[] = {
      {info(1, 1, 0, {}, false), sync + "\"stop\";\n"},
      {info(0, 1, 0, {}, false), sync + "\"start\";\n"},
      {info(0, 0, 3, {}, false), sync + "\"event\";\ntl.layers[0].frames[2].soundLoopMode=\"repeat\";\n"
                                        "tl.layers[0].frames[2].soundLoop=3;\n"},
      {info(0, 0, 0, {point(0, 0), point(32768, 32768)}), sync + "\"event\";\n" + effect + "\"fade in\";\n"},
      {info(0, 0, 0, {point(32768, 0), point(0, 32768)}),
       sync + "\"event\";\n" + effect + "\"fade left to right\";\n"},
      {info(0, 0, 0, {point(32768, 0)}), sync + "\"event\";\n" + effect + "\"left channel\";\n"},
      {info(0, 0, 0, {point(16384, 16384)}), sync + "\"event\";\n" + effect + "\"custom\";\n"},
      {info(0, 0, 0, {}), sync + "\"event\";\n"},  // an envelope without points
  };
  for (const auto& c : cases) {
    CJsflScript script;
    script.Create(kJsflScriptCapacity, nullptr);
    EXPECT_EQ(script.SetFrameSound(&c.info, 2), 0);
    EXPECT_EQ(script.Text(), c.expected);
  }
  CJsflScript script;
  EXPECT_EQ(script.SetFrameSound(nullptr, 0), -1);
  EXPECT_EQ(script.GetLength(), 0);
}

TEST(JsflLibrary, PlacementOffsetPutsTheRegistrationPointOnTheRecords) {
  // addItemToDocument centres the item on the origin; the transform then turns it about its registration
  // point. So the move is the element's translation plus the item's centre, whatever the 2-by-2 part.
  MatrixRecord turned;
  turned.m_bHasScale = turned.m_bHasRotate = 1;
  turned.m_nScaleX = 2 << 16;
  turned.m_nScaleY = 1 << 16;
  turned.m_nRotateSkew0 = 1 << 16;
  turned.m_nTranslateX = 200;
  turned.m_nTranslateY = -40;
  const auto box = [](double x0, double x1, double y0, double y1, double origin = 0) {
    ItemBox b;
    b.m_bSet = true;
    b.m_fXMin = x0, b.m_fXMax = x1, b.m_fYMin = y0, b.m_fYMax = y1;
    b.m_fOriginX = b.m_fOriginY = origin;
    return b;
  };
  const struct {
    ItemBox box;
    MatrixRecord matrix;
    double x, y;
  } cases[] = {
      {box(-10, 10, -4, 4), MatrixRecord{}, 0, 0},
      {box(0.05, 10, 0, 20.35), MatrixRecord{}, 5.025, 10.175},  // twips, not whole pixels
      {box(0, 10, 0, 20), turned, 10 + 5, -2 + 10},
      {ItemBox{}, turned, 10, -2},  // an item that shows nothing measures as its registration point
      // An asset that holds its character one pixel in: the element sits that far back, through the matrix.
      {box(0, 10, 0, 20, 1), turned, 10 - 2 + 6, -2 - 1 - 1 + 11},
  };
  for (const auto& c : cases) {
    double x = 1, y = 1;
    CJsflScript::CalcPlacementOffset(c.box, c.matrix, x, y);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
}

TEST(JsflLibrary, ButtonSymbol) {
  // Record 1 in Up, Over and Down, off the origin by 0.3 pixel, with a blend mode and a colour; record 2 in Hit
  // alone, centred; then the sound of transition 1.
  ButtonRecordCopy first, second, sounds;
  first.m_bUp = first.m_bOver = first.m_bDown = 1;
  first.m_nCharacterID = 4;
  first.m_strItemName = "shape4";
  first.m_Matrix.m_nTranslateX = 6;  // 0.3 pixel
  first.m_bHasColorTransform = 1;
  first.m_ColorTransform.m_bHasMult = 1;
  first.m_ColorTransform.m_nRedMult = 128;
  first.m_bHasBlendMode = 1;
  first.m_nBlendMode = 3;
  second.m_bHitTest = 1;
  second.m_nCharacterID = 9;  // no definition: the shape form of the name
  DefineButtonSoundTag link;
  link.m_aSounds[1].m_nSoundID = 7;
  sounds.m_pButtonSounds = &link;

  ScriptFile out;
  EXPECT_EQ(out.script.AddButtonSymbol({}, 3, "button5"), 0);
  EXPECT_EQ(out.script.AddButtonSymbol({&first, &second, &sounds}, 3, nullptr), 0);
  EXPECT_EQ(out.Written(), "");
  EXPECT_EQ(out.script.AddButtonSymbol({&first, &second, &sounds}, 3, "button5"), 1);
  EXPECT_EQ(out.script.GetLength(), 0);
  const std::string written = out.Written();
  const std::vector<std::string> lines = ScriptLines(written);
  EXPECT_TRUE(InOrder(lines, {
      "lib.addNewItem(\"button\",\"button5\");", "lib.editItem(\"button5\");", "tl=doc.getTimeline();",
      "tl.layers[0].name=\"L1\";", "lib.addItemToDocument({x:0, y:0},\"shape4\");",
      "newSel[0]=tl.layers[0].frames[0].elements[0];", "doc.moveSelectionBy({x:0.300, y:0.000});",
      "doc.setBlendMode(\"multiply\");newSel[0].colorRedPercent=50;", "doc.selectNone();",
      "tl.convertToBlankKeyframes(1);", "tl.convertToBlankKeyframes(2);",
      "newSel[0]=tl.layers[0].frames[2].elements[0];", "newSel[0].colorRedPercent=50;",
      "doc.setBlendMode(\"multiply\");doc.selectNone();",
      "tl.addNewLayer();", "tl.layers[0].name=\"L2\";", "tl.convertToBlankKeyframes(3);",
      "lib.addItemToDocument({x:0, y:0},\"shape9\");", "newSel[0]=tl.layers[0].frames[3].elements[0];",
      "tl.addNewLayer();", "tl.layers[0].name=\"button sounds\";", "tl.convertToBlankKeyframes(1);",
      "tl.setSelectedFrames([0,1,2],true);",
      "tl.layers[0].frames[1].soundName=\"sound7\";", "tl.layers[0].frames[1].soundSync=\"event\";",
      "doc.selectNone();", "doc.exitEditMode();"}))
      << written;
  EXPECT_EQ(CountLine(lines, "doc.moveSelectionBy({x:0.300, y:0.000});"), 3u);  // the hit record is centred
  EXPECT_EQ(CountLine(lines, "tl.addNewLayer();"), 2u);
  const std::string headed = WithLibraryHeader(written);
  const JsflCheck check = CheckJsfl({out.folder.Write("headed.jsfl", Bytes(headed.begin(), headed.end()))});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.parsed, 1u);
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
}

TEST(JsflLibrary, ButtonRecordsStackByDepthAndShowOnlyInTheirStates) {
  // Record order is not stacking order; a record ends where its states end; the symbol has its four frames; a
  // turned record turns about its registration point; an edit text is made in its frame; a button shown by the
  // button keeps its handlers.
  ButtonRecordCopy over, up, text;
  over.m_bOver = 1;
  over.m_nDepth = 5;
  over.m_strItemName = "shape4";
  over.m_Matrix.m_bHasScale = 1;
  over.m_Matrix.m_nScaleX = 2 << 16;
  over.m_Matrix.m_nTranslateX = 200;
  up.m_bUp = 1;
  up.m_nDepth = 2;
  up.m_strItemName = "button3";
  up.m_strActions = "on (release) {\n\tplay();\n}\n";
  text.m_bDown = 1;
  text.m_nDepth = 7;
  text.m_strItemName = "text8";
  text.m_strTextScript[2] = "tl.convertToBlankKeyframes(2);\ndoc.addNewText({left:0,top:0,right:1,bottom:1} );\n";
  ScriptFile out;
  EXPECT_EQ(out.script.AddButtonSymbol({&over, &up, &text}, 3, "button9"), 1);
  const std::string written = out.Written();
  const std::vector<std::string> lines = ScriptLines(written);
  EXPECT_TRUE(InOrder(lines, {"tl.layers[0].name=\"L1\";", "lib.addItemToDocument({x:0, y:0},\"button3\");",
                              "newSel[0].actionScript=\"on (release) {\\n\\tplay();\\n}\\n\";",
                              "tl.convertToBlankKeyframes(1);", "tl.addNewLayer();", "tl.layers[0].name=\"L2\";",
                              "tl.convertToBlankKeyframes(1);", "lib.addItemToDocument({x:0, y:0},\"shape4\");",
                              "doc.moveSelectionBy({x:10.000, y:0.000});", "doc.setTransformationPoint({x:0, y:0});",
                              "doc.transformSelection(2.000000,0.000000,0.000000,1.000000);",
                              "tl.convertToBlankKeyframes(2);", "tl.addNewLayer();", "tl.layers[0].name=\"L3\";",
                              "doc.addNewText({left:0,top:0,right:1,bottom:1} );", "tl.convertToBlankKeyframes(3);",
                              "doc.exitEditMode();"}))
      << written;
  EXPECT_EQ(written.find("text8"), std::string::npos);  // an edit text is no library item
}

}  // namespace

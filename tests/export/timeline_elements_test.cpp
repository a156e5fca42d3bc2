// Elements of a frame: text fields, button instances and the filters of placed instances.
#include <gtest/gtest.h>

#include "engine/export/timeline_filters.h"
#include "engine/export/timeline_writer.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

// The lines of one text field placed at depth 1 in `frame` of a two-frame stage.
std::vector<std::string> TextLines(const std::function<void(DefineEditTextTag&, PlacementCopy&)>& fill,
                                   size_t frame = 1) {
  // Writes a two-frame stage in which only `frame` holds a field at depth 1. fill runs after the
  // defaults are set, so each test changes just the members it checks.
  CFrameSet frames(2);
  DefineEditTextTag* field = nullptr;
  PlacementCopy& placement = frames.PlaceText(frame, 1, 4, &field);
  // The last four values become the written rectangle: left 1, right 101, top 2, bottom 22, as
  // doc.addNewText shows. The first value stays 0.
  placement.m_Bounds = {0, 1, 101, 2, 22};
  fill(*field, placement);
  // A non-zero code fails the calling test, but the lines are still returned so its checks can
  // report.
  const WrittenTimeline written = WriteTimeline(frames);
  EXPECT_EQ(written.code, 0) << written.failure;
  return written.lines;
}

// Keeps the lines that start with prefix; rfind from position 0 can match only at the start.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

TEST(CreateText, WritesTheFieldAndItsText) {
  // Read-only makes the field dynamic. Its HTML text is reduced to its characters, so only 'Hello'
  // reaches the text run.
  const auto lines = TextLines([](DefineEditTextTag& f, PlacementCopy&) {
    f.m_bReadOnly = f.m_bMultiline = f.m_bWordWrap = f.m_bBorder = f.m_bHTML = 1;
    f.m_strInitialText = "<p align=\"left\"><font face=\"Arial\">Hello</font></p>";
  });
  // The field is made with the placeholder text '_', then its first text run gets the real
  // characters. At the end the field is selected and its rectangle is set again.
  EXPECT_TRUE(InOrder(lines, {
                                 "tl.convertToBlankKeyframes(1);",
                                 "doc.addNewText({left:1,top:2,right:101,bottom:22} );",
                                 "doc.setTextString('_');",
                                 "tx=tl.layers[0].frames[1].elements[0];",
                                 "r0=tx.textRuns[0];",
                                 "ta=r0.textAttrs;",
                                 "tx.fontRenderingMode='customThicknessSharpness';",
                                 "tx.antiAliasThickness=0; ",
                                 "tx.antiAliasSharpness=0; ",
                                 "tx.textType='dynamic';",
                                 "tx.border=true;",
                                 "tx.lineType='multiline';",
                                 "tx.autoExpand=false;",
                                 "ta.size=0; ",
                                 "ta.bold=false;",
                                 "ta.italic=false;",
                                 "ta.lineSpacing=0;",
                                 "tx.renderAsHTML=true;",
                                 "r0.characters='Hello';",
                                 "newSel[0]=tl.layers[0].frames[1].elements[0];",
                                 "doc.selectNone();",
                                 "doc.selection=newSel;",
                                 "doc.setTextRectangle({left:1,top:2,right:101,bottom:22} );",
                                 "doc.selectNone();",
                                 "newSel[0]=tl.layers[0].frames[1].elements[0];",
                                 "doc.selection=newSel;",
                                 "doc.selectNone();",
                             }));
  // With no font, no layout and no matrix, none of these lines are written.
  EXPECT_TRUE(Matching(lines, "ta.face").empty());
  EXPECT_TRUE(Matching(lines, "ta.indent").empty());
  EXPECT_TRUE(Matching(lines, "doc.moveSelectionBy").empty());
}

TEST(CreateText, ChoosesTheTypeAndLineType) {
  struct Case {
    uint8_t readOnly, password, multiline, wordWrap;
    const char* type;
    const char* lineType;
  };
  // Read-only gives a dynamic field, otherwise an input field. Password sets the line type only
  // for an input field: case two is read-only with password and stays single line. Multiline
  // without word wrap is "multiline no wrap", and word wrap alone stays single line.
  const Case cases[] = {
      {0, 1, 1, 1, "input", "password"},         {1, 1, 0, 0, "dynamic", "single line"},
      {1, 1, 1, 1, "dynamic", "multiline"},      {1, 0, 1, 0, "dynamic", "multiline no wrap"},
      {0, 0, 0, 1, "input", "single line"},
  };
  for (const Case& c : cases) {
    const auto lines = TextLines([&c](DefineEditTextTag& f, PlacementCopy&) {
      f.m_bReadOnly = c.readOnly;
      f.m_bPassword = c.password;
      f.m_bMultiline = c.multiline;
      f.m_bWordWrap = c.wordWrap;
    });
    EXPECT_EQ(CountLine(lines, std::string("tx.textType='") + c.type + "';"), 1u) << c.lineType;
    EXPECT_EQ(CountLine(lines, std::string("tx.lineType='") + c.lineType + "';"), 1u) << c.lineType;
    // Every non-HTML case sets renderAsHTML false exactly once.
    EXPECT_EQ(CountLine(lines, "tx.renderAsHTML=false;"), 1u);
  }
}

TEST(CreateText, WritesSizesLayoutAndColourInPixels) {
  // Lengths are in twentieths of a pixel. Font height 240 gives size 12, leading -40 gives line
  // spacing -2, indent 200 gives 10, and margins 40 and 30 give 2 and 1.5.
  const auto lines = TextLines([](DefineEditTextTag& f, PlacementCopy&) {
    f.m_nFontHeight = 240;
    f.m_nLeading = -40;
    f.m_bHasLayout = 1;
    f.m_nIndent = 200;
    f.m_nLeftMargin = 40;
    f.m_nRightMargin = 30;
    f.m_nAlign = 2;
    f.m_bHasTextColor = 1;
    f.m_TextColor = {255, 0, 128, 255};
  });
  // Align 2 is written as 'center'. The colour is red, green, blue and alpha in hex, so 255, 0,
  // 128, 255 becomes #ff0080ff.
  EXPECT_TRUE(InOrder(lines, {"ta.size=12; ", "ta.lineSpacing=-2;", "ta.indent=10;", "ta.leftMargin=2;",
                              "ta.rightMargin=1.5;", "ta.alignment='center';", "ta.fillColor='#ff0080ff';"}));
  // Alignment is written only when the align value has a word; 7 has none.
  const auto unknown = TextLines([](DefineEditTextTag& f, PlacementCopy&) {
    f.m_bHasLayout = 1;
    f.m_nAlign = 7;
  });
  EXPECT_TRUE(Matching(unknown, "ta.alignment=").empty());  // no alignment word: none is set
}

TEST(CreateText, EscapesEveryMovieText) {
  const auto lines = TextLines([](DefineEditTextTag& f, PlacementCopy& p) {
    f.m_strInitialText = "one\rit's";
    f.m_strVariableName = "_root.a\\b";
    p.m_bHasName = 1;
    p.m_strName = "n\xe2\x80\x99";
    p.m_pEditText->m_strFontName = "\xe4\xb8\xad";
    p.m_pEditText->m_bBold = 1;
  });
  EXPECT_TRUE(InOrder(lines, {"ta.face='\\u4E2D';", "ta.bold=true;", "tx.variableName='_root.a\\\\b';",
                              "r0.characters='one\\rit\\'s';", "newSel[0].name='n\\u2019';"}));
}

TEST(CreateText, KeepsTheWholeTextOfTheField) {
  const struct {
    const char* text;
    bool html;
    const char* line;
  } cases[] = {
      {"<p>First</p><p>Second</p><p>Third</p>", true, "r0.characters='First\\rSecond\\rThird';"},
      {"<p><font face=\"A\">First</font><b>Second</b>Third</p>", true, "r0.characters='FirstSecondThird';"},
      {"one<br/>two<BR>three", true, "r0.characters='one\\rtwo\\rthree';"},
      {"&amp;bg; &lt;b&gt; &#x4E2D;&#65;&nbsp;&bogus;", true, "r0.characters='&bg; <b> \\u4E2DA\\u00A0&bogus;';"},
      {"a<b>c</b>", false, "r0.characters='a<b>c</b>';"},  // a plain field shows its markup
      {"", false, "r0.characters='';"},  // no placeholder stays in an empty field
      {"<p></p>", true, "r0.characters='';"},
  };
  // Paragraphs are joined with \r, tags are stripped, and br in either case becomes \r. Entities
  // are decoded once, so &amp;bg; leaves &bg;, and numeric references become their characters.
  // &nbsp; becomes U+00A0, and an unknown entity is kept. Exactly one characters line is written
  // each time, even for empty text.
  for (const auto& c : cases) {
    const auto lines = TextLines([&c](DefineEditTextTag& f, PlacementCopy&) {
      f.m_strInitialText = c.text;
      f.m_bHTML = c.html ? 1 : 0;
    });
    EXPECT_EQ(CountLine(lines, c.line), 1u) << c.text;
    EXPECT_EQ(Matching(lines, "r0.characters=").size(), 1u) << c.text;
  }
}

TEST(CreateText, AFieldThatCannotBeSelectedOrHoldsFewCharactersSaysSo) {
  // A field that cannot be selected and has a length limit writes these two lines. The plain field
  // writes neither, so the tool's own settings stay.
  const auto lines = TextLines([](DefineEditTextTag& f, PlacementCopy&) {
    f.m_bNoSelect = f.m_bHasMaxLength = 1;
    f.m_nMaxLength = 12;
  });
  EXPECT_EQ(CountLine(lines, "tx.selectable=false;"), 1u);
  EXPECT_EQ(CountLine(lines, "tx.maxCharacters=12;"), 1u);
  const auto plain = TextLines([](DefineEditTextTag&, PlacementCopy&) {});
  EXPECT_TRUE(Matching(plain, "tx.selectable").empty());
  EXPECT_TRUE(Matching(plain, "tx.maxCharacters").empty());
}

TEST(CreateText, PositionsFromTheMatrix) {
  // Frame 0 needs no blank keyframe. The translation 30, -40 is divided by 20 into a move of 1.5,
  // -2, and without a scale no transform is written.
  const auto first = TextLines(
      [](DefineEditTextTag&, PlacementCopy& p) {
        p.m_bHasMatrix = 1;
        p.m_Matrix.m_nTranslateX = 30;
        p.m_Matrix.m_nTranslateY = -40;
      },
      0);
  EXPECT_EQ(CountLine(first, "tl.convertToBlankKeyframes(0);"), 0u);
  EXPECT_EQ(CountLine(first, "doc.moveSelectionBy({x:1.5,y:-2});"), 1u);
  EXPECT_TRUE(Matching(first, "doc.transformSelection").empty());
  // A field turns about its top left corner (1, 2) unless told otherwise: the scale is about its origin.
  const auto scaled = TextLines([](DefineEditTextTag&, PlacementCopy& p) {
    p.m_bHasMatrix = 1;
    p.m_Matrix.m_bHasScale = 1;
    // 2 << 16 is 2.0 in sixteen-bit fixed point, written with six decimals.
    p.m_Matrix.m_nScaleX = p.m_Matrix.m_nScaleY = 2 << 16;
  });
  // The transformation point is the negated top left corner (1, 2), so the scale applies about the
  // field's origin.
  EXPECT_TRUE(InOrder(scaled, {"doc.setTransformationPoint({x:-1,y:-2});",
                               "doc.transformSelection(2.000000,0,0,2.000000);"}));
}

TEST(CreateButton, PlacesTheLibraryButtonWithItsActions) {
  CFrameSet frames(3);
  // Frame 0, depth 1, character 6, which the library names 'button6', with bounds 0 to 10 each
  // way.
  PlacementCopy& button = frames.Place(0, 1, 6, "button", {0, 0, 10, 0, 10});
  button.m_bHasMatrix = 0;
  button.m_bIsButton = 1;
  button.m_strButtonActions = "on(release){\n\tgetURL(\"a\");\n}";
  // Frame 2 with the extra arguments 20, 40 moves by 6, 7. That is 20 / 20 + 5 and 40 / 20 + 5,
  // where 5 is the centre of the 0 to 10 bounds.
  PlacementCopy& moved = frames.Place(2, 2, 6, "button", {0, 0, 10, 0, 10}, 20, 40);
  moved.m_bHasName = 1;
  moved.m_strName = "b2";
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  // Button actions are written as a double-quoted literal with newlines, tabs and double quotes
  // escaped. Both instances get buttonTracking 'button'.
  EXPECT_TRUE(InOrder(written.lines, {
                                         "lib.addItemToDocument({x:0, y:0}, 'button6');",
                                         "newSel[0]=tl.layers[0].frames[0].elements[0];",
                                         "doc.selectNone();doc.selection=newSel;",
                                         "newSel[0].buttonTracking='button';",
                                         "newSel[0].actionScript=\"on(release){\\n\\tgetURL(\\\"a\\\");\\n}\";",
                                         "doc.selectNone();",
                                         "tl.convertToBlankKeyframes(2); ",
                                         "lib.addItemToDocument({x:0, y:0}, 'button6');",
                                         "doc.moveSelectionBy({x:6,y:7});",
                                         "newSel[0].buttonTracking='button';",
                                         "newSel[0].name='b2';",
                                     }));
  // Frame 0 needs no blank keyframe, unlike frame 2.
  EXPECT_EQ(CountLine(written.lines, "tl.convertToBlankKeyframes(0); "), 0u);
  // Without a matrix the button's registration point stays at the origin: its centre is moved there.
  EXPECT_EQ(CountLine(written.lines, "doc.moveSelectionBy({x:5,y:5});"), 1u);
}

FilterRecord Blur() {
  FilterRecord f;
  f.m_nFilterID = 1;
  // Values are 16.16 fixed point, so 5 << 16 is blur 5 and 1 << 15 is 0.5. Three passes give the
  // quality 'high'.
  f.m_Blur = BlurFilter{5 << 16, 1 << 15, 3, 0};
  return f;
}

FilterRecord Glow(uint8_t passes) {
  FilterRecord f;
  f.m_nFilterID = 2;
  // Zero passes have no quality word. The colour 255, 255, 0, 128 is written as #ffff0080.
  f.m_Glow = GlowFilter{};
  f.m_Glow->m_nPasses = passes;
  f.m_Glow->m_Color = {255, 255, 0, 128};
  f.m_Glow->m_bInnerGlow = 1;
  return f;
}

// The list is borrowed by pointer, so it must outlive WriteTimeline; here both end with this call.
std::vector<std::string> FilterLines(const FilterList& filters) {
  CFrameSet frames(1);
  PlacementCopy& placement = frames.Place(0, 1, 1);
  placement.m_bHasFilterList = 1;
  placement.m_pFilters = &filters;
  placement.m_nFilterCount = static_cast<uint8_t>(filters.size());
  const WrittenTimeline written = WriteTimeline(frames);
  EXPECT_EQ(written.code, 0) << written.failure;
  return written.lines;
}

TEST(CreateSymbolFilter, AddressesEachFilterWhereItWasAdded) {
  FilterRecord convolution;
  convolution.m_nFilterID = 5;
  convolution.m_Convolution = ConvolutionFilter{};
  // The convolution filter writes nothing and takes no slot, so the glow after it is fs[1], not
  // fs[2]. Each filter is added, read back with getFilters, edited and set again. The old filters
  // are removed once, at the start.
  const auto lines = FilterLines({Blur(), convolution, Glow(0)});
  EXPECT_TRUE(InOrder(lines, {
                                 "doc.removeAllFilters(); ",
                                 "doc.addFilter('blurFilter');",
                                 "fs=doc.getFilters();",
                                 "fs[0].blurX=5;",
                                 "fs[0].blurY=0.5;",
                                 "fs[0].quality='high';",
                                 "doc.setFilters(fs); ",
                                 "doc.addFilter('glowFilter');",
                                 "fs=doc.getFilters();",
                                 "fs[1].blurX=0;",
                                 "fs[1].blurY=0;",
                                 "fs[1].strength=0;",
                                 "fs[1].color='#ffff0080';",
                                 "fs[1].knockout=false;",
                                 "fs[1].inner=true;",
                                 "doc.setFilters(fs); ",
                             }));
  EXPECT_EQ(CountLine(lines, "doc.removeAllFilters(); "), 1u);
  EXPECT_EQ(CountLine(lines, "fs[1].quality='';"), 0u);  // no quality word: the tool's own stays
  EXPECT_TRUE(Matching(lines, "fs[2]").empty());
}

TEST(CreateSymbolFilter, WritesEachKindsProperties) {
  FilterRecord shadow;
  shadow.m_nFilterID = 0;
  shadow.m_DropShadow = DropShadowFilter{};
  shadow.m_DropShadow->m_nPasses = 2;
  // The angle is radians in 16.16: 51472 / 65536 is about 0.785, that is 45 degrees. Strength is
  // 8.8 fixed point shown in percent, so 256 gives 100 and 384 gives 150. Two passes give
  // 'medium'.
  shadow.m_DropShadow->m_nAngle = 51472;
  shadow.m_DropShadow->m_nDistance = 4 << 16;
  shadow.m_DropShadow->m_nStrength = 256;
  FilterRecord bevel;
  bevel.m_nFilterID = 3;
  bevel.m_Bevel = BevelFilter{};
  bevel.m_Bevel->m_bInnerShadow = 1;
  bevel.m_Bevel->m_HighlightColor = {1, 2, 3, 4};
  // This negative angle comes out in the 0 to 359 range as 315.
  bevel.m_Bevel->m_nAngle = static_cast<uint32_t>(-51472);  // -45 degrees
  bevel.m_Bevel->m_nStrength = 384;
  FilterRecord glow;
  glow.m_nFilterID = 4;
  glow.m_Gradient = GradientFilter{};
  glow.m_Gradient->m_vecColors = {{255, 0, 0, 255}, {0, 0, 255, 128}};
  glow.m_Gradient->m_vecRatios = {0, 255};
  // The gradient bevel copies the gradient glow's colours and ratios. The glow, with neither flag,
  // writes type 'outer'; the bevel, with on-top and inner set, writes 'full'.
  FilterRecord gradientBevel = glow;
  gradientBevel.m_nFilterID = 7;
  gradientBevel.m_Gradient->m_bOnTop = gradientBevel.m_Gradient->m_bInnerShadow = 1;
  FilterRecord color;
  color.m_nFilterID = 6;
  color.m_ColorMatrix = ColorMatrixFilter{};
  const auto lines = FilterLines({shadow, bevel, glow, gradientBevel, color});
  // Strengths in whole percent, angles from 0 to 359, a bevel's type as its word.
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter('dropShadowFilter');", "fs[0].strength=100;", "fs[0].quality='medium';",
                              "fs[0].color='#000000ff';", "fs[0].angle=45;", "fs[0].distance=4;",
                              "fs[0].knockout=false;", "fs[0].inner=false;", "fs[0].hideObject=false;",
                              "doc.setFilters(fs);"}));
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter('bevelFilter');", "fs=doc.getFilters(); ", "fs[1].strength=150;",
                              "fs[1].shadowColor='#000000ff';", "fs[1].highlightColor='#01020304';",
                              "fs[1].angle=315;", "fs[1].type='inner';", "doc.setFilters(fs); "}));
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter('gradientGlowFilter');", "fs[2].type='outer';",
                              "fs[2].colorArray=['#ff0000ff','#0000ff80']; ", "fs[2].posArray=[0,255];",
                              "doc.setFilters(fs);"}));
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter('gradientBevelFilter');", "fs[3].type='full';",
                              "fs[3].colorArray=['#ff0000ff','#0000ff80'];"}));
  // A colour matrix of zeros becomes an adjust-colour filter. Its values are compared exactly as
  // written text.
  EXPECT_TRUE(InOrder(lines, {"doc.addFilter('adjustColorFilter');", "fs[4].brightness=0;", "fs[4].contrast=0;",
                              "fs[4].saturation=-1.0842021724855E-17;", "fs[4].hue=0;"}));
}

TEST(FilterValues, ColourAndQualityTexts) {
  // Each channel is two lowercase hex digits, in the order given. Quality 1 is 'low', while 4 has
  // no word and gives an empty string.
  EXPECT_EQ(FilterColorText({255, 128, 0, 10}), "#ff80000a");
  EXPECT_STREQ(FilterQualityWord(1), "low");
  EXPECT_STREQ(FilterQualityWord(4), "");
}

}  // namespace

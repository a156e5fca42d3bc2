// The layer writer: new symbols, move keyframes, inherited matrices, masks within a depth, shape tweens of
// morphs, colour transforms and the numbers of positions and transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/export/timeline_writer.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

MatrixRecord Scaled(double sx, double sy, double r0 = 0, double r1 = 0, int32_t tx = 0, int32_t ty = 0) {
  MatrixRecord m;
  m.m_bHasScale = 1;
  m.m_nScaleX = static_cast<int32_t>(std::lround(sx * 65536));
  m.m_nScaleY = static_cast<int32_t>(std::lround(sy * 65536));
  m.m_bHasRotate = r0 != 0 || r1 != 0;
  m.m_nRotateSkew0 = static_cast<int32_t>(std::lround(r0 * 65536));
  m.m_nRotateSkew1 = static_cast<int32_t>(std::lround(r1 * 65536));
  m.m_nTranslateX = tx;
  m.m_nTranslateY = ty;
  return m;
}

TEST(SetLayerSymbol, WritesMovesAsKeyframesRelativeToTheFrameBefore) {
  CFrameSet frames(4);
  frames.Place(0, 1, 1, "sprite", {0, 0, 10, 0, 20}, 200, 100);
  frames.Move(1, 1, 400, 100);                               // 10 px to the right
  frames.Move(2, 1).m_Matrix = Scaled(2, 1, 0, 0, 400, 100);  // twice as wide
  frames.Move(3, 1).m_Matrix = Scaled(2, 1, 0, 0, 400, 100);  // unchanged
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(CountLine(written.lines, "tl.convertToBlankKeyframes(0);"), 0u);
  EXPECT_TRUE(InOrder(written.lines, {
                                         "tl.convertToKeyframes(1);",
                                         "newSel[0]=tl.layers[0].frames[1].elements[0];",
                                         "doc.selectNone();",
                                         "doc.selection=newSel;",
                                         "doc.moveSelectionBy({x:10,y:0});",
                                         "doc.setTransformationPoint({x:0,y:0});",
                                         "doc.transformSelection(1,0,0,1); ",
                                         "doc.selectNone();",
                                         "tl.convertToKeyframes(2);",
                                         "doc.moveSelectionBy({x:0,y:0});",
                                         "doc.transformSelection(2.000000,0,0,1); ",
                                         "tl.convertToKeyframes(3);",
                                         "doc.transformSelection(1,0,0,1); ",
                                     }));
}

TEST(SetLayerSymbol, AMoveOfNothingIsLeftOut) {
  // A move in the first frame has nothing to move: it would select an element of an empty frame.
  CFrameSet frames(2);
  frames.Move(0, 1, 400, -200).m_Bounds = {0, 10, 30, 0, 20};
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(0);"), 0u);
  EXPECT_EQ(written.notes, (std::vector<std::string>{"left out the move at depth 1 in frame 0: no character stands "
                                                      "there"}));
}

TEST(SetStageSymbol, ANewCharacterInPlaceOfTheOldKeepsItsMatrix) {
  CFrameSet frames(6);
  frames.Place(0, 1, 1, "shape", {}, 200, 0).m_Matrix.m_nTranslateX = 200;
  PlacementCopy& replaced = frames.Place(5, 1, 2);
  replaced.m_bMove = 1;
  replaced.m_bHasMatrix = 0;
  replaced.m_bHasColorTransform = 1;
  replaced.m_ColorTransform.m_bHasAdd = 1;
  replaced.m_ColorTransform.m_nRedAdd = 7;
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.convertToBlankKeyframes(5);", "lib.addItemToDocument({x:0,y:0}, 'shape2');",
                                      "doc.moveSelectionBy({x:10,y:0});", "doc.transformSelection(1,0,0,1);",
                                      "newSel[0].colorRedAmount=7;"}));
}

TEST(SetStageSymbol, PutsTheRegistrationPointWhereTheMovieHasIt) {
  // addItemToDocument centres the item on the origin: the move is the translation plus the item's exact centre,
  // also for a placement without a matrix; the transform turns about the registration point.
  ItemBox exact;
  exact.m_bMeasured = exact.m_bSet = true;
  exact.m_fXMin = 0.05, exact.m_fXMax = 10.35, exact.m_fYMin = -1, exact.m_fYMax = 1.1;
  ItemBox morph = exact;
  morph.m_fOriginX = morph.m_fOriginY = 1;
  const struct {
    ItemBox box;
    bool hasMatrix;
    MatrixRecord matrix;
    const char* move;
  } cases[] = {
      {exact, true, Scaled(1, 1, 0, 0, 20001, -3), "doc.moveSelectionBy({x:1005.25,y:-0.1});"},
      {exact, false, MatrixRecord{}, "doc.moveSelectionBy({x:5.2,y:0.05});"},
      {morph, true, Scaled(2, 1, 0, 0, 200, 0), "doc.moveSelectionBy({x:14.2,y:0.05});"},
      {ItemBox{true}, false, MatrixRecord{}, nullptr},  // measured empty: nothing to move
  };
  for (const auto& c : cases) {
    CFrameSet frames(1);
    PlacementCopy& placement = frames.Place(0, 1, 1, "shape", {0, 0, 10, 0, 20});
    placement.m_Box = c.box;
    placement.m_bHasMatrix = c.hasMatrix;
    placement.m_Matrix = c.matrix;
    const WrittenTimeline written = WriteTimeline(frames);
    ASSERT_EQ(written.code, 0) << written.failure;
    if (c.move) {
      EXPECT_EQ(CountLine(written.lines, c.move), 1u) << written.script;
    } else {
      EXPECT_EQ(written.script.find("moveSelectionBy"), std::string::npos) << written.script;
    }
  }
}

TEST(SetLayerSymbol, AMoveKeyframeStartsFromWhatStandsThereAndSetsItWhole) {
  // A colour-only move between two matrices: the next move is relative to the matrix that still stands, and
  // a keyframe that copied a colour sets every channel, back to none too. A blend mode goes with its keyframe.
  CFrameSet frames(4);
  frames.Place(0, 1, 1, "sprite", {0, 0, 10, 0, 10}).m_Matrix = Scaled(2, 2);
  PlacementCopy& tinted = frames.Move(1, 1);
  tinted.m_bHasMatrix = 0;
  tinted.m_bHasColorTransform = 1;
  tinted.m_ColorTransform.m_bHasMult = 1;
  tinted.m_ColorTransform.m_nRedMult = 128;
  PlacementCopy& moved = frames.Move(2, 1, 200, 0);
  moved.m_Matrix = Scaled(4, 2, 0, 0, 200, 0);
  moved.m_bHasColorTransform = 1;  // back to none
  moved.m_bHasBlendMode = 1;
  moved.m_nBlendMode = 3;
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.convertToKeyframes(1);", "newSel[0].colorRedPercent=50;",
                                      "newSel[0].colorGreenPercent=100;", "tl.convertToKeyframes(2);",
                                      "doc.moveSelectionBy({x:10,y:0});", "doc.transformSelection(2.000000,0,0,1); ",
                                      "doc.setBlendMode('multiply');", "newSel[0].colorRedPercent=100;",
                                      "newSel[0].colorRedAmount=0;"}))
      << written.script;
}

TEST(SetLayerSymbol, AMoveFromAMatrixScaledToNothingPlacesTheElementAnew) {
  // Frame 1 squashes the sprite to a point or a line (no inverse); frame 2 turns it: no transformation of what
  // stands gets there, so frame 2 places it again whole, named as it stands.
  for (const MatrixRecord& squashed : {Scaled(0, 0), Scaled(1, 1, 1, 1)}) {
    CFrameSet frames(3);
    PlacementCopy& placed = frames.Place(0, 1, 1, "sprite", {0, 0, 10, 0, 10});
    placed.m_bHasName = 1;
    placed.m_strName = "mc";
    frames.Move(1, 1).m_Matrix = squashed;
    frames.Move(2, 1).m_Matrix = Scaled(0.5, 1.5, -0.25);
    const WrittenTimeline written = WriteTimeline(frames);
    ASSERT_EQ(written.code, 0) << written.failure;
    EXPECT_TRUE(InOrder(written.lines, {"tl.convertToKeyframes(1);", "tl.convertToBlankKeyframes(2);",
                                        "lib.addItemToDocument({x:0,y:0}, 'sprite1');",
                                        "newSel[0]=tl.layers[0].frames[2].elements[0];",
                                        "doc.transformSelection(0.500000,-0.25,0,1.500000);", "newSel[0].name='mc';"}))
        << written.script;
    EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(2);"), 0u) << written.script;
    EXPECT_EQ(written.script.find("inf"), std::string::npos);
    EXPECT_EQ(written.script.find("nan"), std::string::npos);
  }
}

TEST(SetStageSymbol, WritesClipActionsAndTheInstanceNameEscaped) {
  CFrameSet frames(1);
  PlacementCopy& clip = frames.Place(0, 1, 4, "sprite");
  clip.m_bHasClipActions = 1;
  clip.m_strClipActions = "onClipEvent(load)\n{\n\ttrace(\"hi\");\n}\n";
  clip.m_bHasName = 1;
  clip.m_strName = "it's";
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"newSel[0].actionScript=\"onClipEvent(load)\\n{\\n\\ttrace(\\\"hi\\\");\\n}\\n\";",
                                      "newSel[0].name='it\\'s';"}));
}

TEST(SetLayerSymbol, EndsTheDepthLayerWhereTheDepthTurnsIntoAMask) {
  CFrameSet frames(6);
  frames.Place(1, 1, 1);
  frames.Move(2, 1, 20);
  frames.Move(3, 1, 40);
  PlacementCopy& mask = frames.Place(4, 1, 2);
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 3;
  frames.Move(5, 1, 60);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.layers[0].name='d1';", "tl.convertToKeyframes(3);",
                                      "tl.convertToBlankKeyframes(4);", "tl.layers[0].name='d1$1';",
                                      "lib.addItemToDocument({x:0,y:0}, 'shape2');", "tl.convertToKeyframes(5);"}));
  // The mask's move, which repeats no clip depth, moves the mask: it is written in the mask layer alone.
  EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(5);"), 1u);
}

TEST(SetLayerSymbol, AMaskEndsWhereItsDepthTakesAPlacementThatMasksNothing) {
  // Depth 1: shape 1, then shape 2 masking depths 2 and 3 from frame 1 (moved in frame 2), then shape 3 from
  // frame 3, which masks nothing. The depth layer shows shapes 1 and 3, the mask layer shape 2 in frames 1 to 2;
  // depth 2, masked in those frames only, shows on a normal layer of its own in the others.
  CFrameSet frames(5);
  frames.Place(0, 1, 1);
  PlacementCopy& mask = frames.Place(1, 1, 2);
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 3;
  frames.Move(2, 1, 20);
  frames.Place(3, 1, 3);
  frames.Place(0, 2, 4);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.layers[0].name='d1';", "lib.addItemToDocument({x:0,y:0}, 'shape1');",
                                      "tl.convertToBlankKeyframes(1);", "tl.convertToBlankKeyframes(3);",
                                      "lib.addItemToDocument({x:0,y:0}, 'shape3');", "tl.layers[0].name='d2';",
                                      "tl.convertToBlankKeyframes(3);", "tl.layers[0].name='d2$1';",
                                      "lib.addItemToDocument({x:0,y:0}, 'shape4');", "tl.convertToBlankKeyframes(1);",
                                      "tl.convertToBlankKeyframes(3);", "lib.addItemToDocument({x:0,y:0}, 'shape4');",
                                      "tl.layers[0].name='d1$2';", "tl.convertToBlankKeyframes(1);",
                                      "lib.addItemToDocument({x:0,y:0}, 'shape2');", "tl.convertToKeyframes(2);",
                                      "tl.convertToBlankKeyframes(3);", "tl.layers[plyin].layerType='mask';"}));
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'shape3');"), 1u);
  EXPECT_TRUE(written.notes.empty());
}

TEST(SetLayerSymbol, AMaskMadeByAMoveBeginsWithWhatStandsAtItsDepth) {
  // Shape 1 at depth 1, moved at frame 1; at frame 3 a move gives the depth a clip depth: its mask layer must
  // hold the shape as it stands there, or the mask would be empty, and the depth's layer shows it until then.
  CFrameSet frames(5);
  frames.Place(0, 1, 1);
  frames.Move(1, 1, 20);
  PlacementCopy& mask = frames.Move(3, 1);
  mask.m_bHasMatrix = 0;
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 3;
  frames.Place(3, 2, 2);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.layers[0].name='d1';", "tl.convertToKeyframes(1);",
                                      "tl.convertToBlankKeyframes(3);", "tl.layers[0].name='d1$1';",
                                      "tl.convertToBlankKeyframes(3);", "lib.addItemToDocument({x:0,y:0}, 'shape1');",
                                      "doc.moveSelectionBy({x:1,y:0});", "tl.layers[plyin].layerType='mask';"}));
  // The depth's own layer shows the shape up to the mask's frame.
  EXPECT_EQ(CountLine(written.lines, "tl.convertToBlankKeyframes(2);"), 0u);
  EXPECT_TRUE(written.notes.empty());
}

TEST(SetLayerSymbol, TweensAMorphRunFromItsLastMove) {
  // A morph placed at frame 10 and changed by ratio in frames 11 to 19, ending with a placement at frame 20.
  CFrameSet frames(22);
  frames.Place(10, 1, 3, "morph");
  for (size_t f = 11; f <= 19; ++f) {
    PlacementCopy& ratio = frames.Move(f, 1);
    ratio.m_bHasMatrix = 0;
    ratio.m_bHasRatio = 1;
    ratio.m_nRatio = static_cast<uint16_t>(f * 100);
  }
  frames.Place(20, 1, 3, "morph");
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  for (int f = 11; f <= 19; ++f) {
    EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(" + std::to_string(f) + ");"), 0u);
  }
  EXPECT_TRUE(InOrder(written.lines, {
                                         "lyin = tl.findLayerIndex('d1')[0];",
                                         "tl.setSelectedLayers(lyin);",
                                         "tl.clearKeyframes(11, 21);",
                                         "tl.convertToBlankKeyframes(20);",
                                         "lib.addItemToDocument({x:0,y:0}, 'morph3');",
                                         "tl.setSelectedFrames(10,11);",
                                         "newSel[0]=tl.layers[0].frames[10].elements[0];",
                                         "doc.selectNone();doc.selection=newSel;",
                                         "doc.breakApart();doc.breakApart();",
                                         "tl.setSelectedFrames(20,21);",
                                         "newSel[0]=tl.layers[0].frames[20].elements[0];",
                                         "doc.selectNone();doc.selection=newSel;",
                                         "doc.breakApart();doc.breakApart();",
                                         // A shape tween runs between shapes: set once both ends are broken apart.
                                         "tl.layers[0].frames[10].tweenType='shape';",
                                     }));
  EXPECT_EQ(CountLine(written.lines, "doc.breakApart();doc.breakApart();"), 2u);
  // A motion tween would make the start a symbol again.
  EXPECT_EQ(CountLine(written.lines, "tl.createMotionTween(10,20);"), 0u);
  // The end shape is the tween's end keyframe: no second symbol is placed there.
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'morph3');"), 2u);
}

TEST(SetLayerSymbol, AMorphWithNothingToTweenToHoldsTheFrameOfItsRatio) {
  // Placed at ratio 1, then moved through ratios with no end shape after: each frame holds the asset's frame of
  // its ratio (255 frames from 0 to 65535).
  CFrameSet frames(3);
  PlacementCopy& placed = frames.Place(0, 1, 3, "morph");
  placed.m_bHasRatio = 1;
  placed.m_nRatio = 65535;
  for (size_t f = 1; f < 3; ++f) {
    PlacementCopy& move = frames.Move(f, 1);
    move.m_bHasMatrix = 0;
    move.m_bHasRatio = 1;
    move.m_nRatio = static_cast<uint16_t>(f == 1 ? 2260 : 32767);
  }
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"lib.addItemToDocument({x:0,y:0}, 'morph3');", "newSel[0].loop='single frame';",
                                      "newSel[0].firstFrame=255;", "tl.convertToKeyframes(1);",
                                      "newSel[0].firstFrame=9;", "tl.convertToKeyframes(2);",
                                      "newSel[0].firstFrame=127;"}))
      << written.script;
  EXPECT_EQ(written.script.find("tweenType"), std::string::npos);
}

TEST(SetLayerSymbol, AMorphEndsOnlyOnAShapeOfItsOwnDepth) {
  CFrameSet frames(3);
  frames.Place(0, 1, 3, "morph");
  PlacementCopy& ratio = frames.Move(1, 1);
  ratio.m_bHasRatio = 1;
  frames.Place(2, 2, 8);  // another depth
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  // No end shape: nothing to tween to, and no tween set on a frame that is no keyframe.
  EXPECT_EQ(CountLine(written.lines, "tl.createMotionTween(1,2);"), 0u);
  EXPECT_EQ(CountLine(written.lines, "tl.layers[0].frames[1].tweenType='shape';"), 0u);
  EXPECT_EQ(CountLine(written.lines, "tl.clearKeyframes(1, 3);"), 0u);
}

TEST(SetLayerSymbol, AMorphEndingOnASpriteIsNoShapeTween) {
  // The morph changes by ratio at frame 1 and gives way to a sprite with filters at 2: the sprite stays a sprite.
  CFrameSet frames(3);
  frames.Place(0, 1, 3, "morph");
  frames.Move(1, 1).m_bHasRatio = 1;
  PlacementCopy& sprite = frames.Place(2, 1, 9, "sprite");
  FilterList& filters = frames.NewFilters();
  FilterRecord& blur = filters.emplace_back();
  blur.m_nFilterID = 1;
  blur.m_Blur = BlurFilter{};
  sprite.m_bHasFilterList = 1;
  sprite.m_pFilters = &filters;
  sprite.m_nFilterCount = 1;
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(CountLine(written.lines, "doc.breakApart();doc.breakApart();"), 0u);
  EXPECT_EQ(CountLine(written.lines, "tl.layers[0].frames[0].tweenType='shape';"), 0u);
  // The ratio move is a keyframe of its own, and the sprite a new symbol with its filter.
  EXPECT_TRUE(InOrder(written.lines, {"tl.convertToKeyframes(1);", "newSel[0].firstFrame=0;",
                                      "tl.convertToBlankKeyframes(2);", "lib.addItemToDocument({x:0,y:0}, 'sprite9');",
                                      "doc.removeAllFilters(); "}));
}

TEST(SetLayerSymbol, AMorphRunWithGapsTweensFromItsFirstFrameAndEachNewStartToItsEnd) {
  // Placed at frame 2, changed by ratio at 5, ending at 9; a morph placed anew (ratio 0) at 7 inside the run.
  CFrameSet frames(10);
  frames.Place(2, 1, 3, "morph");
  frames.Move(5, 1).m_bHasRatio = 1;
  PlacementCopy& again = frames.Place(7, 1, 3, "morph");
  again.m_bMove = again.m_bHasRatio = 1;
  frames.Move(8, 1).m_bHasRatio = 1;
  frames.Place(9, 1, 4, "morph");
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.clearKeyframes(3, 10);", "tl.convertToBlankKeyframes(9);",
                                      "lib.addItemToDocument({x:0,y:0}, 'morph4');", "tl.convertToBlankKeyframes(7);",
                                      "lib.addItemToDocument({x:0,y:0}, 'morph3');", "tl.setSelectedFrames(7,8);",
                                      "newSel[0]=tl.layers[0].frames[7].elements[0];", "doc.breakApart();doc.breakApart();",
                                      "tl.setSelectedFrames(2,3);", "tl.setSelectedFrames(9,10);",
                                      "tl.layers[0].frames[2].tweenType='shape';",
                                      "tl.layers[0].frames[7].tweenType='shape';"}));  // and on from the new start
  EXPECT_EQ(CountLine(written.lines, "doc.breakApart();doc.breakApart();"), 3u);
}

TEST(SetLayerSymbol, TwoSpritesWithAMorphOnLayerD1BothGetTheirTween) {
  CTimeline writer;
  CFrameSet first(3), second(3);
  for (CFrameSet* frames : {&first, &second}) {
    frames->Place(0, 1, 3, "morph");
    frames->Move(1, 1).m_bHasRatio = 1;
    frames->Place(2, 1, 3, "morph");
  }
  for (int sprite : {20, 21}) {
    const WrittenTimeline written = WriteTimeline(writer, sprite == 20 ? first : second, sprite);
    ASSERT_EQ(written.code, 0) << written.failure;
    EXPECT_EQ(CountLine(written.lines, "doc.breakApart();doc.breakApart();"), 2u) << sprite;
    EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'morph3');"), 2u) << sprite;
    EXPECT_EQ(CountLine(written.lines, "tl.layers[0].frames[0].tweenType='shape';"), 1u) << sprite;
  }
}

TEST(ProcessColorTransform, WritesPercentagesBelow100AndAdditionsNot0) {
  struct Case {
    int32_t red, green, blue, alpha;
    bool multiply;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {128, 256, 512, 256, true, {"newSel[0].colorRedPercent=50;"}},
      {64, 32, 255, 256, true,
       {"newSel[0].colorRedPercent=25;", "newSel[0].colorGreenPercent=12.5;", "newSel[0].colorBluePercent=99.6094;"}},
      {0, 10, -5, 0, false, {"newSel[0].colorGreenAmount=10;", "newSel[0].colorBlueAmount=-5;"}},
  };
  for (const Case& c : cases) {
    CFrameSet frames(1);
    PlacementCopy& placement = frames.Place(0, 1, 1);
    placement.m_bHasColorTransform = 1;
    CxformRecord& cx = placement.m_ColorTransform;
    (c.multiply ? cx.m_bHasMult : cx.m_bHasAdd) = 1;
    (c.multiply ? cx.m_nRedMult : cx.m_nRedAdd) = c.red;
    (c.multiply ? cx.m_nGreenMult : cx.m_nGreenAdd) = c.green;
    (c.multiply ? cx.m_nBlueMult : cx.m_nBlueAdd) = c.blue;
    (c.multiply ? cx.m_nAlphaMult : cx.m_nAlphaAdd) = c.alpha;
    const WrittenTimeline written = WriteTimeline(frames);
    std::vector<std::string> colour;
    for (const std::string& line : written.lines) {
      if (line.rfind("newSel[0].color", 0) == 0) colour.push_back(line);
    }
    EXPECT_EQ(colour, c.lines) << c.red;
  }
}

TEST(ClearKeyFrames, RefusesAnEmptyOrNegativeRange) {
  CTimeline writer;
  EXPECT_FALSE(writer.ClearKeyFrames("d1", 5, 5));
  EXPECT_FALSE(writer.ClearKeyFrames("d1", -1, 5));
  EXPECT_FALSE(writer.ClearKeyFrames("d1", 0, 0));
  EXPECT_TRUE(writer.Script().empty());
  EXPECT_TRUE(writer.ClearKeyFrames("d1", 4, 5));
}

TEST(TransformNumbers, AreTidiedAndFinite) {
  std::string a = CTimeline::FixedText(1.0), b = "-0", c = CTimeline::NumberToText(-0.0), d = CTimeline::FixedText(1.5);
  CTimeline::NormalizeTsfmSelArgs(a, b, c, d);
  EXPECT_EQ(a + " " + b + " " + c + " " + d, "1 0 0 1.500000");
  const MatrixPart relative = CTimeline::RelativeMatrix(Scaled(2, 3, 0.5, 0.25), Scaled(1, 1));
  EXPECT_DOUBLE_EQ(relative.m_f00, 2);
  EXPECT_DOUBLE_EQ(relative.m_f11, 3);
  EXPECT_DOUBLE_EQ(relative.m_f10, 0.5);
  EXPECT_DOUBLE_EQ(relative.m_f01, 0.25);
  const MatrixPart back = CTimeline::RelativeMatrix(Scaled(2, 2), Scaled(4, 0.5));
  EXPECT_DOUBLE_EQ(back.m_f00, 0.5);
  EXPECT_DOUBLE_EQ(back.m_f11, 4);
  EXPECT_EQ(CTimeline::FixedRadiansToDegrees(51472), 45);
  EXPECT_EQ(CTimeline::FixedRadiansToDegrees(-102944), -89);
}

}  // namespace

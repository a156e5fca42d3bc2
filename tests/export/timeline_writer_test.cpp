// The timeline writer's object and its frame analysis: the script of hand-built frames, the codes of the steps
// that fail, masks, removals, progress and the writes to the part file.
#include <gtest/gtest.h>

#include "engine/export/timeline_writer.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

const std::vector<std::string> kPrologue = {
    "// fl.enableImmediateUpdates();", "var doc=fl.getDocumentDOM();", "var tl=doc.getTimeline();",
    "var lib=doc.library;",            "var newSel=new Array();",     "var lyin,plyin,lb,si,ta,tx,r0;",
};

std::vector<std::string> AfterPrologue(const std::vector<std::string>& lines) {
  if (lines.size() < kPrologue.size()) return {};
  return std::vector<std::string>(lines.begin() + kPrologue.size(), lines.end());
}

TEST(PerformFrames, WritesTheStageOfOneShapeExactly) {
  CFrameSet frames(2);
  frames.Place(0, 1, 1, "shape", {0, 0, 10, 0, 20}, 200, 100);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(std::vector<std::string>(written.lines.begin(), written.lines.begin() + 6), kPrologue);
  const std::vector<std::string> expected = {
      "tl = doc.getTimeline();",
      "tl.insertFrames(1);",
      "tl.setSelectedLayers(0);",
      "tl.layers[0].name='d1';",
      "lib.addItemToDocument({x:0,y:0}, 'shape1');",
      "newSel[0]=tl.layers[0].frames[0].elements[0];",
      "doc.selectNone();doc.selection=newSel;",
      "doc.moveSelectionBy({x:15,y:15});",
      "doc.setTransformationPoint({x:0,y:0});",
      "doc.transformSelection(1,0,0,1);",
      "doc.selectNone();",
  };
  EXPECT_EQ(AfterPrologue(written.lines), expected);
  EXPECT_EQ(written.script.substr(written.script.size() - 2), "\r\n");
  EXPECT_EQ(written.progress, (std::vector<uint32_t>{98, 99}));
}

TEST(PerformFrames, WritesASpriteInsideItsLibraryItem) {
  CFrameSet frames(3);
  frames.Place(0, 3, 5);
  const WrittenTimeline written = WriteTimeline(frames, 9);
  ASSERT_EQ(written.code, 0) << written.failure;
  ASSERT_GE(written.lines.size(), 4u);
  // No prologue: the library script before it declares doc, tl, lib and newSel.
  EXPECT_EQ(written.lines[0], "lib.addNewItem('movie clip','sprite9');");
  EXPECT_EQ(written.lines[1], "lib.editItem('sprite9');");
  EXPECT_EQ(written.lines[2], "tl = doc.getTimeline();");
  EXPECT_EQ(written.lines[3], "tl.insertFrames(2);");
  EXPECT_EQ(written.lines.back(), "doc.exitEditMode();");
  // Depth 3 alone: the sprite's own first layer stays as it is and d3 is added above it.
  EXPECT_TRUE(InOrder(written.lines, {"tl.setSelectedLayers(0);", "tl.addNewLayer();", "tl.layers[0].name='d3';"}));
  EXPECT_TRUE(written.progress.empty());  // only the stage reports progress
}

TEST(PerformFrames, WhatTheToolCannotHoldIsLeftOutAndNoted) {
  struct Case {
    const char* name;
    void (*build)(CFrameSet&);
    const char* note;     // null: nothing noted
    const char* absent;   // a line the script does not hold
    const char* present;  // a line it does hold
  };
  const Case cases[] = {
      // Depth 0 takes over the timeline's own layer, the bottom one; depth 1 gets a layer above it.
      {"placement at depth 0", [](CFrameSet& f) { f.Place(1, 0, 4); }, nullptr, "left out",
       "tl.layers[0].name='d0';"},
      {"a placement and a move at one depth",
       [](CFrameSet& f) {
         f.Place(0, 2, 4);
         f.Place(1, 2, 5);
         f.Move(1, 2, 200, 0);
       },
       "2 placements at depth 2 in frame 1 written as one", "tl.convertToKeyframes(1);",
       "lib.addItemToDocument({x:0,y:0}, 'shape5');"},
      {"a move where nothing was placed", [](CFrameSet& f) { f.Move(2, 2, 20, 0); },
       "left out the move at depth 2 in frame 2: no character stands there", "tl.layers[0].name='d2';", nullptr},
      {"character without library item, and its move",
       [](CFrameSet& f) {
         f.Place(1, 2, 4).m_strCharacterName.clear();
         f.Move(2, 2, 20, 0);
       },
       "left out character 4 placed at depth 2 in frame 1: it has no library item", "tl.layers[0].name='d2';",
       nullptr},
      {"a move after a removal",
       [](CFrameSet& f) {
         f.Place(0, 2, 4);
         f.Remove(1, 2);
         f.Move(1, 2, 20, 0);
       },
       "left out the move at depth 2 in frame 1: no character stands there", "tl.convertToKeyframes(1);", nullptr},
      {"label of another frame", [](CFrameSet& f) { f.Label(1, "x").m_nFrame = 1; },
       "left out the label of frame 1: it names no frame of its own", "tl.layers[0].name='dlabel';", nullptr},
      {"action without text", [](CFrameSet& f) { f.Action(1, ""); }, "left out the action of frame 1: it has no text",
       "tl.layers[0].name='daction';", nullptr},
      {"sound flag without sounds", [](CFrameSet& f) { f.Frames()[1]->m_bHasSounds = 1; }, nullptr,
       "tl.layers[0].name='dsound';", nullptr},
      {"removal at depth 0",
       [](CFrameSet& f) {
         f.Place(0, 0, 4);
         f.Remove(1, 0);
       },
       nullptr, "left out", "lb=tl.findLayerIndex('d0');"},
  };
  for (const Case& c : cases) {
    CFrameSet frames(3);
    frames.Place(0, 1, 1);
    c.build(frames);
    const WrittenTimeline written = WriteTimeline(frames);
    EXPECT_EQ(written.code, 0) << c.name;
    EXPECT_EQ(written.failure, "") << c.name;
    EXPECT_EQ(written.notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(CountLine(written.lines, c.absent), 0u) << c.name;
    if (c.present) {
      EXPECT_EQ(CountLine(written.lines, c.present), 1u) << c.name;
    }
    // The rest of the timeline is written to its end.
    EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'shape1');"), 1u) << c.name;
    EXPECT_EQ(written.progress.size() ? written.progress.back() : 0u, 99u) << c.name;
  }
  CTimeline empty;
  EXPECT_EQ(empty.PerformFrames(), 19);
}

TEST(PerformFrames, PlacesOnlyWhatTheLibraryHolds) {
  // Sprite 9 places shape 2 (held), shape 3 (not held, then moved) and itself.
  CFrameSet frames(2);
  frames.Place(0, 1, 2);
  frames.Place(0, 2, 3);
  frames.Move(1, 2, 20, 0);
  frames.Place(0, 3, 9, "sprite");
  CTimeline writer;
  writer.SetLibraryItems([](const std::string& name) { return name == "shape2" || name == "sprite9"; });
  const WrittenTimeline written = WriteTimeline(writer, frames, 9);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'shape2');"), 1u);
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'shape3');"), 0u);
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'sprite9');"), 0u);
  EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(1);"), 0u);  // the move of what was left out
  EXPECT_EQ(written.notes, (std::vector<std::string>{"left out sprite9 placed inside itself at depth 3 in frame 0"}));
}

TEST(PerformFrames, AMergedPlacementCarriesWhatTheLaterOneSets) {
  // A new shape, then a move with a name and a colour in the same frame: one symbol, moved, named, coloured.
  CFrameSet frames(1);
  frames.Place(0, 4, 2, "shape", {0, 0, 10, 0, 10}, 0, 0);
  PlacementCopy& move = frames.Move(0, 4, 200, 400);
  move.m_bHasName = 1;
  move.m_strName = "ball";
  move.m_bHasColorTransform = 1;
  move.m_ColorTransform.m_bHasAdd = 1;
  move.m_ColorTransform.m_nRedAdd = 10;
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"lib.addItemToDocument({x:0,y:0}, 'shape2');", "doc.moveSelectionBy({x:15,y:25});",
                                      "newSel[0].colorRedAmount=10;", "newSel[0].name='ball';"}));
  EXPECT_EQ(CountLine(written.lines, "tl.convertToKeyframes(0);"), 0u);
  EXPECT_EQ(written.notes, (std::vector<std::string>{"2 placements at depth 4 in frame 0 written as one"}));
}

TEST(PerformFrames, MakesMaskLayersAfterTheLayersTheyClip) {
  // A mask at depth 2 clipping up to 5, with depths 3 and 7: the mask layer comes after d3 (7 is above 5) and
  // parents the layers that exist among 3 to 5.
  CFrameSet frames(2);
  PlacementCopy& mask = frames.Place(0, 2, 10);
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 5;
  frames.Place(0, 3, 11);
  frames.Place(0, 7, 12);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {"tl.layers[0].name='d2';", "tl.layers[0].name='d3';",
                                      "tl.layers[0].name='d2$1';", "lib.addItemToDocument({x:0,y:0}, 'shape10');",
                                      "plyin=tl.findLayerIndex('d2$1')[0];", "tl.layers[plyin].layerType='mask';",
                                      "lb=tl.findLayerIndex('d3');", "tl.layers[lb[0]].parentLayer=tl.layers[plyin];",
                                      "tl.layers[lb[0]].layerType='masked';", "tl.layers[0].name='d7';"}));
  // Only layers that exist are parented; the mask placement is written in the mask layer only.
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d4');"), 0u);
  EXPECT_EQ(CountLine(written.lines, "lib.addItemToDocument({x:0,y:0}, 'shape10');"), 1u);
}

TEST(PerformFrames, AMaskOfClipDepth65535StaysSmall) {
  CFrameSet frames(3);
  PlacementCopy& mask = frames.Place(0, 1, 10);
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 65535;
  for (uint16_t depth = 2; depth < 12; ++depth) frames.Place(1, depth, depth);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_LT(written.script.size(), 100u * 1024);
  // Made after the last layer, it parents each of the ten layers above it once.
  EXPECT_TRUE(InOrder(written.lines, {"tl.layers[0].name='d11';", "tl.layers[0].name='d1$1';"}));
  EXPECT_EQ(CountLine(written.lines, "tl.layers[lb[0]].layerType='masked';"), 10u);
}

TEST(PerformFrames, ReportsProgressPerDepthThen99) {
  CFrameSet frames(1);
  for (uint16_t depth = 1; depth <= 3; ++depth) frames.Place(0, depth, depth);
  EXPECT_EQ(WriteTimeline(frames).progress, (std::vector<uint32_t>{33, 66, 98, 99}));
}

TEST(ProcessRemoveObject, BlanksTheLayersOfTheDepthFromTheRemovalsFrame) {
  CFrameSet frames(4);
  frames.Place(0, 1, 1);
  frames.Place(0, 10, 2);
  frames.Remove(1, 1);   // blanks d1 at frame 1
  frames.Remove(2, 10);  // filled again in the same frame: nothing
  frames.Place(2, 10, 3);
  frames.Place(2, 1, 4);
  frames.Remove(3, 1);   // the last frame shows nothing there either
  frames.Remove(9, 1);   // after the last ShowFrame: nothing
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  const std::vector<std::string> blank = {"lb=tl.findLayerIndex('d1');", "if(lb!=undefined)",
                                          "{tl.setSelectedLayers(lb[0]);", "tl.convertToBlankKeyframes(1);", "}",
                                          "lb=tl.findLayerIndex('d1');", "if(lb!=undefined)",
                                          "{tl.setSelectedLayers(lb[0]);", "tl.convertToBlankKeyframes(3);", "}"};
  EXPECT_TRUE(InOrder(written.lines, blank));
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d1');"), 2u);
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d10');"), 0u);
}

TEST(ProcessRemoveObject, ReachesTheMaskLayersOfItsOwnDepthOnly) {
  CFrameSet frames(3);
  for (uint16_t depth : {1, 10}) {
    PlacementCopy& mask = frames.Place(0, depth, depth);
    mask.m_bHasClipDepth = 1;
    mask.m_nClipDepth = static_cast<uint16_t>(depth + 1);
  }
  frames.Remove(1, 1);
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d1$1');"), 1u);
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d10$2');"), 0u);
}

TEST(TrimPlaceObjects, KeepsThePlacementsOfTheDepth) {
  PlacementCopy a, b, c;
  a.m_nDepth = 1;
  b.m_nDepth = 2;
  c.m_nDepth = 1;
  std::vector<PlacementCopy*> list{&a, &b, &c};
  EXPECT_FALSE(CTimeline::TrimPlaceObjects(list, -1));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_FALSE(CTimeline::TrimPlaceObjects(list, 1));
  EXPECT_EQ(list, (std::vector<PlacementCopy*>{&a, &c}));
  list = {&a, &b, &c};
  EXPECT_TRUE(CTimeline::TrimPlaceObjects(list, 2));
  EXPECT_EQ(list, std::vector<PlacementCopy*>{&b});
}

TEST(FlushToFile, CreatesOrAppendsAndNeverCarriesAFailedTimelineOver) {
  CTempFolder folder;
  const std::string path = folder.Path() + "part.jsfl";
  CTimeline writer;
  writer.SetProgressSink(nullptr);
  EXPECT_EQ(writer.FlushToFile(true), 1);  // no path, no frames
  EXPECT_EQ(writer.ResetFileName(nullptr), 20);
  EXPECT_EQ(writer.ResetFileName(path.c_str()), 0);
  EXPECT_EQ(writer.FlushToFile(true), 1);

  // A timeline whose file cannot be written leaves nothing behind for the next one.
  CFrameSet failing(2);
  failing.Place(0, 1, 1);
  CFrameSet good(2);
  good.Place(0, 1, 2);
  writer.ResetFileName((folder.Path() + "missing/part.jsfl").c_str());
  writer.ResetFrames(failing.Frames());
  writer.ResetType(7);
  EXPECT_EQ(writer.FlushToFile(true), 22);
  EXPECT_FALSE(writer.Script().empty());
  writer.ResetFileName(path.c_str());
  writer.ResetFrames(good.Frames());
  writer.ResetType(8);
  ASSERT_EQ(writer.FlushToFile(true), 0);
  const Bytes first = ReadFile(path);
  const std::string text(first.begin(), first.end());
  EXPECT_EQ(text.find("sprite7"), std::string::npos);
  EXPECT_EQ(text.rfind("lib.addNewItem('movie clip','sprite8');", 0), 0u);
  EXPECT_TRUE(writer.Script().empty());
  ASSERT_EQ(writer.FlushToFile(false), 0);
  EXPECT_EQ(ReadFile(path).size(), 2 * first.size());
  ASSERT_EQ(writer.FlushToFile(true), 0);
  EXPECT_EQ(ReadFile(path), first);

  writer.ResetFileName((folder.Path() + "missing/part.jsfl").c_str());
  EXPECT_EQ(writer.FlushToFile(false), 22);
  EXPECT_EQ(writer.FlushToFile(true), 22);
}

TEST(ResetFrames, StartsEachTimelineAfresh) {
  CTimeline writer;
  CFrameSet frames(2);
  frames.Place(0, 1, 1);
  EXPECT_EQ(writer.ResetFrames(std::vector<TimelineFrame*>{}), 19);
  EXPECT_FALSE(writer.HasPathAndFrames());
  // Layer flags: a label layer made for one timeline is made again for the next.
  frames.Label(1, "a");
  const WrittenTimeline first = WriteTimeline(writer, frames, 3);
  const WrittenTimeline second = WriteTimeline(writer, frames, 4);
  EXPECT_EQ(CountLine(first.lines, "tl.layers[0].name='dlabel';"), 1u);
  EXPECT_EQ(CountLine(second.lines, "tl.layers[0].name='dlabel';"), 1u);
}

}  // namespace

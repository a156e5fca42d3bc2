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

TEST(PerformFrames, FailingStepsReturnTheirCodeAndSayWhere) {
  struct Case {
    const char* name;
    void (*build)(CFrameSet&);
    int code;
    const char* failure;
  };
  const Case cases[] = {
      {"placement at depth 0", [](CFrameSet& f) { f.Place(1, 0, 4); }, 3, "a placement at depth 0 in frame 1"},
      {"two placements at one depth",
       [](CFrameSet& f) {
         f.Place(0, 2, 4);
         f.Place(1, 2, 5);
         f.Place(1, 2, 6);
       },
       4, "2 placements at depth 2 in frame 1"},
      {"character without library item",
       [](CFrameSet& f) { f.Place(1, 2, 4).m_strCharacterName.clear(); },
       4, "character 4 placed at depth 2 in frame 1 has no library item"},
      {"label of another frame", [](CFrameSet& f) { f.Label(1, "x").m_nFrame = 1; }, 5,
       "the label of frame 1 could not be written"},
      {"action without text", [](CFrameSet& f) { f.Action(1, ""); }, 6, "frame 1 has an action without text"},
      {"sound flag without sounds", [](CFrameSet& f) { f.Frames()[1]->m_bHasSounds = 1; }, 7,
       "frame 1 has sounds but no sound"},
      {"removal at depth 0", [](CFrameSet& f) { f.Remove(1, 0); }, 8, "a removal at depth 0 in frame 1"},
  };
  for (const Case& c : cases) {
    CFrameSet frames(3);
    frames.Place(0, 1, 1);
    c.build(frames);
    const WrittenTimeline written = WriteTimeline(frames);
    EXPECT_EQ(written.code, c.code) << c.name;
    EXPECT_EQ(written.failure, c.failure) << c.name;
    EXPECT_NE(written.progress.size() ? written.progress.back() : 0u, 99u) << c.name;
  }
  CTimeline empty;
  EXPECT_EQ(empty.PerformFrames(), 19);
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
  frames.Remove(3, 1);   // the last frame: nothing
  frames.Remove(9, 1);   // after the last ShowFrame: nothing
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  const std::vector<std::string> blank = {"lb=tl.findLayerIndex('d1');", "if(lb!=undefined)",
                                          "{tl.setSelectedLayers(lb[0]);", "tl.convertToBlankKeyframes(1);", "}"};
  EXPECT_TRUE(InOrder(written.lines, blank));
  EXPECT_EQ(CountLine(written.lines, "lb=tl.findLayerIndex('d1');"), 1u);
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
  EXPECT_FALSE(CTimeline::TrimPlaceObjects(list, 0));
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

  CFrameSet failing(2);
  failing.Place(0, 0, 1);
  CFrameSet good(2);
  good.Place(0, 1, 2);
  writer.ResetFrames(failing.Frames());
  writer.ResetType(7);
  EXPECT_EQ(writer.FlushToFile(true), 3);
  EXPECT_TRUE(ReadFile(path).empty());  // no file was made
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

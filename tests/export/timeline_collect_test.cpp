// The frame collection of a loaded movie, and swfprobe timeline over it.
#include <gtest/gtest.h>

#include "engine/document/bitstream.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/fonts.h"
#include "engine/document/timeline.h"
#include "engine/export/library_items.h"
#include "engine/export/timeline_collect.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

// Builds a place tag that names its instance: the flag byte, then depth and character id as words,
// an identity matrix and the name string, in that order. The collected copy then reports m_strName
// "one".
Bytes NamedPlaceTag(uint16_t id, uint16_t depth, const char* name) {
  return Tag(26, Body([&](CBitstream& out) {
               out.PutByte(0x26);  // HasName, HasCharacter, HasMatrix
               out.PutWord(depth);
               out.PutWord(id);
               WriteMatrix(out, MatrixRecord{});
               out.WriteString(name);
             }));
}

// Writes the label string followed by a byte 1, which the collected label reports as
// m_nNamedAnchor 1.
Bytes AnchorTag(const char* name) {
  return Tag(43, Body([&](CBitstream& out) {
               out.WriteString(name);
               out.PutByte(1);
             }));
}

// A font with the bold flag set and a name that holds its own terminating zero. The edit text
// field that uses this font reports m_bBold 1 and the font name "Bold", without the zero.
Bytes BoldFontTag(uint16_t id) {
  DefineFont2Tag font;
  font.m_Header.m_nTagCode = 48;
  font.m_nCharacterID = id;
  font.m_bBold = 1;
  font.m_strName = std::string("Bold\0", 5);
  return RecordTag(font);
}

// Declares one imported character: a source file name, a count of 1, then the id and its name.
// Placing this id later collects with an empty character name.
Bytes ImportTag(uint16_t id) {
  return Tag(57, Body([id](CBitstream& out) {
               out.WriteString("lib.swf");
               out.PutWord(1);
               out.PutWord(id);
               out.WriteString("imported");
             }));
}

// Two one-byte scripts; the first test finds their renderings as "stop()" and "play()" in the
// frame's action text.
const Bytes kStop = Tag(12, {0x07, 0x00});
const Bytes kPlay = Tag(12, {0x06, 0x00});
// A stream head and one stream block. The block also appears in frame 2, but only frame 0 lists
// the stream sound.
const Bytes kStreamHead = Tag(18, {0, 0, 0, 0});
const Bytes kStreamBlock = Tag(19, {1, 2, 3, 4});

// Frame 0 places a shape and an edit text, carries two labels, two scripts, a start sound and the stream's
// first block; frame 1 removes both and places an imported character; frame 2 places both again; what follows
// the last ShowFrame places, labels and removes.
Bytes CollectedMovie() {
  // Frames end at each kShowFrameTag, so three of them give frames 0, 1 and 2. The tail before
  // kEndTag adds removals and live placements but no fourth collected frame.
  return Movie({ShapeTag(1, Rect(0, 200, 0, 400)), BoldFontTag(2), EditTextTag(3, 2), SoundTag(5), ImportTag(9),
                NamedPlaceTag(1, 1, "one"), PlaceTag(3, 2), LabelTag("a"), AnchorTag("b"), kStop, kPlay,
                StartSoundTag(5), kStreamHead, kStreamBlock, kShowFrameTag,
                RemoveTag(1, 1), Remove2Tag(2), PlaceTag(9, 3), LabelTag("c"), kShowFrameTag,
                PlaceTag(1, 1), PlaceTag(3, 2), kStreamBlock, kShowFrameTag,
                PlaceTag(1, 5), LabelTag("z"), kPlay, RemoveTag(1, 1), kEndTag});
}

TEST(CollectTimelineFrames, CopiesEachShownFrame) {
  const Loaded loaded = LoadBytes(CollectedMovie());
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const CollectedTimeline got = CollectTimelineFrames(*loaded.doc, *GetTimeline(*loaded.doc, 0));
  // Only the three ShowFrames count. Without a frame count passed in, the trailing tags form no
  // frame of their own.
  ASSERT_EQ(got.m_vecFrames.size(), 3u);

  const TimelineFrame& first = *got.m_vecFrames[0];
  EXPECT_EQ(first.m_nFrameIndex, 0u);
  ASSERT_EQ(first.m_vecPlacements.size(), 2u);
  const PlacementCopy& shape = *first.m_vecPlacements[0];
  EXPECT_TRUE(shape.m_bHasName && shape.m_bHasCharacter && shape.m_bHasMatrix && !shape.m_bMove);
  EXPECT_EQ(shape.m_strName, "one");
  EXPECT_EQ(shape.m_strCharacterName, "shape1");
  // Bounds come back divided by 20: Rect(0, 200, 0, 400) gives x from 0 to 10 and y from 0 to 20.
  EXPECT_EQ(std::vector<int32_t>({shape.m_Bounds.m_nXMin, shape.m_Bounds.m_nXMax, shape.m_Bounds.m_nYMin,
                                  shape.m_Bounds.m_nYMax}),
            std::vector<int32_t>({0, 10, 0, 20}));
  const PlacementCopy& field = *first.m_vecPlacements[1];
  EXPECT_EQ(field.m_strCharacterName, "text3");
  ASSERT_TRUE(field.m_bIsEditText && field.m_pEditText);
  EXPECT_EQ(field.m_pEditText->m_bHasFont, 1);
  EXPECT_EQ(field.m_pEditText->m_bBold, 1);
  EXPECT_EQ(field.m_pEditText->m_bItalic, 0);
  EXPECT_EQ(field.m_pEditText->m_strFontName, "Bold");

  ASSERT_EQ(first.m_vecLabels.size(), 2u);  // linked in tag order
  EXPECT_EQ(first.m_vecLabels[0]->m_strName, "a");
  EXPECT_EQ(first.m_vecLabels[1]->m_nNamedAnchor, 1);
  EXPECT_TRUE(first.m_bHasAction);
  // Every script of the frame, in tag order.
  const size_t stop = first.m_strAction.find("stop()"), play = first.m_strAction.find("play()");
  EXPECT_TRUE(stop != std::string::npos && play != std::string::npos && stop < play) << first.m_strAction;
  // In tag order the start sound comes first and carries its sound info. The stream is named after
  // the timeline's id, 0 for the stage, and is not an event.
  ASSERT_EQ(first.m_vecSounds.size(), 2u);
  EXPECT_EQ(first.m_vecSounds[0]->m_strName, "sound5");
  EXPECT_EQ(first.m_vecSounds[0]->m_bEvent, 1);
  EXPECT_NE(first.m_vecSounds[0]->m_pInfo, nullptr);
  EXPECT_EQ(first.m_vecSounds[1]->m_strName, "soundstream0");
  EXPECT_EQ(first.m_vecSounds[1]->m_bEvent, 0);

  const TimelineFrame& second = *got.m_vecFrames[1];
  ASSERT_EQ(second.m_vecPlacements.size(), 1u);
  // Character 9 is only declared by the import, so its placement gets no library name.
  EXPECT_TRUE(second.m_vecPlacements[0]->m_strCharacterName.empty());  // imported
  ASSERT_EQ(second.m_vecLabels.size(), 1u);
  EXPECT_EQ(second.m_vecLabels[0]->m_strName, "c");
  EXPECT_FALSE(second.m_bHasAction);
  // Frame 2 holds a stream block too, yet reports no sounds. Only the first frame that carries the
  // stream lists it.
  EXPECT_FALSE(got.m_vecFrames[2]->m_bHasSounds);  // one stream sound a timeline

  // A flat copy of each removal, so the whole list can be compared with one EXPECT_EQ.
  struct Removal {
    uint16_t id, depth;
    uint32_t frame, next;
    bool operator==(const Removal&) const = default;
  };
  // RemoveTag(1, 1) in frame 1 is followed by PlaceTag(1, 1) in frame 2, so its next placement is
  // 2. The RemoveTag after the last ShowFrame is counted in frame 3 and has no next placement.
  std::vector<Removal> removals;
  for (const auto& r : got.m_vecRemovals) {
    removals.push_back({r->m_nCharacterID, r->m_nDepth, r->m_nFrame, r->m_nNextPlacement});
  }
  // RemoveObject2 names no character, so no placement is its next one.
  EXPECT_EQ(removals, (std::vector<Removal>{{1, 1, 1, 2}, {0, 2, 1, 0}, {1, 1, 3, 0}}));
  // Depth 2 from frame 2 and depth 5 from the tail stay placed, in that order. The tail's
  // RemoveTag clears depth 1.
  ASSERT_EQ(got.m_vecLivePlacements.size(), 2u);
  EXPECT_EQ(got.m_vecLivePlacements[0].m_nDepth, 2);
  EXPECT_EQ(got.m_vecLivePlacements[1].m_nDepth, 5);
}

TEST(CollectTimelineFrames, GivesASpriteItsOwnStreamSoundAndInitScripts) {
  // The sprite's own timeline carries a stream head and block, so its sound takes the sprite id 20
  // as its id and in its name.
  const Bytes sprite = SpriteTag(20, {kStreamHead, kStreamBlock, kShowFrameTag, kEndTag});
  // The stage tag holds id 20 in its first two bytes, low byte first, followed by the same script
  // bytes as kStop. SpriteInitActions later finds it under key 20.
  const Loaded loaded = LoadBytes(Movie({sprite, Tag(59, {20, 0, 0x07, 0x00}), kShowFrameTag, kEndTag}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const CollectedTimeline inner = CollectTimelineFrames(*loaded.doc, *GetTimeline(*loaded.doc, 20));
  ASSERT_EQ(inner.m_vecFrames.size(), 1u);
  ASSERT_EQ(inner.m_vecFrames[0]->m_vecSounds.size(), 1u);
  EXPECT_EQ(inner.m_vecFrames[0]->m_vecSounds[0]->m_nSoundID, 20);
  EXPECT_EQ(inner.m_vecFrames[0]->m_vecSounds[0]->m_strName, "soundstream20");
  // The init script belongs to the sprite it initialises: its first frame's script, not the stage's.
  const CollectedTimeline stage = CollectTimelineFrames(*loaded.doc, *GetTimeline(*loaded.doc, 0));
  ASSERT_EQ(stage.m_vecFrames.size(), 1u);
  // The init script is not folded into the stage's first frame.
  EXPECT_EQ(stage.m_vecFrames[0]->m_bHasAction, 0);
  // Init scripts are read from the document separately, keyed by sprite id. They join a collected
  // timeline only through TakeInitActions.
  const auto init = SpriteInitActions(*loaded.doc);
  ASSERT_EQ(init.size(), 1u);
  ASSERT_EQ(init.count(20), 1u);
  // The frame's own script is set by hand so the joined text shows where the init block goes. It
  // is placed before the existing script, wrapped in #initclip and #endinitclip.
  CollectedTimeline own = CollectTimelineFrames(*loaded.doc, *GetTimeline(*loaded.doc, 20));
  own.m_vecFrames[0]->m_bHasAction = 1;
  own.m_vecFrames[0]->m_strAction = "play();\n";
  TakeInitActions(own, init.at(20));
  EXPECT_EQ(own.m_vecFrames[0]->m_strAction, "#initclip\nstop();\n#endinitclip\nplay();\n");
}

TEST(CollectTimelineFrames, RunsToTheFrameCountOfTheHeader) {
  // Three frames counted, one ShowFrame: what follows it is the second frame, the third holds it on.
  const Loaded loaded = LoadBytes(Movie({ShapeTag(1, Rect(0, 20, 0, 20)), PlaceTag(1, 1), kShowFrameTag,
                                         PlaceTag(1, 2), kEndTag}, 10, 3));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const CTimelineModel& main = *GetTimeline(*loaded.doc, 0);
  // With no frame count, collection stops at the single ShowFrame. Passing 3 lets the tags after
  // it form frame 1, which holds the place at depth 2.
  EXPECT_EQ(CollectTimelineFrames(*loaded.doc, main).m_vecFrames.size(), 1u);  // without the header's count
  CollectedTimeline collected = CollectTimelineFrames(*loaded.doc, main, nullptr, 3);
  ASSERT_EQ(collected.m_vecFrames.size(), 2u);
  EXPECT_EQ(collected.m_vecFrames[1]->m_vecPlacements.size(), 1u);
  // Appends empty frames, numbered on from the last, until the count is reached. Frames 0 and 1
  // exist, so one frame with index 2 and no placements is added.
  ExtendToFrameCount(collected, 3);
  ASSERT_EQ(collected.m_vecFrames.size(), 3u);
  EXPECT_EQ(collected.m_vecFrames[2]->m_nFrameIndex, 2u);
  EXPECT_TRUE(collected.m_vecFrames[2]->m_vecPlacements.empty());
  CollectedTimeline none;
  ExtendToFrameCount(none, 0);  // a timeline without frames is one empty frame
  EXPECT_EQ(none.m_vecFrames.size(), 1u);
}

TEST(CollectTimelineFrames, AClipDepthOfZeroMasksNothing) {
  // PlaceObject2 with HasClipDepth and HasCharacter: depth 1 clips to 0 (nothing), depth 2 to 3.
  const auto clip = [](uint8_t depth, uint8_t clipDepth) { return Tag(26, {0x42, depth, 0, 1, 0, clipDepth, 0}); };
  const Loaded loaded =
      LoadBytes(Movie({ShapeTag(1, Rect(0, 20, 0, 20)), clip(1, 0), clip(2, 3), kShowFrameTag, kEndTag}, 10));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const CollectedTimeline got = CollectTimelineFrames(*loaded.doc, *GetTimeline(*loaded.doc, 0));
  ASSERT_EQ(got.m_vecFrames.size(), 1u);
  const auto& placed = got.m_vecFrames[0]->m_vecPlacements;
  ASSERT_EQ(placed.size(), 2u);
  // A clip depth of 0 is dropped entirely, so the first placement reports no clip depth. Depth 2
  // keeps its clip depth of 3.
  EXPECT_FALSE(placed[0]->m_bHasClipDepth);
  EXPECT_TRUE(placed[1]->m_bHasClipDepth);
  EXPECT_EQ(placed[1]->m_nClipDepth, 3);
}

TEST(SwfprobeTimeline, WritesTheStageOrASpriteAndPrintsTheCode) {
  CTempFolder folder;
  // The sprite's second frame holds only a label, whose apostrophe must be escaped in the written
  // script.
  const Bytes sprite = SpriteTag(20, {PlaceTag(1, 1), kShowFrameTag, LabelTag("it's"), kShowFrameTag, kEndTag}, 2);
  const std::string movie =
      folder.Write("m.swf", Movie({ShapeTag(1, Rect(0, 20, 0, 20)), ImportTag(9), sprite, PlaceTag(20, 1),
                                   kShowFrameTag, PlaceTag(9, 2), kShowFrameTag, kEndTag}));
  const std::string stageOut = folder.Path() + "stage.jsfl", spriteOut = folder.Path() + "sprite.jsfl";

  // The tool takes the command, the movie, a timeline id (0 for the stage, otherwise a sprite id)
  // and the output file. On success it prints "code 0".
  ProgramRun run = RunProgram(TARNWICK_SWFPROBE, {"timeline", movie, "20", spriteOut});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "code 0\n");
  const Bytes written = ReadFile(spriteOut);
  const std::string text(written.begin(), written.end());
  EXPECT_EQ(text.rfind("// fl.enableImmediateUpdates();\n", 0), 0u);  // the library script's header first
  EXPECT_NE(text.find("lib.addNewItem('movie clip','sprite20');\r\n"), std::string::npos);
  // The label lands on frame 1 of layer 0, with its quote escaped as \'.
  EXPECT_NE(text.find("tl.layers[0].frames[1].name='it\\'s';\r\n"), std::string::npos);

  // The imported character has no library item: the stage is written without it, and says so.
  run = RunProgram(TARNWICK_SWFPROBE, {"timeline", movie, "0", stageOut});
  EXPECT_EQ(run.exitCode, 0);
  // The import is placed at depth 2 in the stage's frame 1. The run still succeeds, writes
  // everything else and logs one line naming the character, depth and frame.
  EXPECT_EQ(run.output, "code 0\nlog left out character 9 placed at depth 2 in frame 1: it has no library item\n");
  const Bytes stage = ReadFile(stageOut);
  EXPECT_NE(std::string(stage.begin(), stage.end()).find("'sprite20'"), std::string::npos);
  EXPECT_EQ(std::string(stage.begin(), stage.end()).find("'d2'"), std::string::npos);

  // Id 1 is a shape, not a sprite, so there is no timeline to write and the run fails.
  run = RunProgram(TARNWICK_SWFPROBE, {"timeline", movie, "1", stageOut});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.output, "no timeline 1\n");
  // An unreadable file fails at loading, before any timeline is looked up. Only the start of the
  // output is compared.
  run = RunProgram(TARNWICK_SWFPROBE, {"timeline", folder.Path() + "missing.swf", "0", stageOut});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.output.rfind("load failed: the file cannot be opened or read\nload=0\n", 0), 0u) << run.output;

  // Both scripts parse, and read nothing they did not declare.
  const JsflCheck check = CheckJsfl({spriteOut, stageOut});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.parsed, 2u);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
}

}  // namespace

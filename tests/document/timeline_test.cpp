// The timeline model: frames and the tags they hold, the history of each depth, the display list of every frame
// (against a plain replay of the placements; the corpus is checked with the catalogue) and the frame items that
// read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/document/catalogue_facts.h"
#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "tests/document/display_replay.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;
using display_replay::Describe;
using display_replay::Replay;

// Loads the tags as a movie. A failed load is reported without stopping, and the document pointer
// is returned either way.
std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags) {
  Loaded loaded = LoadBytes(Movie(tags));
  EXPECT_EQ(loaded.result, LoadResult::Loaded);
  return std::move(loaded.doc);
}

TEST(Timeline, FramesHoldTheirTags) {
  // A sprite: frame 0 with a label, an action, a sound and a placement; frame 1 with a stream block and a move;
  // then tags that no ShowFrame ends.
  const Bytes sprite = SpriteTag(5, {LabelTag("a"), DoActionTag(), StartSoundTag(9), PlaceTag(1, 1), kShowFrameTag,
                                     Tag(19, {1, 2}), MoveTag(1, Translation(5, 5)), kShowFrameTag,
                                     PlaceTag(1, 2), kEndTag},
                                 2);
  // Sprite positions are 0 label, 1 action, 2 sound, 3 placement, 4 ShowFrame, 5 stream block, 6
  // move, 7 ShowFrame, 8 placement and 9 End. The frame vectors below hold these positions.
  auto doc = Load({ShapeTag(1, Rect(0, 10, 0, 10)), SoundTag(9), sprite, kShowFrameTag, kEndTag});
  const CTimelineModel* timeline = GetTimeline(*doc, 5);
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->Id(), 5u);
  // FrameCount counts the two shown frames, while Frames() also holds the trailing frame that no
  // ShowFrame closes.
  EXPECT_EQ(timeline->FrameCount(), 2u);
  const auto& frames = timeline->Frames();
  ASSERT_EQ(frames.size(), 3u);
  // Each frame spans tag positions from m_nFirst to m_nEnd inclusive.
  EXPECT_EQ(frames[0].m_nFirst, 0u);
  EXPECT_EQ(frames[0].m_nEnd, 4u);  // its ShowFrame
  EXPECT_TRUE(frames[0].m_bShown);
  EXPECT_EQ(frames[0].m_vecLabels, std::vector<uint32_t>{0});
  EXPECT_EQ(frames[0].m_vecActions, std::vector<uint32_t>{1});
  EXPECT_EQ(frames[0].m_vecStartSounds, std::vector<uint32_t>{2});
  EXPECT_EQ(frames[1].m_vecStreamBlocks, std::vector<uint32_t>{5});
  EXPECT_EQ(frames[1].m_nFirst, 5u);
  EXPECT_EQ(frames[1].m_nEnd, 7u);
  EXPECT_FALSE(frames[2].m_bShown);
  EXPECT_EQ(frames[2].m_nFirst, 8u);
  EXPECT_EQ(frames[2].m_nEnd, 9u);  // End belongs to no frame
  ASSERT_EQ(timeline->TagsOf(1).size(), 2u);
  EXPECT_EQ(timeline->TagsOf(1)[1]->Code(), TagPlaceObject2);
  EXPECT_TRUE(timeline->TagsOf(3).empty());
  // FrameOf maps every position to a frame index, End included: positions 0-4 to frame 0, 5-7 to
  // frame 1 and 8-9 to frame 2.
  const std::vector<uint32_t> expectedFrames = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2};
  for (uint32_t position = 0; position < expectedFrames.size(); ++position) {
    EXPECT_EQ(timeline->FrameOf(position), expectedFrames[position]) << position;
  }
  // The main timeline: one frame, and no timeline for an id that is no sprite.
  EXPECT_EQ(GetTimeline(*doc, 0)->FrameCount(), 1u);
  // Only sprites and id 0 have timelines: id 1 is a shape and 77 is undefined.
  EXPECT_EQ(GetTimeline(*doc, 1), nullptr);
  EXPECT_EQ(GetTimeline(*doc, 77), nullptr);
}

TEST(Timeline, StreamSoundOfEachTimeline) {
  // The sprite's heads stand in its second frame, the first one counts; the main timeline has a head and no block.
  const Bytes head = Tag(TagSoundStreamHead2, {0x02, 0x22, 0x40, 0x00});
  const Bytes sprite = SpriteTag(5, {kShowFrameTag, head, Tag(TagSoundStreamHead, {0x02}), Tag(19, {1, 2}),
                                     kShowFrameTag, Tag(19, {3, 4}), kShowFrameTag, kEndTag},
                                 3);
  // In the sprite, positions 1 and 2 are the two heads, 3 a block, 4 a ShowFrame and 5 a block. In
  // the main list the head sits at position 1, after the sprite.
  auto doc = Load({sprite, Tag(TagSoundStreamHead, {0x02, 0x22, 0x40, 0x00}), kShowFrameTag, kEndTag});
  const CTimelineModel* timeline = GetTimeline(*doc, 5);
  ASSERT_NE(timeline, nullptr);
  EXPECT_TRUE(timeline->Frames()[0].m_vecStreamHeads.empty());
  EXPECT_EQ(timeline->Frames()[1].m_vecStreamHeads, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(timeline->Frames()[1].m_vecStreamBlocks, std::vector<uint32_t>{3});
  EXPECT_EQ(timeline->Frames()[2].m_vecStreamBlocks, std::vector<uint32_t>{5});
  // StreamHead is the timeline's first head, position 1, even though a second head follows in the
  // same frame.
  EXPECT_EQ(static_cast<const void*>(timeline->StreamHead()), timeline->Tags()[1].get());
  EXPECT_TRUE(timeline->HasStreamBlocks());
  const CTimelineModel& main = *GetTimeline(*doc, 0);
  EXPECT_EQ(static_cast<const void*>(main.StreamHead()), main.Tags()[1].get());
  EXPECT_FALSE(main.HasStreamBlocks());
  // A timeline without any head gives a null StreamHead.
  EXPECT_EQ(GetTimeline(*Load({ShapeTag(1, Rect(0, 10, 0, 10)), kShowFrameTag, kEndTag}), 0)->StreamHead(), nullptr);
}

TEST(Timeline, DepthHistoryOfPlaceMoveRemove) {
  // Position 2 places character 1 at depth 1 and 3 places character 2 at depth 3. Position 5 moves
  // depth 1, 7 removes depth 1 by depth alone, 8 places character 2 at depth 1 and 9 removes
  // character 2 from depth 3. The ShowFrames at 4, 6 and 10 close frames 0 to 2.
  auto doc = Load({ShapeTag(1, Rect(0, 10, 0, 10)), ShapeTag(2, Rect(0, 10, 0, 10)), PlaceTag(1, 1), PlaceTag(2, 3),
                   kShowFrameTag, MoveTag(1, Translation(40, 0)), kShowFrameTag, Remove2Tag(1), PlaceTag(2, 1),
                   RemoveTag(2, 3), kShowFrameTag, kEndTag});
  const CTimelineModel& main = *GetTimeline(*doc, 0);
  struct Expected {
    DepthEventKind kind;
    uint32_t frame;
    uint16_t character;
  };
  auto check = [&](uint16_t depth, const std::vector<Expected>& expected) {
    const std::vector<uint32_t>& history = main.DepthHistory(depth);
    ASSERT_EQ(history.size(), expected.size()) << depth;
    for (size_t i = 0; i < expected.size(); ++i) {
      const DepthEvent& event = main.Events()[history[i]];
      EXPECT_EQ(event.m_nKind, expected[i].kind) << depth << " " << i;
      EXPECT_EQ(event.m_nFrame, expected[i].frame) << depth << " " << i;
      EXPECT_EQ(event.m_Facts.m_nCharacterID, expected[i].character) << depth << " " << i;
      EXPECT_EQ(event.m_pRecord, main.Tags()[event.m_nPosition].get());
    }
  };
  // The move and the depth-only removal carry character 0, while the removal at depth 3 names
  // character 2. Depth 1 keeps one history across both objects it held.
  check(1, {{DepthEventKind::Place, 0, 1}, {DepthEventKind::Move, 1, 0}, {DepthEventKind::Remove, 2, 0},
            {DepthEventKind::Place, 2, 2}});
  check(3, {{DepthEventKind::Place, 0, 2}, {DepthEventKind::Remove, 2, 2}});
  // No tag touches depth 2, so Depths() lists only 1 and 3.
  EXPECT_TRUE(main.DepthHistory(2).empty());
  EXPECT_EQ(main.Depths().size(), 2u);
  // The move event keeps its own matrix. Frame 2 holds three events: the removal, the placement
  // and the second removal.
  EXPECT_EQ(main.Events()[main.DepthHistory(1)[1]].m_Facts.m_Matrix.m_nTranslateX, 40);
  EXPECT_EQ(main.Frames()[2].m_vecEvents.size(), 3u);
}

// Long made-up runs of placements, moves and removals over a few depths (so that depths hold several objects
// and removals miss), read back at every frame.
TEST(DisplayHistory, EveryFrameMatchesAReplay) {
  // A fixed seed makes every run repeat exactly: 20 runs over 1 to 6 depths, with 300 frames each.
  std::mt19937 random(7);
  for (int run = 0; run < 20; ++run) {
    CDisplayHistory history(0, 0, std::make_shared<CCharacterKindLog>());
    DisplayList list;
    std::vector<std::string> expected;
    const int depths = 1 + run % 6;
    const int frames = 300;
    for (int frame = 0; frame < frames; ++frame) {
      // In every third run, changes come only on frames that are multiples of 50, leaving long
      // stretches of unchanged frames. Other frames take 0 to 11 changes.
      const int changes = (run % 3 == 0 && frame % 50) ? 0 : static_cast<int>(random() % 12);
      for (int i = 0; i < changes; ++i) {
        PlacementFacts facts;
        facts.m_nDepth = static_cast<uint16_t>(1 + random() % depths);
        facts.m_nCharacterID = static_cast<uint16_t>(1 + random() % 3);
        const uint32_t what = random() % 6;
        // 0 gives PlaceObject, 1 RemoveObject, 2 RemoveObject2 and 3 to 5 PlaceObject2. For 4 and
        // 5 the move flag is forced on; for 3 it is left to the random low seven bits.
        facts.m_nCode = what == 0 ? TagPlaceObject : what == 1 ? TagRemoveObject : what == 2 ? TagRemoveObject2
                                                                                            : TagPlaceObject2;
        if (facts.m_nCode == TagPlaceObject) facts.m_nFlags = DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix;
        if (facts.m_nCode == TagRemoveObject) facts.m_nFlags = DisplayEntry::kHasCharacter;
        if (facts.m_nCode == TagPlaceObject2) {
          facts.m_nFlags = static_cast<uint8_t>(random() & 0x7F);
          if (what >= 4) facts.m_nFlags |= DisplayEntry::kMove;
        }
        // The small ranges (three characters, three names, ratios below 5, clip depths below 4)
        // make values repeat as well as change between placements.
        facts.m_Matrix.m_nTranslateX = static_cast<int32_t>(random() % 1000);
        facts.m_ColorTransform.m_nRedAdd = static_cast<int32_t>(random() % 10);
        facts.m_nRatio = static_cast<uint16_t>(random() % 5);
        facts.m_strName = std::string(1, static_cast<char>('a' + random() % 3));
        facts.m_nClipDepth = static_cast<uint16_t>(random() % 4);
        // The same facts go to the history under test and to the plain replay, which serves as the
        // reference list.
        history.Apply(facts);
        Replay(facts, list);
      }
      history.EndFrame();
      // The reference is described as each frame ends, whereas the history is read back only after
      // all frames are applied.
      expected.push_back(Describe(list));
    }
    ASSERT_EQ(history.FrameCount(), static_cast<uint32_t>(frames));
    for (int frame = 0; frame < frames; ++frame) {
      // ListAt rebuilds any frame's list after the fact, and ObjectCount must agree with that
      // list's size.
      const DisplayList got = history.ListAt(static_cast<uint32_t>(frame));
      ASSERT_EQ(Describe(got), expected[frame]) << "run " << run << " frame " << frame;
      ASSERT_EQ(history.ObjectCount(static_cast<uint32_t>(frame)), got.size());
    }
    // A frame one past the last ended frame reads as an empty list.
    EXPECT_TRUE(history.ListAt(frames).empty());
  }
}

// A frame item shows the kind its character had when the frame ended, whatever came later.
TEST(FrameItems, KindsAsTheyWereAtTheirFrame) {
  const Bytes imports = Tag(57, Body([](CBitstream& out) {
                              out.WriteString("lib.swf");
                              out.PutWord(1);
                              out.PutWord(5);
                              out.WriteString("five");
                            }));
  // Character 5 is placed before any definition, then defined as a shape, then as a sound, then
  // imported, one change per frame. Each frame's first placement is the one from frame 0.
  auto doc = Load({PlaceTag(5, 1), kShowFrameTag, ShapeTag(5, Rect(0, 1, 0, 1)), kShowFrameTag, SoundTag(5),
                   kShowFrameTag, imports, kShowFrameTag, kEndTag});
  const auto& frames = doc->m_Items.m_vecFrames;
  ASSERT_EQ(frames.size(), 4u);
  std::vector<int> kinds;
  for (const auto& frame : frames) kinds.push_back(frame->Placements().at(0).m_nCharacterType);
  // The kinds are 255 before any definition, then 2 for the shape, 4 for the sound and 12 for the
  // import, each as it stood when its frame ended.
  EXPECT_EQ(kinds, std::vector<int>({255, 2, 4, 12}));
}

TEST(FrameItems, ListsStayReadableAfterTheDocumentIsGone) {
  CItemPtr<CFlashFrame> frame;
  {
    auto doc = Load({ShapeTag(1, Rect(0, 1, 0, 1)), PlaceTag(1, 1, Translation(30, 40)), PlaceTag(1, 2), kShowFrameTag,
                     kEndTag});
    // The frame item is kept past the end of the document's scope.
    frame = doc->m_Items.m_vecFrames.at(0);
  }
  // Destroying the document clears the frame's back pointer, yet its placements stay readable from
  // the item itself: translation 30, kind 2 for the shape, and the second object at depth 2.
  EXPECT_EQ(frame->m_pDocument, nullptr);
  ASSERT_EQ(frame->m_nItemCount, 2u);
  const std::vector<FramePlacement> placements = frame->Placements();
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements[0].m_nTranslateX, 30);
  EXPECT_EQ(placements[0].m_nCharacterType, 2);
  EXPECT_EQ(placements[1].m_nDepth, 2);
}

}  // namespace

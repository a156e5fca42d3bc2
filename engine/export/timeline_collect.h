// The frame collection of the FLA rebuild: a timeline of the document as the frame and removal records its
// writer (CTimeline) is handed.
//
// It reads the timeline model: each shown frame becomes a TimelineFrame with copies of its placements (names,
// bounds, edit-text and button details filled for characters that are not imported), its start sounds and, in
// the first frame that has a block, the timeline's stream sound, its labels linked in tag order, and the text of
// its last DoAction (a DoInitAction belongs to the sprite it initialises: SpriteInitActions). What follows the last ShowFrame belongs to no frame, but its removals are
// kept. Every removal gets the frame where the same character is next placed at the same depth.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/export/timeline_records.h"

class CInputScript;
class CItemBoxes;
class CTimelineModel;

// A character that stands on the timeline's display list after the walk.
struct LivePlacement {
  uint16_t m_nCharacterID = 0;
  uint16_t m_nDepth = 0;
};

struct CollectedTimeline {
  std::vector<std::unique_ptr<TimelineFrame>> m_vecFrames;   // one per ShowFrame, in order
  std::vector<std::unique_ptr<RemovalCopy>> m_vecRemovals;   // one per RemoveObject or RemoveObject2, in order
  std::vector<LivePlacement> m_vecLivePlacements;            // in the order they were placed
};

// The font details of the DefineEditText `id`; null when the id names none.
std::unique_ptr<EditTextInfo> EditTextDetails(const CInputScript& doc, uint16_t id);

// The decompiled texts of the DoInitAction records of the main timeline, by the sprite they initialise, in tag
// order.
std::map<uint16_t, std::vector<std::string>> SpriteInitActions(const CInputScript& doc);

// Makes the init actions the first frame's script of the sprite timeline: each text between "#initclip" and
// "#endinitclip", before the frame's own script.
void TakeInitActions(CollectedTimeline& timeline, const std::vector<std::string>& texts);

// Collects the frames of `timeline` (the main timeline or a sprite's) of `doc`, measuring the items it places
// with `boxes` (a measure of its own when null). When the timeline's header counts more frames than its
// ShowFrames (`headerFrames`), what follows the last ShowFrame is a frame too.
CollectedTimeline CollectTimelineFrames(const CInputScript& doc, const CTimelineModel& timeline,
                                        CItemBoxes* boxes = nullptr, uint32_t headerFrames = 0);

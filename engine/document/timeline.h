// The timeline of the main movie or of a sprite: its frames with the tags each holds, and for every depth the
// history of what its placements and removals did there.
//
// This is the one place that divides a timeline's tags into frames. A frame is the run of tags that its
// ShowFrame ends; tags after the last ShowFrame (End aside) form one more frame that is never shown.
// Positions are indexes into the timeline's tag table. The model points into the table and lives as long as
// the document's records; the display history it fills is shared with the frame items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/document/catalogue_facts.h"
#include "engine/document/records/tag_record.h"

class CCharacterKindLog;
class CDisplayHistory;
class CInputScript;
struct SoundStreamHeadTag;

// What a placement tag did at its depth.
enum class DepthEventKind : uint8_t {
  Place,   // PlaceObject, or PlaceObject2/3 without Move: a new object
  Move,    // PlaceObject2/3 with Move: changes the object there (a new character too when it names one)
  Remove,  // RemoveObject, RemoveObject2
};

struct DepthEvent {
  DepthEventKind m_nKind = DepthEventKind::Place;
  uint32_t m_nFrame = 0;     // 0-based frame the tag stands in
  uint32_t m_nPosition = 0;  // of the tag in the timeline's table
  const TagRecord* m_pRecord = nullptr;
  PlacementFacts m_Facts;    // what the tag carries, in the PlaceObject2 layout (the tag code included)
};

// One frame: its tags are [m_nFirst, m_nEnd) of the table; m_nEnd is its ShowFrame when it is shown.
struct FrameSpan {
  uint32_t m_nIndex = 0;
  uint32_t m_nFirst = 0;
  uint32_t m_nEnd = 0;
  bool m_bShown = false;
  // Positions of the frame's tags of these kinds, in tag order.
  std::vector<uint32_t> m_vecLabels;        // FrameLabel
  std::vector<uint32_t> m_vecActions;       // DoAction, DoInitAction
  std::vector<uint32_t> m_vecStartSounds;   // StartSound, StartSound2
  std::vector<uint32_t> m_vecStreamHeads;   // SoundStreamHead, SoundStreamHead2
  std::vector<uint32_t> m_vecStreamBlocks;  // SoundStreamBlock
  // The frame's placements and removals: indexes into Events().
  std::vector<uint32_t> m_vecEvents;
};

class CTimelineModel {
 public:
  // An empty model of the timeline `id` (0 the main timeline) whose tags are `tags`. `stageX` and `stageY`
  // are what frame items measure translations from; `kinds` says what kind a character had when.
  CTimelineModel(uint32_t id, const TagTable& tags, int32_t stageX, int32_t stageY,
                 std::shared_ptr<const CCharacterKindLog> kinds);
  ~CTimelineModel();
  CTimelineModel(const CTimelineModel&) = delete;
  CTimelineModel& operator=(const CTimelineModel&) = delete;

  // Takes in the table's tags not yet in the model, in order. Placements are read through `doc`.
  void Extend(const CInputScript& doc);

  uint32_t Id() const { return m_nId; }
  const TagTable& Tags() const { return *m_pTags; }
  const TagRecord& Tag(uint32_t position) const { return *(*m_pTags)[position]; }
  // The tags the model has taken in.
  uint32_t TagCount() const { return m_nTagCount; }

  // Frames ended by a ShowFrame.
  uint32_t FrameCount() const { return m_nShownFrames; }
  // The shown frames, then the unshown one when tags other than End follow the last ShowFrame.
  const std::vector<FrameSpan>& Frames() const { return m_vecFrames; }
  // A frame's tags without its ShowFrame; empty for a frame that does not exist.
  std::span<const TagPtr> TagsOf(uint32_t frame) const;
  // The 0-based frame a tag stands in (the number of ShowFrames before it).
  uint32_t FrameOf(uint32_t position) const;

  // The timeline's first SoundStreamHead or SoundStreamHead2 (null when it has none), and whether it holds a
  // SoundStreamBlock.
  const SoundStreamHeadTag* StreamHead() const;
  bool HasStreamBlocks() const;

  // Every placement and removal whose fields could be read, in tag order.
  const std::vector<DepthEvent>& Events() const { return m_vecEvents; }
  // Every depth that a placement or removal reached, with the indexes into Events() of what happened there,
  // in tag order.
  const std::map<uint16_t, std::vector<uint32_t>>& Depths() const { return m_mapDepths; }
  // The history of one depth (empty when nothing reached it).
  const std::vector<uint32_t>& DepthHistory(uint16_t depth) const;

  // The display list at every shown frame.
  const std::shared_ptr<CDisplayHistory>& Display() const { return m_pDisplay; }

 private:
  FrameSpan& OpenFrame(uint32_t position);

  uint32_t m_nId = 0;
  const TagTable* m_pTags = nullptr;
  uint32_t m_nTagCount = 0;
  uint32_t m_nShownFrames = 0;
  std::vector<FrameSpan> m_vecFrames;
  std::vector<DepthEvent> m_vecEvents;
  std::map<uint16_t, std::vector<uint32_t>> m_mapDepths;
  std::shared_ptr<CDisplayHistory> m_pDisplay;
};

// The timeline of the main movie (id 0) or of the sprite with that id; null for an id that names no
// DefineSprite. Built on first use and kept by the document; a loaded document has them all.
const CTimelineModel* GetTimeline(const CInputScript& doc, uint32_t id);
// The timeline of a DefineSprite record (null for any other record).
const CTimelineModel* GetSpriteTimeline(const CInputScript& doc, const TagRecord& sprite);

// The display list of one timeline at every frame, kept as the objects its placements make and the states they
// pass through: a frame whose list did not change costs nothing, and the list of any frame is rebuilt in time
// proportional to its length.
//
// The list follows the catalogue's rules: objects stay in the order they were placed (not sorted by depth); a
// placement without Move adds an object even where one stands at that depth; a move changes the first object at
// its depth, carrying only the fields it has (the flags it announces are added to the object's); RemoveObject
// takes the first object at its depth that shows its character, RemoveObject2 the first object at its depth.
//
// A history owns copies of everything it shows, so the frame items that share it stay readable after their
// document is gone. It is filled on the parse thread and only read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/document/items/display_entry.h"

struct PlacementFacts;

// What the catalogue shows as the kind of a character at a point of the load: 12 once an ImportAssets item
// imported it, else the kind its definition had then (the numbering of GetCharacterKind; 255 without one).
// Points of the load are tag sequence numbers: the loop numbers every tag it reads, a sprite's tags before the
// sprite itself.
class CCharacterKindLog {
 public:
  void Define(uint16_t id, uint32_t sequence, int kind);
  void Import(uint16_t id, uint32_t sequence);
  uint8_t KindAt(uint16_t id, uint32_t sequence) const;

 private:
  std::map<std::pair<uint16_t, uint32_t>, uint8_t> m_mapDefinitions;  // (id, sequence) -> kind
  std::unordered_map<uint16_t, uint32_t> m_mapImports;               // id -> first import
};

class CDisplayHistory {
 public:
  // `stageX` and `stageY` are the movie frame's left and top edge, which frame items show translations from.
  CDisplayHistory(int32_t stageX, int32_t stageY, std::shared_ptr<const CCharacterKindLog> kinds);

  // --- building, in tag order -----------------------------------------------------------------------------
  // Applies a placement or removal of the frame being built (the one the next ShowFrame ends).
  void Apply(const PlacementFacts& facts);
  // Ends the frame being built: its ShowFrame.
  void EndFrame();

  // --- reading --------------------------------------------------------------------------------------------
  // Frames ended so far.
  uint32_t FrameCount() const { return static_cast<uint32_t>(m_vecFrameCounts.size()); }
  // The number of objects on the list at the end of a frame (0 for a frame not ended).
  uint32_t ObjectCount(uint32_t frame) const;
  // The list at the end of a frame, in placement order (empty for a frame not ended).
  DisplayList ListAt(uint32_t frame) const;
  // The list after every placement and removal applied so far, those of a frame not ended included.
  DisplayList CurrentList() const;
  int32_t StageX() const { return m_nStageX; }
  int32_t StageY() const { return m_nStageY; }
  const CCharacterKindLog& Kinds() const { return *m_pKinds; }

 private:
  static constexpr uint32_t kAlive = UINT32_MAX;
  // An object's fields from frame m_nFrame on.
  struct State {
    uint32_t m_nFrame = 0;
    DisplayEntry m_Entry;
  };
  struct Object {
    uint32_t m_nRemovedIn = kAlive;  // the frame whose tags removed it
    std::vector<State> m_vecStates;  // ascending frames, the first one its placement's
  };
  // The objects on the list at the end of a frame, kept when the list changed enough since the last one.
  struct Checkpoint {
    uint32_t m_nFrame = 0;
    std::vector<uint32_t> m_vecObjects;  // ascending, i.e. in placement order
  };

  // The position in m_mapLive[depth] of the first object there (of any character, or showing `character`);
  // kAlive for none.
  uint32_t FirstAt(uint16_t depth, uint16_t character, bool anyCharacter) const;

  int32_t m_nStageX = 0, m_nStageY = 0;
  std::shared_ptr<const CCharacterKindLog> m_pKinds;
  std::vector<Object> m_vecObjects;         // in placement order
  std::vector<uint32_t> m_vecPlacedBy;      // per ended frame: the objects placed up to its end
  std::vector<uint32_t> m_vecFrameCounts;   // per ended frame: the objects on the list at its end
  std::vector<Checkpoint> m_vecCheckpoints;
  // While building: the objects on the list per depth, in placement order, and the placements and removals
  // since the last checkpoint.
  std::unordered_map<uint16_t, std::vector<uint32_t>> m_mapLive;
  uint32_t m_nLive = 0;
  uint32_t m_nChangesSinceCheckpoint = 0;
};

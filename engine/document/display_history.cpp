/*
 * Records a timeline's display list as objects with per-frame states, so the list of any ended
 * frame can be rebuilt. Apply changes the live objects of the frame in progress, and EndFrame
 * closes it, storing the object count, the number of objects placed so far and, when enough
 * changed, a checkpoint of live ids. ListAt starts from the nearest earlier checkpoint and adds
 * objects placed after it. Object ids are indices into m_vecObjects, so ascending ids mean
 * placement order.
 */
#include "engine/document/display_history.h"

#include <algorithm>

#include "engine/document/catalogue_facts.h"
#include "engine/document/tag_codes.h"

namespace {

// A checkpoint is kept once the placements and removals since the last one outnumber the objects on the list
// (and this minimum): the checkpoints then hold no more ids than there were changes, and rebuilding any
// frame's list costs at most a few times its length.
constexpr uint32_t kMinChangesPerCheckpoint = 64;

// Copies only the fields whose flags are set; depth and flags are left to the caller.
void Assign(DisplayEntry& entry, const PlacementFacts& facts) {
  const uint8_t flags = facts.m_nFlags;
  if (flags & DisplayEntry::kHasCharacter) entry.m_nCharacterID = facts.m_nCharacterID;
  if (flags & DisplayEntry::kHasMatrix) entry.m_Matrix = facts.m_Matrix;
  if (flags & DisplayEntry::kHasColorTransform) entry.m_ColorTransform = facts.m_ColorTransform;
  if (flags & DisplayEntry::kHasRatio) entry.m_nRatio = facts.m_nRatio;
  if (flags & DisplayEntry::kHasName) entry.m_strName = facts.m_strName;
  if (flags & DisplayEntry::kHasClipDepth) entry.m_nClipDepth = facts.m_nClipDepth;
}

}  // namespace

void CCharacterKindLog::Define(uint16_t id, uint32_t sequence, int kind) {
  m_mapDefinitions[{id, sequence}] = static_cast<uint8_t>(kind);
}

// emplace keeps the first import of an id; later calls do not change it.
void CCharacterKindLog::Import(uint16_t id, uint32_t sequence) { m_mapImports.emplace(id, sequence); }

// An import at or before `sequence` wins; otherwise the latest definition of `id` at or before it
// counts. With (5,10)→1 and (5,30)→2, sequence 20 finds (5,30) by upper_bound and steps back to
// (5,10), giving 1. Sequence 5 steps back to another id's entry or the start, giving 255.
uint8_t CCharacterKindLog::KindAt(uint16_t id, uint32_t sequence) const {
  if (auto it = m_mapImports.find(id); it != m_mapImports.end() && it->second <= sequence) return 12;
  auto it = m_mapDefinitions.upper_bound({id, sequence});
  if (it == m_mapDefinitions.begin()) return static_cast<uint8_t>(-1);
  --it;
  return it->first.first == id ? it->second : static_cast<uint8_t>(-1);
}

CDisplayHistory::CDisplayHistory(int32_t stageX, int32_t stageY, std::shared_ptr<const CCharacterKindLog> kinds)
    : m_nStageX(stageX), m_nStageY(stageY), m_pKinds(std::move(kinds)) {}

// Matches against each object's latest state and returns a position within the depth's vector, not
// an object id.
uint32_t CDisplayHistory::FirstAt(uint16_t depth, uint16_t character, bool anyCharacter) const {
  auto live = m_mapLive.find(depth);
  if (live == m_mapLive.end()) return kAlive;
  const std::vector<uint32_t>& objects = live->second;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (anyCharacter || m_vecObjects[objects[i]].m_vecStates.back().m_Entry.m_nCharacterID == character) {
      return static_cast<uint32_t>(i);
    }
  }
  return kAlive;
}

void CDisplayHistory::Apply(const PlacementFacts& facts) {
  // The frame being built is the one after the last ended frame.
  const uint32_t frame = FrameCount();
  const uint16_t depth = facts.m_nDepth;
  const bool move = (facts.m_nCode == TagPlaceObject2 || facts.m_nCode == TagPlaceObject3) &&
                    (facts.m_nFlags & DisplayEntry::kMove);
  if (facts.m_nCode == TagRemoveObject || facts.m_nCode == TagRemoveObject2) {
    // RemoveObject takes the instance of its character at its depth; the same character elsewhere stays.
    const bool anyCharacter = facts.m_nCode == TagRemoveObject2;
    const uint32_t at = FirstAt(depth, facts.m_nCharacterID, anyCharacter);
    if (at == kAlive) return;
    std::vector<uint32_t>& objects = m_mapLive[depth];
    m_vecObjects[objects[at]].m_nRemovedIn = frame;
    objects.erase(objects.begin() + at);
    if (objects.empty()) m_mapLive.erase(depth);
    --m_nLive;
    ++m_nChangesSinceCheckpoint;
    return;
  }
  if (move) {
    const uint32_t at = FirstAt(depth, 0, true);
    // A move where nothing stands at the depth is dropped.
    if (at == kAlive) return;
    Object& object = m_vecObjects[m_mapLive[depth][at]];
    // Several moves in one frame fold into one state: a new state, copying the previous fields, is
    // pushed only for the first change in a frame.
    if (object.m_vecStates.back().m_nFrame != frame) object.m_vecStates.push_back({frame, object.m_vecStates.back().m_Entry});
    DisplayEntry& entry = object.m_vecStates.back().m_Entry;
    Assign(entry, facts);
    // A move changes only what it carries: what the entry had before stays announced.
    entry.m_nFlags |= facts.m_nFlags;
    return;
  }
  Object object;
  State state;
  state.m_nFrame = frame;
  state.m_Entry.m_nFlags = facts.m_nFlags;
  state.m_Entry.m_nDepth = depth;
  Assign(state.m_Entry, facts);
  object.m_vecStates.push_back(std::move(state));
  m_mapLive[depth].push_back(static_cast<uint32_t>(m_vecObjects.size()));
  m_vecObjects.push_back(std::move(object));
  ++m_nLive;
  ++m_nChangesSinceCheckpoint;
}

void CDisplayHistory::EndFrame() {
  const uint32_t frame = FrameCount();
  m_vecFrameCounts.push_back(m_nLive);
  m_vecPlacedBy.push_back(static_cast<uint32_t>(m_vecObjects.size()));
  // For example, with 100 live objects a checkpoint is taken once 164 changes have gathered.
  if (m_nChangesSinceCheckpoint < m_nLive + kMinChangesPerCheckpoint) return;
  Checkpoint checkpoint;
  checkpoint.m_nFrame = frame;
  checkpoint.m_vecObjects.reserve(m_nLive);
  for (const auto& [depth, objects] : m_mapLive) {
    checkpoint.m_vecObjects.insert(checkpoint.m_vecObjects.end(), objects.begin(), objects.end());
  }
  // Sorting the ids puts them in placement order, which ListAt relies on.
  std::sort(checkpoint.m_vecObjects.begin(), checkpoint.m_vecObjects.end());
  m_vecCheckpoints.push_back(std::move(checkpoint));
  m_nChangesSinceCheckpoint = 0;
}

uint32_t CDisplayHistory::ObjectCount(uint32_t frame) const {
  return frame < m_vecFrameCounts.size() ? m_vecFrameCounts[frame] : 0;
}

DisplayList CDisplayHistory::ListAt(uint32_t frame) const {
  DisplayList list;
  if (frame >= FrameCount()) return list;
  list.reserve(m_vecFrameCounts[frame]);
  auto add = [&](uint32_t id) {
    const Object& object = m_vecObjects[id];
    // An object removed in this frame or earlier is not on its list.
    if (object.m_nRemovedIn <= frame) return;
    // The last state that begins at or before the frame.
    auto state = std::upper_bound(object.m_vecStates.begin(), object.m_vecStates.end(), frame,
                                  [](uint32_t f, const State& s) { return f < s.m_nFrame; });
    // Every object reaching here was placed by the end of this frame, so its first state is at or
    // before the frame and std::prev stays in range.
    list.push_back(std::prev(state)->m_Entry);
  };
  // The last checkpoint at or before the frame, then what was placed after it.
  auto checkpoint = std::upper_bound(m_vecCheckpoints.begin(), m_vecCheckpoints.end(), frame,
                                     [](uint32_t f, const Checkpoint& c) { return f < c.m_nFrame; });
  uint32_t placedFrom = 0;
  if (checkpoint != m_vecCheckpoints.begin()) {
    const Checkpoint& from = *std::prev(checkpoint);
    for (uint32_t id : from.m_vecObjects) add(id);
    placedFrom = m_vecPlacedBy[from.m_nFrame];
  }
  // Checkpoint ids are all below the placed-by count of the checkpoint's frame, so continuing from
  // that count adds each object once and keeps ascending order.
  for (uint32_t id = placedFrom; id < m_vecPlacedBy[frame]; ++id) add(id);
  return list;
}

// Sorting the live ids restores placement order across depths.
DisplayList CDisplayHistory::CurrentList() const {
  std::vector<uint32_t> live;
  live.reserve(m_nLive);
  for (const auto& [depth, objects] : m_mapLive) live.insert(live.end(), objects.begin(), objects.end());
  std::sort(live.begin(), live.end());
  DisplayList list;
  list.reserve(live.size());
  for (const uint32_t id : live) list.push_back(m_vecObjects[id].m_vecStates.back().m_Entry);
  return list;
}

// A plain replay of a timeline's placements, the oracle the display history is checked against: one list,
// changed in place at every placement, copied at every ShowFrame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/document/catalogue_facts.h"
#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"

namespace display_replay {

// The display list as a plain replay keeps it: one list, changed in place at every placement.
inline void Replay(const PlacementFacts& facts, DisplayList& list) {
  auto firstAt = [&](bool anyCharacter) {
    return std::find_if(list.begin(), list.end(), [&](const DisplayEntry& e) {
      return e.m_nDepth == facts.m_nDepth && (anyCharacter || e.m_nCharacterID == facts.m_nCharacterID);
    });
  };
  auto assign = [&](DisplayEntry& e) {
    if (facts.m_nFlags & DisplayEntry::kHasCharacter) e.m_nCharacterID = facts.m_nCharacterID;
    if (facts.m_nFlags & DisplayEntry::kHasMatrix) e.m_Matrix = facts.m_Matrix;
    if (facts.m_nFlags & DisplayEntry::kHasColorTransform) e.m_ColorTransform = facts.m_ColorTransform;
    if (facts.m_nFlags & DisplayEntry::kHasRatio) e.m_nRatio = facts.m_nRatio;
    if (facts.m_nFlags & DisplayEntry::kHasName) e.m_strName = facts.m_strName;
    if (facts.m_nFlags & DisplayEntry::kHasClipDepth) e.m_nClipDepth = facts.m_nClipDepth;
  };
  if (facts.m_nCode == TagRemoveObject || facts.m_nCode == TagRemoveObject2) {
    auto it = firstAt(facts.m_nCode == TagRemoveObject2);
    if (it != list.end()) list.erase(it);
  } else if (facts.m_nCode != TagPlaceObject && (facts.m_nFlags & DisplayEntry::kMove)) {
    auto it = firstAt(true);
    if (it == list.end()) return;
    assign(*it);
    it->m_nFlags |= facts.m_nFlags;
  } else {
    DisplayEntry e;
    e.m_nFlags = facts.m_nFlags;
    e.m_nDepth = facts.m_nDepth;
    assign(e);
    list.push_back(e);
  }
}

// What distinguishes two entries, as text.
inline std::string Describe(const DisplayList& list) {
  std::string out;
  for (const DisplayEntry& e : list) {
    out += std::to_string(e.m_nDepth) + ":" + std::to_string(e.m_nCharacterID) + ":" + std::to_string(e.m_nFlags) +
           ":" + std::to_string(e.m_Matrix.m_nTranslateX) + "," + std::to_string(e.m_Matrix.m_nTranslateY) + ":" +
           std::to_string(e.m_ColorTransform.m_nRedAdd) + ":" + std::to_string(e.m_nRatio) + ":" + e.m_strName +
           ":" + std::to_string(e.m_nClipDepth) + " ";
  }
  return out;
}

// Every frame of the timeline is one of its ShowFrames, and its display list is the one the replay gives.
inline void CheckTimeline(const CInputScript& doc, const CTimelineModel& timeline, const std::string& name) {
  DisplayList list;
  uint32_t shown = 0;
  const TagTable& tags = timeline.Tags();
  for (uint32_t position = 0; position < tags.size(); ++position) {
    const TagRecord& tag = *tags[position];
    ASSERT_EQ(timeline.FrameOf(position), shown) << name << " tag " << position;
    if (tag.Code() == TagShowFrame) {
      ASSERT_EQ(Describe(timeline.Display()->ListAt(shown)), Describe(list)) << name << " frame " << shown;
      ++shown;
    }
    PlacementFacts facts;
    const uint16_t code = tag.Code();
    const bool placement = code == TagPlaceObject || code == TagPlaceObject2 || code == TagPlaceObject3 ||
                           code == TagRemoveObject || code == TagRemoveObject2;
    if (placement && ReadPlacementFacts(doc, tag, facts)) Replay(facts, list);
  }
  ASSERT_EQ(timeline.FrameCount(), shown) << name;
}

}  // namespace display_replay

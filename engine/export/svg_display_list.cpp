/*
 * Keeps one placement for each depth in a map ordered by depth. Place adds or updates the entry at
 * a depth, and Remove deletes it. Next walks the map with a cursor that every accepted Place or
 * Remove, and every Clear, resets to the start, so a walk after a change begins again at the
 * lowest depth.
 */
#include "engine/export/svg_display_list.h"

#include "engine/document/tag_codes.h"

namespace svg {

void DisplayList::Place(const PlacementFacts& place) {
  if (place.m_nCode != TagPlaceObject && place.m_nCode != TagPlaceObject2) return;
  m_bCursorStarted = false;
  // A free depth takes the placement exactly as given, its Move flag included.
  auto [at, added] = m_mapNodes.try_emplace(place.m_nDepth, place);
  if (added) return;
  PlacementFacts& node = at->second;
  if (!place.Has(DisplayEntry::kMove)) {
    node = place;
    return;
  }
  if (place.Has(DisplayEntry::kHasClipDepth)) node.m_nClipDepth = place.m_nClipDepth;
  if (place.Has(DisplayEntry::kHasName)) node.m_strName = place.m_strName;
  if (place.Has(DisplayEntry::kHasRatio)) node.m_nRatio = place.m_nRatio;
  if (place.Has(DisplayEntry::kHasColorTransform)) node.m_ColorTransform = place.m_ColorTransform;
  if (place.Has(DisplayEntry::kHasMatrix)) node.m_Matrix = place.m_Matrix;
  if (place.Has(DisplayEntry::kHasCharacter)) node.m_nCharacterID = place.m_nCharacterID;
  // The Move bit of the update is not kept, and flags set earlier stay set. Example: an object
  // with a matrix moved with a new colour transform ends up with both flags set.
  node.m_nFlags = static_cast<uint8_t>(node.m_nFlags | (place.m_nFlags & ~DisplayEntry::kMove));
}

void DisplayList::Remove(const PlacementFacts& remove) {
  if (remove.m_nCode != TagRemoveObject && remove.m_nCode != TagRemoveObject2) return;
  m_bCursorStarted = false;
  m_mapNodes.erase(remove.m_nDepth);
}

bool DisplayList::Next(PlacementFacts& node) {
  if (!m_bCursorStarted) {
    // The cursor is set on first use, so a change between walks cannot leave it on an erased node.
    m_Cursor = m_mapNodes.begin();
    m_bCursorStarted = true;
  }
  if (m_Cursor == m_mapNodes.end()) return false;
  node = m_Cursor->second;
  ++m_Cursor;
  return true;
}

void DisplayList::Clear() {
  m_mapNodes.clear();
  m_bCursorStarted = false;
}

}  // namespace svg

/*
 * Classifies records by their numeric tag code and looks characters up in the document's
 * dictionary to report their kind and whether they hold scripts.
 */
#include "engine/document/tag_class.h"

#include "engine/document/document.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"

bool IsDefiningTag(uint32_t code) {
  switch (code) {
    case 2: case 6: case 7: case 10: case 11: case 14: case 20: case 21: case 22: case 32: case 33: case 34:
    case 35: case 36: case 37: case 39: case 46: case 48: case 60: case 75: case 83: case 84:
      return true;
    default:
      return false;
  }
}

// Only defining codes report the record's id, so any other tag gives 0.
uint16_t GetCharacterId(const TagRecord& record) {
  return IsDefiningTag(record.Code()) ? record.m_nCharacterID : 0;
}

int GetCharacterKind(const CInputScript& doc, uint32_t characterId) {
  // The id is masked to 16 bits before indexing.
  const TagRecord* entry = doc.m_vecDictionary[characterId & 0xFFFF];
  if (!entry) return -1;
  switch (entry->Code()) {
    case 6: case 20: case 21: case 35: case 36: return 1;
    case 2: case 22: case 32: case 83: return 2;
    case 46: case 84: return 3;
    case 14: return 4;
    case 60: return 5;
    case 10: case 48: case 75: return 6;
    case 11: case 33: case 37: return 7;
    case 7: case 34: return 8;
    case 39: return 9;
    case 57: return 12;
    default: return 0;
  }
}

int HasScripts(const CInputScript& doc, uint32_t id) {
  // Id 0 and ids past the dictionary skip the button check and go straight to the timeline lookup.
  const TagRecord* entry = id != 0 && id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
  if (entry && entry->Code() == TagDefineButton) return CountButtonActions(*entry);
  const CTimelineModel* timeline = GetTimeline(doc, id);
  if (!timeline) return 0;
  for (const FrameSpan& frame : timeline->Frames()) {
    // Stops at the first frame with any action, so the result is 1 no matter how many there are.
    if (!frame.m_vecActions.empty()) return 1;
  }
  return 0;
}

// What the tag loop does after each record is read: the character dictionary, the document's special
// records, the parse log and the catalogue.
#include <cstdio>

#include "engine/document/document.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"

void AfterTagRead(CInputScript& doc, TagRecord& record, TimelineState& timeline) {
  const bool mainTimeline = timeline.m_nSpriteID == 0;
  if (IsDefiningTag(record.Code())) {
    doc.m_vecDictionary[GetCharacterId(record)] = &record;  // a later definition replaces an earlier one
  }
  switch (record.Code()) {
    case TagShowFrame:
      ++timeline.m_nFrameCount;
      static_cast<ShowFrameTag&>(record).m_nFrame = timeline.m_nFrameCount;
      if (mainTimeline && doc.m_pParseLog) {
        std::fprintf(doc.m_pParseLog, "$ FmCnt=%d\n@--------\n\n", timeline.m_nFrameCount);
      }
      break;
    default:
      break;
  }
}

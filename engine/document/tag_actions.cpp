// What the tag loop does after each record is read: the character dictionary, the document's special
// records, the parse log and the catalogue.
#include <cstdio>

#include "engine/document/catalogue.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/media.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/fonts.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"

void AfterTagRead(CInputScript& doc, TagRecord& record, TimelineState& timeline) {
  const bool mainTimeline = timeline.m_nSpriteID == 0;
  doc.Models().BeginTag();
  // The timeline's model takes the tag in: it divides the timeline into frames.
  doc.Models().Extend(doc, *timeline.m_pModel);
  if (IsDefiningTag(record.Code())) {
    const uint16_t id = GetCharacterId(record);
    doc.m_vecDictionary[id] = &record;  // a later definition replaces an earlier one
    doc.Models().Defined(doc, id);
  }
  switch (record.Code()) {
    case TagShowFrame: {
      const auto frames = static_cast<uint16_t>(timeline.FrameCount());
      if (auto* shown = RecordAs<ShowFrameTag>(record)) shown->m_nFrame = frames;
      if (mainTimeline && doc.m_pParseLog) std::fprintf(doc.m_pParseLog, "$ FmCnt=%d\n@--------\n\n", frames);
      break;
    }
    case TagSetBackgroundColor:  // a kept-raw tag is no record of its kind
      // The movie's background is its first; later ones stay in place, each in force from its frame.
      if (auto* background = dynamic_cast<SetBackgroundColorTag*>(&record);
          background && mainTimeline && !doc.m_pBackground) {
        doc.m_pBackground = background;
      }
      break;
    case TagJPEGTables:
      if (auto* tables = dynamic_cast<JpegTablesTag*>(&record)) doc.m_pJpegTables = tables;
      break;
    case TagSoundStreamHead:  // the pending stream-sound offset is the catalogue's
    case TagSoundStreamHead2:
      if (auto* head = dynamic_cast<SoundStreamHeadTag*>(&record)) doc.m_pSoundStreamHead = head;
      break;
    case TagFileAttributes:
      if (auto* attributes = dynamic_cast<FileAttributesTag*>(&record)) doc.m_pFileAttributes = attributes;
      break;
    case TagFrameLabel:
      if (auto* label = dynamic_cast<FrameLabelTag*>(&record)) {
        label->m_nFrame = static_cast<uint16_t>(timeline.FrameCount() + 1);
        timeline.m_vecFrameLabels.push_back(label);
      }
      break;
    case TagDefineFontInfo:
    case TagDefineFontInfo2:  // the font's info link
      if (auto* info = dynamic_cast<DefineFontInfoTag*>(&record)) {
        if (auto* font = FindCharacter<DefineFontTag>(doc, info->m_nCharacterID)) {
          font->m_pFontInfo = info;
        }
      }
      break;
    case TagDefineFontAlignZones:  // the DefineFont3's zones link
      if (auto* zones = dynamic_cast<DefineFontAlignZonesTag*>(&record)) {
        if (auto* font = FindCharacter<DefineFont2Tag>(doc, zones->m_nCharacterID)) {
          font->m_pAlignZones = zones;
        }
      }
      break;
    case TagRemoveObject:
    case TagPlaceObject2:
      if (mainTimeline) LogPlacement(doc, record);
      break;
    case TagDefineButtonSound:
    case TagDefineButtonCxform:
      LinkToButton(doc, record);
      break;
    default:
      break;
  }
  CatalogueTag(doc, record, timeline);
}

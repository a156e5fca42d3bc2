// Which catalogue step follows which tag.
#include "engine/document/catalogue.h"

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/timeline.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"

namespace {

// The one script item of the main timeline, made by the first tag that brings main-timeline actions.
void MainTimelineScript(CInputScript& doc, uint16_t code) {
  // The flag is cleared once the item is filed, so later DoAction, DoInitAction or clip-action
  // placements on the main timeline reach this function but file nothing more: the main timeline
  // gets at most one script item, owned by 0.
  if (!doc.m_nMainScriptFlag) return;
  AddScriptItem(doc, 0, code, nullptr, nullptr);
  doc.m_nMainScriptFlag = 0;
}

}  // namespace

// Definition tags are filed at any tag-loop depth, so sprite-local definitions are catalogued too;
// frames, scripts and asset tags are filed only when `mainTimeline` holds.
void CatalogueTag(CInputScript& doc, TagRecord& record, TimelineState& timeline) {
  // Sprites do not nest, so the first level of the tag loop is the main timeline.
  const bool mainTimeline = doc.m_nTagLoopDepth <= 1;
  const uint16_t code = record.Code();
  const uint32_t id = record.m_nCharacterID;
  const uint32_t offset = record.DataOffset();
  const uint32_t size = record.DataSize();
  // The frame counter already counts a ShowFrame that has been read, so a definition before the
  // first ShowFrame gets frame 1 and one after it gets frame 2.
  const uint32_t frame = timeline.FrameCount() + 1;
  switch (code) {
    case TagShowFrame:
      // Here the counter already includes this ShowFrame, so FrameCount() is the 1-based number of
      // the frame that just ended.
      if (mainTimeline) AddFrameItem(doc, timeline.FrameCount());
      break;
    case TagDefineShape: case TagDefineShape2: case TagDefineShape3: case TagDefineShape4:
      AddShapeItem(doc, id, code, offset, size, record, frame);
      break;
    case TagPlaceObject2:
    case TagPlaceObject3:
      // The display list is the timeline model's; only the main timeline's script is made here.
      if (!mainTimeline) break;
      // Only the first byte of the body is read; a placement whose flags lack kHasClipActions, or
      // whose body cannot be opened, files no script.
      if (CBitstream body; OpenTagBody(doc, record, body, 1) && (body.ReadU8() & DisplayEntry::kHasClipActions)) {
        MainTimelineScript(doc, code);
      }
      break;
    case TagDefineBits: case TagDefineBitsJPEG2: case TagDefineBitsJPEG3: case TagDefineBitsLossless:
    case TagDefineBitsLossless2:
      AddImageItem(doc, id, code, offset, size, record, frame);
      break;
    case TagDefineButton: case TagDefineButton2:
      AddButtonItem(doc, id, code, offset, size, record, frame);
      break;
    case TagDefineFont: case TagDefineFont2: case TagDefineFont3:
      AddFontItem(doc, id, code, offset, size, record, frame);
      break;
    case TagDefineText: case TagDefineText2: case TagDefineEditText:
      AddTextItem(doc, id, code, offset, size, record, frame);
      break;
    case TagDoAction:
      if (mainTimeline) MainTimelineScript(doc, code);
      break;
    case TagDoInitAction: {
      if (!mainTimeline) break;
      uint16_t spriteId = 0;
      // If the sprite id cannot be read, or the tag names sprite 0, `spriteId` stays 0 and the
      // actions count as the main timeline's.
      ReadInitActionSprite(doc, record, spriteId);
      if (spriteId != 0) {
        AddScriptItem(doc, spriteId, code, &record, nullptr);
      } else {
        MainTimelineScript(doc, code);
      }
      break;
    }
    case TagDefineSound:
      AddSoundItem(doc, id, code, offset, size, record, frame);
      break;
    case TagSoundStreamHead:
    case TagSoundStreamHead2:
      // Only the offset is kept; a later head before any block overwrites it, and a head that no
      // block follows files nothing.
      timeline.m_nPendingStreamHead = offset;  // each timeline's stream sound is its own item
      break;
    case TagSoundStreamBlock:
      if (timeline.m_nPendingStreamHead != 0) {
        // The size passed is 0; AddSoundItem replaces it with the head's own size. Clearing the
        // pending head makes the following blocks of the same stream file nothing.
        AddSoundItem(doc, timeline.m_nSpriteID, code, timeline.m_nPendingStreamHead, 0, record, frame);
        timeline.m_nPendingStreamHead = 0;
      }
      break;
    case TagDefineSprite:
      AddSpriteItem(doc, id, code, offset, size, record, frame);
      break;
    case TagFrameLabel:
      // Labels inside a sprite are owned by that sprite's id, those of the main timeline by 0.
      AddLabelItem(doc, timeline.m_nSpriteID, record, frame);
      break;
    case TagDefineMorphShape: case TagDefineMorphShape2:
      AddMorphItem(doc, id, code, offset, size, record, frame);
      break;
    case TagExportAssets:
      if (mainTimeline) AddOtherItem(doc, 0, code, offset, size, record);
      break;
    case TagImportAssets:
      if (mainTimeline) {
        uint16_t first = 0;
        if (const auto* imports = dynamic_cast<const ImportAssetsTag*>(&record)) {
          // An ImportAssets with no assets, or a record of another type, files its item with id 0.
          if (!imports->m_vecAssets.empty()) first = imports->m_vecAssets.front().m_nCharacterID;
        }
        AddOtherItem(doc, first, code, offset, size, record);
      }
      break;
    case TagDefineVideoStream:
      AddVideoItem(doc, id, code, offset, size, record, frame);
      break;
    default:
      break;  // DoABC: its script items come with the decompiled ABC block
  }
}

// DefineSprite: a character with a timeline of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

class CTimelineModel;

struct DefineSpriteTag : TagRecord {
  DefineSpriteTag();
  ~DefineSpriteTag() override;

  uint16_t m_nFrameCount = 0;                 // the ShowFrame tags counted in it, not the stored value
  uint16_t m_nStoredFrameCount = 0;           // the value the tag stored, written back
  TagTable m_vecTags;                         // control tags, End included
  std::vector<TagRecord*> m_vecFrameLabels;   // FrameLabel records among the control tags
  RectRecord m_Bounds;                        // what the catalogue measured (zeros for a sprite without frames)
  // The timeline of the control tags, made while the tag loop reads them (timeline.h).
  std::unique_ptr<CTimelineModel> m_pTimeline;
};

// The frame items: one per frame of every timeline, showing the display list the timeline model keeps.
#include <cstdio>

#include "engine/document/bounds.h"
#include "engine/document/catalogue.h"
#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/timeline.h"

// Multipliers are in 1/256 units and shown as percentages, so 256 prints as 100.0% and 128 as
// 50.0%; the add terms print unchanged.
std::string ColorTransformText(const CxformRecord& c) {
  char text[200];
  std::snprintf(text, sizeof text, "R: *%.1f%% +%d, G: *%.1f%%+%d, B: *%.1f%% +%d, A: *%.1f%% +%d\n",
                c.m_nRedMult * 100.0 / 256, c.m_nRedAdd, c.m_nGreenMult * 100.0 / 256, c.m_nGreenAdd,
                c.m_nBlueMult * 100.0 / 256, c.m_nBlueAdd, c.m_nAlphaMult * 100.0 / 256, c.m_nAlphaAdd);
  return text;
}

// Fields the entry does not announce keep FramePlacement's defaults, and scale and rotation are
// copied only when the matrix carries them. The character kind is taken as of `sequence`, so a
// later definition or import of the id does not show.
FramePlacement MakeFramePlacement(const DisplayEntry& entry, const CDisplayHistory& history, uint32_t sequence) {
  FramePlacement placement;
  placement.m_nDepth = entry.m_nDepth;
  placement.m_nCharacterType = history.Kinds().KindAt(entry.m_nCharacterID, sequence);
  placement.m_nCharacterID = entry.m_nCharacterID;
  if (entry.Has(DisplayEntry::kHasName)) placement.m_strCharacterName = entry.m_strName;
  if (entry.Has(DisplayEntry::kHasMatrix)) {
    const MatrixRecord& m = entry.m_Matrix;
    double scaleX = 1, scaleY = 1, rotate0 = 0, rotate1 = 0;
    DecomposeMatrix(&m, scaleX, scaleY, rotate0, rotate1);
    // Computed in 64 bits before narrowing; for example, a translate of 500 with stage X 100 shows
    // 400.
    placement.m_nTranslateX = static_cast<int32_t>(int64_t{m.m_nTranslateX} - history.StageX());
    placement.m_nTranslateY = static_cast<int32_t>(int64_t{m.m_nTranslateY} - history.StageY());
    if (m.m_bHasScale) {
      placement.m_fScaleX = static_cast<float>(scaleX);
      placement.m_fScaleY = static_cast<float>(scaleY);
    }
    if (m.m_bHasRotate) {
      placement.m_fRotateSkew0 = static_cast<float>(rotate0);
      placement.m_fRotateSkew1 = static_cast<float>(rotate1);
    }
  }
  if (entry.Has(DisplayEntry::kHasColorTransform)) placement.m_strColorTransform = ColorTransformText(entry.m_ColorTransform);
  return placement;
}

// The frame number is one-based and the index zero-based. The item is bound to the timeline's
// display at that index and to the models' current sequence.
CItemPtr<CFlashFrame> MakeFrameItem(CInputScript& doc, const CTimelineModel& timeline, uint32_t frameIndex) {
  CItemPtr<CFlashFrame> frame(new CFlashFrame);
  frame->m_pDocument = doc.m_pOwner;
  frame->m_nFrameIndex = frameIndex;
  frame->m_nFrameNumber = frameIndex + 1;
  frame->m_nOwnerSpriteID = static_cast<uint16_t>(timeline.Id());
  frame->Bind(timeline.Display(), frameIndex, doc.Models().Sequence());
  return frame;
}

// Takes a one-based frame number of the main timeline and appends that frame's item.
void AddFrameItem(CInputScript& doc, uint32_t frameNumber) {
  const CTimelineModel& main = doc.Models().MainTimeline(doc);
  doc.m_Items.m_vecFrames.push_back(MakeFrameItem(doc, main, frameNumber - 1));
}

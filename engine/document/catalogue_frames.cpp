// The display lists the catalogue tracks and the frame items made from them.
#include <algorithm>
#include <cstdio>

#include "engine/document/catalogue.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/bounds.h"

namespace {

DisplayList::iterator AtDepth(DisplayList& list, uint16_t depth) {
  return std::find_if(list.begin(), list.end(), [depth](const DisplayEntry& e) { return e.m_nDepth == depth; });
}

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

void AddPlacement(CInputScript& doc, const TagRecord& record, DisplayList& list) {
  PlacementFacts facts;
  if (!ReadPlacementFacts(doc, record, facts)) return;
  switch (record.Code()) {
    case TagRemoveObject: {
      // The instance of that character at that depth; the same character elsewhere stays.
      auto it = std::find_if(list.begin(), list.end(), [&facts](const DisplayEntry& e) {
        return e.m_nDepth == facts.m_nDepth && e.m_nCharacterID == facts.m_nCharacterID;
      });
      if (it != list.end()) list.erase(it);
      return;
    }
    case TagRemoveObject2: {
      auto it = AtDepth(list, facts.m_nDepth);
      if (it != list.end()) list.erase(it);
      return;
    }
    case TagPlaceObject2:
    case TagPlaceObject3:
      if (facts.m_nFlags & DisplayEntry::kMove) {
        auto it = AtDepth(list, facts.m_nDepth);
        if (it == list.end()) return;
        Assign(*it, facts);
        // A move changes only what it carries: what the entry had before stays announced.
        it->m_nFlags |= facts.m_nFlags;
        return;
      }
      [[fallthrough]];
    default: {
      DisplayEntry entry;
      entry.m_nFlags = facts.m_nFlags;
      entry.m_nDepth = facts.m_nDepth;
      Assign(entry, facts);
      list.push_back(std::move(entry));
      return;
    }
  }
}

std::string ColorTransformText(const CxformRecord& c) {
  char text[200];
  std::snprintf(text, sizeof text, "R: *%.1f%% +%d, G: *%.1f%%+%d, B: *%.1f%% +%d, A: *%.1f%% +%d\n",
                c.m_nRedMult * 100.0 / 256, c.m_nRedAdd, c.m_nGreenMult * 100.0 / 256, c.m_nGreenAdd,
                c.m_nBlueMult * 100.0 / 256, c.m_nBlueAdd, c.m_nAlphaMult * 100.0 / 256, c.m_nAlphaAdd);
  return text;
}

void FillFramePlacements(CInputScript& doc, CFlashFrame& frame, const DisplayList& list) {
  frame.m_nItemCount = 0;
  const RectRecord& stage = doc.m_MovieHeader.m_FrameSize;
  for (const DisplayEntry& entry : list) {
    frame.m_lstDepth.push_back(entry.m_nDepth);
    const int kind = IsImportedCharacter(doc, entry.m_nCharacterID) ? 12 : GetCharacterKind(doc, entry.m_nCharacterID);
    frame.m_lstCharacterType.push_back(static_cast<uint8_t>(kind));
    frame.m_lstCharacterID.push_back(entry.m_nCharacterID);
    frame.m_lstCharacterName.push_back(entry.Has(DisplayEntry::kHasName) ? entry.m_strName : std::string());
    if (entry.Has(DisplayEntry::kHasMatrix)) {
      const MatrixRecord& m = entry.m_Matrix;
      double scaleX = 1, scaleY = 1, rotate0 = 0, rotate1 = 0;
      DecomposeMatrix(&m, scaleX, scaleY, rotate0, rotate1);
      frame.m_lstTranslateX.push_back(static_cast<int32_t>(int64_t{m.m_nTranslateX} - stage.m_nXMin));
      frame.m_lstTranslateY.push_back(static_cast<int32_t>(int64_t{m.m_nTranslateY} - stage.m_nYMin));
      frame.m_lstScaleX.push_back(m.m_bHasScale ? static_cast<float>(scaleX) : 1.0f);
      frame.m_lstScaleY.push_back(m.m_bHasScale ? static_cast<float>(scaleY) : 1.0f);
      frame.m_lstRotateSkew0.push_back(m.m_bHasRotate ? static_cast<float>(rotate0) : 0.0f);
      frame.m_lstRotateSkew1.push_back(m.m_bHasRotate ? static_cast<float>(rotate1) : 0.0f);
    } else {
      frame.m_lstTranslateX.push_back(0);
      frame.m_lstTranslateY.push_back(0);
      frame.m_lstScaleX.push_back(1.0f);
      frame.m_lstScaleY.push_back(1.0f);
      frame.m_lstRotateSkew0.push_back(0.0f);
      frame.m_lstRotateSkew1.push_back(0.0f);
    }
    frame.m_lstColorTransform.push_back(entry.Has(DisplayEntry::kHasColorTransform)
                                            ? ColorTransformText(entry.m_ColorTransform)
                                            : std::string());
    ++frame.m_nItemCount;
  }
}

void AddFrameItem(CInputScript& doc, uint32_t frameNumber) {
  CItemPtr<CFlashFrame> frame(new CFlashFrame);
  frame->m_pDocument = doc.m_pOwner;
  frame->m_nFrameNumber = frameNumber;
  frame->m_nFrameIndex = frameNumber - 1;
  frame->m_nOwnerSpriteID = 0;
  FillFramePlacements(doc, *frame, doc.m_vecDisplayList);
  doc.m_Items.m_vecFrames.push_back(std::move(frame));
}

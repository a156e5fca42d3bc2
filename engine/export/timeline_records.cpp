/*
 * Clears what the timeline copies own and combines placements. ApplyPlacement lays one placement
 * over another, either as a whole copy or as a move onto what stands at a depth, and MeasuredBox
 * picks the box an item is placed by.
 */
#include "engine/export/timeline_records.h"

void FreePlacementBuffer(EditTextInfo& info) { info.m_strFontName.clear(); }

void FreePlacementCopy(PlacementCopy& placement) {
  placement.m_strName.clear();
  placement.m_strClipActions.clear();
  placement.m_strCharacterName.clear();
  placement.m_strButtonActions.clear();
  // The edit-text details are emptied before the pointer lets go of them.
  if (placement.m_pEditText) FreePlacementBuffer(*placement.m_pEditText);
  placement.m_pEditText.reset();
}

void FreeSoundCopy(SoundCopy& sound) { sound.m_strName.clear(); }

void FreeButtonPlacementCopy(ButtonRecordCopy& record) {
  record.m_strItemName.clear();
  for (std::string& text : record.m_strTextScript) text.clear();
  // These records are only pointed at, so forgetting them means nulling the pointers, not
  // deleting.
  record.m_pFilters = nullptr;
  record.m_pButtonSounds = nullptr;
}

void ApplyPlacement(PlacementCopy& target, const PlacementCopy& source, bool whole) {
  if (whole) {
    target.m_bMove = source.m_bMove;
    target.m_nDepth = source.m_nDepth;
    // A whole copy clears every flag first, so a flag the source lacks cannot survive from the
    // target.
    target.m_bHasCharacter = target.m_bHasMatrix = target.m_bHasColorTransform = target.m_bHasRatio = 0;
    target.m_bHasName = target.m_bHasClipDepth = target.m_bHasFilterList = target.m_bHasBlendMode = 0;
    target.m_bHasCacheAsBitmap = target.m_bHasClipActions = 0;
  }
  if (source.m_bHasCharacter || whole) {
    target.m_bHasCharacter = source.m_bHasCharacter;
    target.m_nCharacterID = source.m_nCharacterID;
    target.m_strCharacterName = source.m_strCharacterName;
    target.m_Bounds = source.m_Bounds;
    target.m_Box = source.m_Box;
    target.m_bIsEditText = source.m_bIsEditText;
    // The edit-text details are copied into a new object, so each copy owns its own and freeing
    // one leaves the other intact.
    target.m_pEditText = source.m_pEditText ? std::make_unique<EditTextInfo>(*source.m_pEditText) : nullptr;
    target.m_bIsButton = source.m_bIsButton;
    target.m_strButtonActions = source.m_strButtonActions;
  }
  // Each field the source carries, with its flag.
  const auto take = [](uint8_t has, uint8_t& flag, auto& to, const auto& from) {
    if (!has) return;
    flag = 1;
    to = from;
  };
  take(source.m_bHasMatrix, target.m_bHasMatrix, target.m_Matrix, source.m_Matrix);
  take(source.m_bHasColorTransform, target.m_bHasColorTransform, target.m_ColorTransform, source.m_ColorTransform);
  take(source.m_bHasRatio, target.m_bHasRatio, target.m_nRatio, source.m_nRatio);
  take(source.m_bHasName, target.m_bHasName, target.m_strName, source.m_strName);
  take(source.m_bHasClipDepth, target.m_bHasClipDepth, target.m_nClipDepth, source.m_nClipDepth);
  // The filter pointer and its count share one flag, so they travel together.
  take(source.m_bHasFilterList, target.m_bHasFilterList, target.m_pFilters, source.m_pFilters);
  take(source.m_bHasFilterList, target.m_bHasFilterList, target.m_nFilterCount, source.m_nFilterCount);
  take(source.m_bHasBlendMode, target.m_bHasBlendMode, target.m_nBlendMode, source.m_nBlendMode);
  if (source.m_bHasCacheAsBitmap) target.m_bHasCacheAsBitmap = 1;
  take(source.m_bHasClipActions, target.m_bHasClipActions, target.m_strClipActions, source.m_strClipActions);
}

ItemBox MeasuredBox(const ItemBox& box, const CharacterBounds& bounds) {
  if (box.m_bMeasured) return box;
  ItemBox made;
  // Bounds that are all zero give a box marked unset. The leading value is never read.
  made.m_bSet = bounds.m_nXMin != 0 || bounds.m_nXMax != 0 || bounds.m_nYMin != 0 || bounds.m_nYMax != 0;
  made.m_fXMin = bounds.m_nXMin;
  made.m_fXMax = bounds.m_nXMax;
  made.m_fYMin = bounds.m_nYMin;
  made.m_fYMax = bounds.m_nYMax;
  return made;
}

#include "engine/export/timeline_records.h"

void FreePlacementBuffer(EditTextInfo& info) { info.m_strFontName.clear(); }

void FreePlacementCopy(PlacementCopy& placement) {
  placement.m_strName.clear();
  placement.m_strClipActions.clear();
  placement.m_strCharacterName.clear();
  placement.m_strButtonActions.clear();
  if (placement.m_pEditText) FreePlacementBuffer(*placement.m_pEditText);
  placement.m_pEditText.reset();
}

void FreeSoundCopy(SoundCopy& sound) { sound.m_strName.clear(); }

void FreeButtonPlacementCopy(ButtonRecordCopy& record) {
  record.m_strItemName.clear();
  record.m_pFilters = nullptr;
  record.m_pButtonSounds = nullptr;
}

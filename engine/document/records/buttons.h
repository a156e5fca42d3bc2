// Button records: DefineButton, DefineButton2 and the sound and colour-transform tags linked to a button.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/document/records/actions.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/filters.h"
#include "engine/document/records/sound_info.h"
#include "engine/document/records/tag_record.h"

class CInputScript;

// BUTTONRECORD. The colour transform, filters and blend mode belong to DefineButton2 records only.
struct ButtonRecord {
  uint8_t m_nReserved = 0;  // 2 bits, kept as read
  uint8_t m_bHasBlendMode = 0;
  uint8_t m_bHasFilterList = 0;
  uint8_t m_bStateHitTest = 0;
  uint8_t m_bStateDown = 0;
  uint8_t m_bStateOver = 0;
  uint8_t m_bStateUp = 0;
  uint16_t m_nCharacterID = 0;
  uint16_t m_nDepth = 0;
  MatrixRecord m_Matrix;
  CxformRecord m_ColorTransform;  // with alpha
  FilterList m_vecFilters;
  uint8_t m_nBlendMode = 0;
};

inline constexpr size_t kMaxButtonRecords = 65536;
inline constexpr size_t kMaxCondActions = 100000;

// BUTTONCONDACTION. The writer recomputes the size from the bytes it writes (0 stays 0 on the last one);
// bytes inside the declared size after the action list are kept.
struct ButtonCondAction {
  uint16_t m_nCondActionSize = 0;  // as read
  uint8_t m_bIdleToOverDown = 0, m_bOutDownToIdle = 0, m_bOutDownToOverDown = 0, m_bOverDownToOutDown = 0;
  uint8_t m_bOverDownToOverUp = 0, m_bOverUpToOverDown = 0, m_bOverUpToIdle = 0, m_bIdleToOverUp = 0;
  uint8_t m_nKeyCode = 0;  // 7 bits
  uint8_t m_bOverDownToIdle = 0;
  ActionList m_Actions;
  std::vector<uint8_t> m_vecPadding;
};

struct DefineButtonSoundTag;
struct DefineButtonCxformTag;

// DefineButton (code 7); the button id is the record's m_nCharacterID. The links point at records of a tag
// table and own nothing.
struct DefineButtonTag : TagRecord {
  std::vector<ButtonRecord> m_vecRecords;
  const DefineButtonSoundTag* m_pSound = nullptr;
  const DefineButtonCxformTag* m_pCxform = nullptr;
  ActionList m_Actions;
};

// DefineButton2 (code 34). The action offset is recomputed by the writer.
struct DefineButton2Tag : TagRecord {
  uint8_t m_nReserved = 0;  // 7 bits, kept as read
  uint8_t m_bTrackAsMenu = 0;
  uint16_t m_nActionOffset = 0;  // as read
  std::vector<ButtonRecord> m_vecRecords;
  const DefineButtonSoundTag* m_pSound = nullptr;
  std::vector<ButtonCondAction> m_vecConditions;
};

// One sound of a button transition; its SOUNDINFO is in the file only when the sound id is not 0.
struct ButtonSound {
  uint16_t m_nSoundID = 0;
  SoundInfo m_Info;
};

// DefineButtonSound (code 17): the sounds of OverUpToIdle, IdleToOverUp, OverUpToOverDown and
// OverDownToOverUp, in this order.
struct DefineButtonSoundTag : TagRecord {
  uint16_t m_nButtonID = 0;
  std::array<ButtonSound, 4> m_aSounds{};
};

// DefineButtonCxform (code 23): the colour transform of a DefineButton.
struct DefineButtonCxformTag : TagRecord {
  uint16_t m_nButtonID = 0;
  CxformRecord m_ColorTransform;  // without alpha
};

// Run by the tag loop once a DefineButtonSound or DefineButtonCxform record is kept: links it to the button
// record of its id when the dictionary holds a button of the matching kind (any button for a sound, a
// DefineButton for a colour transform); links nothing otherwise.
void LinkToButton(CInputScript& doc, TagRecord& record);

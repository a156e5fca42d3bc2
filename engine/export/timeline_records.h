// The records a timeline is handed to its writer in: one TimelineFrame per shown frame with copies of its
// placements and sounds, its labels and its action text, one RemovalCopy per removal; and the copy of one button
// record that the library's button symbols are written from.
//
// A copy owns its texts and its edit-text details; it points into the document's records for what it does not
// copy (filters, sound information, labels, the edit-text record), so it lives no longer than the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/filters.h"
#include "engine/export/item_box.h"

struct DefineEditTextTag;
struct DefineButtonSoundTag;
struct FrameLabelTag;
struct SoundInfo;

// Bounds of a character in pixels, as the bounds query fills them: a leading value that stays 0, then the edges.
struct CharacterBounds {
  int32_t m_nLead = 0;
  int32_t m_nXMin = 0;
  int32_t m_nXMax = 0;
  int32_t m_nYMin = 0;
  int32_t m_nYMax = 0;
};

// The font details of an edit text that a timeline places.
struct EditTextInfo {
  const DefineEditTextTag* m_pEditText = nullptr;
  uint8_t m_bHasFont = 0;
  uint8_t m_bItalic = 0;  // from a DefineFont2 or DefineFont3 font; 0 for other font tags
  uint8_t m_bBold = 0;
  std::string m_strFontName;  // the DefineFont2/3 font's name; empty for other font tags
};

// One PlaceObject, PlaceObject2 or PlaceObject3 of a frame. Flags are 0 or 1. The character name, bounds,
// edit-text details and button actions are filled only for a character that is not imported.
struct PlacementCopy {
  uint8_t m_bHasClipActions = 0;
  uint8_t m_bHasClipDepth = 0;  // a placement with a clip depth is a mask
  uint8_t m_bHasName = 0;
  uint8_t m_bHasRatio = 0;
  uint8_t m_bHasColorTransform = 0;  // 1 for PlaceObject
  uint8_t m_bHasMatrix = 0;          // 1 for PlaceObject
  uint8_t m_bHasCharacter = 0;       // 1 for PlaceObject
  uint8_t m_bMove = 0;               // 0 for PlaceObject
  uint8_t m_bHasFilterList = 0;      // PlaceObject3 only
  uint8_t m_bHasBlendMode = 0;
  uint8_t m_bHasCacheAsBitmap = 0;
  uint8_t m_bIsButton = 0;    // a button whose decompiled actions are not empty
  uint8_t m_bIsEditText = 0;  // a DefineEditText
  uint16_t m_nDepth = 0;
  uint16_t m_nCharacterID = 0;  // 0 without a character
  MatrixRecord m_Matrix;        // copied when HasMatrix
  CxformRecord m_ColorTransform;
  uint16_t m_nRatio = 0;
  std::string m_strName;  // the instance name; empty when HasName is clear
  uint16_t m_nClipDepth = 0;
  std::string m_strClipActions;  // the decompiled clip actions
  uint8_t m_nFilterCount = 0;
  const FilterList* m_pFilters = nullptr;  // the placement record's filters; not owned
  uint8_t m_nBlendMode = 0;
  std::unique_ptr<EditTextInfo> m_pEditText;  // set when IsEditText
  CharacterBounds m_Bounds;
  ItemBox m_Box;                   // where the character's library item sits around its registration point
  std::string m_strCharacterName;  // the library item of the character: "shape3", "sprite9" ...
  std::string m_strButtonActions;  // set when IsButton
};

// One sound of a frame: a StartSound, or the timeline's stream sound.
struct SoundCopy {
  uint16_t m_nSoundID = 0;  // the StartSound's sound id; for the stream sound the timeline's id
  std::string m_strName;    // "sound%d" or "soundstream%d"; empty when the id has no definition
  uint8_t m_bEvent = 0;     // 1 for a StartSound, 0 for the stream sound
  const SoundInfo* m_pInfo = nullptr;  // inside the StartSound record; null for the stream sound
};

// One removal of a timeline. Frames are indexes from 0.
struct RemovalCopy {
  uint16_t m_nCharacterID = 0;     // 0 for RemoveObject2
  uint16_t m_nDepth = 0;
  uint32_t m_nFrame = 0;           // the frame the removal stands in
  uint32_t m_nNextPlacement = 0;   // the frame that next placed the same character at the same depth; 0 none
};

// One shown frame of a timeline.
struct TimelineFrame {
  uint8_t m_bHasPlacements = 0;
  uint8_t m_bHasSounds = 0;
  uint8_t m_bHasLabel = 0;
  uint8_t m_bHasAction = 0;
  uint32_t m_nFrameIndex = 0;  // ShowFrames before this frame
  std::vector<std::unique_ptr<PlacementCopy>> m_vecPlacements;  // in tag order
  std::vector<std::unique_ptr<SoundCopy>> m_vecSounds;          // in tag order
  // The frame's label and the labels linked after it in the same frame, in tag order; not owned.
  std::vector<const FrameLabelTag*> m_vecLabels;
  std::string m_strAction;  // the decompiled text of the frame's last DoAction or DoInitAction
};

// One button record of a library button symbol, or the entry that carries the button's sounds.
struct ButtonRecordCopy {
  uint8_t m_bHasBlendMode = 0;
  uint8_t m_bHasFilterList = 0;
  uint8_t m_bHasColorTransform = 0;  // 1 for DefineButton2 records
  uint8_t m_bHitTest = 0;
  uint8_t m_bDown = 0;
  uint8_t m_bOver = 0;
  uint8_t m_bUp = 0;
  uint16_t m_nCharacterID = 0;
  uint16_t m_nDepth = 0;
  MatrixRecord m_Matrix;
  CxformRecord m_ColorTransform;
  const FilterList* m_pFilters = nullptr;  // not owned
  uint8_t m_nFilterCount = 0;
  uint8_t m_nBlendMode = 0;
  const DefineButtonSoundTag* m_pButtonSounds = nullptr;  // only in the sound entry; not owned
  CharacterBounds m_Bounds;
  ItemBox m_Box;
  std::string m_strItemName;  // empty when the id has no definition
  std::string m_strActions;    // a button the record shows: the scripts of its conditions
  // For an edit text, which is made in the symbol's frames rather than taken from the library: the statements
  // that make it in each state frame it shows in (Up, Over, Down, Hit).
  std::string m_strTextScript[4];
};

// Applies `source` to `target`: the whole of it (`whole`, target becomes a copy), else what a move carries (its
// character with its name, bounds and details, matrix, colour transform, ratio, name, clip depth, filters, blend
// mode, cache flag and clip actions), as the player applies a move to what stands at its depth.
void ApplyPlacement(PlacementCopy& target, const PlacementCopy& source, bool whole);

// The box an item is placed by: `box` when it was measured, else one made of the pixel bounds.
ItemBox MeasuredBox(const ItemBox& box, const CharacterBounds& bounds);

// Let go of what a copy owns: texts, edit-text details (FreePlacementBuffer: their font name). A button-record
// copy also forgets the records it points at.
void FreePlacementBuffer(EditTextInfo& info);
void FreePlacementCopy(PlacementCopy& placement);
void FreeSoundCopy(SoundCopy& sound);
void FreeButtonPlacementCopy(ButtonRecordCopy& record);

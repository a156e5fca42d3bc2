// What the catalogue and the bounds reader need of a tag, read from the tag's bytes in the document's file copy.
//
// The file copy holds every tag exactly as the movie stored it, and each record knows where its header stands,
// so these facts are the same whichever record type the tag loop made of the tag (a tag kept as its bytes
// included). Every read is bounded by the tag's body; a fact a short body cannot hold reads as false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/items/display_entry.h"
#include "engine/document/records/basic.h"

class CInputScript;
class CBitstream;
struct TagRecord;

// Opens the body of a record (at most `maxBytes` of it). False when the record is not inside the file copy.
bool OpenTagBody(const CInputScript& doc, const TagRecord& record, CBitstream& body, size_t maxBytes = SIZE_MAX);

// The bounds RECT of a shape (DefineShape4: its shape bounds), morph shape (its start bounds) or text.
bool ReadCharacterRect(const CInputScript& doc, const TagRecord& record, RectRecord& rect);
// The end bounds of a morph shape.
bool ReadMorphEndRect(const CInputScript& doc, const TagRecord& record, RectRecord& rect);
// The pixel size of a lossless bitmap or of a video stream.
bool ReadPixelSize(const CInputScript& doc, const TagRecord& record, uint16_t& width, uint16_t& height);

struct SoundFacts {
  uint8_t m_nFormat = 0, m_nSampleRate = 0, m_nSampleSize = 0, m_nSampleType = 0;
  uint32_t m_nSampleCount = 0;
};
// DefineSound: the flags and the sample count.
bool ReadSoundFacts(const CInputScript& doc, const TagRecord& record, SoundFacts& facts);
// A SoundStreamHead/2 whose header stands at `dataOffset` in the file copy: the stream flags (byte 1 of the
// body), the average sample count (bytes 2 and 3) and the tag's size with its header.
bool ReadStreamHeadFacts(const CInputScript& doc, uint32_t dataOffset, SoundFacts& facts, uint32_t& dataSize);

struct FontFacts {
  uint16_t m_nFontID = 0;
  uint8_t m_nFlags = 0;  // DefineFont2 flags: 0x10 ANSI, 0x40 Shift-JIS, 0x02 italic, 0x01 bold
  uint8_t m_nLanguageCode = 0;
  std::string m_strName;
  uint16_t m_nGlyphCount = 0;  // 0 also when the body ends before the count
};
// DefineFont2 and DefineFont3.
bool ReadFontFacts(const CInputScript& doc, const TagRecord& record, FontFacts& facts);

struct EditTextFacts {
  RectRecord m_Bounds;
  bool m_bHasFont = false;
  uint16_t m_nFontID = 0;
  bool m_bHasTextColor = false;
  RgbaRecord m_TextColor;
  bool m_bHasText = false;
  std::string m_strInitialText;
};
bool ReadEditTextFacts(const CInputScript& doc, const TagRecord& record, EditTextFacts& facts);

// A placement or removal: its tag code and the fields of a display-list entry, in the PlaceObject2 layout.
struct PlacementFacts : DisplayEntry {
  uint16_t m_nCode = 0;
};
// PlaceObject, PlaceObject2, PlaceObject3, RemoveObject and RemoveObject2. A PlaceObject has HasCharacter and
// HasMatrix, and HasColorTransform only when the tag carries a colour transform; a RemoveObject has
// HasCharacter.
bool ReadPlacementFacts(const CInputScript& doc, const TagRecord& record, PlacementFacts& facts);

struct ButtonRecordFacts {
  uint8_t m_nStates = 0;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
  uint16_t m_nCharacterID = 0;
  MatrixRecord m_Matrix;
};
// The button records of a DefineButton or DefineButton2 and whether it has actions (a DefineButton whose
// action list is not empty, a DefineButton2 with an action offset).
bool ReadButtonFacts(const CInputScript& doc, const TagRecord& record, std::vector<ButtonRecordFacts>& records,
                     bool& hasActions);

// The sprite id of a DoInitAction.
bool ReadInitActionSprite(const CInputScript& doc, const TagRecord& record, uint16_t& spriteId);

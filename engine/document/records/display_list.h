// Display-list records: placing and removing characters, and the clip actions of placed sprites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/document/records/actions.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/filters.h"
#include "engine/document/records/tag_record.h"

class CBitstream;
class CInputScript;
class CRecordDump;

// CLIPEVENTFLAGS: 16 flags, and from SWF 6 on 16 more bits (two reserved fields kept as read). Each flag is
// a byte 0 or 1. All fields 0 mark the end of a clip-action list.
struct ClipEventFlags {
  uint8_t m_bKeyUp = 0, m_bKeyDown = 0, m_bMouseUp = 0, m_bMouseDown = 0;
  uint8_t m_bMouseMove = 0, m_bUnload = 0, m_bEnterFrame = 0, m_bLoad = 0;
  uint8_t m_bDragOver = 0, m_bRollOut = 0, m_bRollOver = 0, m_bReleaseOutside = 0;
  uint8_t m_bRelease = 0, m_bPress = 0, m_bInitialize = 0, m_bData = 0;
  // SWF 6 and later only.
  uint8_t m_nReserved1 = 0;  // 5 bits
  uint8_t m_bConstruct = 0, m_bKeyPress = 0, m_bDragOut = 0;
  uint8_t m_nReserved2 = 0;  // 8 bits

  bool IsEnd() const;
};

// CLIPACTIONRECORD. The size field is recomputed by the writer; bytes inside the declared size after the
// action list are kept so that nothing of the record is lost.
struct ClipActionRecord {
  ClipEventFlags m_Events;
  uint32_t m_nActionRecordSize = 0;  // as read
  uint8_t m_nKeyCode = 0;            // only when KeyPress is set
  uint8_t m_bHasKeyCode = 1;         // 0 for a KeyPress record read with a size of 0, which has no key code
  ActionList m_Actions;
  std::vector<uint8_t> m_vecPadding;
};

// CLIPACTIONS.
struct ClipActions {
  uint16_t m_nReserved = 0;
  ClipEventFlags m_AllEvents;
  std::vector<ClipActionRecord> m_vecRecords;
};

inline constexpr size_t kMaxClipActionRecords = 100000;

// The event-flag width depends on the movie's version: 2 bytes up to SWF 5, 4 bytes from SWF 6.
void ReadClipEventFlags(CBitstream& in, ClipEventFlags& flags, uint8_t version);
void WriteClipEventFlags(CBitstream& out, const ClipEventFlags& flags, uint8_t version);
// A list that runs past the read limit (no end mark, a size beyond the body) marks the stream overrun.
void ReadClipActions(CBitstream& in, ClipActions& actions, uint8_t version);
void WriteClipActions(CBitstream& out, const ClipActions& actions, uint8_t version);
void DumpClipActions(CRecordDump& dump, const ClipActions& actions);

// PlaceObject (code 4). The placed character is the record's m_nCharacterID. The colour transform is there only
// when the body holds bytes after the matrix.
struct PlaceObjectTag : TagRecord {
  uint16_t m_nDepth = 0;
  MatrixRecord m_Matrix;
  std::optional<CxformRecord> m_ColorTransform;
};

// RemoveObject (code 5: character id and depth) and RemoveObject2 (code 28: depth only).
struct RemoveObjectTag : TagRecord {
  uint16_t m_nDepth = 0;
};

// PlaceObject2 (code 26). Each flag is kept as its bit value when set and 0 when clear; the writer rebuilds the
// flag byte from the non-zero flags. The placed character is the record's m_nCharacterID.
struct PlaceObject2Tag : TagRecord {
  static constexpr uint8_t kHasClipActions = 0x80, kHasClipDepth = 0x40, kHasName = 0x20, kHasRatio = 0x10,
                           kHasColorTransform = 0x08, kHasMatrix = 0x04, kHasCharacter = 0x02, kMove = 0x01;
  uint8_t m_nHasClipActions = 0, m_nHasClipDepth = 0, m_nHasName = 0, m_nHasRatio = 0;
  uint8_t m_nHasColorTransform = 0, m_nHasMatrix = 0, m_nHasCharacter = 0, m_nMove = 0;
  uint16_t m_nDepth = 0;
  MatrixRecord m_Matrix;
  CxformRecord m_ColorTransform;  // with alpha
  uint16_t m_nRatio = 0;
  std::string m_strName;
  uint16_t m_nClipDepth = 0;
  ClipActions m_ClipActions;

  uint8_t FlagByte() const;
};

// PlaceObject3 (code 70): the PlaceObject2 fields and a second flag byte, kept as bit values, reserved bit
// included.
struct PlaceObject3Tag : PlaceObject2Tag {
  static constexpr uint8_t kReserved = 0x80, kOpaqueBackground = 0x40, kHasVisible = 0x20, kHasImage = 0x10,
                           kHasClassName = 0x08, kHasCacheAsBitmap = 0x04, kHasBlendMode = 0x02,
                           kHasFilterList = 0x01;
  uint8_t m_nReserved = 0, m_nOpaqueBackground = 0, m_nHasVisible = 0, m_nHasImage = 0;
  uint8_t m_nHasClassName = 0, m_nHasCacheAsBitmap = 0, m_nHasBlendMode = 0, m_nHasFilterList = 0;
  std::string m_strClassName;  // when HasClassName, or HasImage and HasCharacter
  FilterList m_vecFilters;
  uint8_t m_nBlendMode = 0;
  uint8_t m_nBitmapCache = 0;
  uint8_t m_nVisible = 0;
  RgbaRecord m_BackgroundColor;

  // Movies whose HasImage and HasCharacter are set without HasClassName often carry no class name, against
  // the file format; such a record is read without one (when reading it with one fails) and keeps this 1.
  uint8_t m_bImageWithoutClassName = 0;

  uint8_t FlagByte2() const;
  bool HasClassNameField() const {
    return m_nHasClassName || (m_nHasImage && m_nHasCharacter && !m_bImageWithoutClassName);
  }
};

// The parse-log lines of a RemoveObject or PlaceObject2 record of the main timeline (nothing for a record kept
// as its bytes, or when the log is closed).
void LogPlacement(CInputScript& doc, const TagRecord& record);

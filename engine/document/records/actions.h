// Action records: the bytes of AS1/AS2 code, carried here and interpreted by the decompiler.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document/records/tag_record.h"

class CBitstream;
class CRecordDump;

// Action codes from this one on are followed by a U16 length and that many data bytes; lower codes by nothing.
inline constexpr uint8_t kActionHasData = 0x80;
inline constexpr bool ActionHasData(uint8_t code) { return code >= kActionHasData; }

// One action: its code, and for codes that carry data a U16 length and that many data bytes.
struct ActionRecord {
  uint8_t m_nActionCode = 0;
  uint16_t m_nLength = 0;  // the length field as read (0 for codes without data)
  std::vector<uint8_t> m_vecData;
};

// A list of actions ended by a 0 byte.
struct ActionList {
  std::vector<ActionRecord> m_vecActions;
  uint32_t m_nSize = 0;     // bytes read, the end byte included
  uint8_t m_bHasEnd = 1;    // the list ended with its 0 byte (a truncated list is written back without one)
};

// Reads actions until a 0 byte (consumed) or the read limit, whichever comes first; a list of any length is
// read whole. An action whose length runs past the limit ends the list there, without its end byte; what
// follows is left unread for the caller to keep.
void ReadActionList(CBitstream& in, ActionList& list);
// Writes every action, then the 0 byte when the list had one.
void WriteActionList(CBitstream& out, const ActionList& list);
// One line an action: its code and data as hex.
void DumpActionList(CRecordDump& dump, const char* name, const ActionList& list);

// DoAction (code 12) and DoInitAction (code 59, whose sprite id comes first in the file). Bytes after the end
// byte stay in the record's trailing bytes and are written back after it.
struct DoActionTag : TagRecord {
  uint16_t m_nSpriteID = 0;  // DoInitAction only
  ActionList m_Actions;
};

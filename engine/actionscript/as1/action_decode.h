// Decoding the bytes of an action list into actions with their file offsets, branch targets resolved to
// action indexes, and the extents of the blocks that actions carry (function bodies, with, try, waitForFrame).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/actionscript/as1/action_table.h"
#include "engine/document/records/actions.h"

inline constexpr int32_t kNoTarget = -1;
inline constexpr int32_t kBadTarget = -2;  // a branch into the middle of an action or outside the list

// One decoded action, kept small (a list may hold hundreds of thousands); its program gives its data.
struct CAction {
  uint32_t m_nOffset = 0;  // byte offset of the code byte in the list
  // Jump and If: the action index the branch goes to (the action count for the end of the list), or
  // kBadTarget. kNoTarget for every other action.
  int32_t m_nTarget = kNoTarget;
  // Actions carrying blocks: where their block ends start in CActionProgram::m_vecBlockEnds.
  uint32_t m_nBlockStart = 0;
  uint16_t m_nLength = 0;  // bytes of data after the length field (actions that carry data)
  uint8_t m_nCode = 0;
  // Blocks carried by the action, as consecutive action-index ranges starting right after it: one for
  // DefineFunction, DefineFunction2, With and WaitForFrame, three (try, catch, finally) for Try. None when the
  // action carries none or when its sizes do not fall on action boundaries (m_bBadBlock).
  uint8_t m_nBlocks : 2 = 0;
  uint8_t m_bBadBlock : 1 = 0;

  Avm1Op Op() const { return static_cast<Avm1Op>(m_nCode); }
  // Bytes of the whole action: 1, or 3 + length for an action that carries data.
  uint32_t Size() const { return ActionHasData(m_nCode) ? 3u + m_nLength : 1u; }
};

struct CActionProgram {
  std::vector<uint8_t> m_vecBytes;  // the bytes decoded (owned when decoded from records)
  const uint8_t* m_pBytes = nullptr;  // the bytes decoded, owned or not
  std::vector<CAction> m_vecActions;
  std::vector<uint32_t> m_vecBlockEnds;  // the block ends of every action that carries blocks
  uint32_t m_nEndOffset = 0;  // the byte offset after the last action
  bool m_bTruncated = false;  // the bytes ended inside an action

  std::span<const uint32_t> BlockEnds(const CAction& action) const {
    return {m_vecBlockEnds.data() + action.m_nBlockStart, action.m_nBlocks};
  }
  // The data of an action: its bytes after the length field.
  std::span<const uint8_t> Data(const CAction& action) const {
    if (action.m_nLength == 0) return {};
    return {m_pBytes + action.m_nOffset + 3, action.m_nLength};
  }
  // Jump and If: the byte offset the branch names (0 when it names one before the list).
  uint32_t TargetOffset(const CAction& action) const;
};

// Decodes actions until a 0 code or the end of the bytes. An action whose length runs past the end ends the
// list (m_bTruncated). The program keeps a view of `bytes`, which must outlive it.
CActionProgram DecodeActions(std::span<const uint8_t> bytes);
// Decodes the actions of a list record: its bytes as they stand in the file.
CActionProgram DecodeActionList(const ActionList& list);
// The bytes of a list record as they stand in the file (the end byte included when the list had one).
std::vector<uint8_t> ActionListBytes(const ActionList& list);

// The mnemonic of an action code (its row in the action table); "0x%02X" for codes without one.
std::string GetActionName(uint8_t code);

// One item of a Push action, as the SWF Push types lay it out.
struct CPushItem {
  uint8_t m_nType = 0;   // 0 string, 1 float, 2 null, 3 undefined, 4 register, 5 boolean, 6 double, 7 integer,
                         // 8 and 9 constant-pool index
  uint32_t m_nWord1 = 0;  // float: its bits; double: the high word; integer: its bits
  uint32_t m_nWord2 = 0;  // double: the low word
  uint16_t m_nIndex = 0;  // register number, boolean, pool index
  std::string m_strText;  // string

  // The number of a float, double or integer item; false for the other types.
  bool Number(double& out) const;
};

// The items of a Push one after the other.
class CPushReader;

// Bounded little-endian reader over an action's data: reads past the end give zeros and set a flag.
class CActionReader {
 public:
  explicit CActionReader(std::span<const uint8_t> data) : m_data(data) {}
  uint8_t U8() { return m_pos < m_data.size() ? m_data[m_pos++] : (m_bOverrun = true, 0); }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  // A NUL-terminated string; one that reaches the end without a NUL sets the overrun flag.
  std::string String();
  bool AtEnd() const { return m_pos >= m_data.size(); }
  bool Overrun() const { return m_bOverrun; }
  size_t Position() const { return m_pos; }

 private:
  std::span<const uint8_t> m_data;
  size_t m_pos = 0;
  bool m_bOverrun = false;
};

class CPushReader {
 public:
  explicit CPushReader(std::span<const uint8_t> data) : m_in(data) {}
  // The next item; false at the end of the data, at an item the data cuts short, or at a type unknown (after
  // which nothing more can be read).
  bool Next(CPushItem& item);

 private:
  CActionReader m_in;
};

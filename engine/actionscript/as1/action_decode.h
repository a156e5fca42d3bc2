// Decoding the bytes of an action list into actions with their file offsets, branch targets resolved to
// action indexes, and the extents of the blocks that actions carry (function bodies, with, try, waitForFrame).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ActionList;

inline constexpr int32_t kNoTarget = -1;
inline constexpr int32_t kBadTarget = -2;  // a branch into the middle of an action or outside the list

// One decoded action. Its data is a view into the decoded bytes, which must outlive it.
struct CAction {
  uint8_t m_nCode = 0;
  uint32_t m_nOffset = 0;  // byte offset of the code byte in the list
  uint32_t m_nSize = 0;    // bytes of the whole action: 1, or 3 + length for codes 0x80 and above
  std::span<const uint8_t> m_Data;
  // Jump and If: the action index the branch goes to (the action count for the end of the list), or
  // kBadTarget. kNoTarget for every other action.
  int32_t m_nTarget = kNoTarget;
  uint32_t m_nTargetOffset = 0;  // the byte offset the branch names
  // Blocks carried by the action, as consecutive action-index ranges starting right after it: one for
  // DefineFunction, DefineFunction2, With and WaitForFrame, three (try, catch, finally) for Try. Empty when the
  // action carries none or when its sizes do not fall on action boundaries.
  std::array<uint32_t, 3> m_aBlockEnds{};
  uint8_t m_nBlocks = 0;
  bool m_bBadBlock = false;

  std::span<const uint32_t> BlockEnds() const { return {m_aBlockEnds.data(), m_nBlocks}; }  // the action names block sizes that do not fall on action boundaries
};

struct CActionProgram {
  std::vector<uint8_t> m_vecBytes;  // the bytes decoded (owned when decoded from records)
  std::vector<CAction> m_vecActions;
  uint32_t m_nEndOffset = 0;  // the byte offset after the last action
  bool m_bTruncated = false;  // the bytes ended inside an action
};

// Decodes actions until a 0 code or the end of the bytes. An action whose length runs past the end ends the
// list (m_bTruncated). The program keeps a view of `bytes`, which must outlive it.
CActionProgram DecodeActions(std::span<const uint8_t> bytes);
// Decodes the actions of a list record: its bytes as they stand in the file.
CActionProgram DecodeActionList(const ActionList& list);
// The bytes of a list record as they stand in the file (the end byte included when the list had one).
std::vector<uint8_t> ActionListBytes(const ActionList& list);

// The mnemonic of an action code; "0x%02X" for codes without one.
std::string GetActionName(uint8_t code);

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

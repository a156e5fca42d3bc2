// The AVM2 instruction decoder: one instruction at a byte offset with all of its operands, every read bounded
// by the code length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/actionscript/as3/avm2_tables.h"

struct Avm2Instruction {
  // Kept small (a body's instructions are all held at once); a method body's code is under 2^30 bytes.
  uint32_t m_nOffset = 0;        // of the opcode byte
  uint32_t m_nEnd = 0;           // just past the last operand byte
  uint32_t m_nOperand[4] = {};   // u8/u30 operands in order; a branch: its s24 offset as read
  int32_t m_nTarget = -1;        // a branch: its target offset (may lie outside the code)
  Avm2Op m_nOpcode{};
  bool m_bTruncated = false;     // an operand reached past the code end
  bool m_bUnknown = false;       // no instruction has this opcode
  std::vector<int64_t> m_vecCaseTargets;  // lookupswitch: the default target first, then the cases

  bool IsBranch() const { return m_nOpcode >= Avm2Op::IfNlt && m_nOpcode <= Avm2Op::IfStrictNe; }
  bool IsConditional() const { return IsBranch() && m_nOpcode != Avm2Op::Jump; }
  bool IsJump() const { return m_nOpcode == Avm2Op::Jump; }
};

// Decodes the instruction at `offset` (below `length`). Never reads past `length`: a cut operand reads as 0
// and sets m_bTruncated, and m_nEnd is then `length`. A lookupswitch keeps at most as many case targets as the
// code could hold.
Avm2Instruction DecodeAvm2Instruction(const uint8_t* code, size_t length, size_t offset);
// The instructions of a body, decoded when asked for: only their offsets are held (a body may have hundreds of
// thousands). The code must outlive the view.
class CAvm2Code {
 public:
  CAvm2Code() = default;
  CAvm2Code(const uint8_t* code, size_t length);

  size_t size() const { return m_vecOffsets.size(); }
  Avm2Instruction operator[](size_t i) const { return DecodeAvm2Instruction(m_pCode, m_nLength, m_vecOffsets[i]); }
  uint32_t Offset(size_t i) const { return m_vecOffsets[i]; }
  // The index of the instruction at `offset`: size() for the code's end, -1 for any other offset.
  int64_t IndexOf(int64_t offset) const;

 private:
  const uint8_t* m_pCode = nullptr;
  size_t m_nLength = 0;
  std::vector<uint32_t> m_vecOffsets;
};

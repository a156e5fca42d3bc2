/*
 * Decodes AVM2 instructions from a byte buffer and indexes a method body by the byte offset of
 * each instruction, with no read past the buffer's end. CCodeReader walks the bytes and, instead
 * of failing, flags a read that runs out. DecodeAvm2Instruction reads the opcode, then takes the
 * operand shape from the opcode's table row. CAvm2Code walks the whole body twice, once to count
 * the instructions and once to record their offsets, and operator[] decodes again from a recorded
 * offset.
 */
#include "engine/actionscript/as3/avm2_decode.h"

#include <algorithm>

#include "engine/actionscript/as3/avm2_tables.h"

namespace {

class CCodeReader {
 public:
  CCodeReader(const uint8_t* code, size_t length, size_t pos) : m_pCode(code), m_nLength(length), m_nPos(pos) {}
  uint8_t U8() {
    // Past the end it reads 0 and marks the read as cut, so every later read of the instruction
    // also yields 0.
    if (m_nPos >= m_nLength) {
      m_bCut = true;
      return 0;
    }
    return m_pCode[m_nPos++];
  }
  // Variable-length unsigned: seven bits per byte, lowest first, while the high bit is set, at
  // most five bytes; bytes 0x81 0x01 give 1 | 1<<7 = 129, and bits of the fifth byte beyond 32 are
  // lost in the shift.
  uint32_t U30() {
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      const uint8_t byte = U8();
      value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80) || m_bCut) break;
    }
    return value;
  }
  // Three bytes, lowest first, sign-extended from bit 23: bytes FF FF FF give 0xFFFFFF, whose top
  // bit makes it -1.
  int32_t S24() {
    const uint32_t a = U8(), b = U8(), c = U8();
    uint32_t value = a | (b << 8) | (c << 16);
    if (value & 0x800000) value |= 0xFF000000u;
    return static_cast<int32_t>(value);
  }
  size_t Pos() const { return m_nPos; }
  size_t Left() const { return m_nPos < m_nLength ? m_nLength - m_nPos : 0; }
  bool Cut() const { return m_bCut; }

 private:
  const uint8_t* m_pCode;
  size_t m_nLength;
  size_t m_nPos;
  bool m_bCut = false;
};

}  // namespace

// The instruction's end is always past its opcode byte or equal to `length`, so a walk that goes
// from end to end always advances.
Avm2Instruction DecodeAvm2Instruction(const uint8_t* code, size_t length, size_t offset) {
  Avm2Instruction ins;
  ins.m_nOffset = static_cast<uint32_t>(offset);
  CCodeReader in(code, length, offset);
  ins.m_nOpcode = static_cast<Avm2Op>(in.U8());
  switch (Avm2OperandLayout(ins.m_nOpcode)) {
    case Avm2Operands::kNone:
      break;
    case Avm2Operands::kU8:
      ins.m_nOperand[0] = in.U8();
      break;
    case Avm2Operands::kU30:
      ins.m_nOperand[0] = in.U30();
      break;
    case Avm2Operands::kU30U30:
      ins.m_nOperand[0] = in.U30();
      ins.m_nOperand[1] = in.U30();
      break;
    // The target counts from just past the three offset bytes: a jump at offset 10 with delta 5
    // goes to 10 + 4 + 5 = 19.
    case Avm2Operands::kS24: {
      const int32_t delta = in.S24();
      ins.m_nOperand[0] = static_cast<uint32_t>(delta);
      ins.m_nTarget = static_cast<int32_t>(static_cast<int64_t>(in.Pos()) + delta);
      break;
    }
    case Avm2Operands::kSwitch: {
      // Case offsets count from the lookupswitch opcode itself.
      const int32_t def = in.S24();
      ins.m_vecCaseTargets.push_back(static_cast<int64_t>(offset) + def);
      const uint32_t count = in.U30();
      ins.m_nOperand[0] = count;
      const uint64_t cases = uint64_t{count} + 1;
      // Each case is three bytes: with count 2 there are 3 targets, and if only 8 bytes remain
      // then 3 > 8 / 3 = 2, so the instruction stops here with only the default target instead of
      // reserving for a count read from damaged code.
      if (cases > in.Left() / 3) {
        ins.m_bTruncated = true;
        ins.m_nEnd = static_cast<uint32_t>(length);
        return ins;
      }
      for (uint64_t k = 0; k < cases; ++k) ins.m_vecCaseTargets.push_back(static_cast<int64_t>(offset) + in.S24());
      break;
    }
    case Avm2Operands::kDebug:
      ins.m_nOperand[0] = in.U8();
      ins.m_nOperand[1] = in.U30();
      ins.m_nOperand[2] = in.U8();
      ins.m_nOperand[3] = in.U30();
      break;
    // No operands are read: the instruction ends right after its opcode byte.
    case Avm2Operands::kUnknown:
      ins.m_bUnknown = true;
      break;
  }
  ins.m_bTruncated = in.Cut();
  ins.m_nEnd = static_cast<uint32_t>(in.Cut() ? length : in.Pos());
  return ins;
}

CAvm2Code::CAvm2Code(const uint8_t* code, size_t length)
    : m_pCode(code), m_nLength(std::min<size_t>(length, UINT32_MAX)) {  // offsets are 32-bit
  // Counted first: a table that doubles as it grows would hold up to three times the code's instructions.
  size_t count = 0;
  // The first pass only counts, so the offsets table is reserved once at its exact size.
  for (size_t pos = 0; pos < m_nLength; ++count) pos = DecodeAvm2Instruction(code, m_nLength, pos).m_nEnd;
  m_vecOffsets.reserve(count);
  for (size_t pos = 0; pos < m_nLength;) {
    m_vecOffsets.push_back(static_cast<uint32_t>(pos));
    pos = DecodeAvm2Instruction(code, m_nLength, pos).m_nEnd;
  }
}

// The code's length is no instruction's offset, so it is checked before the search; an offset
// inside an instruction finds a larger offset and gives -1.
int64_t CAvm2Code::IndexOf(int64_t offset) const {
  if (offset == static_cast<int64_t>(m_nLength)) return static_cast<int64_t>(m_vecOffsets.size());
  if (offset < 0 || offset > static_cast<int64_t>(m_nLength)) return -1;
  const auto it = std::lower_bound(m_vecOffsets.begin(), m_vecOffsets.end(), static_cast<uint32_t>(offset));
  if (it == m_vecOffsets.end() || *it != offset) return -1;
  return it - m_vecOffsets.begin();
}

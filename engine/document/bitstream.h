// CBitstream: the one reader and writer of SWF bit and byte data.
//
// A heap byte buffer with a bit position. Bit fields are read and written most-significant bit first,
// byte-aligned integers little-endian, EncodedU32 values in the SWF way.
//
// Reading is bounded: every read stops at the read limit (by default the end of the buffer). A read past the
// limit yields zero bits and sets the sticky overrun flag, which a record reader checks once at its end.
// Writing grows the buffer as needed; the buffer is always zero beyond what was written, so bit writers can
// OR their bits in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <memory>
#include <vector>

class CBitstream {
 public:
  CBitstream() = default;
  explicit CBitstream(size_t size, const uint8_t* initial = nullptr) { Create(size, initial); }
  virtual ~CBitstream() { Free(); }
  CBitstream(const CBitstream&) = delete;
  CBitstream& operator=(const CBitstream&) = delete;
  CBitstream(CBitstream&&) = default;
  CBitstream& operator=(CBitstream&&) = default;

  // Replaces the buffer by `n` zero bytes (or a copy of `initial`); position 0, limit at the end. Returns n.
  size_t Create(size_t n, const uint8_t* initial = nullptr);
  // Reads `size` bytes that someone else owns (and keeps alive) without copying them. The first write turns
  // the view into a buffer of its own.
  void View(const uint8_t* data, size_t size);
  void Free();

  // --- reading -------------------------------------------------------------------------------------------
  uint32_t GetBits(unsigned n);   // n bits at the bit position, no advance; only the low 8 bits of n count
  int32_t GetSBits(unsigned n);   // GetBits then SignExtend (widths 0 and 1 stay unsigned)
  int32_t GetFBits(unsigned n);   // GetBits, sign-extended for every width from 1 to 31
  uint32_t ReadUBits(unsigned n);
  int32_t ReadSBits(unsigned n);
  int32_t ReadFBits(unsigned n);
  uint8_t GetByte();    // aligns, no advance
  uint16_t GetWord();   // aligns, no advance
  uint32_t GetDWord();  // aligns, no advance
  // Aligned, advancing byte readers (GetByte/GetWord/GetDWord plus the advance).
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  // Aligns, copies n bytes out (zeros past the limit), advances n bytes. Returns the new byte position.
  size_t ReadBytes(void* destination, size_t n);
  // Aligns, appends n bytes to `out`, advances n bytes.
  void ReadBytes(std::vector<uint8_t>& out, size_t n);
  // Aligns. n = 0: the NUL-terminated string at the byte position (the NUL is consumed, not returned); a
  // string that reaches the limit without a NUL sets the overrun flag. n > 0: exactly n bytes.
  std::string ReadString(size_t n = 0);
  uint32_t ReadEncodedU32();
  int32_t ReadS24();
  // Adds n bits; a result at or beyond the limit becomes the last bit before the limit.
  size_t Skip(size_t nBits);
  // Aligns, then moves by n bytes (may be negative; never before 0).
  size_t AlignAndSeek(int64_t nBytes);

  // --- writing -------------------------------------------------------------------------------------------
  size_t PutBits(uint32_t value, unsigned n);  // ORs the low n bits in, no advance
  size_t WriteUBits(uint32_t value, unsigned n);
  size_t WriteSBits(int32_t value, unsigned n);
  size_t SetByte(uint8_t value);
  size_t PutByte(uint8_t value);
  size_t SetWord(uint16_t value);
  size_t PutWord(uint16_t value);
  size_t SetDWord(uint32_t value);
  size_t PutDWord(uint32_t value);
  size_t WriteBytes(const void* source, size_t n);
  size_t WriteBytes(std::span<const uint8_t> bytes) { return WriteBytes(bytes.data(), bytes.size()); }
  // Writes the string with its NUL (n = 0) or exactly n bytes (padded with zeros); a null string is one 0.
  void WriteString(const char* text, size_t n = 0);
  void WriteString(const std::string& text) { WriteString(text.c_str(), 0); }
  void WriteEncodedU32(uint32_t value);
  // Writes the bytes from the start of the buffer up to the byte position. Returns the number written.
  size_t WriteToFile(FILE* file) const;
  // Appends the bytes from the start up to the byte position.
  void AppendTo(std::vector<uint8_t>& out) const;
  // Drops every byte from `byte` on (the position moves back to it when it was beyond).
  void Truncate(size_t byte);
  // Removes n bytes at `byte`, moving the bytes after them down; a position after them moves down with them.
  void EraseBytes(size_t byte, size_t n);

  // --- position and bounds -------------------------------------------------------------------------------
  uint64_t BitPosition() const { return m_nBitPos; }
  void SetBitPosition(uint64_t bits) { m_nBitPos = bits; }
  size_t BytePosition() const { return static_cast<size_t>((m_nBitPos + 7) / 8); }
  void SetBytePosition(size_t byte) { m_nBitPos = static_cast<uint64_t>(byte) * 8; }
  void Align() { m_nBitPos = (m_nBitPos + 7) & ~uint64_t{7}; }
  size_t Size() const { return m_nSize; }
  const uint8_t* Data() const { return m_pBytes; }
  std::span<const uint8_t> Bytes() const { return {m_pBytes, m_nSize}; }
  std::span<const uint8_t> Written() const { return {m_pBytes, std::min(BytePosition(), Size())}; }

  size_t ReadLimit() const { return m_nLimit; }
  void SetReadLimit(size_t byteEnd) { m_nLimit = std::min(byteEnd, m_nSize); }
  // Bytes between the byte position and the read limit.
  size_t Remaining() const {
    const size_t pos = BytePosition();
    return pos < m_nLimit ? m_nLimit - pos : 0;
  }
  bool Overrun() const { return m_bOverrun; }
  void ClearOverrun() { m_bOverrun = false; }
  void MarkOverrun() { m_bOverrun = true; }

 private:
  uint8_t ByteAt(size_t index);  // bounded by the read limit
  void EnsureSize(size_t bytes);
  // Grows the buffer to hold n bytes at `at`, which the caller overwrites at once; returns where they go.
  uint8_t* GrowForCopy(size_t at, size_t n);
  void Own();  // turns a view into a buffer of its own
  // Makes room for `bytes` bytes in the buffer of its own, keeping the first m_nSize.
  void Reserve(size_t bytes);

  // The buffer of its own: m_nSize bytes in use out of m_nCapacity. It grows without clearing what it adds:
  // EnsureSize zeroes the bytes bit writers OR into, the byte copies fill theirs.
  std::unique_ptr<uint8_t[]> m_pBuffer;
  size_t m_nCapacity = 0;
  const uint8_t* m_pBytes = nullptr;  // the bytes read: the buffer's, or a view's
  size_t m_nSize = 0;
  bool m_bView = false;
  uint64_t m_nBitPos = 0;
  size_t m_nLimit = 0;
  bool m_bOverrun = false;
};

// Narrows the read limit of a stream for one scope and restores it afterwards.
class CReadLimit {
 public:
  CReadLimit(CBitstream& stream, size_t byteEnd) : m_stream(stream), m_nSaved(stream.ReadLimit()) {
    stream.SetReadLimit(std::min(byteEnd, m_nSaved));
  }
  ~CReadLimit() { m_stream.SetReadLimit(m_nSaved); }
  CReadLimit(const CReadLimit&) = delete;
  CReadLimit& operator=(const CReadLimit&) = delete;

 private:
  CBitstream& m_stream;
  size_t m_nSaved;
};

// Bit counts used by the record writers to size their bit fields.
unsigned CountUBits(uint32_t value);
unsigned CountSBits(int32_t value);
int32_t SignExtend(uint32_t value, unsigned width);

/*
 * Implements CBitstream's bounded reads and growing writes over one byte array and a bit position.
 * Reads check against m_nLimit through ByteAt or their own limit arithmetic, returning zeros past
 * it and setting the overrun flag. Get functions peek, and Read functions add the width
 * afterwards. Writers reach Own through EnsureSize or GrowForCopy, so a view is first copied into
 * the stream's own buffer, which then grows with size and limit set to the written end. Bit
 * writers only OR bits in, so they rely on EnsureSize zeroing the bytes it adds.
 */
#include "engine/document/bitstream.h"

#include <algorithm>
#include <cstring>

size_t CBitstream::Create(size_t n, const uint8_t* initial) {
  // Free comes first so Reserve starts from capacity 0 and allocates exactly n bytes; for n 0
  // nothing is allocated and the data pointer stays null.
  Free();
  Reserve(n);
  if (n) {
    if (initial) {
      std::memcpy(m_pBuffer.get(), initial, n);
    } else {
      std::memset(m_pBuffer.get(), 0, n);
    }
  }
  m_nSize = n;
  m_nLimit = n;
  return n;
}

void CBitstream::View(const uint8_t* data, size_t size) {
  Free();
  // The viewed bytes are only read; m_pBuffer stays empty until Own copies them in.
  m_pBytes = data;
  m_nSize = size;
  m_nLimit = size;
  m_bView = true;
}

void CBitstream::Own() {
  if (!m_bView) return;
  const uint8_t* viewed = m_pBytes;
  const size_t size = m_nSize;
  m_bView = false;
  // m_nSize is zeroed before Reserve so Reserve copies nothing from the empty buffer; the viewed
  // bytes are copied in afterwards. The bit position and limit are kept.
  m_nSize = 0;
  m_pBytes = m_pBuffer.get();
  Reserve(size);
  if (size) std::memcpy(m_pBuffer.get(), viewed, size);
  m_nSize = size;
}

void CBitstream::Free() {
  m_pBuffer.reset();
  m_nCapacity = 0;
  m_pBytes = nullptr;
  m_nSize = 0;
  m_bView = false;
  m_nBitPos = 0;
  m_nLimit = 0;
  m_bOverrun = false;
}

void CBitstream::Reserve(size_t bytes) {
  if (bytes <= m_nCapacity) return;
  // Grow geometrically; the new room is left as it is.
  const size_t capacity = std::max(bytes, m_nCapacity * 2);
  std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
  // Only the first m_nSize bytes survive a growth, so callers set m_nSize after Reserve once they
  // have added bytes.
  if (m_nSize) std::memcpy(grown.get(), m_pBuffer.get(), m_nSize);
  m_pBuffer = std::move(grown);
  m_nCapacity = capacity;
  m_pBytes = m_pBuffer.get();
}

void CBitstream::EnsureSize(size_t bytes) {
  Own();
  const size_t old = m_nSize;
  // Nothing shrinks here; a size already large enough leaves the buffer, size and limit untouched.
  if (bytes <= old) return;
  // With at equal to the old size GrowForCopy zeroes no gap, so the memset below is what clears
  // the new bytes.
  GrowForCopy(old, bytes - old);
  // The new bytes are zero so bit writers can OR into them.
  std::memset(m_pBuffer.get() + old, 0, bytes - old);
}

uint8_t* CBitstream::GrowForCopy(size_t at, size_t n) {
  Own();
  const size_t old = m_nSize;
  const size_t bytes = at + n;
  if (bytes > old) {
    // The caller fills [at, at + n); a gap before `at` is zeroed.
    Reserve(bytes);
    // Size 10, at 14, n 2: bytes 10 to 13 are zeroed, and size and limit both become 16.
    if (at > old) std::memset(m_pBuffer.get() + old, 0, at - old);
    m_nSize = bytes;
    // The limit moves to the new end, replacing any narrower read limit set earlier.
    m_nLimit = bytes;
  }
  return m_pBuffer.get() + at;
}

void CBitstream::Truncate(size_t byte) {
  Own();
  if (byte < m_nSize) {
    m_nSize = byte;
    m_nLimit = std::min(m_nLimit, m_nSize);
  }
  // Checked even when nothing was dropped, so any position past `byte` is pulled back to it.
  if (m_nBitPos > uint64_t{byte} * 8) SetBytePosition(byte);
}

void CBitstream::EraseBytes(size_t byte, size_t n) {
  Own();
  if (byte >= m_nSize || n == 0) return;
  // n is cut to the bytes that exist from `byte` on.
  n = std::min(n, m_nSize - byte);
  std::memmove(m_pBuffer.get() + byte, m_pBuffer.get() + byte + n, m_nSize - byte - n);
  m_nSize -= n;
  m_nLimit = std::min(m_nLimit, m_nSize);
  const uint64_t from = uint64_t{byte} * 8;
  // Erasing 2 bytes at byte 4 (bits 32 to 47): a position at bit 56 moves to 40, one at bit 36
  // inside the erased run moves to 32, and one at 32 or before stays.
  if (m_nBitPos >= from + uint64_t{n} * 8) {
    m_nBitPos -= uint64_t{n} * 8;
  } else if (m_nBitPos > from) {
    m_nBitPos = from;
  }
}

uint8_t CBitstream::ByteAt(size_t index) {
  // The bounded single-byte reads go through here: an index at or past the limit gives 0 and sets
  // the sticky flag.
  if (index >= m_nLimit) {
    m_bOverrun = true;
    return 0;
  }
  return m_pBytes[index];
}

// --- reading ---------------------------------------------------------------------------------------------

uint32_t CBitstream::GetBits(unsigned n) {
  // With the width masked, 256 reads nothing. Above 32 the early bits shift out of the result,
  // leaving the last 32.
  n &= 0xFF;
  uint32_t result = 0;
  uint64_t pos = m_nBitPos;
  while (n > 0) {
    const size_t index = static_cast<size_t>(pos >> 3);
    const unsigned offset = static_cast<unsigned>(pos & 7);
    const unsigned available = 8 - offset;
    const unsigned take = std::min(available, n);
    const uint32_t byte = ByteAt(index);
    // At bit 5 of byte 10110110 with n 5: offset 5, available 3, take 3 gives 110; the other 2
    // bits come from the top of the next byte.
    const uint32_t bits = (byte >> (available - take)) & ((1u << take) - 1);
    result = (result << take) | bits;
    pos += take;
    n -= take;
  }
  return result;
}

int32_t SignExtend(uint32_t value, unsigned width) {
  // Widths 0 and 1 stay unsigned, and 32 or more need no extension. Width 4 with value 1100 gives
  // -4.
  if (width <= 1 || width >= 32) return static_cast<int32_t>(value);
  if (!(value & (1u << (width - 1)))) return static_cast<int32_t>(value);
  return static_cast<int32_t>(value | ~((1u << width) - 1));
}

int32_t CBitstream::GetSBits(unsigned n) { return SignExtend(GetBits(n), n & 0xFF); }

int32_t CBitstream::GetFBits(unsigned n) {
  n &= 0xFF;
  const uint32_t value = GetBits(n);
  // Unlike GetSBits, width 1 is sign-extended, so a single set bit reads as -1.
  if (n == 0 || n >= 32) return static_cast<int32_t>(value);
  if (value & (1u << (n - 1))) return static_cast<int32_t>(value | ~((1u << n) - 1));
  return static_cast<int32_t>(value);
}

uint32_t CBitstream::ReadUBits(unsigned n) {
  const uint32_t value = GetBits(n);
  // The advance uses the same masked width as GetBits, so reads and moves always agree.
  m_nBitPos += n & 0xFF;
  return value;
}

int32_t CBitstream::ReadSBits(unsigned n) {
  const int32_t value = GetSBits(n);
  m_nBitPos += n & 0xFF;
  return value;
}

int32_t CBitstream::ReadFBits(unsigned n) {
  const int32_t value = GetFBits(n);
  m_nBitPos += n & 0xFF;
  return value;
}

uint8_t CBitstream::GetByte() {
  Align();
  return ByteAt(static_cast<size_t>(m_nBitPos >> 3));
}

uint16_t CBitstream::GetWord() {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  return static_cast<uint16_t>(ByteAt(at) | (ByteAt(at + 1) << 8));
}

uint32_t CBitstream::GetDWord() {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  // The fast path applies when all four bytes lie within the limit. Otherwise the bytes are read
  // one at a time, so missing ones read as 0 and set the flag.
  if (at + 4 <= m_nLimit) {
    const uint8_t* p = m_pBytes + at;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  return uint32_t{ByteAt(at)} | (uint32_t{ByteAt(at + 1)} << 8) | (uint32_t{ByteAt(at + 2)} << 16) |
         (uint32_t{ByteAt(at + 3)} << 24);
}

uint8_t CBitstream::ReadU8() {
  const uint8_t v = GetByte();
  m_nBitPos += 8;
  return v;
}

uint16_t CBitstream::ReadU16() {
  const uint16_t v = GetWord();
  m_nBitPos += 16;
  return v;
}

uint32_t CBitstream::ReadU32() {
  const uint32_t v = GetDWord();
  m_nBitPos += 32;
  return v;
}

size_t CBitstream::ReadBytes(void* destination, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  // A position past the limit gives 0 available, which keeps m_nLimit - at from wrapping.
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  auto* out = static_cast<uint8_t*>(destination);
  if (available) std::memcpy(out, m_pBytes + at, available);
  if (available < n) {
    std::memset(out + available, 0, n - available);
    m_bOverrun = true;
  }
  // The position advances the full n even after a short copy, unlike the vector overload, which
  // advances only by what it copied.
  m_nBitPos += static_cast<uint64_t>(n) * 8;
  return BytePosition();
}

void CBitstream::ReadBytes(std::vector<uint8_t>& out, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  if (available) out.insert(out.end(), m_pBytes + at, m_pBytes + at + available);
  if (available < n) {
    // Never allocate for what is not there: a lying length only marks the overrun.
    m_bOverrun = true;
  }
  m_nBitPos += static_cast<uint64_t>(available) * 8;
}

std::string CBitstream::ReadString(size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  std::string text;
  if (n == 0) {
    const size_t end = m_nLimit;
    size_t stop = at;
    while (stop < end && m_pBytes[stop] != 0) ++stop;
    // A start past the limit returns an empty string.
    if (at < end) text.assign(reinterpret_cast<const char*>(m_pBytes + at), stop - at);
    if (stop >= end) {
      m_bOverrun = true;  // no terminator before the limit
      // Without a terminator the position goes to the limit, or stays put when already past it.
      // With one, at byte 10 holding 'a', 'b', NUL, the result is "ab" and the position becomes
      // byte 13.
      m_nBitPos = static_cast<uint64_t>(std::max(at, end)) * 8;
    } else {
      m_nBitPos = static_cast<uint64_t>(stop + 1) * 8;
    }
    return text;
  }
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  if (available) text.assign(reinterpret_cast<const char*>(m_pBytes + at), available);
  if (available < n) m_bOverrun = true;
  // A short fixed-length read stops the position at the limit rather than n bytes on.
  m_nBitPos += static_cast<uint64_t>(available) * 8;
  return text;
}

uint32_t CBitstream::ReadEncodedU32() {
  Align();
  uint32_t value = 0;
  // Seven bits per byte, low group first, for at most five bytes. The bytes 0xAC 0x02 give 0x2C
  // plus 2 shifted left 7, which is 300.
  for (int i = 0; i < 5; ++i) {
    const uint8_t byte = ByteAt(static_cast<size_t>(m_nBitPos >> 3));
    m_nBitPos += 8;
    value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
    if (!(byte & 0x80)) break;
  }
  return value;
}

int32_t CBitstream::ReadS24() {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  // Little-endian, with bit 23 as the sign: the bytes FF FF FF give -1.
  uint32_t value = uint32_t{ByteAt(at)} | (uint32_t{ByteAt(at + 1)} << 8) | (uint32_t{ByteAt(at + 2)} << 16);
  m_nBitPos += 24;
  return SignExtend(value, 24);
}

size_t CBitstream::Skip(size_t nBits) {
  m_nBitPos += nBits;
  // With a 2-byte limit (16 bits), skipping to bit 20 leaves the position at 15. With a limit of 0
  // the position goes back to 0.
  const uint64_t end = static_cast<uint64_t>(m_nLimit) * 8;
  if (end == 0) {
    m_nBitPos = 0;
  } else if (m_nBitPos >= end) {
    m_nBitPos = end - 1;
  }
  return static_cast<size_t>(m_nBitPos);
}

size_t CBitstream::AlignAndSeek(int64_t nBytes) {
  Align();
  const int64_t target = static_cast<int64_t>(m_nBitPos >> 3) + nBytes;
  // Only a negative target is clamped, to byte 0; a position past the limit makes later reads
  // overrun.
  m_nBitPos = target < 0 ? 0 : static_cast<uint64_t>(target) * 8;
  return static_cast<size_t>(m_nBitPos);
}

// --- writing ---------------------------------------------------------------------------------------------

size_t CBitstream::PutBits(uint32_t value, unsigned n) {
  n &= 0xFF;
  // A zero width writes nothing and does not grow the buffer.
  if (n == 0) return 0;
  // The buffer grows to the byte holding the last bit: bit position 6 with n 5 needs (6 + 5 + 7) /
  // 8 = 2 bytes.
  EnsureSize(static_cast<size_t>((m_nBitPos + n + 7) / 8));
  uint64_t pos = m_nBitPos;
  // Widths above 32 write leading zero bits: only the low 32 bits carry anything.
  for (unsigned i = 0; i < n; ++i, ++pos) {
    const unsigned bit = n - 1 - i;
    if (bit >= 32 || !((value >> bit) & 1u)) continue;
    // Bits are only ever set here, so a 0 in the value leaves whatever bit is already in the
    // buffer.
    m_pBuffer[static_cast<size_t>(pos >> 3)] |= static_cast<uint8_t>(0x80u >> (pos & 7));
  }
  return static_cast<size_t>(m_nBitPos);
}

size_t CBitstream::WriteUBits(uint32_t value, unsigned n) {
  PutBits(value, n);
  m_nBitPos += n & 0xFF;
  return static_cast<size_t>(m_nBitPos);
}

// The low n bits of the two's complement are written: -3 in 4 bits gives 1101.
size_t CBitstream::WriteSBits(int32_t value, unsigned n) { return WriteUBits(static_cast<uint32_t>(value), n); }

size_t CBitstream::SetByte(uint8_t value) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  // The byte is overwritten rather than ORed, the position stays put, and the byte index is
  // returned.
  EnsureSize(at + 1);
  m_pBuffer[at] = value;
  return at;
}

size_t CBitstream::PutByte(uint8_t value) {
  SetByte(value);
  m_nBitPos += 8;
  return BytePosition();
}

size_t CBitstream::SetWord(uint16_t value) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  EnsureSize(at + 2);
  m_pBuffer[at] = static_cast<uint8_t>(value);
  m_pBuffer[at + 1] = static_cast<uint8_t>(value >> 8);
  return at;
}

size_t CBitstream::PutWord(uint16_t value) {
  SetWord(value);
  m_nBitPos += 16;
  return BytePosition();
}

size_t CBitstream::SetDWord(uint32_t value) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  EnsureSize(at + 4);
  for (int i = 0; i < 4; ++i) m_pBuffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return at;
}

size_t CBitstream::PutDWord(uint32_t value) {
  SetDWord(value);
  m_nBitPos += 32;
  return BytePosition();
}

size_t CBitstream::WriteBytes(const void* source, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  if (n) {
    // GrowForCopy makes room and returns the destination, zeroing any gap when the position lies
    // past the end.
    std::memcpy(GrowForCopy(at, n), source, n);
  } else {
    // A zero-length write still extends the buffer with zeros up to the aligned position.
    EnsureSize(at);
  }
  m_nBitPos += static_cast<uint64_t>(n) * 8;
  return BytePosition();
}

void CBitstream::WriteString(const char* text, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  if (!text) {
    // A null text writes n zero bytes, or one when n is 0, by growing and then seeking past them.
    EnsureSize(at + (n ? n : 1));
    AlignAndSeek(static_cast<int64_t>(n ? n : 1));
    return;
  }
  // The length counts the NUL when n is 0. With n given, only min(n, strlen) bytes are copied:
  // "abc" with n 5 copies 3 and moves the position 5 bytes.
  const size_t length = n ? n : std::strlen(text) + 1;
  EnsureSize(at + length);
  const size_t copy = n ? std::min(n, std::strlen(text)) : length;
  std::memcpy(m_pBuffer.get() + at, text, copy);
  AlignAndSeek(static_cast<int64_t>(length));
}

void CBitstream::WriteEncodedU32(uint32_t value) {
  do {
    // 300 writes 0xAC (0x2C with the continuation bit), then 0x02. Zero writes a single 0 byte,
    // since the loop body runs once.
    uint8_t group = value & 0x7F;
    value >>= 7;
    if (value) group |= 0x80;
    PutByte(group);
  } while (value);
}

size_t CBitstream::WriteToFile(FILE* file) const {
  // Only the bytes before the byte position count, and never more than the size.
  const auto bytes = Written();
  if (!file || bytes.empty()) return 0;
  return std::fwrite(bytes.data(), 1, bytes.size(), file);
}

void CBitstream::AppendTo(std::vector<uint8_t>& out) const {
  const auto bytes = Written();
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// --- bit counts ------------------------------------------------------------------------------------------

unsigned CountUBits(uint32_t value) {
  unsigned n = 0;
  // Bit length of the value: 5 (101) gives 3, and 0 gives 0.
  while (value) {
    ++n;
    value >>= 1;
  }
  return n;
}

unsigned CountSBits(int32_t value) {
  if (value == 0) return 0;
  // One sign bit is added, so 5 needs 4 bits (0101).
  if (value > 0) return CountUBits(static_cast<uint32_t>(value)) + 1;
  // GetSBits leaves width 1 unsigned, so -1 needs 2 bits (11).
  if (value == -1) return 2;
  // The index of the highest clear bit plus 2.
  return CountUBits(~static_cast<uint32_t>(value)) + 1;
}

#include "engine/document/bitstream.h"

#include <algorithm>
#include <cstring>

size_t CBitstream::Create(size_t n, const uint8_t* initial) {
  Free();
  if (initial) {
    m_vecBuffer.assign(initial, initial + n);
  } else {
    m_vecBuffer.assign(n, 0);
  }
  Sync();
  m_nLimit = n;
  return n;
}

void CBitstream::Adopt(std::vector<uint8_t>&& bytes) {
  Free();
  m_vecBuffer = std::move(bytes);
  Sync();
  m_nLimit = m_vecBuffer.size();
}

void CBitstream::View(const uint8_t* data, size_t size) {
  Free();
  m_pBytes = data;
  m_nSize = size;
  m_nLimit = size;
  m_bView = true;
}

void CBitstream::Own() {
  if (!m_bView) return;
  m_vecBuffer.assign(m_pBytes, m_pBytes + m_nSize);
  m_bView = false;
  Sync();
}

void CBitstream::Free() {
  std::vector<uint8_t>().swap(m_vecBuffer);
  m_pBytes = nullptr;
  m_nSize = 0;
  m_bView = false;
  m_nBitPos = 0;
  m_nLimit = 0;
  m_bOverrun = false;
}

uint8_t CBitstream::ByteAt(size_t index) {
  if (index >= m_nLimit) {
    m_bOverrun = true;
    return 0;
  }
  return m_pBytes[index];
}

void CBitstream::EnsureSize(size_t bytes) {
  Own();
  if (bytes <= m_vecBuffer.size()) return;
  // Grow geometrically; the new bytes are zero so bit writers can OR into them.
  if (bytes > m_vecBuffer.capacity()) m_vecBuffer.reserve(std::max<size_t>(bytes, m_vecBuffer.capacity() * 2));
  m_vecBuffer.resize(bytes, 0);
  Sync();
  m_nLimit = m_vecBuffer.size();
}

// --- reading ---------------------------------------------------------------------------------------------

uint32_t CBitstream::GetBits(unsigned n) {
  n &= 0xFF;
  uint32_t result = 0;
  uint64_t pos = m_nBitPos;
  while (n > 0) {
    const size_t index = static_cast<size_t>(pos >> 3);
    const unsigned offset = static_cast<unsigned>(pos & 7);
    const unsigned available = 8 - offset;
    const unsigned take = std::min(available, n);
    const uint32_t byte = ByteAt(index);
    const uint32_t bits = (byte >> (available - take)) & ((1u << take) - 1);
    result = (result << take) | bits;
    pos += take;
    n -= take;
  }
  return result;
}

int32_t SignExtend(uint32_t value, unsigned width) {
  if (width <= 1 || width >= 32) return static_cast<int32_t>(value);
  if (!(value & (1u << (width - 1)))) return static_cast<int32_t>(value);
  return static_cast<int32_t>(value | ~((1u << width) - 1));
}

int32_t CBitstream::GetSBits(unsigned n) { return SignExtend(GetBits(n), n & 0xFF); }

int32_t CBitstream::GetFBits(unsigned n) {
  n &= 0xFF;
  const uint32_t value = GetBits(n);
  if (n == 0 || n >= 32) return static_cast<int32_t>(value);
  if (value & (1u << (n - 1))) return static_cast<int32_t>(value | ~((1u << n) - 1));
  return static_cast<int32_t>(value);
}

uint32_t CBitstream::ReadUBits(unsigned n) {
  const uint32_t value = GetBits(n);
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
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  auto* out = static_cast<uint8_t*>(destination);
  if (available) std::memcpy(out, m_pBytes + at, available);
  if (available < n) {
    std::memset(out + available, 0, n - available);
    m_bOverrun = true;
  }
  m_nBitPos += static_cast<uint64_t>(n) * 8;
  return BytePosition();
}

void CBitstream::ReadBytes(std::vector<uint8_t>& out, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  out.insert(out.end(), m_pBytes + at, m_pBytes + at + available);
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
    if (at < end) text.assign(reinterpret_cast<const char*>(m_pBytes + at), stop - at);
    if (stop >= end) {
      m_bOverrun = true;  // no terminator before the limit
      m_nBitPos = static_cast<uint64_t>(std::max(at, end)) * 8;
    } else {
      m_nBitPos = static_cast<uint64_t>(stop + 1) * 8;
    }
    return text;
  }
  const size_t available = at < m_nLimit ? std::min(n, m_nLimit - at) : 0;
  if (available) text.assign(reinterpret_cast<const char*>(m_pBytes + at), available);
  if (available < n) m_bOverrun = true;
  m_nBitPos += static_cast<uint64_t>(available) * 8;
  return text;
}

uint32_t CBitstream::ReadEncodedU32() {
  Align();
  uint32_t value = 0;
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
  uint32_t value = uint32_t{ByteAt(at)} | (uint32_t{ByteAt(at + 1)} << 8) | (uint32_t{ByteAt(at + 2)} << 16);
  m_nBitPos += 24;
  return SignExtend(value, 24);
}

size_t CBitstream::Skip(size_t nBits) {
  m_nBitPos += nBits;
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
  m_nBitPos = target < 0 ? 0 : static_cast<uint64_t>(target) * 8;
  return static_cast<size_t>(m_nBitPos);
}

// --- writing ---------------------------------------------------------------------------------------------

size_t CBitstream::PutBits(uint32_t value, unsigned n) {
  n &= 0xFF;
  if (n == 0) return 0;
  EnsureSize(static_cast<size_t>((m_nBitPos + n + 7) / 8));
  uint64_t pos = m_nBitPos;
  // Widths above 32 write leading zero bits: only the low 32 bits carry anything.
  for (unsigned i = 0; i < n; ++i, ++pos) {
    const unsigned bit = n - 1 - i;
    if (bit >= 32 || !((value >> bit) & 1u)) continue;
    m_vecBuffer[static_cast<size_t>(pos >> 3)] |= static_cast<uint8_t>(0x80u >> (pos & 7));
  }
  return static_cast<size_t>(m_nBitPos);
}

size_t CBitstream::WriteUBits(uint32_t value, unsigned n) {
  PutBits(value, n);
  m_nBitPos += n & 0xFF;
  return static_cast<size_t>(m_nBitPos);
}

size_t CBitstream::WriteSBits(int32_t value, unsigned n) { return WriteUBits(static_cast<uint32_t>(value), n); }

size_t CBitstream::SetByte(uint8_t value) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  EnsureSize(at + 1);
  m_vecBuffer[at] = value;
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
  m_vecBuffer[at] = static_cast<uint8_t>(value);
  m_vecBuffer[at + 1] = static_cast<uint8_t>(value >> 8);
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
  for (int i = 0; i < 4; ++i) m_vecBuffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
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
  EnsureSize(at + n);
  if (n) std::memcpy(m_vecBuffer.data() + at, source, n);
  m_nBitPos += static_cast<uint64_t>(n) * 8;
  return BytePosition();
}

void CBitstream::WriteString(const char* text, size_t n) {
  Align();
  const size_t at = static_cast<size_t>(m_nBitPos >> 3);
  if (!text) {
    EnsureSize(at + (n ? n : 1));
    AlignAndSeek(static_cast<int64_t>(n ? n : 1));
    return;
  }
  const size_t length = n ? n : std::strlen(text) + 1;
  EnsureSize(at + length);
  const size_t copy = n ? std::min(n, std::strlen(text)) : length;
  std::memcpy(m_vecBuffer.data() + at, text, copy);
  AlignAndSeek(static_cast<int64_t>(length));
}

void CBitstream::WriteEncodedU32(uint32_t value) {
  do {
    uint8_t group = value & 0x7F;
    value >>= 7;
    if (value) group |= 0x80;
    PutByte(group);
  } while (value);
}

size_t CBitstream::WriteToFile(FILE* file) const {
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
  while (value) {
    ++n;
    value >>= 1;
  }
  return n;
}

unsigned CountSBits(int32_t value) {
  if (value == 0) return 0;
  if (value > 0) return CountUBits(static_cast<uint32_t>(value)) + 1;
  if (value == -1) return 2;
  // The index of the highest clear bit plus 2.
  return CountUBits(~static_cast<uint32_t>(value)) + 1;
}

// Appending little- and big-endian integers to a byte vector, for the writers of exported files.
#pragma once

#include <cstdint>
#include <vector>

// Writes the low byte first and drops any bits above 16, so 0x1234 appends 34 12.
inline void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
// Writes the low half before the high half, so 0x11223344 appends 44 33 22 11.
inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}
// Writes the high byte first, so 0x1234 appends 12 34.
inline void PutU16BE(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
// Drops any bits above 24, so 0x010203 appends 01 02 03.
inline void PutU24BE(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 16));
  PutU16BE(out, value & 0xFFFF);
}
inline void PutU32BE(std::vector<uint8_t>& out, uint32_t value) {
  PutU16BE(out, value >> 16);
  PutU16BE(out, value & 0xFFFF);
}

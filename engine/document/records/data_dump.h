// Dumping the byte payloads of media records: short ones print whole, long ones as their length and a hash,
// which keeps the dumps of big movies small while still telling any change apart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "engine/document/record_dump.h"

inline void DumpData(CRecordDump& dump, const char* name, std::span<const uint8_t> bytes) {
  if (bytes.size() <= 64) {
    dump.Bytes(name, bytes);
    return;
  }
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, fnv %016llx", bytes.size(), static_cast<unsigned long long>(hash));
  dump.Field(name, std::string_view(text));
}

// What an export did: it wrote its file, or why it wrote nothing.
#pragma once

#include <cstdint>

enum class ExportStatus : uint8_t {
  Written,
  NoCharacter,     // the dictionary holds nothing for the id
  NotExportable,   // the character (or item) has no export of this form
  NotBuilt,        // the export of this form is not built yet
  OptionOutside,   // the document's export option names no exporter
  NothingToWrite,  // the character holds nothing this form writes (a timeline without stream blocks)
  Unreadable,      // the record was kept as its bytes, so the fields the export needs are unknown
  NoPath,          // no output path: none stored, or one refused as too long
  WriteFailed,     // the file could not be written whole; nothing was left in its place
};

// A short name of the status for logs and the probe ("written", "no-character" ...).
const char* ExportStatusText(ExportStatus status);
inline bool Wrote(ExportStatus status) { return status == ExportStatus::Written; }

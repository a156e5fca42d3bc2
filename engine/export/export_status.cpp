/*
 * Maps each ExportStatus to the short text that logs and the probe show. The switch names every
 * enumerator, so "unknown" comes back only for a value outside them.
 */
#include "engine/export/export_status.h"

const char* ExportStatusText(ExportStatus status) {
  switch (status) {
    case ExportStatus::Written: return "written";
    case ExportStatus::NoCharacter: return "no-character";
    case ExportStatus::NotExportable: return "not-exportable";
    case ExportStatus::NotBuilt: return "not-built";
    case ExportStatus::OptionOutside: return "option-outside";
    case ExportStatus::NothingToWrite: return "nothing-to-write";
    case ExportStatus::Unreadable: return "unreadable";
    case ExportStatus::NoPath: return "no-path";
    case ExportStatus::WriteFailed: return "write-failed";
  }
  return "unknown";
}

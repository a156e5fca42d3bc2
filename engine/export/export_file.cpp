/*
 * Writes an exporter's bytes at the file name the document derives from its stored output path,
 * reporting the outcome as an ExportStatus.
 */
#include "engine/export/export_file.h"

#include <string>

#include "engine/document/document.h"
#include "platform/sys/file_io.h"

ExportStatus WriteExportFile(CInputScript& doc, std::span<const uint8_t> bytes) {
  if (doc.m_strOutputPath.empty()) return ExportStatus::NoPath;
  const std::string path = doc.MakeOutputFileName(nullptr, 0, nullptr);
  return sys::WriteExportFile(path, bytes) ? ExportStatus::Written : ExportStatus::WriteFailed;
}

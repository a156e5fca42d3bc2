// Writing an exporter's file at the document's output path.
#pragma once

#include <cstdint>
#include <span>

#include "engine/export/export_status.h"

class CInputScript;

// Writes `bytes` as the whole file at the document's output path, creating its missing folders. The path is
// replaced only when every byte was written. NoPath without a stored path, WriteFailed when the file could not be
// written (nothing is left in its place), else Written.
ExportStatus WriteExportFile(CInputScript& doc, std::span<const uint8_t> bytes);

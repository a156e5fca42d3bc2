// Writing an exporter's file at the document's output path.
#pragma once

#include <cstdint>
#include <span>

#include "engine/export/export_status.h"

class CInputScript;

// Writes `bytes` as the whole file at the document's output path, creating its missing folders. NoPath without a
// stored path, WriteFailed when the file could not be written whole (whatever stood at the path stays), else Written.
ExportStatus WriteExportFile(CInputScript& doc, std::span<const uint8_t> bytes);

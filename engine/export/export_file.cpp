#include "engine/export/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/document/document.h"

namespace {

// Writes the whole file; on any failure removes what was written, so no partial file is left behind. An export
// writes a file of its own (not a user's document), so it is written in place, without a detour through a
// temporary file and a flush to the disk.
bool WriteWhole(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) data += written, left -= static_cast<size_t>(written);
  }
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace

ExportStatus WriteExportFile(CInputScript& doc, std::span<const uint8_t> bytes) {
  if (doc.m_strOutputPath.empty()) return ExportStatus::NoPath;
  const std::string path = doc.MakeOutputFileName(nullptr, 0, nullptr);
  return WriteWhole(path, bytes) ? ExportStatus::Written : ExportStatus::WriteFailed;
}

#include "engine/com/core/file_kind.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/com/core/notify.h"
#include "engine/com/core/path_check.h"
#include "platform/sys/paths.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool ReadAt(FILE* f, uint64_t offset, uint8_t* out, size_t count) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, f) == count;
}

uint32_t LittleU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// Bytes 2 and 3 of a movie header spell "WS" (any first letter) and its length field is above 8.
bool IsMovieHeader(const uint8_t header[8]) {
  return header[1] == 'W' && header[2] == 'S' && LittleU32(header + 4) > 8;
}

}  // namespace

bool IsPathMissing(const std::string& path) {
  const std::string folder = sys::FolderOf(path);
  if (folder.empty()) return false;
  return !sys::IsFolder(folder);
}

int GetFlashFileKind(const std::string& path) {
  if (path.empty()) return FileKindNone;  // names no file, and no folder that could be missing
  if (!IsUsablePath(path) || IsPathMissing(path)) {
    PostNotify(NotifyError, ErrFolderMissing);
    return FileKindNone;
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return FileKindNone;
  uint8_t header[8];
  if (!ReadAt(file.get(), 0, header, sizeof header)) return FileKindNone;
  if (IsMovieHeader(header)) return FileKindSwf;

  if (fseeko(file.get(), 0, SEEK_END) != 0) return FileKindNone;
  const off_t end = ftello(file.get());
  if (end < 12) return FileKindNone;
  const uint64_t size = static_cast<uint64_t>(end);
  uint8_t trailer[4];
  if (!ReadAt(file.get(), size - 4, trailer, sizeof trailer)) return FileKindNone;
  const uint64_t length = LittleU32(trailer);
  if (length <= 8 || length + 8 > size) return FileKindNone;
  if (!ReadAt(file.get(), size - length - 8, header, sizeof header)) return FileKindNone;
  return header[1] == 'W' && header[2] == 'S' ? FileKindProjector : FileKindNone;
}

/*
 * Tells a movie file from a projector with a movie appended at its end, or from neither, by
 * reading only the first 8 bytes, the last 4 and 8 bytes inside the file. The folder test comes
 * first, so a missing folder posts an error instead of just failing to open.
 */
#include "engine/com/core/file_kind.h"

#include <cstdint>

#include "engine/com/core/notify.h"
#include "engine/com/core/path_check.h"
#include "platform/sys/input_file.h"
#include "platform/sys/paths.h"

namespace {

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
  const sys::CInputFile file(path);
  if (!file.Opened()) return FileKindNone;
  uint8_t header[8];
  if (!file.ReadAt(0, header, sizeof header)) return FileKindNone;
  if (IsMovieHeader(header)) return FileKindSwf;

  const uint64_t size = file.Size();
  if (size < 12) return FileKindNone;
  uint8_t trailer[4];
  if (!file.ReadAt(size - 4, trailer, sizeof trailer)) return FileKindNone;
  const uint64_t length = LittleU32(trailer);
  // The movie is taken to start length+8 bytes before the end: a size of 1000 and a length of 500
  // read its header at 492, and a length+8 above the size would start before byte 0.
  if (length <= 8 || length + 8 > size) return FileKindNone;
  if (!file.ReadAt(size - length - 8, header, sizeof header)) return FileKindNone;
  return header[1] == 'W' && header[2] == 'S' ? FileKindProjector : FileKindNone;
}

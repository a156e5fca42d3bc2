// Whole-file reads and safe replacement of a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sys {

// A new file that takes the place of `target` on Commit(). It is written beside the target under a unique
// temporary name (".NAME.tarnwick-XXXXXX", created exclusively, so nothing of that name is followed) and renamed
// over the target only when every write, the flush and the close succeeded; the target keeps its mode bits (a
// new file gets 0666 less the umask). Without a successful commit the temporary file is removed again and the
// target is as it was. A symbolic link at `target` stays a link: the file it points to is replaced.
class CFileReplacement {
 public:
  explicit CFileReplacement(const std::string& target);
  ~CFileReplacement();
  CFileReplacement(const CFileReplacement&) = delete;
  CFileReplacement& operator=(const CFileReplacement&) = delete;

  // False when the temporary file could not be made (no folder, a folder that takes no new file, a target that
  // is a folder); CreateError() then holds the errno of the attempt.
  bool Opened() const { return m_fd >= 0; }
  int CreateError() const { return m_nCreateError; }
  // Appends bytes; false (and every later call false) once a write failed.
  bool Write(const void* data, size_t size);
  // Appends `count` bytes of the open file `fd` from `offset` (the kernel copies them where it can); false (and
  // every later call false) once a read or a write failed or the input ended before `count` bytes.
  bool CopyFrom(int fd, uint64_t offset, uint64_t count);
  // Flushes, closes and renames the file over the target. False when anything failed; the target is then
  // untouched and the temporary file gone.
  bool Commit();

 private:
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  int m_nCreateError = 0;
  bool m_bFailed = false;
};

// Writes `bytes` to a new temporary file in the folder of `path` and renames it over `path` only when every
// write, the flush and the close succeeded. Returns false (and leaves `path` untouched) otherwise.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Copies `from` over `to` the same way: nothing of `to` changes unless the whole copy succeeded.
bool CopyFileAtomically(const std::string& from, const std::string& to);

// For an existing, writable file in a folder that takes no new file: writes the bytes over the file itself. A copy
// of them goes first to a new file in ${TMPDIR:-/tmp}; it is removed when the file was written whole and kept
// otherwise, its path in `keptCopy`, so the data survives a failed write. False when the file was not written
// whole; when the copy could not be made or the file not opened, the file is untouched and no copy is kept.
bool OverwriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes, std::string& keptCopy);

// True when `path` names an existing regular file this process may write while its folder takes no new file,
// the case OverwriteFileInPlace is for.
bool OnlyFileIsWritable(const std::string& path);

}  // namespace sys

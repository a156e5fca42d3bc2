// The engine's one way of writing a file, in the two cases it has.
//
// An output file of an export (CExportFile, WriteExportFile, AppendExportFile, CopyExportFile): a file of the folder
// tree an export writes. It is written whole under a unique temporary name in the target's folder (created exclusively)
// and renamed into place, so a second export into the same folder keeps the earlier file until the new one is whole,
// and a failed write (a full disk) leaves the earlier file or none, never a part of one. A symbolic link at the target
// is replaced by the new file, never followed, so an export writes nothing outside its tree; below the output tree of
// the thread (paths.h, COutputTree) no folder link is followed either. Nothing is synced: the outputs are new files,
// and a crash costs at most files the export writes again.
//
// The replacement of the user's movie (CUserFileReplacement, ReplaceUserFile): a save over the user's movie, the output
// of a conversion, the user's settings. Room for the whole new file is reserved before its first byte is written, and a
// target that cannot have it is refused with the target untouched. The new file goes under a unique temporary name in
// the target's folder, is synced and renamed over the target, which keeps its mode bits; until the rename the original
// is intact. The temporary files that saves killed part way left in that folder go first. A folder that takes no new
// file, holding a target the user may write, has the target written in place: the original's bytes are kept in memory
// and written back when anything fails. A target the user may not write (no write permission, or a read-only file
// without any write bit) is refused, untouched. A symbolic link at the target stays a link: the file it names is
// replaced.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace sys {

// What both cases share: bytes appended one after the other, and the first failure kept.
class CFileWriter {
 public:
  CFileWriter(const CFileWriter&) = delete;
  CFileWriter& operator=(const CFileWriter&) = delete;

  // False when the file could not be made (no folder, a folder in its place, no room, no right); Error() says why.
  bool Opened() const { return m_fd >= 0; }
  // The errno of the first failure; 0 while there was none.
  int Error() const { return m_nError; }
  // Appends bytes; false (and every later call false) once a write failed.
  bool Write(const void* data, size_t size);
  // Appends `count` bytes of the open file `fd` from `offset` (the kernel copies them where it can); false (and
  // every later call false) once a read or a write failed or the input ended before `count` bytes.
  bool CopyFrom(int fd, uint64_t offset, uint64_t count);

 protected:
  CFileWriter() = default;
  ~CFileWriter();
  void Fail(int error);
  bool Failed() const { return m_nError != 0; }
  // Closes the file written as `temp` and, when nothing failed, renames it over `target` (`temp` then cleared).
  bool CloseAndRename(std::string& temp, const std::string& target);

  int m_fd = -1;
  int m_dir = AT_FDCWD;  // the folder the names are inside (closed with the writer), or the paths' own
  uint64_t m_nWritten = 0;  // the bytes appended so far, also the offset of the next
  int m_nError = 0;
};

// An output file of an export (see above).
class CExportFile : public CFileWriter {
 public:
  explicit CExportFile(const std::string& target);
  ~CExportFile();
  // Closes the file and renames it over the target. False when anything failed; the target is then as it was and
  // the temporary file gone.
  bool Commit();

 private:
  std::string m_target;  // the names inside m_dir
  std::string m_temp;
};

// Writes `bytes` as the output file `path` of an export. False (Error in `error`) when it was not written whole;
// whatever stood at the path then stays.
bool WriteExportFile(const std::string& path, std::span<const uint8_t> bytes, int* error = nullptr);
// Appends `bytes` to the output file `path` that the export has begun (a new file when there is none yet): 1
// appended, 0 when a write failed (the file then holds what it held before), -1 when no file could be opened or
// made there. A link or anything but a plain file at the path is refused (-1).
int AppendExportFile(const std::string& path, std::span<const uint8_t> bytes);
// Removes the output file `path` that an earlier export left (a link there is removed, not what it names). False
// (errno in `error`) when nothing was removed: no file there, a folder there, or a folder of the path refused.
bool RemoveExportFile(const std::string& path, int* error = nullptr);
// Copies the plain file `from` as the output file `to`.
bool CopyExportFile(const std::string& from, const std::string& to);

// The replacement of the user's movie (see above). `size` is the length the new file will have: that much room is
// reserved before the first byte. The target is untouched unless Commit() succeeds.
class CUserFileReplacement : public CFileWriter {
 public:
  CUserFileReplacement(const std::string& target, uint64_t size);
  ~CUserFileReplacement();
  // Like CFileWriter::CopyFrom; a target written in place may also be the input (its bytes come from the
  // original kept in memory).
  bool CopyFrom(int fd, uint64_t offset, uint64_t count);
  // Syncs the new file and puts it in the target's place. False when anything failed; the target then holds its
  // original bytes.
  bool Commit();

 private:
  bool OpenInPlace();
  void RestoreInPlace();

  std::string m_target;
  std::string m_temp;  // empty when the target is written in place
  uint64_t m_nSize = 0;
  bool m_bInPlace = false;
  std::vector<uint8_t> m_vecOriginal;
};

// Writes the parts one after the other as the new contents of the user's file `path`. False (Error in `error`)
// when it was not replaced; the file then holds what it held.
bool ReplaceUserFile(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts,
                     int* error = nullptr);

// False, with the errno in `error`, when a file stands at `path` that the user may not write (see above) or a
// folder stands there: a replacement would be refused.
bool MayReplaceUserFile(const std::string& path, int* error = nullptr);

}  // namespace sys

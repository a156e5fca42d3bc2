#include "platform/sys/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/sys/paths.h"

namespace sys {

namespace {

constexpr size_t kChunk = 1u << 20;

bool WriteAllAt(int fd, const uint8_t* data, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
    offset += static_cast<uint64_t>(written);
  }
  return true;
}

bool ReadAllAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the input ended early
      return false;
    }
    data += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

constexpr std::string_view kTempMark = ".tarnwick-";
constexpr size_t kTempRandom = 6;
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A temporary file nobody has touched for this long, and that no writer holds, was left by a write that died.
constexpr time_t kStaleSeconds = 30;

// A new file `prefix` + six random letters or digits in the folder `dir` (AT_FDCWD: `prefix` is a path), created
// exclusively with `mode` (less the umask, which the kernel applies) and locked while it is open, so that a
// cleanup of leftovers knows it is being written; -1 on failure (errno kept).
int MakeUnique(int dir, const std::string& prefix, std::string& made, mode_t mode) {
  std::string name = prefix + std::string(kTempRandom, 'X');
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[kTempRandom];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      if (errno == EINTR) continue;
      return -1;
    }
    for (size_t i = 0; i < sizeof random; ++i) {
      name[prefix.size() + i] = kTempLetters[random[i] % (sizeof kTempLetters - 1)];
    }
    const int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
      made = name;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The temporary file for `leaf` in `dir`, whose path starts with `folder`: ".LEAF.tarnwick-XXXXXX", or
// ".tarnwick-XXXXXX" when a name that long would not fit the folder.
int MakeTemporary(int dir, const std::string& folder, const std::string& leaf, std::string& made, mode_t mode) {
  const int fd = MakeUnique(dir, folder + "." + leaf + std::string(kTempMark), made, mode);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  return MakeUnique(dir, folder + std::string(kTempMark), made, mode);
}

int MakeTemporaryBeside(const std::string& target, std::string& made, mode_t mode) {
  return MakeTemporary(AT_FDCWD, FolderOf(target), FileNameOf(target), made, mode);
}

// True for a name MakeTemporary makes: hidden, ending with ".tarnwick-" and six letters or digits.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < kTempMark.size() + kTempRandom || name[0] != '.') return false;
  const size_t random = name.size() - kTempRandom;
  return name.substr(random - kTempMark.size(), kTempMark.size()) == kTempMark &&
         name.substr(random).find_first_not_of(kTempLetters) == std::string_view::npos;
}

// Removes from `folder` the temporary files of writes that died part way (a killed save): plain files of this
// user named as MakeTemporary names them, untouched for kStaleSeconds and not locked by a writer. Anything else,
// whatever its name, stays.
void RemoveStaleTemporaries(const std::string& folder) {
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* list = fdopendir(dir);
  if (!list) {
    close(dir);
    return;
  }
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(list)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat st{};
    if (fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;  // only plain files of this user
    if (now - st.st_mtime < kStaleSeconds) continue;                 // may be a write that has just begun
    const int fd = openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held{};
    // A writer that is alive holds the lock; the file must still be the one looked at.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_dev == st.st_dev &&
        held.st_ino == st.st_ino) {
      unlinkat(dir, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(list);
}

// The file a user's target names: the target itself, or the file a symbolic link at it points to.
std::string ResolvedTarget(const std::string& target) {
  struct stat st{};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = realpath(target.c_str(), nullptr)) {
      std::string out = resolved;
      std::free(resolved);
      return out;
    }
  }
  return target;
}

// 0 when the file `st` describes may be replaced by this user, else the errno of the refusal.
int ReplaceRefusal(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;  // a folder is never replaced by a file
  // A file without any write bit is read-only to everyone, root included, as it is to the system the files come
  // from; otherwise the user's own rights decide.
  if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return EACCES;
  return 0;
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);  // makes the rename itself durable; the new file is in place either way
    close(dir);
  }
}

}  // namespace

// ---- shared ---------------------------------------------------------------------------------------------------

CFileWriter::~CFileWriter() {
  if (m_fd >= 0) close(m_fd);
  if (m_dir >= 0) close(m_dir);
}

bool CFileWriter::CloseAndRename(std::string& temp, const std::string& target) {
  const bool closed = close(m_fd) == 0;
  m_fd = -1;
  if (!closed) Fail(errno);
  if (Failed()) return false;
  if (renameat(m_dir, temp.c_str(), m_dir, target.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  temp.clear();
  return true;
}

void CFileWriter::Fail(int error) {
  if (m_nError == 0) m_nError = error != 0 ? error : EIO;
}

bool CFileWriter::Write(const void* data, size_t size) {
  if (m_fd < 0 || Failed()) return false;
  if (!WriteAllAt(m_fd, static_cast<const uint8_t*>(data), size, m_nWritten)) {
    Fail(errno);
    return false;
  }
  m_nWritten += size;
  return true;
}

bool CFileWriter::CopyFrom(int fd, uint64_t offset, uint64_t count) {
  if (m_fd < 0 || Failed()) return false;
  bool kernelCopy = true;
  std::vector<uint8_t> buffer;
  while (count > 0) {
    const size_t step = count < kChunk ? static_cast<size_t>(count) : kChunk;
    ssize_t got = 0;
    if (kernelCopy) {
      loff_t from = static_cast<loff_t>(offset), to = static_cast<loff_t>(m_nWritten);
      got = copy_file_range(fd, &from, m_fd, &to, step, 0);
      if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernelCopy = false;  // file systems or kernels that cannot: copy through memory
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kChunk);
      got = pread(fd, buffer.data(), step, static_cast<off_t>(offset));
      if (got > 0 && !WriteAllAt(m_fd, buffer.data(), static_cast<size_t>(got), m_nWritten)) got = -1;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Fail(got == 0 ? EIO : errno);
      return false;
    }
    offset += static_cast<uint64_t>(got);
    count -= static_cast<uint64_t>(got);
    m_nWritten += static_cast<uint64_t>(got);
  }
  return true;
}

// ---- an output file of an export ------------------------------------------------------------------------------

CExportFile::CExportFile(const std::string& target) {
  if (target.empty() || target.back() == '/') {
    Fail(EISDIR);
    return;
  }
  m_dir = OpenFolderOf(target, false, m_target);
  if (m_dir < 0) {
    Fail(errno);
    return;
  }
  struct stat st{};
  if (fstatat(m_dir, m_target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    Fail(EISDIR);
    return;
  }
  m_fd = MakeTemporary(m_dir, "", m_target, m_temp, 0666);  // the new file's mode is 0666 less the umask
  if (m_fd < 0) Fail(errno);
}

CExportFile::~CExportFile() {
  if (!m_temp.empty()) unlinkat(m_dir, m_temp.c_str(), 0);
}

bool CExportFile::Commit() {
  if (m_fd < 0) return false;
  // rename() replaces a link at the target by the file; it never writes through it.
  return CloseAndRename(m_temp, m_target);
}

bool WriteExportFile(const std::string& path, std::span<const uint8_t> bytes, int* error) {
  CExportFile out(path);
  const bool written = out.Write(bytes.data(), bytes.size()) && out.Commit();
  if (error) *error = out.Error();
  return written;
}

int AppendExportFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::string leaf;
  const int dir = OpenFolderOf(path, false, leaf);
  if (dir < 0) return -1;
  // O_NOFOLLOW: a link planted at the path is not written through; O_NONBLOCK: a FIFO there does not block.
  const int fd = openat(dir, leaf.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  close(dir);
  if (fd < 0) {
    if (errno != ENOENT) return -1;
    CExportFile out(path);
    if (!out.Opened()) return -1;
    return out.Write(bytes.data(), bytes.size()) && out.Commit() ? 1 : 0;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const uint64_t before = static_cast<uint64_t>(st.st_size);
  bool written = WriteAllAt(fd, bytes.data(), bytes.size(), before);
  if (!written && ftruncate(fd, static_cast<off_t>(before)) != 0) {
    // The file keeps a part of the append; it is reported as not written all the same.
  }
  written = close(fd) == 0 && written;
  return written ? 1 : 0;
}

bool CopyExportFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  bool copied = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  if (copied) {
    CExportFile out(to);
    copied = out.CopyFrom(in, 0, static_cast<uint64_t>(st.st_size)) && out.Commit();
  }
  close(in);
  return copied;
}

bool RemoveExportFile(const std::string& path, int* error) {
  std::string leaf;
  const int dir = OpenFolderOf(path, false, leaf);
  bool removed = dir >= 0;
  if (removed) {
    struct stat st{};
    removed = fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
              unlinkat(dir, leaf.c_str(), 0) == 0;
    if (removed) errno = 0;
  }
  const int failure = errno;
  if (dir >= 0) close(dir);
  if (error) *error = removed ? 0 : (failure != 0 ? failure : EISDIR);
  return removed;
}

// ---- the replacement of the user's movie ------------------------------------------------------------------------

CUserFileReplacement::CUserFileReplacement(const std::string& target, uint64_t size) : m_nSize(size) {
  m_target = ResolvedTarget(target);
  if (m_target.empty() || m_target.back() == '/') {
    Fail(EISDIR);
    return;
  }
  struct stat st{};
  const bool exists = stat(m_target.c_str(), &st) == 0;
  if (exists) {
    if (const int refusal = ReplaceRefusal(m_target, st)) {
      Fail(refusal);
      return;
    }
  }
  RemoveStaleTemporaries(FolderOf(m_target));
  // A new file gets 0666 less the umask from the kernel itself; a replaced one keeps the target's mode.
  m_fd = MakeTemporaryBeside(m_target, m_temp, exists ? 0600 : 0666);
  if (m_fd < 0) {
    const int error = errno;
    // A folder that takes no new file, holding a plain file the user may write: the file is written in place.
    if (exists && S_ISREG(st.st_mode) && (error == EACCES || error == EPERM)) {
      if (!OpenInPlace()) Fail(errno);
      return;
    }
    Fail(error);
    return;
  }
  if (exists) fchmod(m_fd, st.st_mode & 07777);
  if (size > 0) {
    if (const int error = posix_fallocate(m_fd, 0, static_cast<off_t>(size))) {
      Fail(error);  // no room: refused before the first byte
      close(m_fd);
      m_fd = -1;
    }
  }
}

bool CUserFileReplacement::OpenInPlace() {
  const int fd = open(m_target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // The original's bytes, to be written back should the new ones not all go in.
  try {
    m_vecOriginal.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    close(fd);
    errno = ENOMEM;
    return false;
  }
  if (!ReadAllAt(fd, m_vecOriginal.data(), m_vecOriginal.size(), 0)) {
    close(fd);
    return false;
  }
  // Room for the part of the new file beyond the original's end.
  if (m_nSize > m_vecOriginal.size()) {
    if (const int error = posix_fallocate(fd, 0, static_cast<off_t>(m_nSize))) {
      if (ftruncate(fd, static_cast<off_t>(m_vecOriginal.size())) != 0) {
        // Only zeros were added after the original's end, if anything.
      }
      close(fd);
      errno = error;
      return false;
    }
  }
  m_fd = fd;
  m_bInPlace = true;
  return true;
}

void CUserFileReplacement::RestoreInPlace() {
  if (WriteAllAt(m_fd, m_vecOriginal.data(), m_vecOriginal.size(), 0) &&
      ftruncate(m_fd, static_cast<off_t>(m_vecOriginal.size())) == 0) {
    fsync(m_fd);
  }
}

CUserFileReplacement::~CUserFileReplacement() {
  if (m_bInPlace && m_fd >= 0) RestoreInPlace();
  if (!m_temp.empty()) unlink(m_temp.c_str());
}

bool CUserFileReplacement::CopyFrom(int fd, uint64_t offset, uint64_t count) {
  if (m_bInPlace && m_fd >= 0) {
    struct stat in{}, out{};
    if (fstat(fd, &in) == 0 && fstat(m_fd, &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      // The input is the target itself, which the new bytes overwrite: its bytes come from the kept original.
      if (offset > m_vecOriginal.size() || count > m_vecOriginal.size() - offset) {
        Fail(EIO);
        return false;
      }
      return Write(m_vecOriginal.data() + offset, static_cast<size_t>(count));
    }
  }
  return CFileWriter::CopyFrom(fd, offset, count);
}

bool CUserFileReplacement::Commit() {
  if (m_fd < 0) return false;
  if (m_bInPlace) {
    if (!Failed() && (ftruncate(m_fd, static_cast<off_t>(m_nWritten)) != 0 || fsync(m_fd) != 0)) Fail(errno);
    if (Failed()) RestoreInPlace();
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    return closed && !Failed();
  }
  // A file shorter than the room reserved for it ends where its bytes end.
  if (!Failed() && m_nWritten < m_nSize && ftruncate(m_fd, static_cast<off_t>(m_nWritten)) != 0) Fail(errno);
  if (!Failed() && fsync(m_fd) != 0) Fail(errno);
  if (!CloseAndRename(m_temp, m_target)) return false;
  SyncFolderOf(m_target);
  return true;
}

bool ReplaceUserFile(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts, int* error) {
  uint64_t size = 0;
  for (const std::span<const uint8_t>& part : parts) size += part.size();
  CUserFileReplacement out(path, size);
  bool written = out.Opened();
  for (const std::span<const uint8_t>& part : parts) written = written && out.Write(part.data(), part.size());
  written = written && out.Commit();
  if (error) *error = out.Error();
  return written;
}

bool MayReplaceUserFile(const std::string& path, int* error) {
  const std::string target = ResolvedTarget(path);
  struct stat st{};
  const int refusal = stat(target.c_str(), &st) == 0 ? ReplaceRefusal(target, st) : 0;
  if (error) *error = refusal;
  return refusal == 0;
}

}  // namespace sys

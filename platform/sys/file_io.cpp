#include "platform/sys/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sys/paths.h"

namespace sys {

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A new file `prefix` + six random letters or digits, created exclusively with `mode` (less the umask, which the
// kernel applies); -1 on failure (errno kept).
int MakeUnique(const std::string& prefix, std::string& made, mode_t mode = 0600) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = prefix + "XXXXXX";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      if (errno == EINTR) continue;
      return -1;
    }
    for (size_t i = 0; i < sizeof random; ++i) name[prefix.size() + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      made = name;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The file a target names: the target itself, or the file a symbolic link at it points to.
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

}  // namespace

CFileReplacement::CFileReplacement(const std::string& target) {
  m_target = ResolvedTarget(target);
  if (m_target.empty() || m_target.back() == '/') {
    m_nCreateError = EISDIR;
    return;
  }
  struct stat st{};
  const bool exists = stat(m_target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    m_nCreateError = EISDIR;  // a folder is never replaced by a file
    return;
  }
  // A new file gets 0666 less the umask from the kernel itself; a replaced one keeps the target's mode.
  m_fd = MakeUnique(FolderOf(m_target) + "." + FileNameOf(m_target) + ".tarnwick-", m_temp, exists ? 0600 : 0666);
  if (m_fd < 0) {
    m_nCreateError = errno;
    return;
  }
  if (exists) fchmod(m_fd, st.st_mode & 07777);
}

CFileReplacement::~CFileReplacement() {
  if (m_fd >= 0) close(m_fd);
  if (!m_temp.empty()) unlink(m_temp.c_str());
}

bool CFileReplacement::Write(const void* data, size_t size) {
  if (m_fd < 0 || m_bFailed) return false;
  if (!WriteAll(m_fd, static_cast<const uint8_t*>(data), size)) m_bFailed = true;
  return !m_bFailed;
}

bool CFileReplacement::CopyFrom(int fd, uint64_t offset, uint64_t count) {
  constexpr size_t kChunk = 1u << 20;
  if (m_fd < 0 || m_bFailed) return false;
  bool kernelCopy = true;
  std::vector<uint8_t> buffer;
  while (count > 0) {
    const size_t step = count < kChunk ? static_cast<size_t>(count) : kChunk;
    ssize_t got = 0;
    if (kernelCopy) {
      loff_t from = static_cast<loff_t>(offset);
      got = copy_file_range(fd, &from, m_fd, nullptr, step, 0);
      if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernelCopy = false;  // file systems or kernels that cannot: copy through memory
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kChunk);
      got = pread(fd, buffer.data(), step, static_cast<off_t>(offset));
      if (got > 0 && !WriteAll(m_fd, buffer.data(), static_cast<size_t>(got))) got = -1;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      m_bFailed = true;
      return false;
    }
    offset += static_cast<uint64_t>(got);
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

bool CFileReplacement::Commit() {
  if (m_fd < 0) return false;
  bool ok = !m_bFailed && fsync(m_fd) == 0;
  ok = (close(m_fd) == 0) && ok;
  m_fd = -1;
  if (!ok || rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
  m_temp.clear();
  std::string folder = FolderOf(m_target);
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);  // make the rename itself durable; the new file is in place either way
    close(dir);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  CFileReplacement out(path);
  return out.Write(bytes.data(), bytes.size()) && out.Commit();
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  CFileReplacement out(to);
  bool ok = out.Opened();
  std::vector<uint8_t> buffer(1u << 16);
  while (ok) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = out.Write(buffer.data(), static_cast<size_t>(got));
  }
  close(in);
  return ok && out.Commit();
}

bool OnlyFileIsWritable(const std::string& path) {
  const std::string target = ResolvedTarget(path);
  if (!IsFile(target) || access(target.c_str(), W_OK) != 0) return false;
  const std::string folder = FolderOf(target);
  return access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

bool OverwriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes, std::string& keptCopy) {
  keptCopy.clear();
  std::string base;
  if (const char* env = std::getenv("TMPDIR"); env != nullptr && env[0] != '\0') base = env;
  else base = "/tmp";
  if (base.back() != '/') base += '/';
  std::string copy;
  const int copyFd = MakeUnique(base + FileNameOf(path) + ".tarnwick-", copy);
  if (copyFd < 0) return false;
  bool ok = WriteAll(copyFd, bytes.data(), bytes.size()) && fsync(copyFd) == 0;
  ok = close(copyFd) == 0 && ok;
  if (!ok) {
    unlink(copy.c_str());
    return false;
  }
  const int fd = open(ResolvedTarget(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    unlink(copy.c_str());  // the file was not touched
    return false;
  }
  bool written = WriteAll(fd, bytes.data(), bytes.size()) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
                 fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (written) {
    unlink(copy.c_str());
  } else {
    keptCopy = copy;
  }
  return written;
}

}  // namespace sys

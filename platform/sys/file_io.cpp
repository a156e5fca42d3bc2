#include "platform/sys/file_io.h"

#include <fcntl.h>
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

// The process's umask, read without changing it (umask() itself would race with other threads).
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  return 022;
}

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

// A new file beside the target that replaces it on Commit(); without a commit it is removed again.
class CReplacement {
 public:
  explicit CReplacement(const std::string& target) {
    m_target = target;
    struct stat st{};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // Replace the file the link points to, not the link.
      if (char* resolved = realpath(target.c_str(), nullptr)) {
        m_target = resolved;
        std::free(resolved);
      }
    }
    std::string folder = FolderOf(m_target);
    std::string name = folder + "." + FileNameOf(m_target) + ".tarnwick-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    m_fd = mkstemp(pattern.data());
    if (m_fd < 0) return;
    m_temp = pattern.data();
    mode_t mode = (stat(m_target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    fchmod(m_fd, mode);
  }
  ~CReplacement() {
    if (m_fd >= 0) close(m_fd);
    if (!m_temp.empty()) unlink(m_temp.c_str());
  }
  CReplacement(const CReplacement&) = delete;
  CReplacement& operator=(const CReplacement&) = delete;

  bool Opened() const { return m_fd >= 0; }
  bool Write(const uint8_t* data, size_t size) { return m_fd >= 0 && WriteAll(m_fd, data, size); }

  bool Commit() {
    if (m_fd < 0) return false;
    bool ok = fsync(m_fd) == 0;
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

 private:
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
};

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty() || path.back() == '/') return false;
  CReplacement out(path);
  if (!out.Opened() || !out.Write(bytes.data(), bytes.size())) return false;
  return out.Commit();
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
  if (to.empty() || to.back() == '/') return false;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  CReplacement out(to);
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

}  // namespace sys

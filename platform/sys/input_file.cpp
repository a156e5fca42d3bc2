#include "platform/sys/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace sys {

CInputFile::CInputFile(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Between the test and the open the name may come to stand for something else: the open must not wait, and
  // the descriptor is tested again.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return;
  }
  m_fd = fd;
  m_nSize = static_cast<uint64_t>(st.st_size);
}

CInputFile::~CInputFile() {
  if (m_fd >= 0) close(m_fd);
}

bool CInputFile::ReadAt(uint64_t offset, void* out, size_t count, size_t* got) const {
  auto* to = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (m_fd >= 0 && done < count && offset <= static_cast<uint64_t>(INT64_MAX)) {
    const ssize_t n = pread(m_fd, to + done, count - done, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  if (got) *got = done;
  return done == count;
}

}  // namespace sys

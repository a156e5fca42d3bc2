// A file read by position: a movie, a projector, a player stub.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// Opens only a regular file. The path is tested before the open, and the open itself does not wait (O_NONBLOCK,
// cleared once the descriptor is known to be a regular file), so a FIFO, a device or a socket under a movie's name
// is refused at once rather than waited on for a writer that never comes.
class CInputFile {
 public:
  explicit CInputFile(const std::string& path);
  ~CInputFile();
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  bool Opened() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  uint64_t Size() const { return m_nSize; }

  // Reads `count` bytes at `offset`. True when all of them came; `got`, when given, says how many did.
  bool ReadAt(uint64_t offset, void* out, size_t count, size_t* got = nullptr) const;

 private:
  int m_fd = -1;
  uint64_t m_nSize = 0;
};

}  // namespace sys

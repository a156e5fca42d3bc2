// What the tests of failed writes set up: a small disk that fills, and an unprivileged user to run a program as.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace testing_support {

// A tmpfs of 64 KiB mounted on a folder of its own for as long as the object lives. Path() (with its trailing '/')
// is empty when this process may not mount one: only root may, and only where mounting is allowed.
class CSmallDisk {
 public:
  CSmallDisk();
  ~CSmallDisk();
  CSmallDisk(const CSmallDisk&) = delete;
  CSmallDisk& operator=(const CSmallDisk&) = delete;

  const std::string& Path() const { return m_strPath; }
  size_t Free() const;
  // Fills the disk with the file ".filler" until fewer than `left` bytes are free; Unfill() removes it.
  void FillUpTo(size_t left);
  void Unfill();

 private:
  std::string m_strMountPoint;
  std::string m_strPath;
};

// The unprivileged user the tests run programs as when they run as root (root writes anywhere).
inline constexpr unsigned kUnprivilegedId = 65534;

// `program` with `args` and TMPDIR set to `tempFolder`; with `unprivileged`, as the unprivileged user (through
// setpriv when this process is root, else as itself).
ProgramRun RunWithTempFolder(const std::string& program, const std::vector<std::string>& args,
                             const std::string& tempFolder, bool unprivileged = false);
// True when the unprivileged user can run `program` (its folders are open to everyone) through setpriv; false when
// this process is no root, or setpriv cannot run it.
bool CanRunUnprivileged(const std::string& program);

}  // namespace testing_support

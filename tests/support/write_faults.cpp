/*
 * Sets up the conditions for tests of failed writes. CSmallDisk mounts a 64 KiB tmpfs on a fresh
 * folder when this process is root, and FillUpTo pads it with a filler file until little space is
 * left. RunWithTempFolder and CanRunUnprivileged start programs through env, and through setpriv
 * as kUnprivilegedId when root.
 */
#include "tests/support/write_faults.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testing_support {

CSmallDisk::CSmallDisk() {
  // For a non-root process both paths stay empty and the destructor does nothing.
  if (geteuid() != 0) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwick-disk-XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  // The mount point is kept even when mounting fails, so the destructor still removes the folder;
  // m_strPath is set only on success.
  m_strMountPoint = pattern;
  if (mount("tmpfs", pattern.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) m_strPath = pattern + "/";
}

CSmallDisk::~CSmallDisk() {
  // MNT_DETACH unmounts even while files on the disk are still open.
  if (!m_strPath.empty()) umount2(m_strMountPoint.c_str(), MNT_DETACH);
  if (!m_strMountPoint.empty()) rmdir(m_strMountPoint.c_str());
}

size_t CSmallDisk::Free() const {
  std::error_code ignored;
  // On an error this overload reports every count as uintmax_t(-1), so FillUpTo then stops only
  // when a write fails.
  return static_cast<size_t>(std::filesystem::space(m_strPath, ignored).available);
}

void CSmallDisk::FillUpTo(size_t left) {
  const int fd = open((m_strPath + ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(1024, 'f');
  // Writes 1 KiB blocks: with left = 4096 it stops once fewer than 4096 bytes are free, or when a
  // write fails because the disk is full.
  while (Free() >= left && write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

void CSmallDisk::Unfill() { unlink((m_strPath + ".filler").c_str()); }

ProgramRun RunWithTempFolder(const std::string& program, const std::vector<std::string>& args,
                             const std::string& tempFolder, bool unprivileged) {
  std::vector<std::string> line = {"TMPDIR=" + tempFolder, program};
  line.insert(line.end(), args.begin(), args.end());
  // env sets TMPDIR for the program alone; without `unprivileged`, or when not root, the program
  // runs as this process.
  if (!unprivileged || geteuid() != 0) return RunProgram("/usr/bin/env", line);
  const std::string id = std::to_string(kUnprivilegedId);
  // The line becomes setpriv with these options, then /usr/bin/env TMPDIR=... program args.
  line.insert(line.begin(), {"--reuid=" + id, "--regid=" + id, "--clear-groups", "/usr/bin/env"});
  return RunProgram("/usr/bin/setpriv", line);
}

bool CanRunUnprivileged(const std::string& program) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) return false;
  const std::string id = std::to_string(kUnprivilegedId);
  // test -x runs as the unprivileged user, so its exit code 0 means that user can reach and
  // execute the program.
  return RunProgram("/usr/bin/setpriv", {"--reuid=" + id, "--regid=" + id, "--clear-groups", "/usr/bin/test", "-x",
                                         program}, false)
             .exitCode == 0;
}

}  // namespace testing_support

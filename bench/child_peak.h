// The peak memory a piece of work takes, measured in a child process of its own so that what the benchmark did
// before does not count.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench_support {

// A "Vm...:" field of /proc/self/status in kilobytes, or -1.
inline long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// Runs `run` in a child process. `run` gets a function to call once its set-up (a load, a parse) is done: the
// memory freed so far goes back to the system (or the work would reuse it unseen) and the high-water mark
// restarts there. Returns the kilobytes the rest of `run` took at its peak, or -1 when nothing was measured.
template <typename Run>
long ChildPeakKilobytes(Run run) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    long before = -1;
    run([&before] {
      malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5";
      before = StatusKilobytes("VmRSS:");
    });
    const long peak = before < 0 ? -1 : StatusKilobytes("VmHWM:") - before;
    (void)!write(fds[1], &peak, sizeof peak);
    _exit(0);
  }
  close(fds[1]);
  long peak = -1;
  if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return peak;
}

}  // namespace bench_support

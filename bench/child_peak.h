// The peak memory a piece of work takes, measured in a child process of its own so that what the benchmark did
// before does not count.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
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

// Runs `measure` in a child process and hands back the value it returns, or `failed` when the child gave none.
template <typename T, typename Measure>
T InChild(Measure measure, T failed) {
  int fds[2];
  if (pipe(fds) != 0) return failed;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return failed;
  }
  if (child == 0) {
    close(fds[0]);
    const T value = measure();
    (void)!write(fds[1], &value, sizeof value);
    _exit(0);
  }
  close(fds[1]);
  T value = failed;
  if (read(fds[0], &value, sizeof value) != sizeof value) value = failed;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return value;
}

// Runs `run` in a child process. `run` gets a function to call once its set-up (a load, a parse) is done: the
// memory freed so far goes back to the system (or the work would reuse it unseen) and the high-water mark
// restarts there. Returns the kilobytes the rest of `run` took at its peak, or -1 when nothing was measured.
template <typename Run>
long ChildPeakKilobytes(Run run) {
  return InChild<long>(
      [&run] {
        long before = -1;
        run([&before] {
          malloc_trim(0);
          std::ofstream("/proc/self/clear_refs") << "5";
          before = StatusKilobytes("VmRSS:");
        });
        return before < 0 ? -1 : StatusKilobytes("VmHWM:") - before;
      },
      -1);
}

// Runs `run` in a child process of its own and returns the processor seconds it took there (every thread of
// the child, kernel time included), or -1. A busy machine slows the clock on the wall, not this one.
template <typename Run>
double ChildSeconds(Run run) {
  return InChild<double>(
      [&run] {
        auto now = [] {
          timespec t{};
          clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
          return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
        };
        const double start = now();
        run();
        return now() - start;
      },
      -1.0);
}

}  // namespace bench_support

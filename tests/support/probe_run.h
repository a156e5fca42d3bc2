// Running swfprobe as a user does, in a child process: its exit code, its output and its peak memory.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProbeRun {
  int exitCode = -1;  // -1 when it did not exit by itself (a signal, the watchdog)
  std::string output;
  long maxRssKb = 0;
};

// Runs `probe` with the arguments. The standard output is captured, or thrown away when `keepOutput` is false;
// a run that lasts longer than `watchdogSeconds` (0: no limit) is killed.
ProbeRun RunProbe(const std::string& probe, const std::vector<std::string>& args, bool keepOutput = true,
                  unsigned watchdogSeconds = 0);

}  // namespace testing_support

// Runs swfprobe as a user does, in a child process: its standard output, how it ended, its time and peak memory.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProbeLimits {
  long addressSpaceMb = 0;  // RLIMIT_AS of the child; 0: none
  int seconds = 0;          // the child is killed after this long; 0: never
};

struct ProbeRun {
  int exitCode = -1;  // -1 when it did not exit by itself
  int signal = 0;     // the signal that ended it, if one did
  std::string output;
  long maxRssKb = 0;
  double seconds = 0;
};

ProbeRun RunProbe(const std::string& probe, const std::vector<std::string>& args, const ProbeLimits& limits = {});

}  // namespace testing_support

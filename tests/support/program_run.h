// Processes and threads as a test sees them: a program of the build run as a user runs it, and the threads of this
// process.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;   // -1 when it did not exit by itself (a signal, the watchdog)
  std::string output;  // its standard output
  long maxRssKb = 0;   // its peak resident size
};

// Runs `program` with `args` (the environment is inherited) and waits for it. The standard output is captured, or
// thrown away when `keepOutput` is false; a run that lasts longer than `watchdogSeconds` (0: no limit) is killed.
// `addressSpaceMb` (0: none) limits the program's address space (RLIMIT_AS), so that its allocations fail.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, bool keepOutput = true,
                      unsigned watchdogSeconds = 0, long addressSpaceMb = 0);

// The number of threads of this process that carry the name (as pthread_setname_np gave it).
int ThreadsNamed(const std::string& name);
// True once no thread of this process carries any of the names; false when some still do after a minute. A thread
// leaves /proc a moment after its join has returned, so a test that has just joined threads waits for their names
// to go rather than counting them once.
bool NoThreadNamed(const std::vector<std::string>& names);

}  // namespace testing_support

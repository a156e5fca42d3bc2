/*
 * Runs the probe in a forked child whose standard output is a pipe back to this process. The child
 * can be given an address-space limit and an alarm before exec. The parent reads the pipe to its
 * end, then uses wait4 for the exit status, signal and peak memory, and times the run from before
 * the fork.
 */
#include "tests/support/probe_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

ProbeRun RunProbe(const std::string& probe, const std::vector<std::string>& args, const ProbeLimits& limits) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Both pipe descriptors are closed after the dup, so the parent's read sees end of file once
    // the child's output is closed.
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (limits.addressSpaceMb > 0) {
      // Megabytes shifted by 20 give bytes, e.g. 512 becomes 536870912; soft and hard limits are
      // equal, so the child cannot raise its own.
      const rlim_t bytes = static_cast<rlim_t>(limits.addressSpaceMb) << 20;
      const rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (limits.seconds > 0) alarm(static_cast<unsigned>(limits.seconds));
    std::vector<char*> argv = {const_cast<char*>(probe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so `probe` must be a path; 127 is what a test sees when the exec
    // fails.
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ProbeRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal, the alarm's SIGALRM among them, gets exitCode -1 and its signal
  // number.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

}  // namespace testing_support

/*
 * Runs a program of the build in a forked child, with its standard output either piped back or
 * sent to /dev/null, an optional alarm and an optional address-space limit. It collects the
 * output, exit code and peak memory with wait4. It also counts this process's threads by name by
 * reading each task's comm file under /proc/self/task. NoThreadNamed repeats that count until it
 * reaches zero or a minute passes.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testing_support {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, bool keepOutput,
                      unsigned watchdogSeconds, long addressSpaceMb) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Without kept output the child writes to /dev/null, and the parent's read loop ends as soon
    // as the child closes its copy of the pipe.
    const int out = keepOutput ? pipeFds[1] : open("/dev/null", O_WRONLY);
    dup2(out, 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (watchdogSeconds) alarm(watchdogSeconds);
    if (addressSpaceMb > 0) {
      const rlim_t bytes = static_cast<rlim_t>(addressSpaceMb) << 20;
      const rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH, so `program` may be a bare name; exit code 127 means the exec itself
    // failed.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ProgramRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // A run killed by the watchdog's SIGALRM or any other signal reports -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

int ThreadsNamed(const std::string& name) {
  int count = 0;
  std::error_code ec;
  // With the error code a missing /proc gives no throw and a count of 0.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::string comm;
    // A task that has left by now yields an empty line, which matches no non-empty name.
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++count;
  }
  return count;
}

bool NoThreadNamed(const std::vector<std::string>& names) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    int count = 0;
    for (const std::string& name : names) count += ThreadsNamed(name);
    if (count == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testing_support

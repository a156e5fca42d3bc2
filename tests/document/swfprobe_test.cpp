// swfprobe as a user runs it: its output, its exit code, and the memory a lying file can make it take.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

struct ProbeRun {
  int exitCode = -1;
  std::string output;
  long maxRssKb = 0;
};

// Runs swfprobe with the arguments; captures its standard output and its peak resident size.
ProbeRun Probe(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv = {const_cast<char*>(TARNWICK_SWFPROBE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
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
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

Bytes SmallMovie() { return Movie({Tag(9, {1, 2, 3}), Tag(77, Bytes(6, 0)), Tag(1, {}), Tag(0, {})}); }

TEST(Swfprobe, PrintsHeaderAndTags) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", SmallMovie());
  ProbeRun info = Probe({"info", path});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.output.find("version=10\n"), std::string::npos);
  EXPECT_NE(info.output.find("xmax=550\n"), std::string::npos);
  EXPECT_NE(info.output.find("red=1\n"), std::string::npos);
  ProbeRun tags = Probe({"tags", path});
  EXPECT_EQ(tags.exitCode, 0);
  EXPECT_NE(tags.output.find("0 0 9 SetBackgroundColor short 3 21\n"), std::string::npos);
  EXPECT_NE(tags.output.find("3 0 0 End short 0 36\n"), std::string::npos);
}

TEST(Swfprobe, ReportsRefusedFilesAndFailsSaves) {
  CTempFolder folder;
  Bytes zws = SmallMovie();
  zws[0] = 'Z';
  ProbeRun run = Probe({"tags", folder.Write("z.swf", zws)});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("error 17\n"), std::string::npos);
  run = Probe({"tags", "--exe", folder.Write("p.exe", Projector(Bytes(64, 0), SmallMovie()))});
  EXPECT_EQ(run.exitCode, 0);
  run = Probe({"save", folder.Write("m.swf", SmallMovie()), "/nonexistent-folder/out.swf"});
  EXPECT_NE(run.exitCode, 0);
}

TEST(Swfprobe, LyingLengthsCostNoMemory) {
  CTempFolder folder;
  const long baseline = Probe({"tags", folder.Write("ok.swf", SmallMovie())}).maxRssKb;
  Bytes tiny = SmallMovie();
  tiny.resize(40, 0);  // a 40-byte file
  for (uint32_t length : {0xFFFFFFF0u, 0x3FFFFFF0u, 0x10000000u}) {
    for (char signature : {'F', 'C'}) {
      Bytes lying = tiny;
      lying[0] = static_cast<uint8_t>(signature);
      for (int i = 0; i < 4; ++i) lying[4 + i] = static_cast<uint8_t>(length >> (8 * i));
      const ProbeRun run = Probe({"tags", folder.Write("lying.swf", lying)});
      EXPECT_LT(run.maxRssKb, baseline + 8 * 1024) << signature << " " << length;
    }
  }
}

}  // namespace

// swfprobe as a user runs it: its output, its exit code, and the memory a lying file can make it take.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;

// Runs swfprobe with the arguments; captures its standard output and its peak resident size.
ProgramRun Probe(const std::vector<std::string>& args) { return RunProgram(TARNWICK_SWFPROBE, args); }

// Four tags with codes 9, 77, 1 and 0, with 3, 6, 0 and 0 body bytes. The tag 9 body 1, 2, 3 is
// what info prints as red=1.
Bytes SmallMovie() { return Movie({Tag(9, {1, 2, 3}), Tag(77, Bytes(6, 0)), Tag(1, {}), Tag(0, {})}); }

// info must report the header fields, and tags must list the first and last tags; both exit 0.
TEST(Swfprobe, PrintsHeaderAndTags) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", SmallMovie());
  ProgramRun info = Probe({"info", path});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.output.find("version=10\n"), std::string::npos);
  EXPECT_NE(info.output.find("xmax=550\n"), std::string::npos);
  EXPECT_NE(info.output.find("red=1\n"), std::string::npos);
  ProgramRun tags = Probe({"tags", path});
  EXPECT_EQ(tags.exitCode, 0);
  EXPECT_NE(tags.output.find("0 0 9 SetBackgroundColor short 3 21\n"), std::string::npos);
  EXPECT_NE(tags.output.find("3 0 0 End short 0 36\n"), std::string::npos);
}

// A 'Z' signature is refused with error 17 and a nonzero exit. With --exe, the movie behind a
// 64-byte projector stub still loads. A save into a folder that cannot exist must fail.
TEST(Swfprobe, ReportsRefusedFilesAndFailsSaves) {
  CTempFolder folder;
  Bytes zws = SmallMovie();
  zws[0] = 'Z';
  ProgramRun run = Probe({"tags", folder.Write("z.swf", zws)});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("error 17:"), std::string::npos);
  run = Probe({"tags", "--exe", folder.Write("p.exe", Projector(Bytes(64, 0), SmallMovie()))});
  EXPECT_EQ(run.exitCode, 0);
  run = Probe({"save", folder.Write("m.swf", SmallMovie()), "/nonexistent-folder/out.swf"});
  EXPECT_NE(run.exitCode, 0);
}

// A 40-byte file claims a huge length in header bytes 4 to 7, once with each signature. Peak
// memory must stay within 8 MiB (8 * 1024 KB) of a normal run, so the claimed length must not size
// any buffer.
TEST(Swfprobe, LyingLengthsCostNoMemory) {
  CTempFolder folder;
  const long baseline = Probe({"tags", folder.Write("ok.swf", SmallMovie())}).maxRssKb;
  Bytes tiny = SmallMovie();
  tiny.resize(40, 0);  // a 40-byte file
  for (uint32_t length : {0xFFFFFFF0u, 0x3FFFFFF0u, 0x10000000u}) {
    for (char signature : {'F', 'C'}) {
      Bytes lying = tiny;
      lying[0] = static_cast<uint8_t>(signature);
      // Writes the claimed length little-endian over header bytes 4 to 7.
      for (int i = 0; i < 4; ++i) lying[4 + i] = static_cast<uint8_t>(length >> (8 * i));
      const ProgramRun run = Probe({"tags", folder.Write("lying.swf", lying)});
      EXPECT_LT(run.maxRssKb, baseline + 8 * 1024) << signature << " " << length;
    }
  }
}

}  // namespace

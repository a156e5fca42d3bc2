// The whole-movie exports of swfprobe (export-all, the FLA rebuild, every shape as SVG, the last main frame as
// SVG) on each of the hostile movies, the crafted ones and those the fuzz targets found: each ends, exit 0, in a
// 1 GiB address space, and writes no more than a fixed multiple of what the movie's data can describe. Script
// text is bounded by the decompiler's text budget instead: each script file holds no more than one decompile of
// all the movie's bytes may make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/actionscript/print/text_budget.h"
#include "tests/support/hostile_movies.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

#if defined(TARNWICK_SANITIZED)
constexpr long kAddressSpaceMb = 0;  // the sanitizer's shadow memory needs an address space without a limit
constexpr unsigned kWatchdogSeconds = 300;
#else
constexpr long kAddressSpaceMb = 1024;
constexpr unsigned kWatchdogSeconds = 120;
#endif

// The main timeline's last frame (1 for a movie without frames or one that does not load).
uint32_t LastFrame(const Bytes& movie) {
  const Loaded loaded = LoadBytes(movie);
  return loaded.doc ? std::max<uint32_t>(loaded.doc->m_nMainFrameCount, 1) : 1;
}

struct Written {
  uint64_t bytes = 0;       // all but the script files
  uint64_t scriptMost = 0;  // the largest script file
};

Written WrittenUnder(const std::string& path) {
  Written written;
  if (fs::is_regular_file(path)) written.bytes = fs::file_size(path);
  if (!fs::is_directory(path)) return written;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".as") {
      written.scriptMost = std::max<uint64_t>(written.scriptMost, entry.file_size());
    } else {
      written.bytes += entry.file_size();
    }
  }
  return written;
}

TEST(HostileExports, WholeMovieExportsStayInBounds) {
  for (const HostileMovie& movie : HostileMovies()) {
    CTempFolder folder;
    const std::string path = folder.Write(movie.name + ".swf", movie.bytes);
    const uint32_t frames = LastFrame(movie.bytes);
    const uint64_t described = DescribedBytes(movie.bytes);
    const uint64_t scriptBound =
        std::min(CTextBudget::kCeiling, CTextBudget::kFloor + CTextBudget::kPerCodeByte * movie.bytes.size());
    fs::create_directories(folder.Path() + "svg");
    const struct {
      const char* name;
      std::vector<std::string> args;
      std::string out;
    } kRuns[] = {
        {"export-all", {"export-all", path, folder.Path() + "all"}, folder.Path() + "all"},
        {"fla", {"fla", path, folder.Path() + "fla"}, folder.Path() + "fla"},
        {"svg", {"export", path, "svg", "all", folder.Path() + "svg"}, folder.Path() + "svg"},
        {"frame", {"frame", path, "0", std::to_string(frames), folder.Path() + "frame.svg", "--svg"},
         folder.Path() + "frame.svg"},
    };
    for (const auto& run : kRuns) {
      const ProgramRun done = RunProgram(TARNWICK_SWFPROBE, run.args, true, kWatchdogSeconds, kAddressSpaceMb);
      EXPECT_EQ(done.exitCode, 0) << movie.name << " " << run.name << ":\n" << done.output.substr(0, 2000);
      const Written written = WrittenUnder(run.out);
      EXPECT_LE(written.bytes, ExportBound(described)) << movie.name << " " << run.name;
      EXPECT_LE(written.scriptMost, scriptBound) << movie.name << " " << run.name;
    }
  }
}

}  // namespace

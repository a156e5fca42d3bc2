// Crafted movies whose cost once grew far beyond their size: nesting whose paths double at every level,
// thousands of placements shown in thousands of frames, scripts whose texts double at every instruction. Every
// swfprobe command finishes on them, exit 0, in bounded memory (how fast is the benchmark's business:
// bench/timeline_bench.cpp); a load that runs out of memory says so.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/document/document.h"
#include "tests/support/hostile_movies.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;

#if defined(TARNWICK_SANITIZED)
constexpr bool kMeasureMemory = false;  // the sanitizer's shadow memory and quarantine are no measure
#else
constexpr bool kMeasureMemory = true;
#endif
constexpr long kMemoryLimitKb = 200 * 1024;
// Long enough for a slow sanitizer build; an exponential walk would not end in it.
constexpr unsigned kWatchdogSeconds = 300;

const std::vector<std::string> kEveryCommand = {"info", "tags", "dump", "items", "as2", "as3", "save"};

// The commands of swfprobe on a movie (save writes beside it).
void ProbeCommands(const std::string& name, const Bytes& movie, const std::vector<std::string>& commands) {
  CTempFolder folder;
  const std::string path = folder.Write(name + ".swf", movie);
  for (const std::string& command : commands) {
    std::vector<std::string> args = {command, path};
    if (command == "save") args.push_back(folder.Path() + "/out.swf");
    const ProgramRun run = RunProgram(TARNWICK_SWFPROBE, args, false, kWatchdogSeconds);
    EXPECT_EQ(run.exitCode, 0) << name << " " << command;
    if (kMeasureMemory) {
      EXPECT_LT(run.maxRssKb, kMemoryLimitKb) << name << " " << command;
    }
  }
}

void ProbeEveryCommand(const std::string& name, const Bytes& movie) { ProbeCommands(name, movie, kEveryCommand); }

TEST(CraftedMovies, DoublingNesting) {
  ProbeEveryCommand("doubling-sprites", DoublingSpritesMovie(40));
  ProbeEveryCommand("doubling-buttons", DoublingButtonsMovie(40));
}

// 4 000 placements shown in 18 000 frames, on the main timeline and in a sprite: the frame items share one
// display list. The item listing of such a movie is 72 million lines (7 GB of text) however it is made, so it
// runs on movies of the same shape with one side smaller; the load with the whole catalogue runs on the full
// size.
TEST(CraftedMovies, ThousandsOfPlacementsInThousandsOfFrames) {
  std::vector<std::string> allButItems = kEveryCommand;
  std::erase(allButItems, "items");
  for (bool inSprite : {false, true}) {
    const std::string name = inSprite ? "sprite-frames" : "frames";
    ProbeCommands(name, StillFramesMovie(4000, 18000, inSprite), allButItems);
    ProbeCommands(name + "-fewer-frames", StillFramesMovie(4000, 20, inSprite), {"items"});
    ProbeCommands(name + "-fewer-placements", StillFramesMovie(20, 18000, inSprite), {"items"});
  }
  // A move in every frame changes one object a frame: that costs no more.
  ProbeCommands("moving-frames", StillFramesMovie(4000, 18000, false, true), {"tags"});
}

// The frame items of the full-size movie show what a frame holds.
TEST(CraftedMovies, FrameItemsOfSharedFrames) {
  Loaded loaded = LoadBytes(StillFramesMovie(4000, 18000, false, true));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const auto& frames = loaded.doc->m_Items.m_vecFrames;
  ASSERT_EQ(frames.size(), 18000u);
  for (uint32_t frame : {0u, 1u, 9000u, 17999u}) {
    const std::vector<FramePlacement> placements = frames[frame]->Placements();
    ASSERT_EQ(placements.size(), 4000u) << frame;
    EXPECT_EQ(frames[frame]->m_nItemCount, 4000u);
    EXPECT_EQ(placements[3999].m_nDepth, 4000);
    if (frame < 2) {
      EXPECT_EQ(placements[3999].m_nTranslateX, 3999);  // not moved yet
    }
    // Frame f moves depth f % 4000 + 1 to (0, f).
    if (frame > 0) {
      EXPECT_EQ(placements[frame % 4000].m_nTranslateX, 0) << frame;
      EXPECT_EQ(placements[frame % 4000].m_nTranslateY, static_cast<int32_t>(frame)) << frame;
    }
  }
}

// Scripts: texts that double with every instruction, functions and classes nested in each other.
TEST(CraftedMovies, HostileScripts) {
  for (const HostileMovie& movie : HostileMovies()) ProbeEveryCommand(movie.name, movie.bytes);
}

// A compressed movie of 300 MB, more than a 200 MB address space holds.
Bytes HugeCompressedMovie() {
  constexpr uint32_t kBody = 300u << 20;
  Bytes head = Movie({}, 10, 1);  // the file header and the movie header
  head.erase(head.begin(), head.begin() + 8);
  const uint32_t tag = kBody - static_cast<uint32_t>(head.size()) - 6;
  head.insert(head.end(), {0x3F, 0xFA});  // a long tag of code 1000, kept as its bytes
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(tag >> (8 * i)));
  Bytes out = {'C', 'W', 'S', 10};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((kBody + 8) >> (8 * i)));
  z_stream zs{};
  deflateInit(&zs, 9);
  uint8_t buffer[1 << 16];
  auto pump = [&](const uint8_t* data, size_t n, int flush) {
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = buffer;
      zs.avail_out = sizeof buffer;
      deflate(&zs, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    } while (zs.avail_out == 0);
  };
  pump(head.data(), head.size(), Z_NO_FLUSH);
  const Bytes zeros(1u << 20, 0);
  size_t fed = head.size();
  for (; fed + zeros.size() < kBody; fed += zeros.size()) pump(zeros.data(), zeros.size(), Z_NO_FLUSH);
  pump(zeros.data(), kBody - fed, Z_FINISH);
  deflateEnd(&zs);
  return out;
}

TEST(CraftedMovies, ALoadThatRunsOutOfMemorySaysSo) {
  if (!kMeasureMemory) GTEST_SKIP() << "the sanitizers need an address space without a limit";
  CTempFolder folder;
  const std::string path = folder.Write("huge.swf", HugeCompressedMovie());
  const ProgramRun run = RunProgram(TARNWICK_SWFPROBE, {"tags", path}, true, kWatchdogSeconds, 200);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("load failed: out of memory\n"), std::string::npos) << run.output;
}

}  // namespace

// Every swfprobe command on each hostile movie ends by itself within a time and memory limit, with exit 0 or a
// clear error, and a load that runs out of memory says so.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "tests/support/hostile_movies.h"
#include "tests/support/probe_run.h"

namespace {

using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Generous: a command is meant to take under a second and 200 MB; the margins keep a loaded machine (and the
// sanitizer build, which measures no memory) from failing the test.
constexpr int kSeconds = kSanitized ? 300 : 30;
constexpr long kMaxRssKb = 200 * 1024;

class HostileProbe : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileProbe, EveryCommandEndsWithinItsLimits) {
  CTempFolder folder;
  const std::string path = folder.Write("movie.swf", HostileMovieBytes(GetParam()));
  const std::vector<std::vector<std::string>> commands = {
      {"info", path}, {"tags", path}, {"save", path, folder.Path() + "/saved.swf"}, {"dump", path},
      {"items", path}, {"as2", path},  {"as3", path}};
  ProbeLimits limits;
  limits.seconds = kSeconds;
  limits.addressSpaceMb = kSanitized ? 0 : 2048;
  for (const auto& command : commands) {
    const ProbeRun run = RunProbe(TARNWICK_SWFPROBE, command, limits);
    EXPECT_EQ(run.signal, 0) << command[0];
    const bool clearError = run.exitCode == 1 && run.output.find(" failed: ") != std::string::npos;
    EXPECT_TRUE(run.exitCode == 0 || clearError) << command[0] << " exit " << run.exitCode;
    if (!kSanitized) {
      EXPECT_LE(run.maxRssKb, kMaxRssKb) << command[0];
    }
  }
}

std::vector<std::string> MovieNames() {
  std::vector<std::string> names;
  for (const HostileMovie& movie : HostileMovies()) names.push_back(movie.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(All, HostileProbe, ::testing::ValuesIn(MovieNames()),
                         [](const auto& info) { return info.param; });

// A compressed movie of 300 MB: more than a 200 MB address space holds.
Bytes HugeCompressedMovie() {
  constexpr uint32_t kBody = 300u << 20;
  Bytes head = Movie({}, 10, 1);  // the header and the movie header
  head.erase(head.begin(), head.begin() + 8);
  const uint32_t tag = kBody - static_cast<uint32_t>(head.size()) - 6;
  head.insert(head.end(), {0x3F, 0xFA});  // a long tag of code 1000: kept as its bytes
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(tag >> (8 * i)));
  z_stream zs{};
  deflateInit(&zs, 9);
  Bytes out = {'C', 'W', 'S', 10};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((kBody + 8) >> (8 * i)));
  Bytes zeros(1u << 20, 0);
  uint8_t buffer[1 << 16];
  uint64_t fed = 0;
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
  for (fed = head.size(); fed + zeros.size() < kBody; fed += zeros.size()) pump(zeros.data(), zeros.size(), Z_NO_FLUSH);
  pump(zeros.data(), static_cast<size_t>(kBody - fed), Z_FINISH);
  deflateEnd(&zs);
  return out;
}

TEST(HostileProbe, ALoadThatRunsOutOfMemorySaysSo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need an address space without a limit";
  CTempFolder folder;
  const std::string path = folder.Write("huge.swf", HugeCompressedMovie());
  ProbeLimits limits;
  limits.addressSpaceMb = 200;
  limits.seconds = kSeconds;
  const ProbeRun run = RunProbe(TARNWICK_SWFPROBE, {"tags", path}, limits);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("load failed: out of memory\n"), std::string::npos) << run.output;
}

}  // namespace

// What the commands make of outputs a hostile movie or folder asks for, run as a user runs them: a folder link planted
// inside the output tree is refused, never followed; a bitmap too large to hold twice is written a row at a time; a
// picture too large for the memory there is is refused with the reason; images that cannot be read are reported as left
// out; a file that is no movie is named as such. The memory cases run in a 1 GiB address space (without a limit under
// the sanitizers, whose shadow memory needs one).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/com/comprobe_sweep.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

#if defined(TARNWICK_SANITIZED)
constexpr long kAddressSpaceMb = 0;
constexpr unsigned kWatchdogSeconds = 600;
#else
constexpr long kAddressSpaceMb = 1024;
constexpr unsigned kWatchdogSeconds = 120;
#endif

void Put16(Bytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void PutBe32(Bytes& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A DefineBitsLossless2 of 32-bit pixels whose colour data, `width` x `height` of one opaque colour, really inflates
// to all of its rows (16 384 x 8 192: 512 MiB from a few megabytes).
Bytes HugeLosslessTag(uint16_t id, uint16_t width, uint16_t height) {
  Bytes body;
  Put16(body, id);
  body.push_back(5);
  Put16(body, width);
  Put16(body, height);
  Bytes row;
  for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {0xFF, 0x40, 0x80, 0xC0});  // opaque: a, r, g, b
  z_stream z{};
  deflateInit(&z, 1);
  Bytes chunk(1 << 16);
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      body.insert(body.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
  }
  deflateEnd(&z);
  return Tag(36, body, true);
}

// A PNG header announcing the largest picture the kit takes, 16 384 x 16 384 (1 GiB of pixels), and a few bytes of
// image data: its pixels are allocated before any row is read.
Bytes LargestPngHeader() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const Bytes& data) {
    PutBe32(png, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    PutBe32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  Bytes header;
  PutBe32(header, 16384);
  PutBe32(header, 16384);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x01, 0x01, 0x00});
  chunk("IEND", {});
  return png;
}

size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

ProgramRun Probe(const std::vector<std::string>& args) {
  return RunProgram(TARNWICK_SWFPROBE, args, true, kWatchdogSeconds, kAddressSpaceMb);
}

TEST(HostileOutputs, FolderLinksInsideTheTreeAreRefusedNotFollowed) {
  CTempFolder folder;
  const std::string movie =
      folder.Write("m.swf", Movie({LosslessTag(1, 4, 4), ShapeTag(2, Rect(0, 400, 0, 400)), Tag(1, {}), Tag(0, {})}));
  const struct {
    const char* command;
    const char* linked;  // the folder of the tree that is a link out of it
  } kCases[] = {{"export-all", "image"}, {"export-all", "shape"}, {"fla", "jsfl"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.linked);
    const std::string tree = folder.Path() + "tree", outside = folder.Path() + "outside";
    fs::remove_all(tree);
    fs::remove_all(outside);
    fs::create_directories(tree);
    fs::create_directories(outside);
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/" + c.linked).c_str()), 0);
    const ProgramRun run = Probe({c.command, movie, tree});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("error 23"), std::string::npos) << run.output;
    EXPECT_EQ(EntriesIn(outside), 0u);
    EXPECT_TRUE(fs::is_symlink(tree + "/" + c.linked));
  }
}

class HugeBitmap : public ComprobeSweep {};

// The bitmap's colour data alone takes half the address space: the BMP is written from it a row at a time, by
// swfprobe's export-all and native export and by a client's export; a PNG, which is made whole, is refused.
TEST_F(HugeBitmap, IsWrittenInRowsOrRefusedWithTheReasonNeverAborts) {
  constexpr uint16_t kWidth = 16384, kHeight = 8192;
  CTempFolder folder;
  const std::string movie =
      folder.Write("huge.swf", Movie({HugeLosslessTag(1, kWidth, kHeight), Tag(1, {}), Tag(0, {})}));
  EXPECT_LT(fs::file_size(movie), 4u << 20);  // a few megabytes of movie
  const uint64_t bmpBytes = 54 + uint64_t{kWidth} * 4 * kHeight;
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string file;
  } kRuns[] = {
      {"export-all",
       TARNWICK_SWFPROBE,
       {"export-all", movie, folder.Path() + "all"},
       folder.Path() + "all/image/image1.bmp"},
      {"native",
       TARNWICK_SWFPROBE,
       {"export", movie, "native", "all", folder.Path() + "native"},
       folder.Path() + "native/image1.bmp"},
      {"comprobe",
       TARNWICK_COMPROBE,
       {"export", "all", movie, folder.Path() + "client", "--quiet", "5"},
       folder.Path() + "client/image/image1.bmp"},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    const ProgramRun done = RunProgram(run.program, run.args, true, kWatchdogSeconds, kAddressSpaceMb);
    EXPECT_EQ(done.exitCode, 0) << done.output.substr(0, 2000);
    ASSERT_TRUE(fs::exists(run.file));
    EXPECT_EQ(fs::file_size(run.file), bmpBytes);
    std::ifstream in(run.file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(bmpBytes - 4));
    char last[4] = {};
    in.read(last, 4);
    EXPECT_EQ(std::string(last, 4), "\xC0\x80\x40\xFF");  // the top row's last pixel: blue, green, red, alpha
    fs::remove(run.file);
  }
  if (kAddressSpaceMb == 0) return;  // unbounded, the PNG is made: nothing to refuse
  const ProgramRun png = Probe({"export", movie, "native", "all", folder.Path() + "png", "--image", "png"});
  EXPECT_EQ(png.exitCode, 1);
  EXPECT_NE(png.output.find("nothing 1 out of memory"), std::string::npos) << png.output;
}

// The picture's pixels alone fill the address space: the replacement is refused with the reason, and the movie is not
// written.
TEST(HostileOutputs, APictureTooLargeForMemoryIsRefused) {
  CTempFolder folder;
  const std::string movie = folder.Write("m.swf", Movie({LosslessTag(1, 4, 4), Tag(1, {}), Tag(0, {})}));
  const std::string picture = folder.Write("large.png", LargestPngHeader());
  const ProgramRun run = Probe({"replace-image", movie, "1", picture, folder.Path() + "out.swf"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(kAddressSpaceMb ? "replace failed: out of memory" : "replace failed"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(folder.Path() + "out.swf"));
}

// Two bitmaps whose colour data does not inflate: both exports say which they left out, and fail.
TEST(HostileOutputs, ImagesThatCannotBeReadAreReportedAsLeftOut) {
  CTempFolder folder;
  Bytes damaged, garbage;
  for (const uint16_t id : {1, 2}) {
    Bytes body;
    Put16(body, id);
    body.push_back(5);
    Put16(body, 4);
    Put16(body, 4);
    const Bytes data = id == 1 ? Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF} : Bytes{'n', 'o', 't', ' ', 'z'};
    body.insert(body.end(), data.begin(), data.end());
    (id == 1 ? damaged : garbage) = Tag(id == 1 ? 36 : 20, body, true);
  }
  const std::string movie = folder.Write("m.swf", Movie({damaged, garbage, Tag(1, {}), Tag(0, {})}));
  const ProgramRun all = Probe({"export-all", movie, folder.Path() + "all"});
  EXPECT_EQ(all.exitCode, 1) << all.output;
  EXPECT_NE(all.output.find("image/image1.bmp: it holds no picture"), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("image/image2.bmp: it holds no picture"), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("export failed: 2 files"), std::string::npos) << all.output;
  const ProgramRun native = Probe({"export", movie, "native", "all", folder.Path() + "native"});
  EXPECT_EQ(native.exitCode, 1) << native.output;
}

// A compressed movie followed by 2 GiB of other bytes (a sparse file): the stream ends long before them, and only
// what it inflates to is held, so the movie loads in the address space it fits.
TEST(HostileOutputs, ACompressedBodyIsNotHeldWhole) {
  CTempFolder folder;
  const std::string movie = folder.Write("m.swf", Compress(Movie({LosslessTag(1, 4, 4), Tag(1, {}), Tag(0, {})})));
  fs::resize_file(movie, fs::file_size(movie) + (uint64_t{2} << 30));
  for (const char* command : {"info", "tags"}) {
    const ProgramRun run = Probe({command, movie});
    EXPECT_EQ(run.exitCode, 0) << command << ":\n" << run.output;
    EXPECT_EQ(run.output.find("load failed"), std::string::npos) << run.output;
  }
}

TEST(HostileOutputs, InfoOfAFileThatIsNoMovieSaysWhy) {
  CTempFolder folder;
  const struct {
    std::string path;
    const char* reason;
  } kCases[] = {
      {folder.Write("text.swf", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}), "not a SWF movie"},
      {folder.Write("short.swf", {'F', 'W', 'S'}), "too short"},
      {folder.Path() + "missing.swf", "cannot be opened"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = Probe({"info", c.path});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    EXPECT_NE(run.output.find("load failed: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
  }
}

}  // namespace

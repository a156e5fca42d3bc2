// Saves, conversions and exports under the faults a user meets: a full disk (a 64 KiB tmpfs, when the tests run as
// root), a folder the user may not write (an unprivileged user through setpriv), a read-only movie, a plain file
// where a folder is expected, a link planted in the output tree. The user's movie is byte for byte the original or
// the whole new movie; every failure is an error event and a non-zero exit of swfprobe that says what was not
// written; an export goes on with the other items and ends with 100; nothing is left in the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/write_faults.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// A compressed movie that saves plain to about 28 KB: a full disk can hold it but not its replacement.
Bytes GrowingMovie() {
  return Compress(Movie({Tag(9, {1, 2, 3}), Tag(200, Bytes(28000, 0)), Tag(1, {}), Tag(0, {})}));
}

// A movie of a few items, one of them (a 64 x 64 bitmap, 16 KB as BMP) too big for a nearly full disk.
Bytes ItemsMovie() {
  return Movie({Tag(9, {1, 2, 3}), LosslessTag(1, 64, 64), ShapeTag(2, Rect(0, 200, 0, 200)),
                Tag(26, {0x02, 0x01, 0x00, 0x02, 0x00}), Tag(1, {}), Tag(1, {}), Tag(0, {})});
}

const std::vector<std::string> kNative = {"--format", "image=2"};

struct Stat {
  ino_t inode = 0;
  mode_t mode = 0;
};
Stat StatOf(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mode & 07777};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The names of the files in a folder (not below it).
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary files of a failed write that were left anywhere under `folder`.
std::vector<std::string> LeftOver(const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tarnwick-") != std::string::npos) left.push_back(entry.path());
  }
  return left;
}

// What an export run that could not write everything prints: error 23 once, progress up to one 100 at the end, the
// files not written and the count.
void ExpectReportedExport(const ProgramRun& run) {
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(Count(run.output, "error 23:"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "export 100\n"), 1u) << run.output;
  EXPECT_NE(run.output.find("not written "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("files could not be written"), std::string::npos) << run.output;
}

TEST(WriteFaults, AReadOnlyMovieIsNeitherSavedOverNorConvertedOver) {
  CTempFolder folder, temp;
  const std::string movie = folder.Write("movie.swf", GrowingMovie());
  const std::string exe = folder.Write("movie.exe", Projector(Bytes(64, 0xCC), ReadFile(movie)));
  const Bytes original = ReadFile(movie);
  ASSERT_EQ(chmod(movie.c_str(), 0444), 0);
  // Read-only to everyone, root included: no write bit is set.
  const ProgramRun saved = RunWithTempFolder(TARNWICK_SWFPROBE, {"save-as", movie, movie}, temp.Path());
  EXPECT_EQ(saved.exitCode, 1) << saved.output;
  EXPECT_NE(saved.output.find("error 23:"), std::string::npos) << saved.output;
  const ProgramRun converted = RunWithTempFolder(TARNWICK_SWFPROBE, {"exe2swf", exe, movie}, temp.Path());
  EXPECT_EQ(converted.exitCode, 1) << converted.output;
  EXPECT_NE(converted.output.find("error 23:"), std::string::npos) << converted.output;
  EXPECT_EQ(ReadFile(movie), original);
  EXPECT_EQ(StatOf(movie).mode, 0444u);
  EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"movie.exe", "movie.swf"}));
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(WriteFaults, ASaveOnAFullDiskKeepsTheMovieWholeAndOneWithRoomWritesItWhole) {
  CSmallDisk disk;
  if (disk.Path().empty()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
  const std::string movie = disk.Path() + "movie.swf";
  {
    CTempFolder source;
    fs::copy_file(source.Write("movie.swf", GrowingMovie()), movie);
  }
  const Bytes original = ReadFile(movie);
  disk.FillUpTo(20000);
  const ProgramRun full = RunProgram(TARNWICK_SWFPROBE, {"save-as", movie, movie});
  EXPECT_EQ(full.exitCode, 1) << full.output;
  EXPECT_NE(full.output.find("error 23:"), std::string::npos) << full.output;
  EXPECT_EQ(ReadFile(movie), original);
  EXPECT_EQ(EntriesOf(disk.Path()), (std::vector<std::string>{".filler", "movie.swf"}));
  disk.Unfill();
  ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"save-as", movie, movie}).exitCode, 0);
  EXPECT_EQ(ReadFile(movie), Uncompressed(original));
}

// The save over the open movie in a folder the user may not write, the way the fault was met: the file is written
// in place, so it is replaced only when the room for the whole new movie could be had first.
TEST(WriteFaults, ASaveInPlaceOnAFullDiskKeepsTheMovieWhole) {
  CSmallDisk disk;
  if (disk.Path().empty()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
  if (!CanRunUnprivileged(TARNWICK_SWFPROBE)) GTEST_SKIP() << "the build folder is closed to the unprivileged user";
  CTempFolder temp;
  ASSERT_EQ(chmod(temp.Path().c_str(), 0777), 0);
  const std::string locked = disk.Path() + "locked/", movie = locked + "movie.swf";
  fs::create_directory(locked);
  {
    CTempFolder source;
    fs::copy_file(source.Write("movie.swf", GrowingMovie()), movie);
  }
  ASSERT_EQ(chown(movie.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  ASSERT_EQ(chmod(movie.c_str(), 0644), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const Bytes original = ReadFile(movie);
  const Stat before = StatOf(movie);

  disk.FillUpTo(20000);  // room for the movie saved elsewhere, not for its growth in place
  const ProgramRun full = RunWithTempFolder(TARNWICK_SWFPROBE, {"save-as", movie, movie}, temp.Path(), true);
  EXPECT_EQ(full.exitCode, 1) << full.output;
  EXPECT_NE(full.output.find("error 23:"), std::string::npos) << full.output;
  EXPECT_EQ(ReadFile(movie), original);
  EXPECT_EQ(EntriesOf(locked), std::vector<std::string>{"movie.swf"});
  EXPECT_TRUE(fs::is_empty(temp.Path())) << "a copy of the movie was left in the temporary folder";

  disk.Unfill();
  const ProgramRun room = RunWithTempFolder(TARNWICK_SWFPROBE, {"save-as", movie, movie}, temp.Path(), true);
  ASSERT_EQ(room.exitCode, 0) << room.output;
  EXPECT_EQ(ReadFile(movie), Uncompressed(original));
  EXPECT_EQ(StatOf(movie).inode, before.inode);  // written in place: the same file, its owner and mode kept
  EXPECT_EQ(StatOf(movie).mode, 0644u);
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(WriteFaults, ExportsThatCannotWriteSayWhatAndGoOn) {
  CTempFolder folder;
  const std::string movie = folder.Write("items.swf", ItemsMovie());
  const std::string plain = folder.Write("plain", Bytes{'x'});
  // Below a plain file: every kind of export, each file refused.
  const std::vector<std::vector<std::string>> runs = {
      {"export-all", movie, plain + "/out", "--progress"},
      {"export-group", movie, "shape", plain + "/out", "--progress"},
      {"export-list", movie, plain + "/out", "2:2", "1:1", "--progress"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    ExpectReportedExport(RunProgram(TARNWICK_SWFPROBE, args));
  }
  const ProgramRun fla = RunProgram(TARNWICK_SWFPROBE, {"fla", movie, plain + "/out"});
  EXPECT_EQ(fla.exitCode, 1) << fla.output;
  EXPECT_NE(fla.output.find("error 23:"), std::string::npos) << fla.output;
  EXPECT_NE(fla.output.find("error 22:"), std::string::npos) << fla.output;

  // A link planted in the output tree is replaced, and the file it names outside stays as it was.
  const std::string out = folder.Path() + "out";
  fs::create_directories(out + "/shape");
  const std::string outside = folder.Write("outside.txt", Bytes{'k', 'e', 'e', 'p'});
  fs::create_symlink(outside, out + "/shape/shape2.swf");
  ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"export-all", movie, out}).exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(out + "/shape/shape2.swf"));
  EXPECT_EQ(ReadFile(outside), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST(WriteFaults, AnExportIntoAFolderTheUserMayNotWriteSaysSo) {
  if (!CanRunUnprivileged(TARNWICK_SWFPROBE)) GTEST_SKIP() << "not root, or the build folder is closed to others";
  CTempFolder folder, temp;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(temp.Path().c_str(), 0777), 0);
  const std::string movie = folder.Write("items.swf", ItemsMovie());
  ASSERT_EQ(chmod(movie.c_str(), 0644), 0);
  fs::create_directory(folder.Path() + "closed");
  ExpectReportedExport(RunWithTempFolder(TARNWICK_SWFPROBE, {"export-all", movie, folder.Path() + "closed/out",
                                                             "--progress"}, temp.Path(), true));
  EXPECT_TRUE(fs::is_empty(folder.Path() + "closed"));
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(WriteFaults, ASecondExportOnAFullDiskKeepsEveryEarlierFileWhole) {
  CSmallDisk disk;
  if (disk.Path().empty()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
  CTempFolder source;
  const std::string movie = source.Write("items.swf", ItemsMovie());
  const std::string out = disk.Path() + "out";
  std::vector<std::string> args = {"export-all", movie, out, "--progress"};
  args.insert(args.end(), kNative.begin(), kNative.end());
  ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, args).exitCode, 0);
  const auto first = FilesUnder(out);
  ASSERT_TRUE(first.count("image/image1.bmp"));
  disk.FillUpTo(4096);
  ExpectReportedExport(RunProgram(TARNWICK_SWFPROBE, args));
  EXPECT_EQ(FilesUnder(out), first);  // each file the earlier one or the whole new one, which are the same
  EXPECT_TRUE(LeftOver(out).empty());
}

}  // namespace

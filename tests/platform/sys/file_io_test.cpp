// The file-writing layer's two cases: an export's output files (whole or not at all, by rename, links replaced and
// never followed) and the replacement of the user's movie (room reserved first, the original kept until the new
// file is whole, a file the user may not write refused). The full-disk cases run on a small tmpfs, as root.
#include "platform/sys/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/sys/scratch.h"
#include "tests/support/write_faults.h"

namespace {

using testing_support::CSmallDisk;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t InodeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(ExportFile, ReplacesWholeFilesByRenameAndNeverFollowsALink) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string target = scratch.Path() + "image1.png";
  ASSERT_TRUE(sys::WriteExportFile(target, Bytes("first")));
  EXPECT_EQ(ModeOf(target), 0666u & ~Umask());
  // A second export puts a new file in place: a hard link to the earlier one still holds the earlier bytes, so
  // nothing was truncated or written over.
  const std::string earlier = scratch.Path() + "earlier";
  ASSERT_EQ(link(target.c_str(), earlier.c_str()), 0);
  ASSERT_TRUE(sys::WriteExportFile(target, Bytes("second, longer")));
  EXPECT_EQ(ReadAll(target), "second, longer");
  EXPECT_EQ(ReadAll(earlier), "first");
  EXPECT_NE(InodeOf(target), InodeOf(earlier));

  // A link in the output tree is replaced by the new file; the file it names is untouched.
  const std::string outside = scratch.Path() + "outside.txt", linked = scratch.Path() + "text1.txt";
  std::ofstream(outside) << "keep";
  ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
  ASSERT_TRUE(sys::WriteExportFile(linked, Bytes("text")));
  EXPECT_FALSE(std::filesystem::is_symlink(linked));
  EXPECT_EQ(ReadAll(linked), "text");
  EXPECT_EQ(ReadAll(outside), "keep");

  // Appends add to the file the export began, and refuse a link planted there.
  ASSERT_EQ(sys::AppendExportFile(scratch.Path() + "part.jsfl", Bytes("a;")), 1);
  ASSERT_EQ(sys::AppendExportFile(scratch.Path() + "part.jsfl", Bytes("b;")), 1);
  EXPECT_EQ(ReadAll(scratch.Path() + "part.jsfl"), "a;b;");
  ASSERT_EQ(symlink(outside.c_str(), (scratch.Path() + "linked.jsfl").c_str()), 0);
  EXPECT_EQ(sys::AppendExportFile(scratch.Path() + "linked.jsfl", Bytes("x")), -1);
  EXPECT_EQ(ReadAll(outside), "keep");

  // The FLA template copy is an output file too.
  ASSERT_TRUE(sys::CopyExportFile(target, scratch.Path() + "copy.fla"));
  EXPECT_EQ(ReadAll(scratch.Path() + "copy.fla"), "second, longer");
  EXPECT_FALSE(sys::CopyExportFile(scratch.Path(), scratch.Path() + "none.fla"));  // a folder is no source
  EXPECT_EQ(EntriesIn(scratch.Path()), 7u);  // no temporary file left
}

TEST(ExportFile, FailuresLeaveWhatStoodThere) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  int error = 0;
  EXPECT_FALSE(sys::WriteExportFile(scratch.Path() + "missing/shape1.swf", Bytes("x"), &error));
  EXPECT_EQ(error, ENOENT);
  std::ofstream(scratch.Path() + "plain") << "a file";
  EXPECT_FALSE(sys::WriteExportFile(scratch.Path() + "plain/shape1.swf", Bytes("x"), &error));
  EXPECT_EQ(error, ENOTDIR);  // a plain file where a folder is expected
  std::filesystem::create_directory(scratch.Path() + "folder");
  EXPECT_FALSE(sys::WriteExportFile(scratch.Path() + "folder", Bytes("x")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Path() + "folder"));
  EXPECT_EQ(sys::AppendExportFile(scratch.Path() + "folder", Bytes("x")), -1);
  {
    sys::CExportFile out(scratch.Path() + "sprite1.swf");
    ASSERT_TRUE(out.Write("abc", 3));
  }  // never committed: nothing is left
  EXPECT_EQ(EntriesIn(scratch.Path()), 2u);
}

TEST(ExportFile, AFullDiskKeepsTheEarlierFileAndLeavesNoPart) {
  CSmallDisk disk;
  if (disk.Path().empty()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
  const std::string target = disk.Path() + "frame1.swf";
  ASSERT_TRUE(sys::WriteExportFile(target, Bytes("the earlier export")));
  disk.FillUpTo(8192);
  const std::vector<uint8_t> big(32768, 7);
  int error = 0;
  EXPECT_FALSE(sys::WriteExportFile(target, big, &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(ReadAll(target), "the earlier export");
  EXPECT_EQ(sys::AppendExportFile(target, big), 0);
  EXPECT_EQ(ReadAll(target), "the earlier export");  // a failed append takes back what went in
  EXPECT_EQ(EntriesIn(disk.Path()), 2u);              // the file and the filler
}

TEST(UserFileReplacement, ReplacesKeepingModeAndLinkAndChecksEveryPart) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string target = scratch.Path() + "movie.swf";
  ASSERT_TRUE(sys::ReplaceUserFile(target, {Bytes("first")}));
  EXPECT_EQ(ModeOf(target), 0666u & ~Umask());
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::vector<uint8_t> head = Bytes("stub+"), movie = Bytes("movie"), tail = Bytes("+trailer");
  ASSERT_TRUE(sys::ReplaceUserFile(target, {head, movie, tail}));
  EXPECT_EQ(ReadAll(target), "stub+movie+trailer");
  EXPECT_EQ(ModeOf(target), 0640u);
  // The user's movie behind a link: the link stays, the file it names is replaced.
  const std::string link = scratch.Path() + "link.swf";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(sys::ReplaceUserFile(link, {Bytes("through the link")}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "through the link");
  // Fewer bytes than the room asked for end the file where they end.
  {
    sys::CUserFileReplacement out(target, 1000);
    ASSERT_TRUE(out.Write("short", 5));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadAll(target), "short");
  EXPECT_EQ(EntriesIn(scratch.Path()), 2u);
}

TEST(UserFileReplacement, AFileTheUserMayNotWriteIsRefusedUntouched) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string target = scratch.Path() + "locked.swf";
  std::ofstream(target) << "original";
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  int error = 0;
  EXPECT_FALSE(sys::MayReplaceUserFile(target, &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_FALSE(sys::ReplaceUserFile(target, {Bytes("new")}, &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(ReadAll(target), "original");
  EXPECT_EQ(ModeOf(target), 0444u);
  std::filesystem::create_directory(scratch.Path() + "folder");
  EXPECT_FALSE(sys::MayReplaceUserFile(scratch.Path() + "folder"));
  EXPECT_TRUE(sys::MayReplaceUserFile(scratch.Path() + "new.swf"));
  EXPECT_EQ(EntriesIn(scratch.Path()), 2u);
}

TEST(UserFileReplacement, NoRoomIsRefusedBeforeTheFirstByte) {
  CSmallDisk disk;
  if (disk.Path().empty()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only)";
  const std::string target = disk.Path() + "movie.swf";
  const std::vector<uint8_t> original(20000, 'o');
  ASSERT_TRUE(sys::ReplaceUserFile(target, {original}));
  disk.FillUpTo(24000);
  const std::vector<uint8_t> bigger(28672, 'n');
  int error = 0;
  {
    sys::CUserFileReplacement out(target, bigger.size());
    EXPECT_FALSE(out.Opened());
    EXPECT_EQ(out.Error(), ENOSPC);
  }
  EXPECT_FALSE(sys::ReplaceUserFile(target, {bigger}, &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_TRUE(ReadAll(target) == std::string(original.begin(), original.end()));
  EXPECT_EQ(EntriesIn(disk.Path()), 2u);
  // A smaller new file fits beside the original and takes its place.
  const std::vector<uint8_t> smaller(12000, 's');
  ASSERT_TRUE(sys::ReplaceUserFile(target, {smaller}));
  EXPECT_TRUE(ReadAll(target) == std::string(smaller.begin(), smaller.end()));
}

}  // namespace

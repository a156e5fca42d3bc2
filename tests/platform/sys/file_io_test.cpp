// The file-writing layer's two cases: an export's output files (whole or not at all, by rename, links replaced and
// never followed) and the replacement of the user's movie (room reserved first, the original kept until the new
// file is whole, a file the user may not write refused). The full-disk cases run on a small tmpfs, as root.
#include "platform/sys/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sys/paths.h"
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

// Below the output tree no folder link is followed, whichever way an export reaches its file; the tree itself may
// be a link, and without a tree (a single file the user named) paths are taken as they are.
TEST(ExportFile, NoFolderLinkBelowTheOutputTreeIsFollowed) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  namespace fs = std::filesystem;
  const std::string outside = scratch.Path() + "outside/", tree = scratch.Path() + "tree/";
  fs::create_directories(outside);
  fs::create_directories(tree + "jsfl");
  std::ofstream(outside + "image1.png") << "keep";
  ASSERT_EQ(symlink(outside.c_str(), (tree + "image").c_str()), 0);
  ASSERT_EQ(symlink("../../outside", (tree + "jsfl/deep").c_str()), 0);
  ASSERT_EQ(symlink(tree.c_str(), (scratch.Path() + "chosen").c_str()), 0);
  {
    const sys::COutputTree scope(scratch.Path() + "chosen");  // the chosen folder is a link: taken as named
    for (const std::string& path : {scratch.Path() + "chosen/image/image1.png", scratch.Path() + "chosen/jsfl/deep/x",
                                    scratch.Path() + "chosen/jsfl/../image/image1.png"}) {
      SCOPED_TRACE(path);
      int error = 0;
      EXPECT_FALSE(sys::WriteExportFile(path, Bytes("x"), &error));
      EXPECT_EQ(error, ELOOP);
      EXPECT_FALSE(sys::CreateFolders(path + "/sub"));
      EXPECT_EQ(sys::AppendExportFile(path, Bytes("x")), -1);
      EXPECT_FALSE(sys::RemoveExportFile(path));
    }
    EXPECT_TRUE(sys::CreateFolders(scratch.Path() + "chosen/sound/deeper/sound1.mp3"));
    EXPECT_TRUE(sys::WriteExportFile(scratch.Path() + "chosen/sound/deeper/sound1.mp3", Bytes("ok")));
    EXPECT_EQ(sys::AppendExportFile(scratch.Path() + "chosen/jsfl/part1.jsfl", Bytes("a;")), 1);
    EXPECT_TRUE(sys::RemoveExportFile(scratch.Path() + "chosen/jsfl/part1.jsfl"));
  }
  EXPECT_EQ(ReadAll(tree + "sound/deeper/sound1.mp3"), "ok");
  EXPECT_EQ(ReadAll(outside + "image1.png"), "keep");
  EXPECT_EQ(EntriesIn(outside), 1u);
  // Outside any tree the link is the user's own path.
  EXPECT_TRUE(sys::WriteExportFile(tree + "image/image2.png", Bytes("named")));
  EXPECT_EQ(ReadAll(outside + "image2.png"), "named");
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

// Sets the file's modification time an hour back, as a temporary file a save left long ago has it.
void AgeByAnHour(const std::string& path) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A save killed part way leaves its temporary file; the next save into that folder removes it, and with it only
// the engine's own leftovers: hidden plain files of this user named as it names them, old and not held by a live
// writer.
TEST(UserFileReplacement, TheNextSaveRemovesStaleTemporariesOfItsOwn) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  namespace fs = std::filesystem;
  const std::string target = scratch.Path() + "movie.swf";
  ASSERT_TRUE(sys::ReplaceUserFile(target, {Bytes("first")}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sys::CUserFileReplacement out(target, 100);
    if (out.Write("part", 4)) kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.Path())) {
    if (entry.path().filename() != "movie.swf") left.push_back(entry.path().string());
  }
  ASSERT_EQ(left.size(), 1u);  // the killed save's temporary file
  AgeByAnHour(left[0]);

  const std::string outside = scratch.Path() + "outside.txt";
  std::ofstream(outside) << "keep";
  const std::string stale = scratch.Path() + ".tarnwick-Zz9900";
  const std::vector<std::string> kept = {
      scratch.Path() + "movie.swf.tarnwick-AbC123",    // not hidden
      scratch.Path() + ".movie.swf.tarnwick-AbC12",    // five letters
      scratch.Path() + ".movie.swf.tarnwick-AbC12!",   // not a letter or digit
      scratch.Path() + ".movie.swf.tarnwick-Fresh1",   // just made: a write may have begun
      scratch.Path() + ".other.swf.tarnwick-Held01",   // a live writer holds it
  };
  for (const std::string& path : kept) std::ofstream(path) << "x";
  std::ofstream(stale) << "x";
  for (size_t i = 0; i + 2 < kept.size(); ++i) AgeByAnHour(kept[i]);
  AgeByAnHour(kept.back());
  AgeByAnHour(stale);
  const std::string link = scratch.Path() + ".l.tarnwick-Link01", folder = scratch.Path() + ".d.tarnwick-Fold01";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  AgeByAnHour(link);
  fs::create_directory(folder);
  const int held = open(kept.back().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(sys::ReplaceUserFile(target, {Bytes("second")}));
  close(held);
  EXPECT_EQ(ReadAll(target), "second");
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_FALSE(fs::exists(stale));
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadAll(outside), "keep");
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

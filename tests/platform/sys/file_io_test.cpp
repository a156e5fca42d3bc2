#include "platform/sys/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/sys/scratch.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(FileIo, ReplacesTargetKeepingItsMode) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string target = scratch.Path() + "movie.swf";
  ASSERT_TRUE(sys::WriteFileAtomically(target, Bytes("first")));
  EXPECT_EQ(ReadAll(target), "first");
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st{};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);  // a new file gets the usual mode, not the temporary file's
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(sys::WriteFileAtomically(target, Bytes("second, longer")));
  EXPECT_EQ(ReadAll(target), "second, longer");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(EntriesIn(scratch.Path()), 1u);  // no temporary file left behind
}

TEST(FileIo, WritesThroughASymbolicLink) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string real = scratch.Path() + "real.swf", link = scratch.Path() + "link.swf";
  std::ofstream(real) << "old";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_TRUE(sys::WriteFileAtomically(link, Bytes("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "new");
}

TEST(FileIo, FailedWriteLeavesTargetUntouched) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  EXPECT_FALSE(sys::WriteFileAtomically(scratch.Path() + "missing/movie.swf", Bytes("x")));
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "missing"));

  std::filesystem::create_directory(scratch.Path() + "folder");  // a folder cannot be replaced by a file
  EXPECT_FALSE(sys::WriteFileAtomically(scratch.Path() + "folder", Bytes("x")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Path() + "folder"));
  EXPECT_EQ(EntriesIn(scratch.Path()), 1u);
  EXPECT_FALSE(sys::WriteFileAtomically(scratch.Path(), Bytes("x")));
}

TEST(FileIo, ReadOnlyFolderLeavesTargetUntouched) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string locked = scratch.Path() + "locked/";
  std::filesystem::create_directory(locked);
  std::ofstream(locked + "movie.swf") << "original";
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  EXPECT_FALSE(sys::WriteFileAtomically(locked + "movie.swf", Bytes("replacement")));
  EXPECT_EQ(ReadAll(locked + "movie.swf"), "original");
  EXPECT_EQ(EntriesIn(locked), 1u);
}

TEST(FileIo, CopiesARangeOfAnOpenFile) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  std::string text(3u << 20, '\0');  // more than one chunk
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  const std::string source = scratch.Path() + "source";
  std::ofstream(source, std::ios::binary) << text;
  const int fd = open(source.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const std::string target = scratch.Path() + "target";
  {
    sys::CFileReplacement out(target);
    ASSERT_TRUE(out.Write("<", 1));
    ASSERT_TRUE(out.CopyFrom(fd, 7, text.size() - 9));
    ASSERT_TRUE(out.Write(">", 1));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadAll(target), "<" + text.substr(7, text.size() - 9) + ">");
  {
    // A range beyond the end of the input fails, and the target stays as it was.
    sys::CFileReplacement out(target);
    EXPECT_FALSE(out.CopyFrom(fd, text.size() - 5, 10));
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_FALSE(out.Commit());
  }
  close(fd);
  EXPECT_EQ(ReadAll(target).size(), text.size() - 7);
  EXPECT_EQ(EntriesIn(scratch.Path()), 2u);
}

TEST(FileIo, CopiesWholeFilesOnly) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 7);
  const std::string from = scratch.Path() + "from.bin", to = scratch.Path() + "to.bin";
  std::ofstream(from, std::ios::binary) << big;
  std::ofstream(to) << "keep";
  EXPECT_FALSE(sys::CopyFileAtomically(scratch.Path() + "absent.bin", to));
  EXPECT_FALSE(sys::CopyFileAtomically(scratch.Path(), to));  // a folder is no source
  EXPECT_EQ(ReadAll(to), "keep");
  ASSERT_TRUE(sys::CopyFileAtomically(from, to));
  EXPECT_TRUE(ReadAll(to) == big);
  EXPECT_EQ(EntriesIn(scratch.Path()), 2u);
}

}  // namespace

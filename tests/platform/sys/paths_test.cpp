/*
 * Tests the path helpers in sys: splitting a path into folder and file name, finding the folder of
 * the running program and of the loaded module that holds an address, creating every missing
 * parent folder of a file, and the per-process private temporary folder. Tests that touch the disk
 * work inside a CScratchFolder, which is removed with its contents afterwards. The last test runs
 * this same test binary twice as a child process, switched on by an environment variable, and
 * reads back the temporary folder each child printed.
 */
#include "platform/sys/paths.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/sys/scratch.h"

namespace {

// Only its address is used: it lies inside the test program itself, so ModuleFolderOf must answer
// the program's folder for it.
int LocalFunction() { return 7; }

TEST(Paths, FolderAndFileNameParts) {
  struct PartCase {
    std::string_view path, folder, name;
  };
  // FolderOf keeps the trailing '/', so folder plus name always rebuilds the path, and doubled
  // slashes stay as they are: "a//b" splits into "a//" and "b".
  const PartCase kCases[] = {
      {"/a/b/movie.swf", "/a/b/", "movie.swf"}, {"movie.swf", "", "movie.swf"}, {"/a/b/", "/a/b/", ""},
      {"/", "/", ""},                           {"", "", ""},                   {"a//b", "a//", "b"},
  };
  for (const PartCase& c : kCases) {
    EXPECT_EQ(sys::FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(sys::FileNameOf(c.path), c.name) << c.path;
  }
}

TEST(Paths, ProgramAndModuleFolders) {
  // Resolving /proc/self/exe gives the running binary's path independently of ExeFolder, so the
  // two can be compared.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string folder = sys::ExeFolder();
  EXPECT_EQ(folder, sys::FolderOf(exe));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');

  // Code linked into the program answers the program's folder; code of a shared object answers its own.
  EXPECT_EQ(sys::ModuleFolderOf(reinterpret_cast<const void*>(&LocalFunction)), folder);
  // gnu_get_libc_version lives in the C library's shared object, so its folder must differ from
  // the program's and must hold libc.so.6.
  std::optional<std::string> libc = sys::ModuleFolderOf(reinterpret_cast<const void*>(&gnu_get_libc_version));
  ASSERT_TRUE(libc.has_value());
  EXPECT_NE(*libc, folder);
  EXPECT_TRUE(sys::IsFile(*libc + "libc.so.6")) << *libc;

  // Neither a null pointer nor heap memory belongs to a loaded module, so no folder is answered.
  EXPECT_FALSE(sys::ModuleFolderOf(nullptr).has_value());
  std::vector<char> heap(64);
  EXPECT_FALSE(sys::ModuleFolderOf(heap.data()).has_value());
}

TEST(Paths, CreateFoldersMakesEveryMissingParent) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  // The doubled slash checks that an empty path component is passed over rather than failing.
  const std::string nested = scratch.Path() + "a/b//c/";
  EXPECT_TRUE(sys::CreateFolders(nested + "file.swf"));
  EXPECT_TRUE(sys::IsFolder(nested));
  EXPECT_FALSE(std::filesystem::exists(nested + "file.swf"));  // the file part is not a folder
  EXPECT_TRUE(sys::CreateFolders(nested + "again.swf"));       // existing folders are no error
  // A bare file name has no folder to create, and that still counts as success.
  EXPECT_TRUE(sys::CreateFolders("no-folder-part.swf"));

  std::ofstream(scratch.Path() + "plain") << "x";
  EXPECT_TRUE(sys::IsFile(scratch.Path() + "plain"));
  EXPECT_FALSE(sys::IsFolder(scratch.Path() + "plain"));
  EXPECT_FALSE(sys::CreateFolders(scratch.Path() + "plain/sub/file"));  // a file is in the way
  // A component of NAME_MAX + 1 bytes is longer than any file name the system allows, so creation
  // must fail.
  EXPECT_FALSE(sys::CreateFolders(scratch.Path() + std::string(NAME_MAX + 1, 'n') + "/file"));
}

TEST(Paths, CreateFoldersRefusesOverlongPathWithoutMakingAnything) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  std::string path = scratch.Path();
  while (path.size() <= PATH_MAX) path += "d/";
  EXPECT_FALSE(sys::CreateFolders(path + "file"));
  EXPECT_FALSE(sys::IsFolder(scratch.Path() + "d"));
}

TEST(Paths, PrivateTempFolderIsPrivate) {
  const std::string& folder = sys::PrivateTempFolder();
  // Two calls return the same object, so the folder is made once and then cached.
  EXPECT_EQ(&folder, &sys::PrivateTempFolder());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_NE(sys::FileNameOf(folder.substr(0, folder.size() - 1)).find("orvanta-"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Mode 0700 leaves every permission to the owner alone, and the owner must be the effective
  // user.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

// Run only as a child process by the next test: prints its temporary folder and leaves a file in it.
TEST(PrivateTempChild, DISABLED_LeavesAFile) {
  // Without the variable the body is skipped, so running disabled tests by hand leaves nothing
  // behind.
  if (std::getenv("SYS_TEST_PRINT_TEMP") == nullptr) GTEST_SKIP() << "only run as a child";
  const std::string& folder = sys::PrivateTempFolder();
  std::filesystem::create_directories(folder + "sub");
  std::ofstream(folder + "sub/work.tmp") << "left behind";
  std::printf("folder=%s\n", folder.c_str());
}

TEST(Paths, PrivateTempFoldersAreUniqueAndRemovedAtExit) {
  CScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // TMPDIR points the child's private folder into the scratch folder, so the test can find it and
  // check it is gone afterwards.
  std::string command = "SYS_TEST_PRINT_TEMP=1 TMPDIR='" + scratch.Path() + "' '" + exe +
                        "' --gtest_also_run_disabled_tests --gtest_filter=PrivateTempChild.DISABLED_LeavesAFile";
  std::vector<std::string> folders;
  for (int run = 0; run < 2; ++run) {
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, child) != nullptr) {
      std::string text(line);
      // 7 is the length of "folder="; the rest of the line up to its newline is the printed path.
      if (text.rfind("folder=", 0) == 0) folders.push_back(text.substr(7, text.find('\n') - 7));
    }
    // A status of 0 means the child exited normally with success, so its test passed.
    ASSERT_EQ(pclose(child), 0);
  }
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0], folders[1]);
  for (const std::string& folder : folders) {
    // Dropping the trailing '/' first makes FolderOf answer the parent, which must be the TMPDIR
    // given to the child.
    EXPECT_EQ(sys::FolderOf(folder.substr(0, folder.size() - 1)), scratch.Path());
    // The child left a file in a subfolder, so a missing folder shows it was removed with all its
    // contents when the child exited.
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  }
}

}  // namespace

// Paths of this process: its program folder, the folder of a loaded library, the private temporary folder,
// and folder creation. Paths are UTF-8 bytes with '/' separators; a folder name ends with '/'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys {

// Folder of the running program (/proc/self/exe resolved), with its trailing '/'; empty when unknown.
std::string ExeFolder();

// Folder of the shared object (or program) that holds the code at `address`, resolved, with its trailing '/';
// nullopt when it cannot be found.
std::optional<std::string> ModuleFolderOf(const void* address);

// The private temporary folder of this process: ${TMPDIR:-/tmp}/orvanta-XXXXXX, mode 0700, made on first use
// and removed with everything in it when the process exits normally. With its trailing '/'. Throws
// std::runtime_error when it cannot be made.
const std::string& PrivateTempFolder();

// The folder part of a path up to and including its last '/'; empty when there is none.
std::string FolderOf(std::string_view path);

// The file-name part of a path after its last '/'.
std::string FileNameOf(std::string_view path);

// Creates every missing folder of the folder part of `path`, parents first. An existing folder is no error.
// Returns false when a folder could not be made or the path is longer than the system allows, and below the
// output tree of this thread (COutputTree) when a component is a symbolic link or "..".
bool CreateFolders(std::string_view path);

// The folder tree an export writes, for the thread that makes this object and while it lives: every folder and
// output file of that thread below `folder` is reached from `folder` one component at a time, and a symbolic link
// (or "..") there is refused rather than followed, so the export writes nothing outside the tree. `folder` itself
// and the folders above it are taken as the user named them. Within the scope of another, the outer tree holds.
class COutputTree {
 public:
  explicit COutputTree(std::string_view folder);
  ~COutputTree();
  COutputTree(const COutputTree&) = delete;
  COutputTree& operator=(const COutputTree&) = delete;

 private:
  bool m_bSet = false;
};

// Opens the folder part of `path` for the *at calls (O_PATH) and gives its last component in `leaf`; with
// `create`, missing folders are made first (as CreateFolders). -1 with errno on failure: ELOOP for a symbolic
// link or ".." below the output tree, ENAMETOOLONG for a path longer than the system allows.
int OpenFolderOf(std::string_view path, bool create, std::string& leaf);

// True when `path` names an existing folder.
bool IsFolder(const std::string& path);

// True when `path` names an existing regular file.
bool IsFile(const std::string& path);

}  // namespace sys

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
// Returns false when a folder could not be made or the path is longer than the system allows.
bool CreateFolders(std::string_view path);

// True when `path` names an existing folder.
bool IsFolder(const std::string& path);

// True when `path` names an existing regular file.
bool IsFile(const std::string& path);

}  // namespace sys

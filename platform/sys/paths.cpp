#include "platform/sys/paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace sys {

namespace {

// The private temporary folder; made by its constructor, removed with its contents by its destructor, which
// runs at normal process exit. A child made by fork() leaves its parent's folder alone.
class CPrivateTempFolder {
 public:
  CPrivateTempFolder() {
    std::string base;
    if (const char* env = std::getenv("TMPDIR"); env != nullptr && env[0] != '\0') base = env;
    else base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/orvanta-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      throw std::runtime_error("cannot create a private temporary folder in " + base + ": " +
                               std::generic_category().message(errno));
    }
    m_path = buffer.data();
    chmod(m_path.c_str(), 0700);  // mkdtemp's mode is already 0700 unless a umask took bits away
    m_owner = getpid();
    m_path += '/';
  }
  ~CPrivateTempFolder() {
    if (getpid() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  CPrivateTempFolder(const CPrivateTempFolder&) = delete;
  CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  pid_t m_owner = 0;
};

std::optional<std::string> ResolvedFolder(const char* path) {
  if (path == nullptr || path[0] == '\0') return std::nullopt;
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string folder = FolderOf(resolved);
  std::free(resolved);
  if (folder.empty()) return std::nullopt;
  return folder;
}

}  // namespace

std::string ExeFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) return FolderOf(std::string_view(buffer.data(), length));
    if (buffer.size() > (1u << 20)) return {};  // no real path is this long
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> ModuleFolderOf(const void* address) {
  if (address == nullptr) return std::nullopt;
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return std::nullopt;
  // The program itself has an empty name in the link map; the loader's name for it may be relative.
  if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) {
    std::string folder = ExeFolder();
    if (folder.empty()) return std::nullopt;
    return folder;
  }
  return ResolvedFolder(info.dli_fname);
}

const std::string& PrivateTempFolder() {
  static CPrivateTempFolder folder;  // thread-safe first use; a failed attempt is retried by the next call
  return folder.Path();
}

std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

namespace {

// The output tree of this thread, ending with '/'; empty outside any.
thread_local std::string t_strOutputTree;

// Makes the missing folders of `folder` (ending with '/') by their paths, links followed.
bool CreateFoldersByPath(const std::string& folder) {
  if (!folder.empty() && IsFolder(folder)) return true;  // the usual case: one look, no step by step
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    if (folder[slash - 1] == '/') continue;  // "a//b": the empty step names the folder before it
    std::string step = folder.substr(0, slash);
    if (mkdir(step.c_str(), 0777) == 0) continue;
    if (IsFolder(step)) continue;  // existed already (EEXIST, or a read-only parent that holds it)
    return false;
  }
  return true;
}

// Opens `name` inside the folder `dir` as a folder, never through a link: -1 with ELOOP for a link, ENOTDIR for
// anything else that is no folder.
int OpenInside(int dir, const std::string& name, bool create) {
  int fd = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    if (mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    fd = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0 && errno == ENOTDIR) {
    struct stat st{};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
  }
  return fd;
}

}  // namespace

COutputTree::COutputTree(std::string_view folder) {
  if (!t_strOutputTree.empty() || folder.empty()) return;
  std::string tree(folder);
  while (tree.size() > 1 && tree.back() == '/') tree.pop_back();
  if (tree != "/") tree += '/';
  t_strOutputTree = tree;
  m_bSet = true;
}

COutputTree::~COutputTree() {
  if (m_bSet) t_strOutputTree.clear();
}

int OpenFolderOf(std::string_view path, bool create, std::string& leaf) {
  leaf = FileNameOf(path);
  if (path.size() >= PATH_MAX) {  // used whole or refused, never cut
    errno = ENAMETOOLONG;
    return -1;
  }
  const std::string folder = FolderOf(path);
  const std::string& tree = t_strOutputTree;
  if (tree.empty() || !folder.starts_with(tree)) {
    if (create && !CreateFoldersByPath(folder)) return -1;
    return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (create && !CreateFoldersByPath(tree)) return -1;
  int dir = open(tree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t at = tree.size(); dir >= 0 && at < folder.size();) {
    const size_t slash = folder.find('/', at);
    const std::string name = folder.substr(at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {  // would climb out of the tree
      close(dir);
      errno = ELOOP;
      return -1;
    }
    const int next = OpenInside(dir, name, create);
    const int error = errno;
    close(dir);
    dir = next;
    errno = error;
  }
  return dir;
}

bool CreateFolders(std::string_view path) {
  std::string leaf;
  const int dir = OpenFolderOf(path, true, leaf);
  if (dir < 0) return false;
  close(dir);
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace sys

/*
 * Maps registry-style key paths onto a folder tree under the hive folder and keeps each key's
 * values as escaped name=value lines in a file inside that folder. SplitKey checks a path and
 * splits it into parts. Each part is then matched to a folder, by exact name first and otherwise
 * without regard to ASCII case. Lookups only find folders, while writes create the missing ones.
 * Every change goes through ScopedLock, reads the whole value list, edits it in memory and writes
 * it back through a temporary file that is renamed over the old one.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace comrt::reg {
namespace {

constexpr std::string_view kValuesFile = ".values";
// The stored name of the default value; NormalName maps an empty name to it, so "" and "@" reach
// the same entry.
constexpr std::string_view kDefaultName = "@";

using Values = std::vector<std::pair<std::string, std::string>>;

// Folds only A-Z to lowercase, so other bytes, including UTF-8 sequences, must match exactly:
// "Clsid" equals "CLSID", but non-ASCII letters differ by case.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string NormalName(std::string_view name) { return name.empty() ? std::string(kDefaultName) : std::string(name); }

// Splits a key path into its parts; false when a part is not a safe folder name.
bool SplitKey(std::string_view key, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  // Runs once past the last separator, because start becomes size + 1 when end reaches the end. An
  // empty key and any leading, trailing or doubled separator give an empty part and are refused,
  // so "CLSID/x" gives {CLSID, x} while "CLSID\x\" fails.
  while (start <= key.size()) {
    size_t end = key.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (part.substr(0, kValuesFile.size()) == kValuesFile) return false;  // our own files
    if (part.find('\0') != std::string_view::npos) return false;
    parts.emplace_back(part);
    start = end + 1;
  }
  return !parts.empty();
}

fs::path HiveFolder() { return fs::path(RootFolder()) / "HKCR"; }

// The folder of an existing part under `dir`: the exact name first, else one equal but for ASCII case.
std::optional<fs::path> FindChild(const fs::path& dir, const std::string& part) {
  std::error_code ec;
  fs::path exact = dir / part;
  // The exact name costs one check, so the scan runs only on a miss. When several entries differ
  // only in case, the first one the iteration yields wins, and a listing error counts as not
  // found.
  if (fs::is_directory(exact, ec)) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && EqualNoCase(it->path().filename().string(), part)) return it->path();
  }
  return std::nullopt;
}

// The folder of an existing key, or nullopt.
std::optional<fs::path> FindKey(std::string_view key) {
  std::vector<std::string> parts;
  if (!SplitKey(key, parts)) return std::nullopt;
  fs::path dir = HiveFolder();
  for (const std::string& part : parts) {
    auto child = FindChild(dir, part);
    if (!child) return std::nullopt;
    dir = *child;
  }
  return dir;
}

// Like FindKey, but creates each missing part and reuses a folder whose name differs only in case,
// so "clsid\x" lands in an existing CLSID folder. On failure `folder` is left unchanged.
HRESULT MakeKey(std::string_view key, fs::path& folder) {
  std::vector<std::string> parts;
  if (!SplitKey(key, parts)) return E_INVALIDARG;
  fs::path dir = HiveFolder();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return REGDB_E_WRITEREGDB;
  for (const std::string& part : parts) {
    if (auto child = FindChild(dir, part)) {
      dir = *child;
      continue;
    }
    dir /= part;
    fs::create_directory(dir, ec);
    if (!fs::is_directory(dir, ec)) return REGDB_E_WRITEREGDB;
  }
  folder = dir;
  return S_OK;
}

// Keeps each record on one line. In names '=' is escaped too, so the first unescaped '=' splits
// the line: name a=b with value x=y is written a\=b=x=y.
std::string Escape(std::string_view text, bool isName) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '=' && isName) {
      out += "\\=";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads the values of a key folder; a missing file is no values.
Values ReadValues(const fs::path& folder) {
  Values values;
  std::ifstream in(folder / kValuesFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::string name, value;
    std::string* target = &name;
    bool split = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      // A backslash takes the next byte literally, except that n and r become LF and CR. A
      // backslash that ends the line is kept as it is, and a line with no unescaped '=' is
      // skipped.
      if (c == '\\' && i + 1 < line.size()) {
        char e = line[++i];
        *target += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      } else if (c == '=' && !split) {
        split = true;
        target = &value;
      } else {
        *target += c;
      }
    }
    if (split) values.emplace_back(std::move(name), std::move(value));
  }
  return values;
}

HRESULT WriteValues(const fs::path& folder, const Values& values) {
  std::string text;
  for (const auto& [name, value] : values) text += Escape(name, true) + "=" + Escape(value, false) + "\n";
  // The temporary file sits beside .values, so the rename below replaces .values inside one folder
  // in a single step.
  std::string temp = (folder / ".values.tmpXXXXXX").string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return REGDB_E_WRITEREGDB;
  fchmod(fd, 0644);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == text.size();
  // A failed close fails the write as well, and the close runs even when writing has already
  // failed.
  ok = (close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), (folder / kValuesFile).c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return REGDB_E_WRITEREGDB;
  }
  return S_OK;
}

// The store lock: one flock on <root>/.lock per process, shared by nested holders in this process.
struct StoreLock {
  std::recursive_mutex mutex;
  // Counts the live ScopedLock objects in this process. The file lock is taken when this goes from
  // 0 to 1 and dropped when it returns to 0.
  int depth = 0;
  int fd = -1;
};
StoreLock& TheLock() {
  static StoreLock* lock = new StoreLock;  // never destroyed: may be used from other libraries' exit code
  return *lock;
}

}  // namespace

std::string RootFolder() {
  // An empty variable counts as unset. When none of the three is set, the root is relative to the
  // current directory.
  if (const char* root = std::getenv("COMRT_REGISTRY"); root && *root) return root;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  } else {
    config = ".config";
  }
  return config + "/comrt/registry";
}

ScopedLock::ScopedLock() : m_held(false) {
  StoreLock& lock = TheLock();
  lock.mutex.lock();
  // Only the outermost holder opens and locks the file, and nested holders reuse its descriptor.
  // So if that open failed, Held stays false for every holder until the depth falls back to zero.
  if (lock.depth++ == 0) {
    std::error_code ec;
    fs::create_directories(RootFolder(), ec);
    lock.fd = open((fs::path(RootFolder()) / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock.fd >= 0) {
      while (flock(lock.fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  m_held = lock.fd >= 0;
}

ScopedLock::~ScopedLock() {
  StoreLock& lock = TheLock();
  if (--lock.depth == 0 && lock.fd >= 0) {
    flock(lock.fd, LOCK_UN);
    close(lock.fd);
    lock.fd = -1;
  }
  lock.mutex.unlock();
}

HRESULT CreateKey(std::string_view key) {
  ScopedLock lock;
  fs::path folder;
  return MakeKey(key, folder);
}

bool KeyExists(std::string_view key) { return FindKey(key).has_value(); }

HRESULT SetValue(std::string_view key, std::string_view name, std::string_view value) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  fs::path folder;
  if (HRESULT hr = MakeKey(key, folder); FAILED(hr)) return hr;
  Values values = ReadValues(folder);
  std::string wanted = NormalName(name);
  // Matches without regard to ASCII case. An existing entry keeps its stored spelling and only its
  // value changes, while a new name is appended at the end.
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return EqualNoCase(v.first, wanted); });
  if (it != values.end()) {
    it->second = value;
  } else {
    values.emplace_back(wanted, value);
  }
  return WriteValues(folder, values);
}

std::optional<std::string> GetValue(std::string_view key, std::string_view name) {
  auto folder = FindKey(key);
  if (!folder) return std::nullopt;
  std::string wanted = NormalName(name);
  for (auto& [n, v] : ReadValues(*folder)) {
    if (EqualNoCase(n, wanted)) return std::move(v);
  }
  return std::nullopt;
}

HRESULT DeleteValue(std::string_view key, std::string_view name) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  auto folder = FindKey(key);
  if (!folder) return S_FALSE;
  Values values = ReadValues(*folder);
  std::string wanted = NormalName(name);
  // Removes every entry that is equal but for case. If nothing matched, the file is not rewritten.
  auto kept = std::remove_if(values.begin(), values.end(), [&](const auto& v) { return EqualNoCase(v.first, wanted); });
  if (kept == values.end()) return S_FALSE;
  values.erase(kept, values.end());
  return WriteValues(*folder, values);
}

HRESULT DeleteKeyTree(std::string_view key) {
  std::vector<std::string> parts;
  // Checked up front so that an invalid path reports E_INVALIDARG; through FindKey alone it would
  // become S_FALSE.
  if (!SplitKey(key, parts)) return E_INVALIDARG;
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  auto folder = FindKey(key);
  if (!folder) return S_FALSE;
  std::error_code ec;
  fs::remove_all(*folder, ec);
  return ec ? REGDB_E_WRITEREGDB : S_OK;
}

std::vector<std::string> EnumSubkeys(std::string_view key) {
  std::vector<std::string> names;
  auto folder = FindKey(key);
  if (!folder) return names;
  std::error_code ec;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Only folders are listed, so .values and its temporaries stay out. Names keep their on-disk
    // case and sort bytewise, so upper case comes before lower case.
    if (it->is_directory(ec)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace comrt::reg

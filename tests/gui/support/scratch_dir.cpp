/*
 * Gives each CScratchDir a new folder with a unique name under the system's temporary folder. File
 * returns paths inside it and creates their parent folders first. The destructor first gives write
 * access back to the owner on every real subfolder and on the top folder, then removes the whole
 * tree, ignoring errors. ReadWholeFile and WriteWholeFile read and write whole files.
 */
#include "tests/gui/support/scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

CScratchDir::CScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // On failure m_path stays empty, Path() returns an empty string and the destructor returns at
  // once.
  if (mkdtemp(buffer.data()) != nullptr) {
    chmod(buffer.data(), 0755);  // readable by a test's child process running under another user
    m_path = QString::fromLocal8Bit(buffer.data()) + '/';
  }
}

CScratchDir::~CScratchDir() {
  if (m_path.isEmpty()) return;
  std::error_code ignored;
  // Folders a test made read-only get their write bit back, so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path.toStdString(), ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Linked folders are skipped so the permissions of whatever a link points to are not changed.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
  // The iterator does not visit the top folder itself, so its owner bits are restored here.
  std::filesystem::permissions(m_path.toStdString(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path.toStdString(), ignored);
}

QString CScratchDir::File(const QString& name) const {
  const QString path = m_path + name;
  QDir().mkpath(QFileInfo(path).path());
  return path;
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as a failure, just as a failed open does.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

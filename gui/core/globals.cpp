/*
 * Builds the program's paths and settings once at start-up. It picks a writable settings folder,
 * names the temporary files in the process's private folder, creates Config.ini with defaults when
 * it is missing, reads it, makes Langs/, copies in the program's languages and loads the language
 * table. Each failure it checks returns false with a reason. The writers at the end reopen
 * Config.ini for every change.
 */
#include "gui/core/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "gui/core/fun_utils.h"
#include "gui/core/ini_file.h"
#include "gui/core/multi_langs.h"
#include "platform/sys/paths.h"

namespace globals {

// These stay empty until InitializeApplicationSettings fills them; ReportView and ScaleMode hold
// the defaults that a new Config.ini receives.
QString AppDir;
QString ConfigFile;
QString TempSwfFile;
QString TempImageDir;
QString LangDir;
QString HelpFile;
QString ReadmeFile;
QString LanguageFilePath;
QString SkinsDir;
bool ReportView = true;
int ScaleMode = 3;

}  // namespace globals

namespace {

// An empty folder stays empty, because IncludeBackslash then leaves out as it was.
QString WithSlash(const QString& folder) {
  QString out = folder;
  IncludeBackslash(folder, out);
  return out;
}

bool IsWritableFolder(const QString& folder) {
  // Creating files needs both write and search permission on the folder, hence W_OK | X_OK rather
  // than W_OK alone.
  return QFileInfo(folder).isDir() && access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// The explicit option wins over XDG_CONFIG_HOME, which wins over the home folder's .config; the
// program's own subfolder is appended, ending with '/'.
QString PerUserFolder(const StartupOptions& options) {
  QString base = options.configHome;
  if (base.isEmpty()) base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + "/.config";
  return WithSlash(base) + "orvanta/";
}

// The folder that holds Config.ini and Langs/: the program folder when it is writable, else the per-user one.
bool ChooseSettingsFolder(const StartupOptions& options, QString* folder, QString* error) {
  if (IsWritableFolder(globals::AppDir)) {
    *folder = globals::AppDir;
    return true;
  }
  const QString perUser = PerUserFolder(options);
  if (sys::CreateFolders(perUser.toStdString()) && IsWritableFolder(perUser)) {
    *folder = perUser;
    return true;
  }
  *error = QStringLiteral("cannot keep the settings: the program folder %1 is not writable and the folder %2 "
                          "cannot be made or written (%3)")
               .arg(globals::AppDir, perUser, QString::fromLocal8Bit(std::strerror(errno)));
  return false;
}

// A LanguageFile setting names a file inside Langs/; anything else (a path, "..") is not taken.
bool IsPlainFileName(const QString& name) {
  // Refusing separators, "." and ".." keeps the joined path inside Langs/.
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
         !name.contains(QChar(0));
}

// The languages installed beside the program, offered in Langs/ of the settings folder: each file that is not
// there yet is copied in, so the language menu lists it and the user's own files stay as they are.
void OfferProgramLanguages(const QString& folder) {
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.lng")}, QDir::Files);
  for (const QFileInfo& file : files) {
    const QString target = globals::LangDir + file.fileName();
    // Files already present, including ones the user edited, are never overwritten.
    if (!QFileInfo::exists(target)) QFile::copy(file.absoluteFilePath(), target);
  }
}

}  // namespace

QString AppDirOverride(int argc, char** argv) {
  // The first --app-dir that has a value after it wins, and a --app-dir given as the last argument
  // is ignored. The command line takes precedence over the environment.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--app-dir") == 0) return QString::fromLocal8Bit(argv[i + 1]);
  }
  return qEnvironmentVariable("ORVANTA_APP_DIR");
}

bool WriteDefaultConfig() {
  CIniFile file(globals::ConfigFile);
  if (!file.Load()) return false;
  file.WriteString(globals::kConfigSection, globals::kKeyLanguageFile, globals::kDefaultLanguageFile);
  file.WriteBool(globals::kConfigSection, globals::kKeyReportView, globals::ReportView);
  file.WriteInteger(globals::kConfigSection, globals::kKeyScaleMode, globals::ScaleMode);
  return file.Save();
}

bool InitializeApplicationSettings(const StartupOptions& options, QString* error) {
  QString ignored;
  if (error == nullptr) error = &ignored;
  // Reset first, so that a repeated call, or a Config.ini written further down, starts from the
  // built-in defaults.
  globals::ReportView = true;
  globals::ScaleMode = 3;

  QString appDir = options.appDir;
  if (appDir.isEmpty()) appDir = QString::fromStdString(sys::ExeFolder());
  if (appDir.isEmpty()) {
    *error = QStringLiteral("cannot find the program's folder");
    return false;
  }
  // Made absolute and cleaned, so a relative folder such as "build/.." becomes a full path ending
  // in '/'.
  globals::AppDir = WithSlash(QDir::cleanPath(QDir(appDir).absolutePath()));
  QString settingsDir;
  if (!ChooseSettingsFolder(options, &settingsDir, error)) return false;
  globals::ConfigFile = settingsDir + "Config.ini";
  try {
    const QString temp = GetTempDirectory();
    globals::TempSwfFile = temp + "~!te09_dec$.swf";
    globals::TempImageDir = temp + "~!te09_img$/";
  } catch (const std::runtime_error& failure) {
    *error = QString::fromLocal8Bit(failure.what());
    return false;
  }

  // An existing Config.ini is never overwritten; only a missing one gets the defaults.
  if (!QFileInfo::exists(globals::ConfigFile) && !WriteDefaultConfig()) {
    *error = QStringLiteral("cannot write %1").arg(globals::ConfigFile);
    return false;
  }
  CIniFile config(globals::ConfigFile);
  if (!config.Load()) {
    *error = QStringLiteral("cannot read %1").arg(globals::ConfigFile);
    return false;
  }
  globals::LangDir = settingsDir + "Langs/";
  globals::HelpFile = globals::LangDir + "Help.Chm";
  QString languageFile = config.ReadString(globals::kConfigSection, globals::kKeyLanguageFile,
                                           globals::kDefaultLanguageFile);
  // An empty or unsafe setting falls back to the default language file instead of stopping
  // start-up.
  if (!IsPlainFileName(languageFile)) languageFile = globals::kDefaultLanguageFile;
  globals::LanguageFilePath = globals::LangDir + languageFile;
  // The program's own files stay beside the program whichever folder holds the settings.
  const QString programDir = WithSlash(QString::fromStdString(sys::ExeFolder()));
  globals::SkinsDir = programDir + "Skins/";
  globals::ReadmeFile = programDir + "README.md";
  globals::ReportView = config.ReadBool(globals::kConfigSection, globals::kKeyReportView, globals::ReportView);
  globals::ScaleMode = config.ReadInteger(globals::kConfigSection, globals::kKeyScaleMode, globals::ScaleMode);
  if (!sys::CreateFolders(globals::LangDir.toStdString()) || !QFileInfo(globals::LangDir).isDir()) {
    *error = QStringLiteral("cannot make the folder %1 (%2)")
                 .arg(globals::LangDir, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }

  // When the settings live in the program folder, both Langs/ paths name the same folder and the
  // copy is skipped.
  if (QDir(programDir + "Langs/").absolutePath() != QDir(globals::LangDir).absolutePath()) {
    OfferProgramLanguages(programDir + "Langs/");
  }
  LoadLanguageFile();  // a language file that cannot be read leaves the texts the table holds
  // The display name is set only under a GUI application; a plain QCoreApplication, or no
  // application at all, skips it.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    QGuiApplication::setApplicationDisplayName(globals::kProductName);
  }
  return true;
}

// Loading before writing keeps the file's other keys; each call reads and saves the whole file
// again.
bool WriteConfigString(const char* key, const QString& value) {
  CIniFile file(globals::ConfigFile);
  if (!file.Load()) return false;
  file.WriteString(globals::kConfigSection, key, value);
  return file.Save();
}

bool WriteConfigInteger(const char* key, int value) {
  CIniFile file(globals::ConfigFile);
  if (!file.Load()) return false;
  file.WriteInteger(globals::kConfigSection, key, value);
  return file.Save();
}

// cmake --install into an empty prefix: the program, the engine and their files where they find each other, the
// engine registered under its installed path, a valid desktop entry, and the installed program starting over it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "tests/gui/support/program_environment.h"
#include "tests/gui/support/scratch_dir.h"

namespace {

struct Ran {
  int code = -1;
  QString output;
};

Ran RunCommand(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(ForTheProgram(environment));
  process.start(program, arguments);
  Ran ran;
  if (!process.waitForFinished(180000)) {
    process.kill();
    process.waitForFinished();
    return ran;
  }
  ran.output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
  if (process.exitStatus() == QProcess::NormalExit) ran.code = process.exitCode();
  return ran;
}

// The files of the registry store that name `text`.
QStringList StoreFilesNaming(const QString& store, const QString& text) {
  QStringList naming;
  for (QDirIterator it(store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) naming.push_back(file.fileName());
  }
  return naming;
}

TEST(Install, IntoAnEmptyPrefixTheProgramStartsOverTheRegisteredEngine) {
  CScratchDir scratch;
  const QString prefix = scratch.Path() + "prefix";
  const QString store = scratch.Path() + "registry";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("COMRT_REGISTRY", store);
  environment.remove("DESTDIR");
  const Ran install = RunCommand(CMAKE_COMMAND, {"--install", ORVANTA_BUILD_DIR, "--prefix", prefix}, environment);
  ASSERT_EQ(install.code, 0) << install.output.toStdString();

  const QString folder = prefix + "/lib/orvanta/";
  for (const QString& file : {folder + "orvanta", folder + "regsvr", folder + "libtarnwick.so", folder + "libcomrt.so",
                              folder + "ruffle/ruffle.js", folder + "Skins/Splash.png", folder + "Langs/English.lng",
                              prefix + "/share/icons/hicolor/scalable/apps/orvanta.svg"}) {
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
  }
  EXPECT_EQ(QFileInfo(prefix + "/bin/orvanta").canonicalFilePath(), QFileInfo(folder + "orvanta").canonicalFilePath());
  QFile english(folder + "Langs/English.lng");
  ASSERT_TRUE(english.open(QIODevice::ReadOnly));
  EXPECT_EQ(english.readAll().count("\nIDS_"), 171);
  // Registered: the store names the installed engine, and nothing of the build folder.
  EXPECT_FALSE(StoreFilesNaming(store, folder + "libtarnwick.so").isEmpty()) << install.output.toStdString();
  EXPECT_TRUE(StoreFilesNaming(store, QStringLiteral(TARNWICK_LIBRARY)).isEmpty());

  const QString entry = prefix + "/share/applications/orvanta.desktop";
  QFile desktop(entry);
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(desktop.readAll());
  EXPECT_TRUE(text.contains("\nExec=" + prefix + "/bin/orvanta\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nIcon=" + prefix + "/share/icons/hicolor/scalable/apps/orvanta.svg\n"));
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  if (validator.isEmpty()) {
    ADD_FAILURE() << "desktop-file-validate is missing: scripts/install-deps.sh installs desktop-file-utils";
  } else {
    const Ran valid = RunCommand(validator, {entry}, environment);
    EXPECT_EQ(valid.code, 0) << valid.output.toStdString();
    EXPECT_TRUE(valid.output.trimmed().isEmpty()) << valid.output.toStdString();
  }

  // The installed program, from its link, with nothing else done: it answers, and it starts and ends.
  const Ran version = RunCommand(prefix + "/bin/orvanta", {"--version"}, environment);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, QStringLiteral("orvanta ") + ORVANTA_VERSION + "\n");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", scratch.Path() + "config");
  const Ran started = RunCommand(prefix + "/bin/orvanta", {"--exit-after-startup"}, environment);
  EXPECT_EQ(started.code, 0) << started.output.toStdString();
  EXPECT_TRUE(QFileInfo(folder + "Config.ini").isFile()) << "the installed folder is writable here";
  // The engine the store names is the installed one, and it recognises a movie.
  const Ran header = RunCommand(COMPROBE, {"header", QStringLiteral(TARNWICK_CORPUS_DIR) + "/ofdb-movies/hello-world/main.swf"},
                         environment);
  EXPECT_EQ(header.code, 0) << header.output.toStdString();
}

}  // namespace

// The program as a command: its switches answered without a display, what it says when its player cannot start,
// and the private temporary folder it removes when a signal ends it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

#include "gui/player/ruffle_player.h"
#include "tests/gui/support/program_environment.h"
#include "tests/gui/support/scratch_dir.h"
#include "tests/gui/support/swf_fixture.h"
#include "tests/gui/support/wait.h"

namespace {

// The environment of a program started from a text console: no display, no platform chosen.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ORVANTA_APP_DIR"}) {
    environment.remove(name);
  }
  return environment;
}

TEST(ProgramSwitches, HelpAndVersionAnswerWithoutADisplayAndTouchNothing) {
  struct Case {
    const char* option;
    QStringList lines;  // lines the answer holds
  };
  const Case kCases[] = {
      {"--help",
       {"  --app-dir DIR          keep Config.ini and Langs/ in DIR (also the environment variable ORVANTA_APP_DIR)",
        "  --exit-after-startup   end the program once its main window has shown",
        "  --help                 show this help and exit", "  --version              show the version and exit"}},
      {"--version", {QStringLiteral("orvanta ") + ORVANTA_VERSION}},
  };
  for (const Case& c : kCases) {
    CScratchDir app;
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    // Among other switches: it is answered before the program folder is even looked at.
    program.start(ORVANTA_PROGRAM, {"--app-dir", app.Path(), c.option, "--exit-after-startup"});
    ASSERT_TRUE(program.waitForFinished(30000)) << c.option;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.option;
    EXPECT_EQ(program.exitCode(), 0) << c.option << ": " << program.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n');
    for (const QString& line : c.lines) EXPECT_TRUE(lines.contains(line)) << c.option << ": " << line.toStdString();
    EXPECT_TRUE(QDir(app.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << c.option;
  }
}

// Wrong command lines exit 2 with the reason on the error output; asked for, the drive's usage is its answer.
TEST(ProgramSwitches, AMissingSettingsFolderEndsTheProgramAndTheDrivesHelpAnswers) {
  struct Case {
    const char* program;
    QStringList arguments;
    int exitCode;
    const char* out;  // what standard output holds
    const char* err;  // what the error output holds
  };
  const Case kCases[] = {
      {ORVANTA_PROGRAM, {"--app-dir", "/no/such/folder", "--exit-after-startup"}, 2, "",
       "orvanta: the settings folder /no/such/folder does not exist"},
      {ORVANTA_DRIVE, {"--help"}, 0, "usage: orvanta-drive", ""},
      {ORVANTA_DRIVE, {"--nonsense"}, 2, "", "usage: orvanta-drive"},
  };
  for (const Case& c : kCases) {
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(c.program, c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << c.arguments.join(' ').toStdString();
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << ": " << err.toStdString();
    EXPECT_TRUE(*c.out == '\0' ? out.isEmpty() : out.startsWith(c.out)) << out.toStdString();
    EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
  }
}

// Sets an environment variable for one scope, putting the old value back.
class CScopedEnvironment {
 public:
  CScopedEnvironment(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
    m_old = qgetenv(name);
    if (value == nullptr) qunsetenv(name);
    else qputenv(name, value);
  }
  ~CScopedEnvironment() {
    if (m_had) qputenv(m_name, m_old);
    else qunsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_had;
  QByteArray m_old;
};

TEST(ProgramPlayer, AsRootWithoutTheSandboxSwitchThePreviewSaysWhy) {
  if (geteuid() != 0) {
    EXPECT_TRUE(PlayerStartProblem().isEmpty()) << "only root is refused";
    GTEST_SKIP() << "the web engine's refusal is root's";
  }
  CScopedEnvironment sandbox("QTWEBENGINE_DISABLE_SANDBOX", nullptr);
  CScopedEnvironment flags("QTWEBENGINE_CHROMIUM_FLAGS", nullptr);
  const QString problem = PlayerStartProblem();
  EXPECT_TRUE(problem.contains("QTWEBENGINE_DISABLE_SANDBOX=1")) << problem.toStdString();
  EXPECT_TRUE(problem.contains("ordinary user")) << problem.toStdString();
  QWidget window;
  CRufflePlayer player(&window);
  auto* notice = qobject_cast<QLabel*>(player.View());
  ASSERT_NE(notice, nullptr) << "no web view is made";
  EXPECT_EQ(notice->text(), problem);
  // Movies are taken and nothing plays.
  QString error;
  EXPECT_TRUE(player.LoadMovieFromStream(BuildMovie({}), 0, &error)) << error.toStdString();
  EXPECT_FALSE(player.Playing());
  {
    CScopedEnvironment flagged("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    EXPECT_TRUE(PlayerStartProblem().isEmpty());
  }

  // The program says it on its error output too, and starts all the same.
  CScratchDir app;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
  environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
  program.setProcessEnvironment(ForTheProgram(environment));
  program.start(ORVANTA_PROGRAM, {"--app-dir", app.Path(), "--exit-after-startup"});
  ASSERT_TRUE(program.waitForFinished(120000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains("orvanta: " + problem));
}

// The signals mask of the caught signals in /proc/PID/status.
bool Catches(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

TEST(ProgramSignals, TerminationRemovesThePrivateTemporaryFolder) {
  for (const int signal : {SIGTERM, SIGINT}) {
    CScratchDir app;
    CScratchDir temp;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", temp.Path());
    environment.remove("ORVANTA_APP_DIR");
    program.setProcessEnvironment(ForTheProgram(environment));
    program.start(ORVANTA_PROGRAM, {"--app-dir", app.Path()});
    ASSERT_TRUE(program.waitForStarted());
    const auto folders = [&] { return QDir(temp.Path()).entryList({"orvanta-*"}, QDir::Dirs); };
    // Up: its folder made and its handlers in place.
    ASSERT_TRUE(WaitUntil([&] {
      return folders().size() == 1 && Catches(program.processId(), SIGTERM) && Catches(program.processId(), SIGINT);
    }, 60000))
        << "signal " << signal;
    kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(60000)) << "signal " << signal;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "signal " << signal;
    EXPECT_EQ(program.exitCode(), 128 + signal);
    EXPECT_TRUE(folders().isEmpty()) << "signal " << signal << ": " << folders().join(", ").toStdString();
  }
}

}  // namespace

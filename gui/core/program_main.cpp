#include "gui/core/program_main.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/product.h"
#include "gui/engine/flash_main.h"
#include "gui/forms/frm_main.h"
#include "gui/forms/frm_splash.h"
#include "gui/player/ruffle_player.h"
#include "gui/player/player_scheme.h"

namespace {

bool HasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

void PrintUsage() {
  std::printf(
      "Usage: orvanta [OPTION]...\n"
      "The desktop program of the Tarnwick engine: browse SWF movies and projectors, preview them, take them\n"
      "apart, export their resources, rebuild FLA documents, convert and edit them.\n"
      "\n"
      "  --app-dir DIR          keep Config.ini and Langs/ in DIR (also the environment variable ORVANTA_APP_DIR)\n"
      "  --exit-after-startup   end the program once its main window has shown\n"
      "  --help                 show this help and exit\n"
      "  --version              show the version and exit\n");
}

// SIGTERM and SIGINT end the message loop, so the program ends as when its window closes and its private
// temporary folder goes with it. The handler only writes the signal's number into a pipe that the loop reads.
int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;

void OnTerminationSignal(int number) {
  g_signal = number;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// Installs the handlers; called once the application exists, whose loop reads the pipe.
void QuitOnTerminationSignals(QObject* owner) {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char byte = 0;
    while (read(g_signalPipe[0], &byte, 1) > 0) {
    }
    QCoreApplication::exit(128 + g_signal);
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void PrepareApplication() {
  RegisterPlayerScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
}

int ProgramMain(int argc, char** argv) {
  // Answered before anything is read, written or shown.
  if (HasOption(argc, argv, "--help")) {
    PrintUsage();
    return 0;
  }
  if (HasOption(argc, argv, "--version")) {
    std::printf("orvanta %s\n", product::kVersion);
    return 0;
  }
  StartupOptions options;
  options.appDir = AppDirOverride(argc, argv);
  // A settings folder that is not there is a mistake in the command line, not a request for a new folder.
  if (!options.appDir.isEmpty() && !QFileInfo(options.appDir).isDir()) {
    std::fprintf(stderr, "orvanta: the settings folder %s does not exist (--app-dir or ORVANTA_APP_DIR)\n",
                 qUtf8Printable(options.appDir));
    return 2;
  }
  QString error;
  if (!InitializeApplicationSettings(options, &error)) {
    std::fprintf(stderr, "orvanta: %s\n", qUtf8Printable(error));
    return 1;
  }
  if (const QString problem = PlayerStartProblem(); !problem.isEmpty()) {
    std::fprintf(stderr, "orvanta: %s\n", qUtf8Printable(problem));
  }
  PrepareApplication();
  COrvantaApplication application(argc, argv);
  QuitOnTerminationSignals(&application);
  AllowSoftwareWebGl();
  QGuiApplication::setApplicationDisplayName(globals::kProductName);
  // The engine binding outlives the windows: the main window closes the movie when it is destroyed, and the binding
  // then disconnects from the engine and releases it.
  TFlashMain engine;
  MainFormOptions windows;
  windows.makePlayer = [](QWidget* parent) -> MoviePlayer* { return new CRufflePlayer(parent); };
  auto mainForm = std::make_unique<TMainForm>(engine, windows);
  const bool exitAfterStartup = HasOption(argc, argv, "--exit-after-startup");
  ShowSplashScreen([form = mainForm.get(), exitAfterStartup] {
    form->show();
    if (exitAfterStartup) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  });
  const int code = application.exec();
  mainForm.reset();
  return code;
}

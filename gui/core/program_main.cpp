#include "gui/core/program_main.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/core/globals.h"
#include "gui/core/guarded.h"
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

}  // namespace

void PrepareApplication() {
  RegisterPlayerScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
}

int ProgramMain(int argc, char** argv) {
  StartupOptions options;
  options.appDir = AppDirOverride(argc, argv);
  QString error;
  if (!InitializeApplicationSettings(options, &error)) {
    std::fprintf(stderr, "orvanta: %s\n", qUtf8Printable(error));
    return 1;
  }
  PrepareApplication();
  COrvantaApplication application(argc, argv);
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

#include "gui/core/program_main.h"

#include <QGuiApplication>

#include <cstdio>

#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/forms/frm_splash.h"
#include "gui/player/player_scheme.h"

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
  // The main window (which makes the preview window) comes here and is shown when the splash has closed; until
  // it exists the program ends with the splash.
  ShowSplashScreen([] { QCoreApplication::quit(); });
  return application.exec();
}

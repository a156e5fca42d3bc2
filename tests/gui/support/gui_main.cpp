// The main of the GUI test programs: the offscreen platform unless another is set, WebEngine's sandbox off when
// running as root (it refuses to start otherwise), the player's URL scheme, one application object for the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "gui/core/guarded.h"
#include "gui/core/program_main.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  PrepareApplication();
  COrvantaApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // a test that closes a window goes on
  return RUN_ALL_TESTS();
}

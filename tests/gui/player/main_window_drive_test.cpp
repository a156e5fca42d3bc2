// The main window over the registered engine, driven by orvanta-drive on movies of the corpus: the preview's frame
// controls, the play button's state from the first frame, the docked pair inside small screens, and every caption
// whole in every step, in English and in a language whose texts run longer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/gui/support/scratch_dir.h"
#include "tests/platform/com/test_support.h"

namespace {

// Writes an offscreen screen of `width` x `height` pixels for the platform's configfile option.
QString ScreenFile(const QString& folder, int width, int height) {
  const QString path = folder + "screen.json";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                            "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  return path;
}

// Every step of the main window with `movie`, which has images and dynamic texts, checking the captions in each.
QString EveryStep(const QString& movie) {
  const QString fit = QStringLiteral("expect-on-screen; expect-captions-fit");
  return QStringList{
      fit,
      "select-file " + movie, "trigger ActPreview", "expect-shown btnPause", fit, "trigger ActBackTo1",
      "open " + movie, "wait-parse", fit,
      "check-root", "trigger ActExportRes", fit, "trigger ActBackTo",
      "trigger ActExportFLAPanel", fit, "trigger ActBackTo4",
      "edit-swf", fit, "edit-image", fit, "trigger ActBackTo7", "trigger ActEditText", fit, "trigger ActBack2",
      "trigger ActBackTo3", "trigger ActBackTo2",
      "trigger ActConvertPanel", fit, "trigger ActBackTo6", fit,
  }.join("; ");
}

TEST(Drive, MainWindowStepsFitTheScreenAndKeepTheirCaptionsWhole) {
#ifdef ORVANTA_SANITIZED
  GTEST_SKIP() << "WebEngine cannot run in an AddressSanitizer build: its Chromium code aborts it with "
                  "new-delete-type-mismatch inside libQt6WebEngineCore";
#endif
  const QString samples = QStringLiteral(TARNWICK_CORPUS_DIR) + "/gnash/testsuite/samples/";
  const QString tween = samples + "test_colour_tweening.swf";  // 20 frames of a colour changing
  const QString edits = samples + "test_rotation.swf";         // images and dynamic texts
  if (!QFile::exists(tween) || !QFile::exists(edits)) GTEST_SKIP() << "no corpus at " << TARNWICK_CORPUS_DIR;
  comrt_test::ScratchRegistry registry;
  ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0);
  // The frames: gone to, stepped (not beyond either end), and followed while playing.
  const QString frames = QStringList{
      "open " + tween, "expect-shown btnPause", "wait-parse",
      "goto-frame 3", "expect-frame 3", "frame-forward", "expect-frame 4", "frame-back", "frame-back",
      "expect-frame 2", "goto-frame 20", "expect-frame 20", "frame-forward", "expect-frame 20",
      "goto-frame 1", "expect-frame 1", "frame-back", "expect-frame 1", "click btnPlay", "expect-frame 4",
  }.join("; ");
  struct Case {
    const char* language;
    int width, height;
    QString steps;
  };
  const Case kCases[] = {
      {"English", 1280, 800, frames + "; " + EveryStep(edits)},
      {"Deutsch", 1024, 768, EveryStep(edits)},
  };
  for (const Case& c : kCases) {
    CScratchDir app;
    ASSERT_TRUE(QDir().mkpath(app.Path() + "Langs"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_TEST_DATA) + "Deutsch.lng", app.Path() + "Langs/Deutsch.lng"));
    QProcess drive;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + ScreenFile(app.Path(), c.width, c.height));
    drive.setProcessEnvironment(environment);
    drive.start(ORVANTA_DRIVE, {"--app-dir", app.Path(), "--window", "main", "--engine", "real", "--folder",
                                samples, "--steps", QStringLiteral("language %1; ").arg(c.language) + c.steps});
    ASSERT_TRUE(drive.waitForFinished(240000)) << c.language;
    const QString output = QString::fromLocal8Bit(drive.readAllStandardOutput() + drive.readAllStandardError());
    EXPECT_EQ(drive.exitCode(), 0) << c.language << ":\n" << output.toStdString();
    EXPECT_FALSE(output.contains("message: ")) << c.language << ":\n" << output.toStdString();
  }
}

}  // namespace

// The engine binding over the real engine: registered into a scratch registry, activated through COM, a corpus
// movie opened, its header read and its parse events received on the GUI thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "gui/engine/flash_main.h"
#include "gui/player/movie_stream.h"
#include "tests/gui/support/wait.h"
#include "tests/platform/com/test_support.h"

namespace {

// Both tests use this corpus movie. The second test never reaches it, because activating the
// engine fails before the file is read.
const QString kMovie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/media/red.swf");

TEST(EngineBinding, OpensAMovieReadsItsHeaderAndDeliversItsEventsOnTheGuiThread) {
  // The scratch registry holds registrations only for this test. RunRegsvr must register the
  // library into it with exit code 0 before TFlashMain can activate anything.
  comrt_test::ScratchRegistry registry;
  ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0);
  QFile file(kMovie);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kMovie.toStdString();
  // The expected header is worked out without the engine: PrepareMovie turns the file's bytes into
  // a plain movie, and ReadMovieHeader parses that. The engine's own header is then checked field
  // by field against it.
  const std::optional<QByteArray> plain = PrepareMovie(file.readAll(), 0, nullptr);
  ASSERT_TRUE(plain);
  const std::optional<MovieHeader> expected = ReadMovieHeader(*plain);
  ASSERT_TRUE(expected);

  TFlashMain engine;
  EXPECT_FALSE(engine.Connected()) << "nothing is activated before the first call";
  EXPECT_FALSE(engine.IsModified()) << "without an engine nothing is open";
  // Connected is still false after IsModified, so IsModified did not activate the engine. The
  // IsFlashFile call on the next line is the first call that does.
  EXPECT_FALSE(engine.Connected());
  EXPECT_TRUE(engine.IsFlashFile(kMovie));
  EXPECT_TRUE(engine.Connected());
  // The connected engine rejects a corpus file that is not a movie.
  EXPECT_FALSE(engine.IsFlashFile(QStringLiteral(TARNWICK_CORPUS_DIR "/MANIFEST.tsv")));

  engine.OpenFileFromSWF(kMovie);
  engine.ReadHeaderInfo(kMovie);
  const HeaderInfo header = engine.Header();
  EXPECT_EQ(header.version, expected->version);
  EXPECT_TRUE(header.compressed);
  EXPECT_EQ(header.frameCount, expected->frameCount);
  // The header's width and height are cast to int to compare with the MovieHeader fields.
  EXPECT_EQ(static_cast<int>(header.width), expected->width);
  EXPECT_EQ(static_cast<int>(header.height), expected->height);
  EXPECT_DOUBLE_EQ(header.frameRate, expected->frameRate);

  std::vector<int> progress;
  bool elsewhere = false;
  // The handler is connected before ParseSWF so that no progress event is missed. It flags any
  // event that runs on a thread other than the application's.
  QObject::connect(&engine, &IEngine::ParseProcess, [&](int percent) {
    progress.push_back(percent);
    elsewhere |= QThread::currentThread() != qApp->thread();
  });
  engine.ParseSWF();
  // The parse counts as finished only when the last reported percent is 100. If that never comes
  // within 60 seconds, the test fails.
  ASSERT_TRUE(WaitUntil([&] { return !progress.empty() && progress.back() == 100; }, 60000));
  EXPECT_FALSE(elsewhere) << "every event arrives on the GUI thread";
  EXPECT_TRUE(engine.IsReady());
  // FileName holds only the file's name, without its folder.
  EXPECT_EQ(engine.FileName(), QFileInfo(kMovie).fileName());
  EXPECT_FALSE(engine.IsModified());
  EXPECT_GT(engine.ItemCount(rkFrame), 0);
  engine.CloseFile();
}

TEST(EngineBinding, AnUnregisteredEngineFailsTheCallWithItsReason) {
  comrt_test::ScratchRegistry registry;  // empty
  // RunRegsvr is not called, so the engine class is missing from the scratch registry and the
  // first call that needs the engine throws.
  TFlashMain engine;
  try {
    engine.IsFlashFile(kMovie);
    FAIL() << "the call went through without an engine";
  } catch (const EngineCallError& failure) {
    // REGDB_E_CLASSNOTREG is the COM result for a class that is not registered.
    EXPECT_EQ(failure.Result(), REGDB_E_CLASSNOTREG);
    EXPECT_NE(std::string(failure.what()).find("cannot be started"), std::string::npos) << failure.what();
    // It ends with the command that registers the engine.
    EXPECT_TRUE(QRegularExpression(": \\S*regsvr \\S*libtarnwick\\.so$").match(failure.what()).hasMatch())
        << failure.what();
  }
  // A failed activation leaves the binding unconnected.
  EXPECT_FALSE(engine.Connected());
  EXPECT_NO_THROW(engine.CloseFile()) << "closing needs no engine";
}

}  // namespace

// The movie player on its real backend: WebEngine and the player's files from npm.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "gui/player/player_scheme.h"
#include "gui/player/ruffle_player.h"
#include "tests/gui/support/scratch_dir.h"
#include "tests/gui/support/swf_fixture.h"
#include "tests/gui/support/wait.h"

namespace {

class RufflePlayer : public testing::Test {
 protected:
  void SetUp() override {
#ifdef ORVANTA_SANITIZED
    GTEST_SKIP() << "WebEngine cannot run in an AddressSanitizer build: its Chromium code aborts it with "
                  "new-delete-type-mismatch inside libQt6WebEngineCore";
#endif
    ASSERT_TRUE(QFile::exists(QStringLiteral(ORVANTA_PLAYER_DIR) + "ruffle.js")) << "npm ci installed the player";
    m_window = std::make_unique<QWidget>();
    m_window->resize(320, 240);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_player = new CRufflePlayer(m_window.get(), QStringLiteral(ORVANTA_PLAYER_DIR));
    layout->addWidget(m_player->View());
    m_window->show();
  }

  // Loads `bytes` and waits for the player's answer; true when it loaded the movie.
  bool Load(const QByteArray& bytes) {
    QSignalSpy loaded(m_player, &MoviePlayer::MovieLoaded);
    QSignalSpy failed(m_player, &MoviePlayer::MovieFailed);
    QString error;
    if (!m_player->LoadMovieFromStream(bytes, 0, &error)) {
      ADD_FAILURE() << error.toStdString();
      return false;
    }
    WaitUntil([&] { return !loaded.isEmpty() || !failed.isEmpty(); }, 60000);
    if (!failed.isEmpty()) ADD_FAILURE() << failed.first().first().toString().toStdString();
    return !loaded.isEmpty();
  }

  QColor CentrePixel() {
    const QImage picture = m_player->View()->grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
  }

  std::unique_ptr<QWidget> m_window;
  CRufflePlayer* m_player = nullptr;
};

bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

TEST_F(RufflePlayer, PlaysFwsAndCwsFromMemory) {
  EXPECT_FALSE(m_player->Capabilities().gotoFrame) << "no frames to go to without the engine's";
  EXPECT_TRUE(m_player->Capabilities().currentFrame);

  FixtureMovie plain;
  plain.background = QColor(0, 160, 0);
  plain.frames = 12;
  ASSERT_TRUE(Load(BuildMovie(plain)));
  EXPECT_EQ(m_player->TotalFrames(), 12);
  EXPECT_TRUE(WaitUntil([&] { return m_player->Playing(); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return Near(CentrePixel(), plain.background); }, 10000));

  m_player->StopPlay();
  EXPECT_TRUE(WaitUntil([&] { return !m_player->Playing(); }, 5000));
  QTest::qWait(400);  // several status polls later it still does not play
  EXPECT_FALSE(m_player->Playing());
  m_player->Play();
  EXPECT_TRUE(WaitUntil([&] { return m_player->Playing(); }, 5000));

  // A compressed movie on the same page.
  FixtureMovie packed;
  packed.background = QColor(0, 0, 200);
  packed.frames = 7;
  packed.compressed = true;
  ASSERT_TRUE(Load(BuildMovie(packed)));
  EXPECT_EQ(m_player->TotalFrames(), 7);
  EXPECT_TRUE(WaitUntil([&] { return Near(CentrePixel(), packed.background); }, 10000));
}

// Frames as the engine would give them: frame n's movie is one frame of the n-th colour, the movie from frame n
// on has the frames left, in that colour.
class CColourFrames : public FrameSource {
 public:
  static QColor Colour(int frame) { return QColor(40 * frame, 255 - 40 * frame, 0); }
  QByteArray FrameMovie(int frame) override {
    asked.push_back(QStringLiteral("frame %1").arg(frame));
    FixtureMovie movie;
    movie.background = Colour(frame);
    movie.frames = 1;
    return BuildMovie(movie);
  }
  QByteArray MovieFrom(int frame) override {
    asked.push_back(QStringLiteral("from %1").arg(frame));
    FixtureMovie movie;
    movie.background = Colour(frame);
    movie.frames = 6 - frame;
    return BuildMovie(movie);
  }
  QStringList asked;
};

TEST_F(RufflePlayer, FramesComeFromTheFrameSource) {
  FixtureMovie movie;
  movie.background = CColourFrames::Colour(0);
  movie.frames = 6;
  QString error;
  ASSERT_TRUE(m_player->LoadMovieFromStream(BuildMovie(movie), 0, &error));
  EXPECT_TRUE(m_player->Playing()) << "a movie still loading to play counts as playing";
  WaitUntil([&] { return m_player->Loaded(); }, 60000);
  auto frames = std::make_shared<CColourFrames>();
  m_player->SetFrameSource(frames);
  EXPECT_TRUE(m_player->Capabilities().gotoFrame);
  EXPECT_TRUE(m_player->Capabilities().frameStep);

  m_player->GotoFrame(3);
  EXPECT_FALSE(m_player->Playing());
  EXPECT_EQ(m_player->FrameNum(), 3);
  EXPECT_TRUE(WaitUntil([&] { return m_player->Shown() && Near(CentrePixel(), CColourFrames::Colour(3)); }, 10000));
  m_player->Back();
  EXPECT_EQ(m_player->FrameNum(), 2);
  m_player->Forward();
  m_player->Forward();
  EXPECT_EQ(m_player->FrameNum(), 4);
  EXPECT_TRUE(WaitUntil([&] { return Near(CentrePixel(), CColourFrames::Colour(4)); }, 10000));
  EXPECT_EQ(frames->asked, QStringList({"frame 3", "frame 2", "frame 3", "frame 4"}));

  // Playing from a frame plays the movie from there on; without the loop it ends on the last frame.
  m_player->SetLoop(false);
  m_player->Play();
  EXPECT_EQ(frames->asked.last(), "from 4");
  EXPECT_TRUE(m_player->Playing());
  EXPECT_TRUE(WaitUntil([&] { return !m_player->Playing(); }, 10000)) << "two frames at 12 a second";
  EXPECT_EQ(m_player->FrameNum(), 5);
  m_player->Play();  // again from the first frame, the movie given
  EXPECT_TRUE(m_player->Playing());
  EXPECT_TRUE(WaitUntil([&] { return m_player->Shown() && Near(CentrePixel(), CColourFrames::Colour(0)); }, 10000));

  // A new movie drops the frames of the last one.
  ASSERT_TRUE(Load(BuildMovie(movie)));
  EXPECT_FALSE(m_player->Capabilities().gotoFrame);
}

TEST_F(RufflePlayer, BackgroundColourAndScaleReloadTheMovie) {
  FixtureMovie movie;
  movie.background = QColor(200, 0, 0);
  movie.width = 40;
  movie.height = 30;
  ASSERT_TRUE(Load(BuildMovie(movie)));
  m_player->SetBackgroundColor(0x00FFFF);
  EXPECT_TRUE(WaitUntil([&] { return Near(CentrePixel(), QColor(0, 255, 255)); }, 10000));
  m_player->SetScaleMode(0);
  EXPECT_EQ(m_player->ScaleMode(), 0);
  EXPECT_TRUE(WaitUntil([&] { return m_player->Loaded(); }, 10000));
}

// Movies given one after the other: the last one given is what shows, also when the one before has not come in
// yet (the player's first load is its slowest).
TEST_F(RufflePlayer, TheLatestMovieShowsWhenTheOneBeforeComesInLater) {
  FixtureMovie first;
  first.background = QColor(0, 160, 0);
  first.frames = 3;
  FixtureMovie second;
  second.background = QColor(0, 0, 200);
  second.frames = 7;
  second.width = 120;
  QString error;
  ASSERT_TRUE(m_player->LoadMovieFromStream(BuildMovie(first), 0, &error));
  ASSERT_TRUE(WaitUntil([&] { return m_player->PageReady(); }, 60000));
  QTest::qWait(30);  // the page has started on the first
  ASSERT_TRUE(m_player->LoadMovieFromStream(BuildMovie(second), 0, &error));
  ASSERT_TRUE(WaitUntil([&] { return m_player->ShowsLatestMovie(); }, 60000));
  EXPECT_EQ(m_player->TotalFrames(), 7);
  EXPECT_TRUE(WaitUntil([&] { return Near(CentrePixel(), second.background); }, 10000));
  QTest::qWait(1500);  // the first movie coming in late takes nothing over
  EXPECT_TRUE(Near(CentrePixel(), second.background));
  EXPECT_TRUE(m_player->ShowsLatestMovie());
}

TEST_F(RufflePlayer, LyingCompressedMovieFailsBeforeThePlayer) {
  FixtureMovie movie;
  movie.compressed = true;
  QByteArray bytes = BuildMovie(movie);
  bytes[4] = static_cast<char>(0xFF);  // the length now promises far more than the body holds
  bytes[5] = static_cast<char>(0xFF);
  QString error;
  EXPECT_FALSE(m_player->LoadMovieFromStream(bytes, 0, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(m_player->Loaded());
}

TEST_F(RufflePlayer, MovieThePlayerCannotShowIsReportedAsFailed) {
  QSignalSpy failed(m_player, &MoviePlayer::MovieFailed);
  // Bytes that are no movie at all: the player itself must refuse them. (A movie with a valid signature but a
  // garbled body is no good here: the player shows it as an empty movie.)
  QString error;
  ASSERT_TRUE(m_player->LoadMovieFromStream(QByteArray("this is not a movie at all, only some text"), 0, &error));
  EXPECT_TRUE(WaitUntil([&] { return !failed.isEmpty(); }, 60000));
  EXPECT_FALSE(m_player->Loaded());
  ASSERT_FALSE(failed.isEmpty());
  EXPECT_FALSE(failed.first().first().toString().isEmpty());
}

}  // namespace

namespace {

// orvanta-drive shows a movie of the corpus in the player window and writes what it shows.
TEST(Drive, PlayerWindowShowsCorpusMovie) {
#ifdef ORVANTA_SANITIZED
  GTEST_SKIP() << "WebEngine cannot run in an AddressSanitizer build: its Chromium code aborts it with "
                  "new-delete-type-mismatch inside libQt6WebEngineCore";
#endif
  const QString movie = QStringLiteral(TARNWICK_CORPUS_DIR) + "/ofdb-movies/hello-world/main.swf";
  if (!QFile::exists(movie)) GTEST_SKIP() << "no corpus at " << TARNWICK_CORPUS_DIR;
  CScratchDir scratch;
  QProcess drive;
  drive.start(ORVANTA_DRIVE, {"--app-dir", scratch.Path(), "--window", "player", "--movie", movie, "--steps",
                              "wait 300; pause; expect-playing no", "--shot", scratch.Path() + "shot.png"});
  ASSERT_TRUE(drive.waitForFinished(120000));
  ASSERT_EQ(drive.exitCode(), 0) << drive.readAllStandardError().toStdString();
  const QImage shot(scratch.Path() + "shot.png");
  ASSERT_EQ(shot.size(), QSize(550, 400));
  int blue = 0;  // the movie's text is blue on white
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
    }
  }
  EXPECT_GT(blue, 100);
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));
}

}  // namespace

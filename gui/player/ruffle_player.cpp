/*
 * Drives a Ruffle player in a web page and keeps its own account of what that page shows. Each
 * movie goes through Show, which bumps m_serial and hands the bytes to the scheme handler under
 * that serial. StartLoad then runs the page's load script, or m_loadPending holds the movie until
 * the page is ready. The poll timer asks the page for its status, and TakeStatus takes the answer
 * into the fields, raising MovieLoaded or MovieFailed once per serial; Command drops answers from
 * an older serial or an earlier play or pause. Frame controls rebuild the page's movie from the
 * FrameSource, and CountedFrame estimates the current frame from elapsed time and rate.
 */
#include "gui/player/ruffle_player.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "gui/player/movie_stream.h"
#include "gui/player/player_scheme.h"

// The page's files are resources of this static library; the program that links it must register them.
static void InitPlayerPageResources() { Q_INIT_RESOURCE(player_page); }

namespace {

// A page that stays on the player: it follows no link and opens no window.
class CPlayerPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Only main-frame navigation to the player page itself is accepted; navigation in subframes
    // goes through.
    return !isMainFrame || url == QUrl(kPlayerPageUrl);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    // Read once; with the variable set every console message is logged, otherwise only errors.
    static const bool everything = qEnvironmentVariableIsSet("ORVANTA_PLAYER_LOG");
    if (level == ErrorMessageLevel || everything) qWarning("player page: %s (%s:%d)", qUtf8Printable(message),
                                             qUtf8Printable(source), line);
  }
};

// How often the page is asked what it shows, in milliseconds: while a movie comes in, and once it is shown.
constexpr int kPollUntilShown = 25;
constexpr int kPollWhileShown = 100;

QString JsString(const QString& text) {
  // A JavaScript string literal with JSON quoting: a one-element array serialises as ["..."], and
  // the brackets are cut off, so a"b becomes "a\"b".
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The view of a player whose web engine cannot start: the reason in words.
QLabel* MakeNotice(const QString& text, QWidget* parent) {
  auto* notice = new QLabel(text, parent);
  notice->setWordWrap(true);
  notice->setAlignment(Qt::AlignCenter);
  notice->setMargin(16);
  notice->setAutoFillBackground(true);
  QPalette palette = notice->palette();
  palette.setColor(QPalette::Window, QColor(51, 51, 51));
  palette.setColor(QPalette::WindowText, QColor(240, 202, 166));
  notice->setPalette(palette);
  return notice;
}

}  // namespace

QString PlayerStartProblem() {
  // Only a process running as root has the problem, and either sandbox opt-out already in the
  // environment clears it.
  if (geteuid() != 0) return {};
  if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return {};
  if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--no-sandbox"))) return {};
  return QStringLiteral(
      "The movie player cannot start: its web engine refuses to run as root with its sandbox on. Run the program "
      "as an ordinary user, or start it with the environment variable QTWEBENGINE_DISABLE_SANDBOX=1 to run the "
      "player without its sandbox.");
}

void AllowSoftwareWebGl() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Without a usable OpenGL context there is nothing to check, and the flags stay as they are.
  if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return;
  const QString renderer =
      QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER))).toLower();
  context.doneCurrent();
  bool software = false;
  // A substring match on the lower-cased renderer name decides that rendering is software.
  for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software"}) software |= renderer.contains(name);
  if (!software) return;
  const QString flag = QStringLiteral("--ignore-gpu-blocklist");
  QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains(flag)) return;
  // Appended to any flags already set, and never twice.
  flags = flags.isEmpty() ? flag : flags + ' ' + flag;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.toLocal8Bit());
}

CRufflePlayer::CRufflePlayer(QWidget* parent, QString playerFolder) : MoviePlayer(parent) {
  // StartLoad switches to kPollUntilShown; the 30 s load timeout fails a movie that never reports
  // being loaded.
  m_poll.setInterval(kPollWhileShown);
  connect(&m_poll, &QTimer::timeout, this, &CRufflePlayer::Poll);
  m_loadTimeout.setSingleShot(true);
  m_loadTimeout.setInterval(30000);
  connect(&m_loadTimeout, &QTimer::timeout, this,
          [this] { Fail(QStringLiteral("the player did not take the movie")); });
  // Without a web engine the view is this notice and m_page stays null; every method needing the
  // page checks for that, so nothing loads and Capabilities reports no frame controls.
  if (const QString problem = PlayerStartProblem(); !problem.isEmpty()) {
    m_view = MakeNotice(problem, parent);
    m_view->setObjectName(QStringLiteral("FlashPlayer"));
    return;
  }
  InitPlayerPageResources();
  auto* view = new QWebEngineView(parent);
  m_view = view;
  // A default-constructed profile is off the record, so this handler and these settings apply to
  // this player's page only.
  m_profile = std::make_unique<QWebEngineProfile>();
  m_handler = new CPlayerSchemeHandler(playerFolder.isEmpty() ? DefaultPlayerFolder() : playerFolder, this);
  view->setObjectName(QStringLiteral("FlashPlayer"));
  view->setContextMenuPolicy(Qt::NoContextMenu);
  m_profile->installUrlSchemeHandler(kPlayerScheme, m_handler);
  m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  QWebEngineSettings* settings = m_profile->settings();
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  m_page = new CPlayerPage(m_profile.get(), this);
  view->setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, &CRufflePlayer::OnPageLoaded);
  // Loads asynchronously; OnPageLoaded marks the page ready and starts any movie given meanwhile.
  m_page->load(QUrl(kPlayerPageUrl));
}

CRufflePlayer::~CRufflePlayer() {
  // m_profile, a member, is released only after this body, by which time the page is gone; m_view
  // is a QPointer and is null if its parent already deleted it.
  m_poll.stop();
  // The view, then the page, then their profile.
  delete m_view;
  delete m_page;
}

QWidget* CRufflePlayer::View() { return m_view; }

PlayerCapabilities CRufflePlayer::Capabilities() const {
  PlayerCapabilities can;
  can.currentFrame = m_page != nullptr;
  // Go-to and frame step also need a frame source; the current frame and the loop switch need only
  // a page.
  can.gotoFrame = can.frameStep = m_page != nullptr && m_frames != nullptr;
  can.loopSwitch = m_page != nullptr;
  return can;
}

void CRufflePlayer::Run(const QString& script) {
  // Scripts sent before the page is ready are dropped, not queued; only a load waits, through
  // m_loadPending.
  if (m_page != nullptr && m_pageReady) m_page->runJavaScript(script);
}

void CRufflePlayer::OnPageLoaded(bool ok) {
  if (!ok) {
    // A failed page load is permanent: each later LoadMovieFromStream returns false with this
    // reason.
    m_pageFailed = true;
    if (m_loadPending) {
      m_loadPending = false;
      Fail(QStringLiteral("the player's page could not be loaded"));
    }
    return;
  }
  m_pageReady = true;
  if (m_loadPending) StartLoad();
}

bool CRufflePlayer::LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) {
  // The frame source belongs to the previous movie, so it is dropped first.
  m_frames.reset();
  std::optional<QByteArray> movie = PrepareMovie(stream, position, error);
  if (!movie) {
    // Nothing of the movie shown before stays on the stage.
    m_movie.clear();
    m_totalFrames = 0;
    Clear({});
    return false;
  }
  m_movie = std::move(*movie);
  const std::optional<MovieHeader> header = ReadMovieHeader(m_movie);
  // Header values hold until the page's status replaces them; an unreadable header gives 0 frames,
  // which turns GotoFrame into a no-op.
  m_totalFrames = header ? header->frameCount : 0;
  m_rate = header ? header->frameRate : 0;
  m_frame = 0;
  Show(m_movie, Showing::Movie, 0, false);
  if (m_page == nullptr) m_playing = false;  // the notice stays: nothing plays
  if (m_pageFailed) {
    if (error != nullptr) *error = QStringLiteral("the player's page could not be loaded");
    return false;
  }
  return true;
}

void CRufflePlayer::Show(QByteArray bytes, Showing what, int base, bool paused) {
  // Resets every per-movie field; the new serial makes status answers for earlier movies ignored.
  m_current = std::move(bytes);
  m_showing = what;
  m_base = base;
  m_paused = paused;
  m_muted = what == Showing::Frame;  // a frame gone to is a picture
  ++m_serial;
  m_loaded = false;
  m_shown = false;
  m_reported = false;
  m_pageFrames = 0;
  m_pageSize = {};
  m_elapsed = 0;
  m_ended = false;
  m_playing = !paused;
  if (paused && what != Showing::Frame) m_frame = base;  // a movie loaded paused stays on its first frame
  if (m_page == nullptr) return;
  // Without the loop the handler gets a copy that stops on its last frame, while m_current keeps
  // the unchanged bytes so a loop change can rebuild either form; a frame gone to is handed as it
  // is.
  m_handler->SetMovie(m_serial, m_loop || what == Showing::Frame ? m_current : StoppingOnItsLastFrame(m_current));
  m_loadPending = true;
  if (m_pageReady) StartLoad();
}

void CRufflePlayer::StartLoad() {
  m_loadPending = false;
  QJsonObject options;
  // Mode 0 maps to showAll; every other mode maps to noScale.
  options["scale"] = m_scaleMode == 0 ? QStringLiteral("showAll") : QStringLiteral("noScale");
  if (m_background >= 0) {
    // 0x336699 gives #336699; a negative value sends null for the movie's own colour.
    options["backgroundColor"] = QStringLiteral("#%1").arg(m_background & 0xFFFFFF, 6, 16, QChar('0')).toUpper();
  } else {
    options["backgroundColor"] = QJsonValue::Null;
  }
  options["menu"] = m_menu;
  // m_playing comes from Show's `paused`, or from what Play or StopPlay set while the movie waited
  // for the page.
  options["paused"] = !m_playing;
  options["muted"] = m_muted;
  const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
  Run(QStringLiteral("orvanta.load(%1, %2, %3)")
          .arg(m_serial)
          .arg(JsString(CPlayerSchemeHandler::MovieUrl(m_serial)), json));
  // Asked often until the movie is on the screen, so it counts as shown soon after it is; then less often.
  m_poll.start(kPollUntilShown);
  // Restarted for each load; only a loaded status in TakeStatus or a Clear stops it.
  m_loadTimeout.start();
}

void CRufflePlayer::Clear(const QString& message) {
  // The new serial orphans pending status answers and makes an older movie id fail.
  ++m_serial;
  m_current.clear();
  m_loaded = false;
  m_shown = false;
  m_playing = false;
  m_loadPending = false;
  m_poll.stop();
  m_loadTimeout.stop();
  if (m_page == nullptr) return;
  m_handler->SetMovie(m_serial, {});
  Run(QStringLiteral("orvanta.clear(%1, %2)").arg(m_serial).arg(JsString(message)));
}

void CRufflePlayer::Fail(const QString& reason) {
  // Only the first report per movie is signalled, so no MovieFailed follows a MovieLoaded; the
  // stage still shows the message each time.
  const bool reported = m_reported;
  m_reported = true;
  Clear(QStringLiteral("The player could not show this movie: %1.").arg(reason));
  if (!reported) Q_EMIT MovieFailed(reason);
}

void CRufflePlayer::Command(const QString& script) {
  if (m_page == nullptr || !m_pageReady) return;
  // Captured so that the asynchronous answer is dropped if a new movie, or another play or pause,
  // came since.
  const int serial = m_serial;
  const int command = m_command;
  m_page->runJavaScript(script, [this, serial, command](const QVariant& result) {
    if (serial != m_serial || command != m_command) return;  // a later movie or a later play or pause
    // An answer that is not JSON gives an empty object, which TakeStatus ignores.
    TakeStatus(QJsonDocument::fromJson(result.toString().toUtf8()).object());
  });
}

void CRufflePlayer::Poll() { Command(QStringLiteral("orvanta.status()")); }

void CRufflePlayer::TakeStatus(const QJsonObject& status) {
  // Answers for another serial, or arriving after Clear emptied m_current, are ignored.
  if (status.value("serial").toInt() != m_serial || m_current.isEmpty()) return;
  const QString failure = status.value("failure").toString();
  if (!failure.isEmpty()) {
    Fail(failure);
    return;
  }
  if (!status.value("loaded").toBool()) return;  // still loading: the player does what it was asked
  m_loadTimeout.stop();
  m_loaded = true;
  m_shown = status.value("shown").toBool();
  // Once the movie is shown, polling slows to kPollWhileShown.
  if (m_shown && m_poll.interval() != kPollWhileShown) m_poll.start(kPollWhileShown);
  // Missing fields keep the previous rate and elapsed time.
  m_rate = status.value("rate").toDouble(m_rate);
  m_elapsed = status.value("elapsed").toDouble(m_elapsed);
  m_pageFrames = status.value("frames").toInt();
  m_pageSize = QSizeF(status.value("width").toDouble(), status.value("height").toDouble());
  // Only the given movie's count is taken; a frame movie or a from-frame movie has fewer frames
  // than the movie given.
  if (m_showing == Showing::Movie) m_totalFrames = status.value("frames").toInt(m_totalFrames);
  // Before the first frame is shown, the page's playing state is not taken, so a Play given during
  // loading stands.
  if (m_shown && !m_ended) m_playing = status.value("playing").toBool();
  // Example: 10 frames at 10 fps, no loop, base 0: after 900 ms CountedFrame is 9, the last frame,
  // and the movie counts as ended.
  if (m_playing && !m_loop && m_totalFrames > 0 && m_showing != Showing::Frame && CountedFrame() >= m_totalFrames - 1) {
    // Without the loop the movie has stopped on its last frame (its sprites go on as they do).
    m_frame = m_totalFrames - 1;
    m_playing = false;
    m_ended = true;
  }
  if (!m_reported) {
    m_reported = true;
    Q_EMIT MovieLoaded();
  }
}

bool CRufflePlayer::ShowsLatestMovie() const {
  // Compares the header of what the page should show with the frame count and stage size the page
  // last reported.
  const std::optional<MovieHeader> header = ReadMovieHeader(m_current);
  // The page's size may keep the fraction of a pixel the header's whole pixels drop.
  return m_shown && header && m_pageFrames == header->frameCount && std::abs(m_pageSize.width() - header->width) < 1 &&
         std::abs(m_pageSize.height() - header->height) < 1;
}

int CRufflePlayer::CountedFrame() const {
  // Counts the frames played since m_base as elapsed ms * rate / 1000; span is the number of
  // frames from the base to the end, at least 1. Example: base 4 of 10 frames, 24 fps, 1000 ms:
  // counted 24, span 6; looping gives 4 + 24 % 6 = 4, and without the loop min(24, 5) gives 9.
  if (m_totalFrames <= 0) return 0;
  const int span = std::max(1, m_totalFrames - m_base);
  const double counted = m_rate > 0 ? std::floor(m_elapsed * m_rate / 1000.0) : 0;
  if (!m_loop) return m_base + static_cast<int>(std::min<double>(counted, span - 1));
  return m_base + static_cast<int>(std::fmod(counted, span));
}

// While not playing, this is the frame set by StopPlay, GotoFrame or the end of the movie.
int CRufflePlayer::FrameNum() const { return m_playing ? CountedFrame() : m_frame; }

void CRufflePlayer::Play() {
  if (m_current.isEmpty() || m_page == nullptr) return;
  if (m_ended) {
    // A movie that ended plays again from its first frame.
    Show(m_movie, Showing::Movie, 0, false);
    return;
  }
  if (m_showing == Showing::Frame) {
    // From a frame gone to: the movie from that frame on, or the movie itself from its first frame.
    QByteArray from;
    // Frame 0 needs no partial movie, since the movie given starts there.
    if (m_frame > 0 && m_frames) from = m_frames->MovieFrom(m_frame);
    if (from.isEmpty()) Show(m_movie, Showing::Movie, 0, false);
    else Show(std::move(from), Showing::From, m_frame, false);
    return;
  }
  // Resumes the movie already loaded; bumping m_command makes earlier status answers stale.
  m_playing = true;
  ++m_command;
  Command(QStringLiteral("orvanta.play()"));
}

void CRufflePlayer::StopPlay() {
  // Frozen before m_playing turns off, because FrameNum then reads m_frame.
  if (m_playing) m_frame = CountedFrame();
  m_playing = false;
  ++m_command;
  Command(QStringLiteral("orvanta.pause()"));
}

// Pauses where the movie is, like StopPlay; it does not go back to frame 0.
void CRufflePlayer::Stop() { StopPlay(); }

void CRufflePlayer::SetFrameSource(std::shared_ptr<FrameSource> frames) { m_frames = std::move(frames); }

void CRufflePlayer::GotoFrame(int frame) {
  if (!m_frames || m_totalFrames <= 0 || m_page == nullptr) return;
  // Out-of-range frames are clamped: -3 becomes 0, and 12 of 10 frames becomes 9.
  frame = std::clamp(frame, 0, m_totalFrames - 1);
  QByteArray movie = m_frames->FrameMovie(frame);
  if (movie.isEmpty()) return;  // the engine has no such frame: the player stays where it is
  m_frame = frame;
  Show(std::move(movie), Showing::Frame, frame, true);
}

void CRufflePlayer::Back() {
  // Steps from FrameNum, so while playing it steps from the counted frame.
  if (const int frame = FrameNum(); frame > 0) GotoFrame(frame - 1);
}

void CRufflePlayer::Forward() {
  if (const int frame = FrameNum(); frame < m_totalFrames - 1) GotoFrame(frame + 1);
}

void CRufflePlayer::SetScaleMode(int mode) {
  if (mode == m_scaleMode) return;
  m_scaleMode = mode;
  // Scale is given only at load time, so the shown bytes are loaded again from the same base,
  // keeping the playing state but restarting the count.
  if (!m_current.isEmpty()) Show(m_current, m_showing, m_base, !m_playing);
}

void CRufflePlayer::SetBackgroundColor(int64_t rgb) {
  if (rgb == m_background) return;
  m_background = rgb;
  if (!m_current.isEmpty()) Show(m_current, m_showing, m_base, !m_playing);
}

// Takes effect only at the next load; the movie shown now keeps its current menu setting.
void CRufflePlayer::SetMenu(bool show) { m_menu = show; }

void CRufflePlayer::SetLoop(bool loop) {
  if (loop == m_loop) return;
  m_loop = loop;
  // A frame gone to looks the same either way, so only movies are loaded again, in their new loop
  // form.
  if (!m_current.isEmpty() && m_showing != Showing::Frame) Show(m_current, m_showing, m_base, !m_playing);
}

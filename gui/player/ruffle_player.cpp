#include "gui/player/ruffle_player.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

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
    return !isMainFrame || url == QUrl(kPlayerPageUrl);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    static const bool everything = qEnvironmentVariableIsSet("ORVANTA_PLAYER_LOG");
    if (level == ErrorMessageLevel || everything) qWarning("player page: %s (%s:%d)", qUtf8Printable(message),
                                             qUtf8Printable(source), line);
  }
};

QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

CRufflePlayer::CRufflePlayer(QWidget* parent, QString playerFolder)
    : MoviePlayer(parent),
      m_view(new QWebEngineView(parent)),
      m_profile(std::make_unique<QWebEngineProfile>()),
      m_handler(new CPlayerSchemeHandler(playerFolder.isEmpty() ? DefaultPlayerFolder() : playerFolder, this)) {
  InitPlayerPageResources();
  m_view->setObjectName(QStringLiteral("FlashPlayer"));
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  m_profile->installUrlSchemeHandler(kPlayerScheme, m_handler);
  m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  QWebEngineSettings* settings = m_profile->settings();
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  m_page = new CPlayerPage(m_profile.get(), this);
  m_view->setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, &CRufflePlayer::OnPageLoaded);
  m_poll.setInterval(100);
  connect(&m_poll, &QTimer::timeout, this, &CRufflePlayer::Poll);
  m_loadTimeout.setSingleShot(true);
  m_loadTimeout.setInterval(30000);
  connect(&m_loadTimeout, &QTimer::timeout, this,
          [this] { Fail(QStringLiteral("the player did not take the movie")); });
  m_page->load(QUrl(kPlayerPageUrl));
}

CRufflePlayer::~CRufflePlayer() {
  m_poll.stop();
  // The view, then the page, then their profile.
  delete m_view;
  delete m_page;
}

QWidget* CRufflePlayer::View() { return m_view; }

void CRufflePlayer::Run(const QString& script) {
  if (m_page != nullptr && m_pageReady) m_page->runJavaScript(script);
}

void CRufflePlayer::OnPageLoaded(bool ok) {
  if (!ok) {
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
  std::optional<QByteArray> movie = PrepareMovie(stream, position, error);
  if (!movie) return false;
  m_movie = std::move(*movie);
  ++m_serial;
  m_loaded = false;
  m_reported = false;
  m_playing = false;
  const std::optional<MovieHeader> header = ReadMovieHeader(m_movie);
  m_totalFrames = header ? header->frameCount : 0;
  m_handler->SetMovie(m_serial, m_movie);
  if (m_pageFailed) {
    if (error != nullptr) *error = QStringLiteral("the player's page could not be loaded");
    return false;
  }
  m_loadPending = true;
  if (m_pageReady) StartLoad();
  return true;
}

void CRufflePlayer::StartLoad() {
  m_loadPending = false;
  QJsonObject options;
  options["scale"] = m_scaleMode == 0 ? QStringLiteral("showAll") : QStringLiteral("noScale");
  if (m_background >= 0) {
    options["backgroundColor"] = QStringLiteral("#%1").arg(m_background & 0xFFFFFF, 6, 16, QChar('0')).toUpper();
  } else {
    options["backgroundColor"] = QJsonValue::Null;
  }
  options["menu"] = m_menu;
  const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
  Run(QStringLiteral("orvanta.load(%1, %2, %3)")
          .arg(m_serial)
          .arg(JsString(CPlayerSchemeHandler::MovieUrl(m_serial)), json));
  m_poll.start();
  m_loadTimeout.start();
}

void CRufflePlayer::Fail(const QString& reason) {
  m_loadTimeout.stop();
  m_poll.stop();
  m_loaded = false;
  m_playing = false;
  if (m_reported) return;
  m_reported = true;
  Q_EMIT MovieFailed(reason);
}

void CRufflePlayer::Command(const QString& script) {
  if (m_page == nullptr || !m_pageReady) return;
  const int serial = m_serial;
  const int command = m_command;
  m_page->runJavaScript(script, [this, serial, command](const QVariant& result) {
    if (serial != m_serial || command != m_command) return;  // a later movie or a later play or pause
    TakeStatus(QJsonDocument::fromJson(result.toString().toUtf8()).object());
  });
}

void CRufflePlayer::Poll() { Command(QStringLiteral("orvanta.status()")); }

void CRufflePlayer::TakeStatus(const QJsonObject& status) {
  if (status.value("serial").toInt() != m_serial || (m_reported && !m_loaded)) return;  // failed already
  const QString failure = status.value("failure").toString();
  if (!failure.isEmpty()) {
    Fail(failure);
    return;
  }
  m_playing = status.value("playing").toBool();
  if (status.value("loaded").toBool()) {
    m_loadTimeout.stop();
    m_loaded = true;
    m_totalFrames = status.value("frames").toInt(m_totalFrames);
    if (!m_reported) {
      m_reported = true;
      Q_EMIT MovieLoaded();
    }
  }
}

void CRufflePlayer::Play() {
  m_playing = true;
  ++m_command;
  Command(QStringLiteral("orvanta.play()"));
}

void CRufflePlayer::StopPlay() {
  m_playing = false;
  ++m_command;
  Command(QStringLiteral("orvanta.pause()"));
}

void CRufflePlayer::Stop() { StopPlay(); }

void CRufflePlayer::SetScaleMode(int mode) {
  if (mode == m_scaleMode) return;
  m_scaleMode = mode;
  if (!m_movie.isEmpty()) LoadMovieFromStream(m_movie, 0, nullptr);
}

void CRufflePlayer::SetBackgroundColor(int64_t rgb) {
  if (rgb == m_background) return;
  m_background = rgb;
  if (!m_movie.isEmpty()) LoadMovieFromStream(m_movie, 0, nullptr);
}

void CRufflePlayer::SetMenu(bool show) { m_menu = show; }

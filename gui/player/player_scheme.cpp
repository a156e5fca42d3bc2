/*
 * Serves the player page's own scheme from memory. RegisterPlayerScheme declares the scheme to
 * WebEngine, and each GET to host "player" passes through requestStarted to Answer, which picks a
 * source by path. /movie/<id> gives the bytes of the last SetMovie when the id matches, and
 * /ruffle/<name> reads a file from the player folder once and caches it. Any other single name
 * comes from the :/player/ resources. Any other host, method or failed lookup fails the job as
 * UrlNotFound.
 */
#include "gui/player/player_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/sys/paths.h"

void RegisterPlayerScheme() {
  QWebEngineUrlScheme scheme(kPlayerScheme);
  // Host syntax gives the URLs a host part, which requestStarted requires to be "player".
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString DefaultPlayerFolder() { return QString::fromStdString(sys::ExeFolder()) + "ruffle/"; }

CPlayerSchemeHandler::CPlayerSchemeHandler(QString playerFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_playerFolder(std::move(playerFolder)) {}

void CPlayerSchemeHandler::SetMovie(int id, QByteArray bytes) {
  m_movieId = id;
  m_movie = std::move(bytes);
}

// The id is the player's serial, so once a new movie is set, a request for an older id no longer
// matches in Answer and fails.
QString CPlayerSchemeHandler::MovieUrl(int id) { return QStringLiteral("orvanta://player/movie/%1").arg(id); }

namespace {

// Chosen by extension alone; any other name gets the generic binary type.
QByteArray TypeOf(const QString& name) {
  if (name.endsWith(".html")) return "text/html";
  if (name.endsWith(".js")) return "text/javascript";
  if (name.endsWith(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

// A name of the player's folder: one plain file name, nothing that climbs out of it.
bool IsPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

}  // namespace

bool CPlayerSchemeHandler::Answer(const QString& path, QByteArray* bytes, QByteArray* type) {
  if (path.startsWith("/movie/")) {
    // Only the current id matches exactly; the empty movie that Clear sets is still served, as
    // zero bytes, under its id.
    if (path.mid(7) != QString::number(m_movieId)) return false;
    *bytes = m_movie;
    *type = "application/x-shockwave-flash";
    return true;
  }
  if (path.startsWith("/ruffle/")) {
    const QString name = path.mid(8);
    if (!IsPlainName(name)) return false;
    // Files stay cached for the handler's life; a file that fails to open is not cached and is
    // tried again on the next request.
    auto cached = m_files.constFind(name);
    if (cached == m_files.constEnd()) {
      QFile file(m_playerFolder + name);
      if (!file.open(QIODevice::ReadOnly)) return false;
      cached = m_files.insert(name, file.readAll());
    }
    *bytes = *cached;
    *type = TypeOf(name);
    return true;
  }
  // Everything else is the page and its scripts: /index.html reads :/player/index.html.
  const QString name = path.mid(1);
  if (!IsPlainName(name)) return false;
  QFile page(":/player/" + name);
  if (!page.open(QIODevice::ReadOnly)) return false;
  *bytes = page.readAll();
  *type = TypeOf(name);
  return true;
}

void CPlayerSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  QByteArray bytes;
  QByteArray type;
  if (url.host() != "player" || job->requestMethod() != "GET" || !Answer(url.path(), &bytes, &type)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Parented to the job, so it is deleted along with it.
  auto* reply = new QBuffer(job);
  reply->setData(bytes);
  job->reply(type, reply);
}

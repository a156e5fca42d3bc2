// The player page's own URL scheme "orvanta:": the page, its scripts, the player's files (read from the folder
// beside the program) and the movie bytes all come from memory through it; no network server is opened.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

// Registers the scheme with WebEngine; must run before the application object is made.
void RegisterPlayerScheme();

inline constexpr const char* kPlayerScheme = "orvanta";
// The page's address.
inline constexpr const char* kPlayerPageUrl = "orvanta://player/index.html";

class CPlayerSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // `playerFolder` holds the player's files (ruffle.js and what it loads), with its trailing '/'.
  CPlayerSchemeHandler(QString playerFolder, QObject* parent = nullptr);

  // Serves `bytes` as orvanta://player/movie/<id> until the next movie replaces it.
  void SetMovie(int id, QByteArray bytes);
  static QString MovieUrl(int id);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  // The bytes and type of a path; false when there is no such file.
  bool Answer(const QString& path, QByteArray* bytes, QByteArray* type);

  QString m_playerFolder;
  QHash<QString, QByteArray> m_files;  // player files read once
  int m_movieId = -1;
  QByteArray m_movie;
};

// The folder of the player's files beside the program: ruffle/ next to the program file.
QString DefaultPlayerFolder();

// The movie player on the WebAssembly player of the npm package @ruffle-rs/ruffle, in a web view whose page
// lives as long as the player: a new movie is a load on the same page. Scale mode and background colour are
// given at load time, so changing either loads the current movie again. The player has no current frame, go-to,
// frame step or loop switch; Capabilities() says so and those calls do nothing.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "gui/player/movie_player.h"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class CPlayerSchemeHandler;

class CRufflePlayer : public MoviePlayer {
  Q_OBJECT
 public:
  // `playerFolder` holds the player's files; empty means DefaultPlayerFolder().
  explicit CRufflePlayer(QWidget* parent, QString playerFolder = {});
  ~CRufflePlayer() override;

  QWidget* View() override;
  PlayerCapabilities Capabilities() const override { return {}; }

  bool LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) override;
  void Play() override;
  void StopPlay() override;
  void Stop() override;
  bool Playing() const override { return m_playing; }
  int TotalFrames() const override { return m_totalFrames; }
  bool Loaded() const override { return m_loaded; }

  int ScaleMode() const override { return m_scaleMode; }
  void SetScaleMode(int mode) override;
  void SetBackgroundColor(int64_t rgb) override;
  void SetMenu(bool show) override;

  int FrameNum() const override { return 0; }
  void GotoFrame(int) override {}
  void Back() override {}
  void Forward() override {}
  void SetLoop(bool) override {}

  // True once the page and the player's scripts are ready for a movie.
  bool PageReady() const { return m_pageReady; }
  // How long a movie may take to load before it counts as failed (the player shows some broken movies as
  // nothing, without an error).
  void SetLoadTimeout(int milliseconds) { m_loadTimeout.setInterval(milliseconds); }

 private:
  void OnPageLoaded(bool ok);
  void StartLoad();
  void Poll();
  void TakeStatus(const QJsonObject& status);
  void Run(const QString& script);
  void Command(const QString& script);
  void Fail(const QString& reason);

  QPointer<QWebEngineView> m_view;
  std::unique_ptr<QWebEngineProfile> m_profile;
  QWebEnginePage* m_page = nullptr;
  CPlayerSchemeHandler* m_handler;
  QTimer m_poll;
  QTimer m_loadTimeout;
  int m_command = 0;           // play and pause calls so far; a status asked before the latest one is stale
  bool m_pageReady = false;
  bool m_pageFailed = false;
  bool m_loadPending = false;  // a movie waits for the page
  int m_serial = 0;            // the current movie's number
  QByteArray m_movie;          // its plain bytes
  bool m_loaded = false;
  bool m_reported = false;     // MovieLoaded or MovieFailed was raised for the current movie
  bool m_playing = false;
  int m_totalFrames = 0;
  int m_scaleMode = 3;
  int64_t m_background = -1;
  bool m_menu = false;
};

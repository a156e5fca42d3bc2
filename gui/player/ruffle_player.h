// The movie player on the WebAssembly player of the npm package @ruffle-rs/ruffle, in a web view whose page
// lives as long as the player: a new movie is a load on the same page. Scale mode and background colour are
// given at load time, so changing either loads the shown movie again.
//
// The player itself has no current frame, go-to, frame step or loop switch; the frames come from the engine
// instead (SetFrameSource). A frame gone to is the engine's movie of that frame, shown paused and silent; playing
// from there plays the engine's movie from that frame on. The current frame while a movie plays is counted from
// its frame rate and the time it has played, from the frame it started with: a movie whose own scripts stop or
// jump is not followed. With the loop on the count goes round; with it off the main timeline gets a stop on its
// last frame, the player counts as stopped once the count gets there, and Play then starts the movie again.
// Without a frame source only the counted frame is there.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <memory>

#include "gui/player/movie_player.h"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class CPlayerSchemeHandler;

// Why the player's web engine cannot start in this process, with the remedy; empty when it can. (As root the web
// engine refuses to start with its sandbox on.)
QString PlayerStartProblem();

// Lets the player draw with WebGL where OpenGL is there only in software (no GPU, as under Xvfb): the web engine
// refuses WebGL on such a renderer, and the player's canvas renderer then leaves out some fills, while WebGL draws
// them. Called once the application exists and before the first player; does nothing without OpenGL (the
// offscreen platform) or with a GPU the web engine takes as it is.
void AllowSoftwareWebGl();

class CRufflePlayer : public MoviePlayer {
  Q_OBJECT
 public:
  // `playerFolder` holds the player's files; empty means DefaultPlayerFolder().
  explicit CRufflePlayer(QWidget* parent, QString playerFolder = {});
  ~CRufflePlayer() override;

  QWidget* View() override;
  PlayerCapabilities Capabilities() const override;

  bool LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) override;
  void Play() override;
  void StopPlay() override;
  void Stop() override;
  // What the player does: playing from the call of Play on (a movie still loading plays once it is in), not
  // playing after StopPlay, a frame gone to or a failed movie.
  bool Playing() const override { return m_playing; }
  int TotalFrames() const override { return m_totalFrames; }
  bool Loaded() const override { return m_loaded; }

  int ScaleMode() const override { return m_scaleMode; }
  void SetScaleMode(int mode) override;
  void SetBackgroundColor(int64_t rgb) override;
  void SetMenu(bool show) override;

  void SetFrameSource(std::shared_ptr<FrameSource> frames) override;
  int FrameNum() const override;
  void GotoFrame(int frame) override;
  void Back() override;
  void Forward() override;
  void SetLoop(bool loop) override;

  // True once the page and the player's scripts are ready for a movie.
  bool PageReady() const { return m_pageReady; }
  // True once the shown movie's first frame is on the screen (for a frame gone to: shown and paused).
  bool Shown() const { return m_shown; }
  // True once the movie on the page is the one given last, as far as the page tells: shown, with the frame count
  // and stage size of its header.
  bool ShowsLatestMovie() const;
  // How long a movie may take to load before it counts as failed (the player shows some broken movies as
  // nothing, without an error).
  void SetLoadTimeout(int milliseconds) { m_loadTimeout.setInterval(milliseconds); }

 private:
  // What the page shows: the movie given, a frame gone to, or the movie from a frame on.
  enum class Showing { Movie, Frame, From };

  void OnPageLoaded(bool ok);
  // Hands `bytes` (a plain movie) to the page, starting with frame `base` of the movie given.
  void Show(QByteArray bytes, Showing what, int base, bool paused);
  void StartLoad();
  void Poll();
  void TakeStatus(const QJsonObject& status);
  void Run(const QString& script);
  void Command(const QString& script);
  void Fail(const QString& reason);
  // Drops the shown movie; the stage shows `message`.
  void Clear(const QString& message);
  // The frame counted from the time the shown movie has played.
  int CountedFrame() const;

  QPointer<QWidget> m_view;
  std::unique_ptr<QWebEngineProfile> m_profile;
  QWebEnginePage* m_page = nullptr;
  CPlayerSchemeHandler* m_handler = nullptr;
  QTimer m_poll;
  QTimer m_loadTimeout;
  int m_command = 0;           // play and pause calls so far; a status asked before the latest one is stale
  bool m_pageReady = false;
  bool m_pageFailed = false;
  bool m_loadPending = false;  // a movie waits for the page
  int m_serial = 0;            // the number of the page's current movie
  QByteArray m_movie;          // the movie given, plain
  QByteArray m_current;        // the movie the page shows (or is to show)
  std::shared_ptr<FrameSource> m_frames;
  Showing m_showing = Showing::Movie;
  int m_base = 0;              // the frame of the movie given that the shown movie starts with
  int m_frame = 0;             // the frame shown while not playing
  bool m_paused = false;       // the shown movie was loaded paused
  bool m_muted = false;
  bool m_loaded = false;
  bool m_shown = false;
  bool m_reported = false;     // MovieLoaded or MovieFailed was raised for the current movie
  bool m_playing = false;
  bool m_loop = true;
  bool m_ended = false;        // stopped on the last frame by the count, the loop being off
  double m_rate = 0;           // frames a second
  double m_elapsed = 0;        // milliseconds the shown movie has played
  int m_totalFrames = 0;
  int m_pageFrames = 0;        // what the page says of the movie it has: its frames and stage size in pixels
  QSizeF m_pageSize;
  int m_scaleMode = 3;
  int64_t m_background = -1;
  bool m_menu = false;
};

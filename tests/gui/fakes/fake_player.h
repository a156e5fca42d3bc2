// A movie player for the window tests: a plain view, a frame counter that moves only when asked, and the frame
// controls a test chooses. It logs every command.
#pragma once

#include <QStringList>
#include <QWidget>

#include "gui/player/movie_player.h"

class CFakePlayer : public MoviePlayer {
  Q_OBJECT
 public:
  explicit CFakePlayer(QWidget* parent, PlayerCapabilities capabilities = {});

  QStringList commands;  // "Play", "StopPlay", "GotoFrame(3)" ...
  PlayerCapabilities capabilities;
  int frame = 0;
  int totalFrames = 0;
  bool playing = false;
  int scaleMode = 3;
  int64_t background = -1;
  bool menu = true;
  bool refuseMovies = false;  // every load fails, as for a movie the player cannot take

  QWidget* View() override { return m_view; }
  PlayerCapabilities Capabilities() const override { return capabilities; }
  bool LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) override;
  void Play() override;
  void StopPlay() override;
  void Stop() override;
  bool Playing() const override { return playing; }
  int TotalFrames() const override { return totalFrames; }
  bool Loaded() const override { return true; }
  int ScaleMode() const override { return scaleMode; }
  void SetScaleMode(int mode) override;
  void SetBackgroundColor(int64_t rgb) override;
  void SetMenu(bool show) override { menu = show; }
  void SetFrameSource(std::shared_ptr<FrameSource> source) override;
  std::shared_ptr<FrameSource> frames;  // the last source given; a load drops it
  int FrameNum() const override { return frame; }
  void GotoFrame(int target) override;
  void Back() override;
  void Forward() override;
  void SetLoop(bool) override {}

 private:
  QWidget* m_view;
};

// What the windows need of a movie player: a movie loaded from memory, play and pause, the playing state, the
// total frame count, scale mode, background colour and context menu, and which frame controls it has.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

// The frame controls a player has; the windows disable the ones it lacks.
struct PlayerCapabilities {
  bool currentFrame = false;  // FrameNum
  bool gotoFrame = false;     // GotoFrame and the slider
  bool frameStep = false;     // Back and Forward
  bool loopSwitch = false;    // Loop
};

// The frames of the movie a player shows, made by the engine that knows every frame of it.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // A movie that shows frame `frame` (0-based) alone, as the engine's frame files hold it; empty when the engine
  // made none.
  virtual QByteArray FrameMovie(int frame) = 0;
  // The movie from frame `frame` on: what that frame shows as its first frame, then the frames after it; empty
  // when the engine made none.
  virtual QByteArray MovieFrom(int frame) = 0;
};

class MoviePlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~MoviePlayer() override = default;

  // The widget that shows the movie.
  virtual QWidget* View() = 0;
  virtual PlayerCapabilities Capabilities() const = 0;

  // Hands the movie at `position` of `stream` to the player (a CWS movie inflated first). False, with the reason
  // in `error`, when the bytes cannot be a movie; otherwise the player reports MovieLoaded or MovieFailed later.
  virtual bool LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) = 0;
  virtual void Play() = 0;
  virtual void StopPlay() = 0;  // pauses where the movie is
  virtual void Stop() = 0;
  virtual bool Playing() const = 0;
  // The movie's frame count (the player's own count once loaded, the header's before).
  virtual int TotalFrames() const = 0;
  virtual bool Loaded() const = 0;

  // 0 shows the whole movie fitted to the view, 3 shows it at its own size.
  virtual int ScaleMode() const = 0;
  virtual void SetScaleMode(int mode) = 0;
  // 0x00RRGGBB, the form ColorToRgbValue gives; -1 for the movie's own colour.
  virtual void SetBackgroundColor(int64_t rgb) = 0;
  virtual void SetMenu(bool show) = 0;

  // Where the frames of the movie shown now come from: the frame controls that seek need one. A new movie
  // (LoadMovieFromStream) drops it.
  virtual void SetFrameSource(std::shared_ptr<FrameSource> frames) = 0;

  // Frame controls (see Capabilities): a player without them keeps frame 0 and does nothing.
  virtual int FrameNum() const = 0;
  virtual void GotoFrame(int frame) = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  virtual void SetLoop(bool loop) = 0;

 Q_SIGNALS:
  void MovieLoaded();
  void MovieFailed(const QString& reason);
};

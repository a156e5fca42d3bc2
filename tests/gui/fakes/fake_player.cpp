/*
 * Records each call the window makes on the player as a text in commands and updates the plain
 * fields the header's getters return, so a test can check both the order of calls and the state
 * they leave behind.
 */
#include "tests/gui/fakes/fake_player.h"

CFakePlayer::CFakePlayer(QWidget* parent, PlayerCapabilities can)
    : MoviePlayer(parent), capabilities(can), m_view(new QWidget(parent)) {
  m_view->setAutoFillBackground(true);
}

bool CFakePlayer::LoadMovieFromStream(const QByteArray& stream, qsizetype position, QString* error) {
  // Logs the bytes after position: a 100-byte stream loaded at position 8 gives "Load(92)". A load
  // resets the frame to 0 and drops any frame source, even when the load is refused.
  commands.push_back(QStringLiteral("Load(%1)").arg(stream.size() - position));
  frame = 0;
  frames.reset();
  // The error text is written only when the caller passed somewhere to put it; the return value
  // alone reports the refusal.
  if (refuseMovies && error != nullptr) *error = QStringLiteral("refused");
  return !refuseMovies;
}

void CFakePlayer::SetFrameSource(std::shared_ptr<FrameSource> source) {
  commands.push_back(source ? "Frames" : "NoFrames");
  frames = std::move(source);
}

void CFakePlayer::Play() {
  commands.push_back("Play");
  playing = true;
}

void CFakePlayer::StopPlay() {
  commands.push_back("StopPlay");
  playing = false;
}

void CFakePlayer::Stop() {
  commands.push_back("Stop");
  playing = false;
  frame = 0;
}

void CFakePlayer::SetScaleMode(int mode) {
  commands.push_back(QStringLiteral("ScaleMode(%1)").arg(mode));
  scaleMode = mode;
}

void CFakePlayer::SetBackgroundColor(int64_t rgb) {
  // Six hex digits, zero-padded: 0x563412 logs "Background(563412)" and 0x12 logs
  // "Background(000012)".
  commands.push_back(QStringLiteral("Background(%1)").arg(rgb, 6, 16, QChar('0')));
  background = rgb;
}

void CFakePlayer::GotoFrame(int target) {
  commands.push_back(QStringLiteral("GotoFrame(%1)").arg(target));
  frame = target;
}

void CFakePlayer::Back() {
  commands.push_back("Back");
  --frame;
}

void CFakePlayer::Forward() {
  commands.push_back("Forward");
  ++frame;
}

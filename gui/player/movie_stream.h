// Movies handed to the player from memory: a compressed (CWS) movie is inflated into the plain (FWS) movie of the
// length its header gives; anything else is taken from the stream's position to its end.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The longest movie the player is given; a header that claims more is refused before anything is allocated.
inline constexpr uint32_t kMaxPlayerMovieLength = 256u * 1024 * 1024;

// The movie at `position` of `stream` as the player takes it. Fails, with the reason in `error`, for a CWS
// header whose length is 8 or less or above kMaxPlayerMovieLength, or whose body inflates to fewer bytes than the
// length promises.
std::optional<QByteArray> PrepareMovie(const QByteArray& stream, qsizetype position, QString* error);

// What the header of a plain movie says.
struct MovieHeader {
  uint8_t version = 0;
  uint32_t fileLength = 0;
  int width = 0;   // pixels
  int height = 0;  // pixels
  double frameRate = 0;
  uint16_t frameCount = 0;
  size_t tagsOffset = 0;  // where the first tag begins
};

// Reads the header of a plain (FWS) movie; nullopt when the bytes are too short or not such a movie.
std::optional<MovieHeader> ReadMovieHeader(const QByteArray& movie);

// A plain movie whose main timeline stops on its last frame, as a player without its loop plays it: a stop action
// comes first among the last frame's actions, just before its ShowFrame when it has none (so the frame's own
// scripts can still send the movie elsewhere). Movies of
// ActionScript 3, which take no such action, and movies without a shown frame come back as they are.
QByteArray StoppingOnItsLastFrame(const QByteArray& movie);

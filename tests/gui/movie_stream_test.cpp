/*
 * Checks how movie bytes are prepared for the player. PrepareMovie takes a movie from a given
 * position, inflates a compressed body into a plain movie of the length its header states, and
 * refuses headers that do not match their body. ReadMovieHeader reads the header fields without
 * going past the bytes it is given. StoppingOnItsLastFrame adds a stop action to the main
 * timeline's last frame. The movies come from the fixture's BuildMovie, and WithLength rewrites
 * the length field so a header can be made to agree or disagree with its body.
 */
#include "gui/player/movie_stream.h"

#include <gtest/gtest.h>

#include "tests/gui/support/swf_fixture.h"

namespace {

// Writes length into bytes 4 to 7, the header's file length, least significant byte first, so
// 0x0102 becomes 02 01 00 00; callers pass movies of at least 8 bytes.
QByteArray WithLength(QByteArray movie, uint32_t length) {
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return movie;
}

TEST(MovieStream, CompressedMovieBecomesPlainOfItsLength) {
  FixtureMovie fixture;
  fixture.frames = 5;
  const QByteArray plain = BuildMovie(fixture);
  fixture.compressed = true;
  // Same fixture with compression on, so the packed movie must inflate to exactly the plain one.
  const QByteArray packed = BuildMovie(fixture);
  QString error;
  std::optional<QByteArray> movie = PrepareMovie(packed, 0, &error);
  ASSERT_TRUE(movie) << error.toStdString();
  EXPECT_EQ(*movie, plain);
  std::optional<MovieHeader> header = ReadMovieHeader(*movie);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frameCount, 5);
  EXPECT_EQ(header->width, 200);
  EXPECT_EQ(header->height, 150);
  EXPECT_DOUBLE_EQ(header->frameRate, 12.0);
  EXPECT_EQ(header->fileLength, static_cast<uint32_t>(plain.size()));

  // A body longer than the header says: only the promised bytes.
  std::optional<QByteArray> shorter = PrepareMovie(WithLength(packed, static_cast<uint32_t>(plain.size() - 2)), 0, &error);
  ASSERT_TRUE(shorter);
  // Two bytes short: the expected result is the plain movie cut by two, with its length field set
  // to the shorter size it now holds.
  EXPECT_EQ(*shorter, WithLength(plain.left(plain.size() - 2), static_cast<uint32_t>(plain.size() - 2)));
}

TEST(MovieStream, PlainMovieIsTakenFromThePosition) {
  const QByteArray plain = BuildMovie({});
  // Position 4 skips the four junk bytes, so the result starts at the movie's own signature.
  std::optional<QByteArray> movie = PrepareMovie("junk" + plain, 4, nullptr);
  ASSERT_TRUE(movie);
  EXPECT_EQ(*movie, plain);
  EXPECT_FALSE(PrepareMovie(plain, plain.size() + 1, nullptr)) << "a position past the end";
}

TEST(MovieStream, LyingCompressedHeadersFail) {
  FixtureMovie fixture;
  fixture.compressed = true;
  const QByteArray packed = BuildMovie(fixture);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Each case breaks one thing in a compressed movie: the stated length (zero, eight, above
  // kMaxPlayerMovieLength, more than the body inflates to) or the body (cut, missing, not deflate
  // data); each must fail and leave a reason in error.
  const Case cases[] = {
      {"length_0", WithLength(packed, 0)},
      {"length_8", WithLength(packed, 8)},
      {"length_past_the_cap", WithLength(packed, kMaxPlayerMovieLength + 1)},
      {"length_longer_than_the_body", WithLength(packed, 100000)},
      {"body_cut", packed.left(packed.size() - 6)},
      {"no_body", packed.left(8)},
      {"header_cut", packed.left(6)},
      {"body_not_deflate", packed.left(8) + QByteArray(64, 'x')},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(PrepareMovie(c.bytes, 0, &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
}

TEST(MovieStream, HeaderReaderStaysInsideTheBytes) {
  const QByteArray plain = BuildMovie({});
  // Every prefix of this fixture shorter than 21 bytes must give no header rather than read past
  // its end.
  for (qsizetype size = 0; size < 21; ++size) {
    EXPECT_FALSE(ReadMovieHeader(plain.left(size))) << size;
  }
  EXPECT_TRUE(ReadMovieHeader(plain.left(21)));
  // A compressed signature in front of a body that is not compressed gives no header.
  EXPECT_FALSE(ReadMovieHeader(QByteArray("CWS\x0a\x10\x00\x00\x00", 8) + plain.mid(8)));
}

}  // namespace

namespace {

TEST(MovieStream, WithoutTheLoopTheMainTimelineStopsOnItsLastFrame) {
  const QByteArray stop("\x02\x03\x07\x00", 4);  // DoAction: ActionStop, end
  FixtureMovie fixture;
  fixture.frames = 3;
  const QByteArray movie = BuildMovie(fixture);
  // The last frame holds nothing but its ShowFrame, which the End follows: the stop goes before the two.
  const QByteArray expected = WithLength(movie.left(movie.size() - 4) + stop + movie.right(4),
                                         static_cast<uint32_t>(movie.size() + 4));
  // The inserted DoAction adds 4 bytes, so the length field must grow by 4 too.
  EXPECT_EQ(StoppingOnItsLastFrame(movie), expected);
  const std::optional<MovieHeader> header = ReadMovieHeader(expected);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->fileLength, static_cast<uint32_t>(expected.size()));

  // Before the last frame's own actions.
  QByteArray scripted = movie;
  const QByteArray play("\x02\x03\x06\x00", 4);  // DoAction: ActionPlay, end
  // play goes in front of the closing ShowFrame and End, so it becomes the last frame's own
  // action.
  scripted.insert(scripted.size() - 4, play);
  scripted = WithLength(scripted, static_cast<uint32_t>(scripted.size()));
  // The stop lands ahead of the existing play; the length grows by 4 over scripted and by 8 over
  // movie.
  EXPECT_EQ(StoppingOnItsLastFrame(scripted),
            WithLength(movie.left(movie.size() - 4) + stop + play + movie.right(4),
                       static_cast<uint32_t>(movie.size() + 8)));

  // Nothing to stop: no shown frame, not a plain movie, or a movie of ActionScript 3.
  fixture.frames = 0;
  const QByteArray empty = BuildMovie(fixture);
  EXPECT_EQ(StoppingOnItsLastFrame(empty), empty);
  EXPECT_EQ(StoppingOnItsLastFrame("not a movie"), QByteArray("not a movie"));
  fixture.frames = 2;
  QByteArray as3 = BuildMovie(fixture);
  // The bytes go in at tagsOffset, ahead of every tag, with the length field left as it was; the
  // movie must come back unchanged.
  as3.insert(static_cast<qsizetype>(ReadMovieHeader(as3)->tagsOffset), QByteArray("\x44\x11\x08\x00\x00\x00", 6));
  EXPECT_EQ(StoppingOnItsLastFrame(as3), as3);
}

}  // namespace

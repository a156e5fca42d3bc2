// The projector conversions: byte-exact both ways, written through a temporary file (the input may be the
// output), and every failure reported with nothing left behind.
#include "engine/com/core/projector.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Counts the folder's entries of every kind, so an output or temporary file left behind by a
// conversion raises the count above the files the test wrote itself.
size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The last eight bytes of a projector file; the file must hold at least eight bytes, or the
// iterator arithmetic would start before its beginning.
Bytes Trailer(const Bytes& file) { return Bytes(file.end() - 8, file.end()); }

TEST(Projector, RoundTripsAMovieByteForByte) {
  CTempFolder folder;
  CEventRecorder events;
  const Bytes stub(3000, 0x4D);
  const Bytes movie = Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})});
  const std::string stubPath = folder.Write("player.dll", stub);
  const std::string swf = folder.Write("m.swf", movie);
  ASSERT_TRUE(BuildProjectorExeWith(folder.Path() + "m.exe", swf, stubPath));
  const Bytes exe = ReadFile(folder.Path() + "m.exe");
  EXPECT_EQ(exe, Projector(stub, movie));
  // The trailer is four fixed bytes, then the movie's length in four bytes, lowest byte first;
  // this small movie's length fits in the first of them, so the other three are zero.
  EXPECT_EQ(Trailer(exe), (Bytes{0x56, 0x34, 0x12, 0xFA, static_cast<uint8_t>(movie.size()), 0, 0, 0}));
  ASSERT_TRUE(ExtractSwfFromExe(folder.Path() + "back.swf", folder.Path() + "m.exe"));
  EXPECT_EQ(ReadFile(folder.Path() + "back.swf"), movie);

  // In place both ways: the input is read whole before the output replaces it.
  ASSERT_TRUE(BuildProjectorExeWith(swf, swf, stubPath));
  // m.swf now holds the same projector that was built into m.exe, byte for byte.
  EXPECT_EQ(ReadFile(swf), exe);
  ASSERT_TRUE(ExtractSwfFromExe(swf, swf));
  EXPECT_EQ(ReadFile(swf), movie);
  // Four entries: player.dll, m.swf, m.exe and back.swf; a temporary file from any of the four
  // conversions would make five.
  EXPECT_EQ(EntriesIn(folder.Path()), 4u);  // no temporary file is left
  EXPECT_TRUE(events.Errors().empty());
}

TEST(Projector, MovieLargerThanSixteenMegabytesComesBackExactly) {
  CTempFolder folder;
  // A 20 MB body: all four length bytes count.
  Bytes big(20u << 20);
  // Fills the body with a pattern that changes from byte to byte, so a shifted or cut copy cannot
  // compare equal by chance.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  const Bytes movie = Movie({Tag(77, big), Tag(0, {})});
  const std::string swf = folder.Write("big.swf", movie);
  ASSERT_TRUE(BuildProjectorExeWith(folder.Path() + "big.exe", swf, folder.Write("stub", Bytes(100, 1))));
  ASSERT_TRUE(ExtractSwfFromExe(folder.Path() + "back.swf", folder.Path() + "big.exe"));
  // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not make gtest print twenty
  // megabytes.
  EXPECT_TRUE(ReadFile(folder.Path() + "back.swf") == movie);
}

TEST(Projector, FailuresPostTheirErrorAndLeaveTheOutputAlone) {
  CTempFolder folder;
  const Bytes movie = Movie({Tag(1, {}), Tag(0, {})});
  const std::string swf = folder.Write("m.swf", movie);
  const std::string stub = folder.Write("stub", Bytes(10, 7));
  const std::string kept = folder.Write("kept.bin", Bytes{'k', 'e', 'p', 't'});
  // A well-formed projector whose trailer holds the true length; tooLong changes only its highest
  // length byte.
  const Bytes lying = Projector(Bytes(10, 0), movie);
  Bytes tooLong = lying;
  tooLong[tooLong.size() - 1] = 0x10;  // a length past the start of the file

  struct Case {
    const char* name;
    // Each case gets the folder, the movie, the stub and the output path, and uses only the ones
    // it needs.
    bool (*run)(const std::string& folder, const std::string& swf, const std::string& stub, const std::string& out);
    uint32_t error;
  };
  const std::string shortExe = folder.Write("short.exe", Bytes{1, 2, 3});
  const std::string longExe = folder.Write("long.exe", tooLong);
  // A projector whose embedded movie is only eight bytes long, which extraction refuses as no
  // movie.
  const std::string eightExe = folder.Write("eight.exe", Projector(Bytes(20, 0), Bytes(8, 'F')));
  const Case cases[] = {
      {"no stub", [](auto& f, auto& s, auto&, auto& o) { return BuildProjectorExeWith(o, s, f + "absent.dll"); },
       ErrWriteFailed},
      {"no movie", [](auto& f, auto&, auto& st, auto& o) { return BuildProjectorExeWith(o, f + "absent.swf", st); },
       ErrWriteFailed},
      {"movie folder missing",
       [](auto& f, auto&, auto& st, auto& o) { return BuildProjectorExeWith(o, f + "no/m.swf", st); },
       ErrFolderMissing},
      {"output folder missing",
       [](auto& f, auto& s, auto& st, auto&) { return BuildProjectorExeWith(f + "no/o.exe", s, st); },
       ErrFolderMissing},
      {"path with a NUL",
       [](auto&, auto& s, auto& st, auto& o) { return BuildProjectorExeWith(o + std::string(1, '\0') + "x", s, st); },
       ErrFolderMissing},
      {"path too long",
       [](auto& f, auto& s, auto& st, auto&) { return BuildProjectorExeWith(f + std::string(4096, 'a'), s, st); },
       ErrFolderMissing},
      {"no projector", [](auto& f, auto&, auto&, auto& o) { return ExtractSwfFromExe(o, f + "absent.exe"); },
       ErrWriteFailed},
      {"shorter than a trailer", [](auto& f, auto&, auto&, auto& o) { return ExtractSwfFromExe(o, f + "short.exe"); },
       ErrNotSwf},
      {"trailer past the start", [](auto& f, auto&, auto&, auto& o) { return ExtractSwfFromExe(o, f + "long.exe"); },
       ErrNotSwf},
      {"trailer of 8", [](auto& f, auto&, auto&, auto& o) { return ExtractSwfFromExe(o, f + "eight.exe"); },
       ErrNotSwf},
      {"swf folder missing", [](auto& f, auto&, auto&, auto&) { return ExtractSwfFromExe(f + "no/m.swf", f + "long.exe"); },
       ErrFolderMissing},
  };
  // Every case that writes anything writes to kept.bin, and each must fail, post exactly its one
  // error to a recorder made for that case, and leave kept.bin's four bytes as they were.
  for (const Case& c : cases) {
    CEventRecorder events;
    EXPECT_FALSE(c.run(folder.Path(), swf, stub, kept)) << c.name;
    EXPECT_EQ(events.Errors(), std::vector<uint32_t>{c.error}) << c.name;
    EXPECT_EQ(ReadFile(kept), (Bytes{'k', 'e', 'p', 't'})) << c.name;
  }
  // Six entries: m.swf, stub, kept.bin, short.exe, long.exe and eight.exe; anything more was left
  // by a failed case.
  EXPECT_EQ(EntriesIn(folder.Path()), 6u) << "a failed conversion left a file";
}

}  // namespace

#include "engine/com/core/file_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/com/core/projector.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

Bytes LittleU32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct KindCase {
  const char* name;
  Bytes bytes;
  int kind;
};

TEST(FileKind, TellsMoviesAndProjectorsFromOtherFiles) {
  const Bytes movie = Movie({Tag(1, {}), Tag(0, {})});
  const Bytes eightLong = {'F', 'W', 'S', 10, 8, 0, 0, 0};
  const Bytes stub(100, 0x90);
  const std::vector<KindCase> cases = {
      {"plain", movie, FileKindSwf},
      {"compressed", Compress(movie), FileKindSwf},
      {"any first letter", Concat({'Z', 'W', 'S', 13}, Bytes(movie.begin() + 4, movie.end())), FileKindSwf},
      {"length field 8", eightLong, FileKindNone},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, FileKindNone},
      {"shorter than a header", Bytes{'F', 'W', 'S'}, FileKindNone},
      {"empty", Bytes{}, FileKindNone},
      {"projector", Projector(stub, movie), FileKindProjector},
      {"projector of a compressed movie", Projector(stub, Compress(movie)), FileKindProjector},
      // The trailer names more bytes than the file holds: the offset must not wrap around to the header at the
      // start, which is no movie of its own.
      {"trailer past the start", Concat(Concat(eightLong, {0x56, 0x34, 0x12, 0xFA}), LittleU32(0xFFFFFFF0u)),
       FileKindNone},
      {"trailer too long", Concat(Concat(stub, {0x56, 0x34, 0x12, 0xFA}), LittleU32(1000)), FileKindNone},
      {"trailer of 8", Concat(Concat(Concat(stub, eightLong), {0x56, 0x34, 0x12, 0xFA}), LittleU32(8)), FileKindNone},
      {"trailer naming no movie", Concat(Concat(stub, {0x56, 0x34, 0x12, 0xFA}), LittleU32(50)), FileKindNone},
  };
  CTempFolder folder;
  CEventRecorder events;
  for (const KindCase& c : cases) {
    EXPECT_EQ(GetFlashFileKind(folder.Write("f.bin", c.bytes)), c.kind) << c.name;
  }
  EXPECT_EQ(GetFlashFileKind(folder.Path() + "/absent.swf"), FileKindNone);
  EXPECT_TRUE(events.Errors().empty());  // a file that is not a movie is no error
}

TEST(FileKind, MissingFolderPostsThirteen) {
  CTempFolder folder;
  CEventRecorder events;
  EXPECT_TRUE(IsPathMissing(folder.Path() + "/no/such/m.swf"));
  EXPECT_FALSE(IsPathMissing(folder.Path() + "/m.swf"));
  EXPECT_FALSE(IsPathMissing("m.swf"));  // the current folder
  EXPECT_EQ(GetFlashFileKind(folder.Path() + "/no/such/m.swf"), FileKindNone);
  // A file in place of a folder is no folder either.
  const std::string file = folder.Write("plain.txt", {'x'});
  EXPECT_EQ(GetFlashFileKind(file + "/m.swf"), FileKindNone);
  EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{ErrFolderMissing, ErrFolderMissing}));
}

}  // namespace

// A FIFO named like a movie or a projector is no movie, and nothing waits for a writer that never comes: the kind
// test, the load and the cut of a movie out of a projector each refuse it at once.
TEST(FileKind, AFifoIsRefusedAtOnce) {
  CTempFolder folder;
  CEventRecorder events;
  for (const char* name : {"pipe.swf", "pipe.exe"}) {
    const std::string fifo = folder.Fifo(name);
    EXPECT_TRUE(EndsWithin(10, fifo, [&] { EXPECT_EQ(GetFlashFileKind(fifo), FileKindNone); })) << name;
    EXPECT_TRUE(EndsWithin(10, fifo, [&] {
      for (const int kind : {OpenSwf, OpenExe}) {
        CInputScript doc;
        doc.ResetScript(nullptr, fifo.c_str());
        EXPECT_EQ(doc.Load(kind), LoadResult::CannotOpen);
        EXPECT_EQ(doc.ReadSwfInfo(fifo.c_str(), kind), nullptr);
      }
    })) << name;
    EXPECT_TRUE(EndsWithin(10, fifo, [&] { EXPECT_FALSE(ExtractSwfFromExe(folder.Path() + "out.swf", fifo)); }));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "out.swf"));
}

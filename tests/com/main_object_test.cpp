// The main object's work on a whole movie, as a client sees it: the parse and its events, closing while threads
// run, saving, the header putters and the conversions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/codecs.h"
#include "tests/com/server_client.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;
using namespace server_client;

std::vector<SeenEvent> Parse(std::vector<uint32_t> values) {
  std::vector<SeenEvent> events;
  for (uint32_t v : values) events.push_back({DISPID_OnParseProcess, v, true});
  return events;
}

// A movie of `count` small unknown tags before its first frame: long enough to parse that a client can act
// while the parse runs.
Bytes LongMovie(size_t count) {
  std::vector<Bytes> tags(count, Tag(77, Bytes(20, 5)));
  tags.push_back(Tag(9, {1, 2, 3}));
  tags.push_back(Tag(1, {}));
  tags.push_back(Tag(0, {}));
  return Movie(tags);
}

bool SawParse(const CSink& sink, uint32_t value) {
  for (const SeenEvent& e : sink.m_events) {
    if (e.dispid == DISPID_OnParseProcess && e.value == value) return true;
  }
  return false;
}

// Opens and parses `path`, waiting for progress 100.
void OpenAndParse(Main& a, const std::string& path, bool exe = false) {
  a.sink->m_events.clear();
  const comrt::Bstr bstr(path);
  ASSERT_EQ(exe ? a.main->OpenFileFromEXE(bstr.Get()) : a.main->OpenFileFromSWF(bstr.Get()), S_OK);
  ASSERT_EQ(a.main->ParseSWF(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawParse(*a.sink, 100); }));
}

BOOL Modified(IFlashMain* m) {
  BOOL modified = 7;
  EXPECT_EQ(m->get_IsModified(&modified), S_OK);
  return modified;
}

std::vector<uint32_t> Errors(const CSink& sink) {
  std::vector<uint32_t> errors;
  for (const SeenEvent& e : sink.m_events) {
    if (e.dispid == DISPID_OnErrorEvents) errors.push_back(e.value);
  }
  return errors;
}

// The threads of this process, all names together.
int ProcessThreads() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

TEST_F(Activated, ParseReportsProgressOnTheClientThreadAndFillsTheDocument) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", LongMovie(3000));
  OpenAndParse(a, path);
  PumpQuiet();
  // 0 first, then rising values below 100, each on the client's thread, and one 100 last.
  const std::vector<SeenEvent>& events = a.sink->m_events;
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), Parse({0}).front());
  EXPECT_EQ(events.back(), Parse({100}).front());
  for (size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i].dispid, DISPID_OnParseProcess);
    EXPECT_TRUE(events[i].onClientThread);
    EXPECT_LE(events[i - 1].value, events[i].value);
    if (i + 1 < events.size()) {
      EXPECT_LT(events[i].value, 100u);
    }
  }
  BOOL ready = 0;
  EXPECT_EQ(m->get_IsReady(&ready), S_OK);
  EXPECT_EQ(ready, -1);
  comrt::Bstr name;
  EXPECT_EQ(m->get_FileName(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "m.swf");
  ULONG frames = 0, width = 0, size = 0;
  EXPECT_EQ(m->get_FlashFrameCount(&frames), S_OK);
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  EXPECT_EQ(width, 550u);
  EXPECT_EQ(m->get_SWFDataSize(&size), S_OK);
  EXPECT_EQ(size, std::filesystem::file_size(path));
  BYTE* data = nullptr;
  EXPECT_EQ(m->get_SWFDataAddr(&data), S_OK);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 'F');

  // A parse asked again after it ended answers at once with 0 and 100; one asked while a parse runs starts
  // nothing, and the running one's events still come: rising values and one 100.
  a.sink->m_events.clear();
  ASSERT_EQ(m->ParseSWF(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawParse(*a.sink, 100); }));
  PumpQuiet();
  EXPECT_EQ(a.sink->m_events, Parse({0, 100}));
  OpenAndParse(a, folder.Write("long.swf", LongMovie(60000)), false);
  a.sink->m_events.clear();
  ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(folder.Path() + "long.swf").Get()), S_OK);
  ASSERT_EQ(m->ParseSWF(), S_OK);
  ASSERT_EQ(m->ParseSWF(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawParse(*a.sink, 100); }));
  PumpQuiet();
  size_t hundreds = 0;
  for (size_t i = 0; i < a.sink->m_events.size(); ++i) {
    hundreds += a.sink->m_events[i].value == 100;
    if (i > 0) {
      EXPECT_LE(a.sink->m_events[i - 1].value, a.sink->m_events[i].value);
    }
  }
  EXPECT_EQ(hundreds, 1u);
  EXPECT_EQ(m->CloseFile(), S_OK);
}

TEST_F(Activated, ParseOfAFileThatIsNoMovieOrIsMissing) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  struct Case {
    std::string path;
    std::vector<SeenEvent> events;
    BOOL ready;
  };
  const Case cases[] = {
      // Not a movie: the load's error, then the parse ends with 100 and the document is not ready.
      {folder.Write("text.swf", Bytes(64, 'a')), {Parse({0})[0], Error(ErrNotSwf), Parse({100})[0]}, 0},
      // Missing: error 2 and no 100.
      {folder.Path() + "absent.swf", {Parse({0})[0], Error(ErrFileMissing)}, 0},
  };
  for (const Case& c : cases) {
    a.sink->m_events.clear();
    ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(c.path).Get()), S_OK);
    ASSERT_EQ(m->ParseSWF(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() >= c.events.size(); })) << c.path;
    PumpQuiet();
    EXPECT_EQ(a.sink->m_events, c.events) << c.path;
    BOOL ready = 7;
    EXPECT_EQ(m->get_IsReady(&ready), S_OK);
    EXPECT_EQ(ready, c.ready);
  }
  EXPECT_EQ(m->CloseFile(), S_OK);
}

// Closing, opening another movie or releasing the object at any moment of a parse or a save: the threads are
// stopped or finished and joined, nothing is used after it is freed, and a saved file is the old one or the new
// one, never a mix.
TEST_F(Activated, StoppingAtRandomMomentsOfParseAndSaveIsClean) {
  CTempFolder folder;
  const Bytes movie = LongMovie(4000);
  const std::string source = folder.Write("m.swf", movie);
  const std::string other = folder.Write("other.swf", Movie({Tag(1, {}), Tag(0, {})}));
  const Bytes old(movie.size() + 100, 'o');
  const std::string target = folder.Write("target.swf", old);
  std::mt19937 random(21);
  std::uniform_int_distribution<int> delayUs(0, 5000);
  // A first object starts and joins the engine's threads: a sanitizer's runtime starts a helper thread of its own
  // with the process's first thread, which is then counted before as well as after.
  {
    Main first;
    ASSERT_TRUE(first.main);
  }
  const int threadsBefore = ProcessThreads();
  const int runs = 200;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    const bool duringSave = run % 2 == 1;
    const int stopper = (run / 2) % 3;  // close, open another, release
    auto a = std::make_unique<Main>();
    ASSERT_TRUE(a->main);
    IFlashMain* m = a->main.Get();
    ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(source).Get()), S_OK);
    ASSERT_EQ(m->ParseSWF(), S_OK);
    if (duringSave) {
      ASSERT_TRUE(PumpUntil([&] { return SawParse(*a->sink, 100); }));
      ASSERT_EQ(m->SaveFileAsSWF(comrt::Bstr(target).Get(), 0), S_OK);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    if (stopper == 0) {
      EXPECT_EQ(m->CloseFile(), S_OK);
    } else if (stopper == 1) {
      EXPECT_EQ(m->OpenFileFromSWF(comrt::Bstr(other).Get()), S_OK);
      EXPECT_EQ(m->CloseFile(), S_OK);
    }
    a.reset();
    EXPECT_TRUE(NoThreadNamed({"tarnwick-parse", "tarnwick-save"}));
    if (duringSave) {
      const Bytes written = ReadFile(target);
      EXPECT_TRUE(written == old || written == movie);
    }
  }
  PumpQuiet();
  EXPECT_EQ(ProcessThreads(), threadsBefore);
  // Only the target and the two movies: no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
  EXPECT_EQ(ReadFile(target), movie);  // some save got through
}

// DefineBitsJPEG2 of a grey picture: its tag holds no size, the picture's header does.
Bytes JpegTag(uint16_t id, uint16_t width, uint16_t height) {
  imaging::RgbaPicture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0x80)};
  Bytes jpeg;
  EXPECT_TRUE(imaging::EncodeJpeg(picture, 90, jpeg));
  return Tag(21, Body([&](CBitstream& out) {
               out.PutWord(id);
               out.WriteBytes(jpeg);
             }),
             true);
}

// A parse long enough to act during, then pictures (8, 16, 24 and 32 pixels wide; the odd ids lossless, the even
// ones JPEG) and shapes for the exports to write.
Bytes LongMovieWithPictures() {
  std::vector<Bytes> tags(3000, Tag(77, Bytes(20, 5)));
  for (uint16_t id = 1; id <= 4; ++id) {
    const auto width = static_cast<uint16_t>(8 * id);
    tags.push_back(id % 2 ? LosslessTag(id, width, 6) : JpegTag(id, width, 6));
    tags.push_back(ShapeTag(static_cast<uint16_t>(10 + id), Rect(0, 400 * id, 0, 200)));
  }
  tags.push_back(Tag(9, {1, 2, 3}));
  tags.push_back(Tag(1, {}));
  tags.push_back(Tag(0, {}));
  return Movie(tags);
}

// The three ways to export a whole movie.
enum class ExportKind { All, Batch, Fla };

HRESULT StartExport(IFlashMain* m, ExportKind kind, const std::string& folder) {
  const comrt::Bstr out(folder);
  switch (kind) {
    case ExportKind::All: return m->ExportAllRes(out.Get());
    case ExportKind::Batch:
      for (ULONG id = 1; id <= 4; ++id) {
        m->AddExport(id, 1);       // the picture
        m->AddExport(10 + id, 2);  // the shape
      }
      return m->ExportBatch(out.Get());
    case ExportKind::Fla: return m->ExportFLA(out.Get(), 0);
  }
  return E_FAIL;
}

// Closing, opening another movie or releasing the object at any moment of an export (while it waits for the
// parse or while it writes): the export thread is joined before the member returns, and the folder holds only
// whole files, each the same as in an export that ran to its end.
TEST_F(Activated, StoppingAtRandomMomentsOfExportsIsClean) {
  CTempFolder folder;
  const std::string source = folder.Write("m.swf", LongMovieWithPictures());
  const std::string other = folder.Write("other.swf", Movie({Tag(1, {}), Tag(0, {})}));
  const ExportKind kinds[] = {ExportKind::All, ExportKind::Batch, ExportKind::Fla};
  std::map<std::string, Bytes> whole[3];
  for (int k = 0; k < 3; ++k) {
    Main a;
    ASSERT_TRUE(a.main);
    const std::string out = folder.Path() + "whole" + std::to_string(k);
    std::filesystem::create_directories(out);
    OpenAndParse(a, source);
    a.sink->m_events.clear();
    ASSERT_EQ(StartExport(a.main.Get(), kinds[k], out), S_OK);
    ASSERT_TRUE(PumpUntil([&] {
      return !a.sink->m_events.empty() && a.sink->m_events.back() == SeenEvent{DISPID_OnExportProcess, 100, true};
    }));
    EXPECT_EQ(a.main->CloseFile(), S_OK);
    whole[k] = FilesUnder(out);
    EXPECT_GE(whole[k].size(), 4u) << k;
  }
  std::mt19937 random(21);
  std::uniform_int_distribution<int> delayUs(0, 8000);
  const int threadsBefore = ProcessThreads();
  size_t stoppedEmpty = 0, stoppedWhole = 0;
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    const int k = run % 3;
    const int stopper = (run / 3) % 3;        // close, open another, release
    const bool afterParse = (run / 9) % 2;  // the export starts once the parse has ended, or while it runs
    const std::string out = folder.Path() + "run" + std::to_string(run);
    std::filesystem::create_directories(out);
    auto a = std::make_unique<Main>();
    ASSERT_TRUE(a->main);
    IFlashMain* m = a->main.Get();
    ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(source).Get()), S_OK);
    ASSERT_EQ(m->ParseSWF(), S_OK);
    if (afterParse) {
      ASSERT_TRUE(PumpUntil([&] { return SawParse(*a->sink, 100); }));
    }
    ASSERT_EQ(StartExport(m, kinds[k], out), S_OK);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    if (stopper == 0) {
      EXPECT_EQ(m->CloseFile(), S_OK);
    } else if (stopper == 1) {
      EXPECT_EQ(m->OpenFileFromSWF(comrt::Bstr(other).Get()), S_OK);
    }
    if (stopper != 2) {
      EXPECT_TRUE(NoThreadNamed({"tarnwick-export"}));
    }
    a.reset();
    EXPECT_TRUE(NoThreadNamed({"tarnwick-export", "tarnwick-parse"}));
    const std::map<std::string, Bytes> written = FilesUnder(out);
    for (const auto& [name, bytes] : written) {
      const auto found = whole[k].find(name);
      if (found == whole[k].end()) {
        ADD_FAILURE() << name << " is no file of the whole export";
      } else {
        EXPECT_TRUE(bytes == found->second) << name << " differs from the whole export's";
      }
    }
    stoppedEmpty += written.empty();
    stoppedWhole += written.size() == whole[k].size();
    std::filesystem::remove_all(out);
  }
  PumpQuiet();
  EXPECT_EQ(ProcessThreads(), threadsBefore);
  // Both ends were reached: exports stopped before they wrote anything and exports that ran to their end.
  EXPECT_GT(stoppedEmpty, 0u);
  EXPECT_GT(stoppedWhole, 0u);
}

// A close that comes right after the export began, once the movie is whole (no message pumped between), waits for
// the export to do all its work: the folder holds what an export that ran to its end writes.
TEST_F(Activated, ACloseRightAfterTheExportOfAWholeMovieWaitsForIt) {
  CTempFolder folder;
  const std::string source = folder.Write("m.swf", LongMovieWithPictures());
  for (const ExportKind kind : {ExportKind::All, ExportKind::Batch, ExportKind::Fla}) {
    std::map<std::string, Bytes> trees[2];
    for (const bool closeAtOnce : {false, true}) {
      Main a;
      ASSERT_TRUE(a.main);
      const std::string out = folder.Path() + "out" + std::to_string(static_cast<int>(kind)) + (closeAtOnce ? "c" : "");
      std::filesystem::create_directories(out);
      OpenAndParse(a, source);
      a.sink->m_events.clear();
      ASSERT_EQ(StartExport(a.main.Get(), kind, out), S_OK);
      if (!closeAtOnce) {
        ASSERT_TRUE(PumpUntil([&] {
          return !a.sink->m_events.empty() && a.sink->m_events.back() == SeenEvent{DISPID_OnExportProcess, 100, true};
        }));
      }
      EXPECT_EQ(a.main->CloseFile(), S_OK);
      trees[closeAtOnce] = FilesUnder(out);
    }
    EXPECT_GE(trees[0].size(), 4u);
    EXPECT_TRUE(trees[1] == trees[0]) << static_cast<int>(kind) << ": " << trees[1].size() << " of " << trees[0].size();
  }
}

// True when the movie file holds a tag of this code defining this character id.
bool HoldsCharacter(const Bytes& file, USHORT code, ULONG id) {
  const Bytes fws = Uncompressed(file);
  for (const WalkedTag& tag : WalkTags(fws)) {
    if (tag.code != code || tag.bodyLength < 2) continue;
    if (static_cast<ULONG>(fws[tag.bodyOffset] | fws[tag.bodyOffset + 1] << 8) == id) return true;
  }
  return false;
}

// What a program does in its parse handler: at 100 it queues every picture for a batch into a thumbnail folder
// and starts it, then, while the batch runs, writes each picture and shape in turn to one temporary movie and
// measures each picture. Each movie holds its item's character, each picture measures its width, every thumbnail
// decodes.
TEST_F(Activated, ParseHandlerExportsItemsWhileAThumbnailBatchRuns) {
  CTempFolder folder;
  const std::string source = folder.Write("m.swf", LongMovieWithPictures());
  const std::string thumbs = folder.Path() + "thumbs";
  std::filesystem::create_directories(thumbs);
  const comrt::Bstr temporary(folder.Path() + "item.swf");
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  struct Written {
    USHORT code;
    ULONG id;
    Bytes file;
  };
  std::vector<Written> written;
  std::vector<std::pair<ULONG, LONG>> widths;  // picture id, BoundXmax
  HRESULT batch = E_FAIL;
  auto writeSwf = [&](auto* item) {
    USHORT code = 0;
    ULONG id = 0;
    EXPECT_EQ(item->get_TagTypeID(&code), S_OK);
    EXPECT_EQ(item->get_CharacterID(&id), S_OK);
    EXPECT_EQ(item->ExportSWF(temporary.Get()), S_OK) << id;
    written.push_back({code, id, ReadFile(temporary.Utf8())});
  };
  a.sink->m_onEvent = [&](const SeenEvent& e) {
    if (e.dispid != DISPID_OnParseProcess || e.value != 100) return;
    ULONG images = 0, shapes = 0;
    EXPECT_EQ(m->get_FlashImageCount(&images), S_OK);
    EXPECT_EQ(m->get_FlashShapeCount(&shapes), S_OK);
    std::vector<ComPtr<IFlashImage>> pictures(images);
    for (ULONG i = 0; i < images; ++i) {
      ASSERT_EQ(m->get_FlashImageItem(static_cast<LONG>(i), pictures[i].Put()), S_OK);
      ULONG id = 0;
      EXPECT_EQ(pictures[i]->get_CharacterID(&id), S_OK);
      EXPECT_EQ(m->AddExport(id, 1), S_OK);
    }
    batch = m->ExportBatch(comrt::Bstr(thumbs).Get());
    for (const ComPtr<IFlashImage>& picture : pictures) {
      writeSwf(picture.Get());
      LONG xmax = 0;
      EXPECT_EQ(picture->get_BoundXmax(&xmax), S_OK);
      widths.emplace_back(written.back().id, xmax);
    }
    for (ULONG i = 0; i < shapes; ++i) {
      ComPtr<IFlashShape> shape;
      ASSERT_EQ(m->get_FlashShapeItem(static_cast<LONG>(i), shape.Put()), S_OK);
      writeSwf(shape.Get());
    }
  };
  ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(source).Get()), S_OK);
  ASSERT_EQ(m->ParseSWF(), S_OK);
  ASSERT_TRUE(PumpUntil([&] {
    return !a.sink->m_events.empty() && a.sink->m_events.back() == SeenEvent{DISPID_OnExportProcess, 100, true};
  }));
  EXPECT_EQ(batch, S_OK);
  EXPECT_TRUE(Errors(*a.sink).empty());
  ASSERT_EQ(written.size(), 8u);
  for (const Written& w : written) {
    EXPECT_TRUE(HoldsCharacter(w.file, w.code, w.id)) << w.id;
  }
  // A JPEG's bounds are measured from its picture.
  for (const auto& [id, xmax] : widths) {
    if (id % 2 == 0) {
      EXPECT_EQ(xmax, static_cast<LONG>(8 * id * 20)) << id;
    }
  }
  std::multiset<std::string> decoded;
  for (const auto& [name, bytes] : FilesUnder(thumbs)) {
    const MagickPicture picture = ReadWithMagick(thumbs + "/" + name);
    decoded.insert(std::to_string(picture.width) + "x" + std::to_string(picture.height));
  }
  EXPECT_EQ(decoded, (std::multiset<std::string>{"8x6", "16x6", "24x6", "32x6"}));
  EXPECT_EQ(m->CloseFile(), S_OK);
}

TEST_F(Activated, SavesClearTheModifiedFlagOnlyWhenTheDocumentsOwnFileWasWritten) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const Bytes movie = Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})});

  // Its own file, named in capitals: saved as a SWF file, the flag clear once it is written.
  const std::string upper = folder.Write("M.SWF", movie);
  OpenAndParse(a, upper);
  ASSERT_EQ(m->put_MovieWidth(600), S_OK);
  EXPECT_EQ(Modified(m), -1);
  ULONG width = 0;
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  EXPECT_EQ(width, 600u);
  ASSERT_EQ(m->SaveFile(), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return Modified(m) == 0; }));
  ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(upper).Get()), S_OK);
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  EXPECT_EQ(width, 600u);

  // Saved elsewhere, the document's own changes stay unsaved; a put frees the cached header.
  ASSERT_EQ(m->put_FrameRate(12.5f), S_OK);
  FLOAT rate = 0;
  EXPECT_EQ(m->get_FrameRate(&rate), S_OK);
  EXPECT_EQ(rate, 12.5f);
  const std::string copy = folder.Path() + "copy.swf";
  ASSERT_EQ(m->SaveFileAsSWF(comrt::Bstr(copy).Get(), 5), S_OK);
  EXPECT_EQ(m->CloseFile(), S_OK);  // waits for the save
  EXPECT_TRUE(std::filesystem::exists(copy));
  PumpQuiet();
  EXPECT_TRUE(Errors(*a.sink).empty());

  // Saves that write nothing keep the flag and say why: an extension of neither kind; a projector without the
  // player stub (the test program's folder has none); a missing folder.
  struct Case {
    const char* name;
    std::string file;
    bool exe;
    std::function<HRESULT(IFlashMain*)> save;
    HRESULT hr;
    uint32_t error;
  };
  const std::string bin = folder.Write("m.bin", movie);
  const std::string projector = folder.Write("m.exe", Projector(Bytes(100, 0xCC), movie));
  const Case cases[] = {
      {"other extension", bin, false, [](IFlashMain* x) { return x->SaveFile(); }, S_FALSE, ErrWriteFailed},
      {"projector, no stub", projector, true, [](IFlashMain* x) { return x->SaveFile(); }, S_OK, ErrWriteFailed},
      {"as EXE, no stub", bin, false,
       [&](IFlashMain* x) { return x->SaveFileAsEXE(comrt::Bstr(folder.Path() + "o.exe").Get(), 0); }, S_OK,
       ErrWriteFailed},
      {"missing folder", bin, false,
       [&](IFlashMain* x) { return x->SaveFileAsSWF(comrt::Bstr(folder.Path() + "no/o.swf").Get(), 0); }, S_OK,
       ErrFolderMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = ReadFile(c.file);
    OpenAndParse(a, c.file, c.exe);
    ASSERT_EQ(m->put_MovieHeight(300), S_OK);
    a.sink->m_events.clear();
    EXPECT_EQ(c.save(m), c.hr);
    ASSERT_TRUE(PumpUntil([&] { return !a.sink->m_events.empty(); }));
    EXPECT_EQ(Errors(*a.sink), std::vector<uint32_t>{c.error});
    EXPECT_EQ(Modified(m), -1);
    EXPECT_EQ(m->CloseFile(), S_OK);
    EXPECT_EQ(ReadFile(c.file), before);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "o.exe"));
}

// A movie the user may not write (read-only, in a folder that may be written) is neither saved over nor
// converted over: S_FALSE and error 23 at once, the file and its changes as they were. A failed open leaves no
// movie open, so nothing later works on the one before.
TEST_F(Activated, AReadOnlyMovieIsRefusedAndAFailedOpenLeavesNoMovie) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const Bytes movie = Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})});
  const std::string locked = folder.Write("locked.swf", movie);
  const std::string exe = folder.Write("m.exe", Projector(Bytes(100, 0xCC), movie));
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  OpenAndParse(a, locked);
  ASSERT_EQ(m->put_MovieHeight(300), S_OK);
  a.sink->m_events.clear();
  EXPECT_EQ(m->SaveFile(), S_FALSE);
  EXPECT_EQ(m->SaveFileAsSWF(comrt::Bstr(locked).Get(), 0), S_FALSE);
  EXPECT_EQ(m->EXE2SWF(comrt::Bstr(exe).Get(), comrt::Bstr(locked).Get()), S_FALSE);
  ASSERT_TRUE(PumpUntil([&] { return Errors(*a.sink).size() == 3; }));
  EXPECT_EQ(Errors(*a.sink), (std::vector<uint32_t>{ErrWriteFailed, ErrWriteFailed, ErrWriteFailed}));
  EXPECT_EQ(Modified(m), -1);
  EXPECT_EQ(ReadFile(locked), movie);
  struct stat st{};
  ASSERT_EQ(stat(locked.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);

  a.sink->m_events.clear();
  EXPECT_EQ(m->OpenFileFromSWF(comrt::Bstr(std::string(5000, 'x')).Get()), S_FALSE);
  EXPECT_EQ(m->ParseSWF(), S_FALSE);
  ASSERT_TRUE(PumpUntil([&] { return Errors(*a.sink).size() == 2; }));
  EXPECT_EQ(Errors(*a.sink), (std::vector<uint32_t>{ErrFolderMissing, ErrNoDocument}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

// An export whose files cannot be written (its folder below a plain file) posts error 23 once, goes on with the
// other items and ends with 100, whichever member started it.
TEST_F(Activated, ExportsThatCannotWritePostOneErrorAndEnd) {
  CTempFolder folder;
  const std::string plain = folder.Write("plain", Bytes{'x'});
  const std::string movie =
      folder.Write("m.swf", Movie({ShapeTag(1, Rect(0, 20, 0, 20)), Tag(1, {}), Tag(1, {}), Tag(0, {})}));
  const comrt::Bstr out(plain + "/out");
  const std::vector<std::function<HRESULT(IFlashMain*)>> starts = {
      [&](IFlashMain* m) { return m->ExportAllRes(out.Get()); },
      [&](IFlashMain* m) { return m->ExportGroup(out.Get(), 11); },
      [&](IFlashMain* m) { return m->AddExport(1, 2) == S_OK ? m->ExportBatch(out.Get()) : E_FAIL; },
  };
  for (size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    // An object of its own each: the next export could start before the thread of the last one has ended.
    Main a;
    ASSERT_TRUE(a.main);
    OpenAndParse(a, movie);
    a.sink->m_events.clear();
    ASSERT_EQ(starts[i](a.main.Get()), S_OK);
    const SeenEvent done{DISPID_OnExportProcess, 100, true};
    ASSERT_TRUE(PumpUntil([&] { return !a.sink->m_events.empty() && a.sink->m_events.back() == done; }));
    EXPECT_EQ(Errors(*a.sink), std::vector<uint32_t>{ErrWriteFailed});
    EXPECT_EQ(a.main->CloseFile(), S_OK);
  }
}

// The conversions need no document and report each failure.
TEST_F(Activated, ConversionsWithoutADocument) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const Bytes movie = Movie({Tag(1, {}), Tag(0, {})});
  const std::string swf = folder.Write("m.swf", movie);
  const std::string exe = folder.Write("m.exe", Projector(Bytes(300, 0xCC), movie));
  const std::string out = folder.Path() + "out";
  using Member = HRESULT (STDMETHODCALLTYPE IFlashMain::*)(BSTR, BSTR);
  struct Case {
    const char* name;
    Member member;
    std::string in, out;
    HRESULT hr;
    std::vector<SeenEvent> events;
  };
  const Case cases[] = {
      {"projector to movie", &IFlashMain::EXE2SWF, exe, out + ".swf", S_OK, {}},
      {"a movie is no projector", &IFlashMain::EXE2SWF, swf, out + "2.swf", S_FALSE, {Error(ErrNotSwf)}},
      {"missing output folder", &IFlashMain::EXE2SWF, exe, folder.Path() + "no/o.swf", S_FALSE,
       {Error(ErrFolderMissing)}},
      // The test program's folder has no player stub.
      {"movie to projector without a stub", &IFlashMain::SWF2EXE, swf, out + ".exe", S_FALSE,
       {Error(ErrWriteFailed)}},
      {"path too long", &IFlashMain::SWF2EXE, swf, std::string(5000, 'x'), S_FALSE, {Error(ErrFolderMissing)}},
  };
  for (const Case& c : cases) {
    a.sink->m_events.clear();
    EXPECT_EQ((m->*c.member)(comrt::Bstr(c.in).Get(), comrt::Bstr(c.out).Get()), c.hr) << c.name;
    PumpQuiet();
    EXPECT_EQ(a.sink->m_events, c.events) << c.name;
  }
  EXPECT_EQ(ReadFile(out + ".swf"), movie);
  EXPECT_FALSE(std::filesystem::exists(out + ".exe"));
  EXPECT_FALSE(std::filesystem::exists(out + "2.swf"));
}

}  // namespace

// comprobe's conversions and saves, run from a folder that holds the player stub: a movie goes into a projector
// and comes out unchanged; a failure is S_FALSE with its error.
TEST_F(Activated, ComprobeConvertsAndSavesWithTheStubBesideIt) {
  CTempFolder folder;
  const std::string probe = folder.Path() + "comprobe";
  std::filesystem::copy_file(TARNWICK_COMPROBE, probe);
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  const Bytes stub(2048, 0x4D);
  folder.Write("player.dll", stub);
  const Bytes movie = Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})});
  const std::string swf = folder.Write("m.swf", movie);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string lines;
  };
  const Case cases[] = {
      {{"convert", "swf2exe", swf, folder.Path() + "m.exe"}, 0, "call SWF2EXE S_OK\n"},
      {{"convert", "exe2swf", folder.Path() + "m.exe", folder.Path() + "back.swf"}, 0, "call EXE2SWF S_OK\n"},
      {{"convert", "exe2swf", swf, folder.Path() + "x.swf"}, 1, "call EXE2SWF S_FALSE\nevent error 17 main\n"},
      {{"convert", "swf2exe", swf, folder.Path() + "no/x.exe"}, 1, "call SWF2EXE S_FALSE\nevent error 13 main\n"},
      {{"save", swf, folder.Path() + "saved.exe", "--exe"}, 0, "call SaveFileAsEXE S_OK\n"},
      {{"save", swf, folder.Path() + "no/saved.swf"}, 1, "event error 13 main\n"},  // from the save thread
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // the failed save's error comes from its thread: the quiet interval leaves a loaded machine time to deliver it
    args.insert(args.end(), {"--quiet", "200"});
    const ProgramRun run = RunProgram(probe, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.lines), std::string::npos) << run.output;
  }
  EXPECT_EQ(ReadFile(folder.Path() + "m.exe"), Projector(stub, movie));
  EXPECT_EQ(ReadFile(folder.Path() + "back.swf"), movie);
  EXPECT_EQ(ReadFile(folder.Path() + "saved.exe"), Projector(stub, movie));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "x.swf"));
}

// A batch needs a queue; a refused one keeps it. A null folder is an empty path: refused before any thread.
TEST_F(Activated, ExportBatchNeedsItsQueue) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const comrt::Bstr out(folder.Path() + "out");
  EXPECT_EQ(m->ExportBatch(out.Get()), S_FALSE);  // no document: 1
  ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(folder.Write("m.swf", Movie({Tag(1, {}), Tag(0, {})}))).Get()), S_OK);
  EXPECT_EQ(m->ExportBatch(out.Get()), S_FALSE);
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 2; }));
  EXPECT_EQ(a.sink->m_events, (std::vector<SeenEvent>{Error(ErrNoDocument), Error(ErrExportListEmpty)}));
  EXPECT_EQ(m->CloseFile(), S_OK);
}

// One export at a time, whatever the timing: an export asked while the parse runs waits for it and holds the
// export thread meanwhile, so a second batch is refused with 18 and any other export with 19, every time.
TEST_F(Activated, SecondExportIsRefusedEveryTime) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const std::string movie = folder.Write("long.swf", LongMovie(60000));
  const comrt::Bstr out(folder.Path() + "out");
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(movie).Get()), S_OK);
    ASSERT_EQ(m->ParseSWF(), S_OK);
    ASSERT_EQ(m->AddExport(1, 2), S_OK);
    ASSERT_EQ(m->ExportBatch(out.Get()), S_OK);
    a.sink->m_events.clear();
    ASSERT_EQ(m->AddExport(1, 2), S_OK);
    EXPECT_EQ(m->ExportBatch(out.Get()), S_FALSE);
    EXPECT_EQ(m->ExportAllRes(out.Get()), S_FALSE);
    EXPECT_EQ(m->ExportGroup(out.Get(), 2), S_FALSE);
    EXPECT_EQ(m->ExportFLA(out.Get(), 0), S_FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Errors(*a.sink).size() == 4; }));
    EXPECT_EQ(Errors(*a.sink), (std::vector<uint32_t>{ErrBatchBusy, ErrExportBusy, ErrExportBusy, ErrExportBusy}));
    EXPECT_EQ(m->CloseFile(), S_OK);  // stops the parse, and the waiting export with it
    // Every parse was joined: the object keeps one parse thread for its next parse, and none pile up.
    EXPECT_LE(ThreadsNamed("tarnwick-parse"), 1);
  }
}

// A client's FLA rebuild writes what swfprobe fla writes, and ends with 100 on the client's thread.
TEST_F(Activated, ComprobeFlaEqualsSwfprobe) {
  const std::string path = testing_support::CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
  CTempFolder folder;
  const std::string ours = folder.Path() + "ours", theirs = folder.Path() + "theirs";
  const ProgramRun client = RunProgram(TARNWICK_COMPROBE, {"export", "fla", path, ours, "--quiet", "20"});
  EXPECT_EQ(client.exitCode, 0) << client.output;
  EXPECT_NE(client.output.find("call ExportFLA S_OK\n"), std::string::npos) << client.output;
  EXPECT_NE(client.output.find("event export 100 main\n"), std::string::npos) << client.output;
  ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"fla", path, theirs}).exitCode, 0);
  const ProgramRun diff = RunProgram("diff", {"-r", ours, theirs});
  EXPECT_EQ(diff.exitCode, 0) << diff.output.substr(0, 2000);
  EXPECT_TRUE(std::filesystem::exists(ours + "/rebuildcommand.jsfl"));
}

// A client's export of all kinds writes what swfprobe export-all writes; progress ends with 100 on the client's
// thread.
TEST_F(Activated, ComprobeExportAllEqualsSwfprobe) {
  CTempFolder folder;
  for (const char* movie : {"gnash/testsuite/movies.all/zoomhenge.swf", "shumway/examples/racing/race.swf"}) {
    SCOPED_TRACE(movie);
    const std::string path = testing_support::CorpusDir() + "/" + movie;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    const std::string ours = folder.Path() + "ours", theirs = folder.Path() + "theirs";
    std::filesystem::remove_all(ours);
    std::filesystem::remove_all(theirs);
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(theirs);
    const ProgramRun client = RunProgram(TARNWICK_COMPROBE, {"export", "all", path, ours, "--quiet", "20"});
    EXPECT_EQ(client.exitCode, 0) << client.output;
    EXPECT_NE(client.output.find("call ExportAllRes S_OK\nevent export 0 main\n"), std::string::npos);
    EXPECT_NE(client.output.find("event export 100 main\n"), std::string::npos);
    EXPECT_EQ(client.output.find(" other\n"), std::string::npos);
    ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"export-all", path, theirs}).exitCode, 0);
    const ProgramRun diff = RunProgram("diff", {"-r", ours, theirs});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.substr(0, 2000);
    EXPECT_GT(std::distance(std::filesystem::recursive_directory_iterator(ours), {}), 3);
  }
}

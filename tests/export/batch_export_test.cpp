// The batch export: the folder tree of a small movie in the SWF and the native formats, a second run that gives
// the same tree, the progress events, and the launchers' refusals.
#include "engine/com/core/batch_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

#include "engine/com/core/config.h"
#include "engine/com/core/export_thread.h"
#include "engine/export/class_files.h"
#include "engine/export/document_handle.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/event_recorder.h"

namespace {

using namespace testing_support;
using namespace export_fixtures;
namespace fs = std::filesystem;

using HandleOf = export_fixtures::LoadedHandle;

Bytes Actions() { return {0x07, 0x00}; }  // stop();

// Every kind the all-kinds walk writes: a bitmap, a shape, a sprite with a script and a class script, a button,
// a font, a text, an event sound, a stream sound over two frames, an ExportAssets, two DoActions and a label.
std::vector<Bytes> RichMovie() {
  return {Lossless(1, 4, 4),
          BitmapShape(2, {1}, Rect(0, 200, 0, 200)),
          Sprite(3, {Tag(12, Actions()), ShowFrame()}),
          Tag(59, {3, 0, 0x07, 0x00}),
          Button(4, {2}),
          Font2(5, 2),
          Text(6, 5),
          DefineSound(7),
          StreamHead(),
          Tag(56, {1, 0, 3, 0, 'c', 0}),
          Tag(12, Actions()),
          Place(2, 1),
          Tag(43, {'a', 0}),
          StreamBlock(),
          ShowFrame(),
          StreamBlock(),
          Tag(12, Actions()),
          ShowFrame(),
          ShowFrame(),
          End()};
}

// Every file under `root`, relative, with its bytes.
std::map<std::string, Bytes> Tree(const std::string& root) {
  std::map<std::string, Bytes> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> Names(const std::map<std::string, Bytes>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : tree) names.push_back(name);
  return names;
}

// 0 first, never falling, one 100 and that one last.
void ExpectProgressShape(const std::vector<uint8_t>& progress) {
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);
  EXPECT_EQ(progress.back(), 100);
}

ThreadStart RunAll(CDocumentHandle* handle, const std::string& folder, uint8_t group, const CConfig* config) {
  auto params = std::make_unique<ExportThreadParams>();
  params->pDocument = handle;
  params->strFolder = folder;
  params->nGroup = group;
  params->pConfig = config;
  sys::CWorkerThread thread;
  const ThreadStart start = StartExportAllThread(std::move(params), thread);
  thread.Join();
  return start;
}

ThreadStart RunList(CDocumentHandle* handle, const std::string& folder,
                    const std::vector<std::pair<uint32_t, uint8_t>>& items, const CConfig* config = nullptr) {
  auto params = std::make_unique<ExportBatchParams>();
  params->pDocument = handle;
  params->strFolder = folder;
  params->pConfig = config;
  for (const auto& [id, kind] : items) {
    params->vecIDs.push_back(id);
    params->vecKinds.push_back(kind);
  }
  sys::CWorkerThread thread;
  const ThreadStart start = StartExportListThread(std::move(params), thread);
  thread.Join();
  return start;
}

TEST(BatchExport, AllKindsGiveTheTreeOfTheirFormats) {
  HandleOf movie(RichMovie());
  CEventRecorder events;
  const std::string swfRoot = movie.folder.Path() + "/swf";
  ASSERT_EQ(RunAll(movie.handle, swfRoot + "/", 0, nullptr), ThreadStart::Started);
  const auto swfTree = Tree(swfRoot);
  EXPECT_EQ(Names(swfTree), (std::vector<std::string>{
                                "actions/MainMovie.as", "actions/sprite3.as", "button/button4.swf", "font/font5.swf",
                                "frame/frame1.swf", "frame/frame2.swf", "frame/frame3.swf", "image/image1.swf",
                                "other/export assets1.swf", "shape/shape2.swf", "sound/sound0.swf",
                                "sound/sound7.swf", "sprite/sprite3.swf", "text/text6.swf"}));
  ExpectProgressShape(events.ExportProgress());
  EXPECT_EQ(movie.handle->Status().bExportRunning, 0);
  // The sprite's own script, then its class script; the main timeline's two DoActions once.
  const Bytes& sprite = swfTree.at("actions/sprite3.as");
  const std::string spriteText(sprite.begin(), sprite.end());
  EXPECT_NE(spriteText.find("(DOACTION)"), std::string::npos) << spriteText;
  EXPECT_NE(spriteText.find("(DOINITACTION)"), std::string::npos) << spriteText;
  const Bytes& main = swfTree.at("actions/MainMovie.as");
  const std::string mainText(main.begin(), main.end());
  EXPECT_EQ(as3_test::Count(mainText, "\\(DOACTION\\)"), 2) << mainText;

  CConfig native;
  native.SetCurExportType(ConfigImage, ExportFormatNative);
  native.SetCurExportType(ConfigSound, ExportFormatSound);
  native.SetCurExportType(ConfigText, ExportFormatText);
  native.SetCurExportType(ConfigScript, ExportFormatText);
  native.SetCurExportType(ConfigLabel, ExportFormatText);
  const std::string nativeRoot = movie.folder.Path() + "/native";
  ASSERT_EQ(RunAll(movie.handle, nativeRoot, 0, &native), ThreadStart::Started);
  const auto nativeTree = Tree(nativeRoot);
  EXPECT_EQ(Names(nativeTree), (std::vector<std::string>{
                                   "actions/MainMovie.txt", "actions/sprite3.txt", "button/button4.swf",
                                   "font/font5.swf", "frame/frame1.swf", "frame/frame2.swf", "frame/frame3.swf",
                                   "image/image1.bmp", "other/export assets1.swf", "shape/shape2.swf",
                                   "sound/sound7.mp3", "sound/soundstream0.wav", "sprite/sprite3.swf",
                                   "text/text6.txt"}));

  // A second run into the same folders writes the same files: nothing is appended twice.
  ASSERT_EQ(RunAll(movie.handle, swfRoot, 0, nullptr), ThreadStart::Started);
  ASSERT_EQ(RunAll(movie.handle, nativeRoot, 0, &native), ThreadStart::Started);
  EXPECT_EQ(Tree(swfRoot), swfTree);
  EXPECT_EQ(Tree(nativeRoot), nativeTree);
}

TEST(BatchExport, GroupsAndListsWriteTheirItemsOnly) {
  HandleOf movie(RichMovie());
  CEventRecorder events;
  const std::string root = movie.folder.Path() + "/out";
  const struct {
    uint8_t group;
    std::vector<std::string> files;
  } groups[] = {
      {1, {"image/image1.swf"}},
      {4, {"sound/sound0.swf", "sound/sound7.swf"}},
      {10, {"actions/MainMovie.as", "actions/sprite3.as"}},
      {11, {"frame/frame1.swf", "frame/frame2.swf", "frame/frame3.swf"}},
      {12, {"other/export assets1.swf"}},
      {14, {}},
      {200, {}},
  };
  for (const auto& g : groups) {
    fs::remove_all(root);
    events.Clear();
    ASSERT_EQ(RunAll(movie.handle, root, g.group, nullptr), ThreadStart::Started);
    EXPECT_EQ(Names(Tree(root)), g.files) << int{g.group};
    ExpectProgressShape(events.ExportProgress());
  }

  fs::remove_all(root);
  events.Clear();
  ASSERT_EQ(RunList(movie.handle, root, {{2, 2}}), ThreadStart::Started);
  EXPECT_EQ(events.ExportProgress(), (std::vector<uint8_t>{0, 0, 100}));
  EXPECT_EQ(Names(Tree(root)), (std::vector<std::string>{"shape/shape2.swf"}));

  fs::remove_all(root);
  events.Clear();
  // A sprite's stream sound by its id, the main one by 0, kinds without items and ids without records.
  CConfig native;
  native.SetCurExportType(ConfigSound, ExportFormatSound);
  ASSERT_EQ(RunList(movie.handle, root, {{0, 4}, {7, 4}, {3, 10}, {2, 11}, {1, 12}, {9, 1}, {1, 0}, {1, 99}}, &native),
            ThreadStart::Started);
  EXPECT_EQ(Names(Tree(root)), (std::vector<std::string>{"actions/sprite3.as", "frame/frame2.swf",
                                                         "other/export assets1.swf", "sound/sound7.mp3",
                                                         "sound/soundstream0.wav"}));
  ExpectProgressShape(events.ExportProgress());
}

TEST(BatchExport, ExportItemRefusesWhatNamesNoItem) {
  HandleOf movie(RichMovie());
  const std::string root = movie.folder.Path() + "/out";
  EXPECT_FALSE(ExportItem(nullptr, 1, 1, root, nullptr));
  EXPECT_FALSE(ExportItem(movie.handle, 0, 1, root, nullptr));
  EXPECT_TRUE(ExportItem(movie.handle, 2, 0, root, nullptr));  // id 0 is a character too; this movie has none
  EXPECT_TRUE(ExportItem(movie.handle, 2, 999, root, nullptr));  // no such character: nothing written
  EXPECT_TRUE(ExportItem(movie.handle, 1, 1, root, nullptr));
  EXPECT_EQ(Names(Tree(root)), (std::vector<std::string>{"frame/frame1.swf"}));
}

TEST(BatchExport, IdZeroCharactersAndEveryTimelinesStreamAreWritten) {
  // Video 0 on the stage, a stream in sprite 3 and one on the stage, video 4 played inside sprite 5, video 6 nowhere.
  HandleOf movie({BitmapShape(1, {}, Rect(0, 20, 0, 20)), VideoStream(0), VideoStream(4), VideoStream(6),
                  Sprite(3, {StreamHead(), StreamBlock(), ShowFrame()}),
                  Sprite(5, {Place(4, 1), VideoFrame(4), ShowFrame()}), Place(1, 1), Place(5, 2), Place(0, 3),
                  StreamHead(), StreamBlock(), VideoFrame(0), ShowFrame(), End()});
  CConfig flv;
  flv.SetCurExportType(ConfigVideo, ExportFormatFlv);
  flv.SetCurExportType(ConfigSound, ExportFormatSound);
  const std::string root = movie.folder.Path() + "/out";
  ASSERT_EQ(RunAll(movie.handle, root, 0, &flv), ThreadStart::Started);
  const auto tree = Tree(root);
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"frame/frame1.swf", "shape/shape1.swf", "sound/soundstream0.wav",
                                                   "sound/soundstream3.wav", "sprite/sprite3.swf",
                                                   "sprite/sprite5.swf", "video/video0.flv", "video/video4.flv"}));
  for (const char* name : {"video/video0.flv", "video/video4.flv"}) EXPECT_GT(tree.at(name).size(), 13u) << name;

  // The sound group writes both streams; one asked for by its sprite writes that one.
  const std::string sounds = movie.folder.Path() + "/sounds";
  ASSERT_EQ(RunAll(movie.handle, sounds, 4, &flv), ThreadStart::Started);
  EXPECT_EQ(Names(Tree(sounds)), (std::vector<std::string>{"sound/soundstream0.wav", "sound/soundstream3.wav"}));
  const std::string one = movie.folder.Path() + "/one";
  EXPECT_TRUE(ExportItem(movie.handle, 19, 3, one, &flv));
  EXPECT_TRUE(ExportItem(movie.handle, 60, 0, one, &flv));
  EXPECT_EQ(Names(Tree(one)), (std::vector<std::string>{"sound/soundstream3.wav", "video/video0.flv"}));
}

TEST(BatchExport, ClipActionsAreTheMainTimelinesScript) {
  // No DoAction: the main timeline's script is the clip actions of its placement of sprite 3.
  const Bytes clipPlace = Tag(26, {0x82, 1, 0, 3, 0,  // character, clip actions; depth 1, sprite 3
                                   0, 0, 1, 0, 0, 0,   // reserved, all events
                                   1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0, 0, 0, 0});  // one record: ActionEnd; end
  HandleOf movie({Sprite(3, {ShowFrame()}), clipPlace, ShowFrame(), End()});
  for (const uint8_t group : {0, 10}) {
    const std::string root = movie.folder.Path() + "/out" + std::to_string(group);
    ASSERT_EQ(RunAll(movie.handle, root, group, nullptr), ThreadStart::Started);
    const auto tree = Tree(root);
    ASSERT_TRUE(tree.count("actions/MainMovie.as")) << group;
    const Bytes& bytes = tree.at("actions/MainMovie.as");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("onClipEvent"), std::string::npos) << group;
  }
}

TEST(BatchExport, AbcClassesOfTwoBlocksAreWrittenOnceEach) {
  // A main-timeline script after the blocks moves the script items of the list.
  std::vector<Bytes> tags = TwoAbcBlocks();
  tags.insert(tags.end(), {Tag(12, Actions()), ShowFrame(), End()});
  HandleOf movie(tags);
  const std::string root = movie.folder.Path() + "/out";
  ASSERT_EQ(RunAll(movie.handle, root, 13, nullptr), ThreadStart::Started);
  const auto tree = Tree(root);
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"actions/Main/as$1/Helper.as", "actions/Main/as$1/counter.as",
                                                   "actions/_/_/_q_r/Main.as", "actions/pkg/one/Main.as"}));
  ASSERT_EQ(RunAll(movie.handle, root, 0, nullptr), ThreadStart::Started);
  EXPECT_EQ(Tree(root).count("actions/MainMovie.as"), 1u);
  for (const auto& [name, bytes] : tree) EXPECT_EQ(Tree(root).at(name), bytes) << name;
}

// DoABC tags whose bodies the loader refused (none, one byte) are kept as their bytes: they have no class files,
// and the blocks around them keep theirs.
TEST(BatchExport, RefusedAbcBodiesAreSkipped) {
  std::vector<Bytes> tags = {Tag(82, {}), Tag(82, {1})};
  for (const Bytes& block : TwoAbcBlocks()) tags.insert(tags.end() - 1, block);
  tags.insert(tags.end(), {ShowFrame(), End()});
  HandleOf movie(tags);
  const std::string root = movie.folder.Path() + "/out";
  for (const uint8_t group : {13, 0}) {
    ASSERT_EQ(RunAll(movie.handle, root, group, nullptr), ThreadStart::Started);
    const auto tree = Tree(root);
    for (const char* name : {"actions/Main/as$1/Helper.as", "actions/Main/as$1/counter.as",
                             "actions/_/_/_q_r/Main.as", "actions/pkg/one/Main.as"}) {
      EXPECT_EQ(tree.count(name), 1u) << name << " in group " << int{group};
    }
  }
}

TEST(BatchExport, LaunchersRefuseASecondExportAndAnEmptyFolder) {
  HandleOf movie(RichMovie());
  CEventRecorder events;
  const std::string root = movie.folder.Path() + "/out";
  auto all = [&](sys::CWorkerThread& thread) {
    auto params = std::make_unique<ExportThreadParams>();
    params->pDocument = movie.handle;
    params->strFolder = root;
    return StartExportAllThread(std::move(params), thread);
  };
  auto list = [&](sys::CWorkerThread& thread) {
    auto params = std::make_unique<ExportBatchParams>();
    params->pDocument = movie.handle;
    params->strFolder = root;
    params->vecIDs = {1};
    params->vecKinds = {1};
    return StartExportListThread(std::move(params), thread);
  };
  for (int round = 0; round < 20; ++round) {
    sys::CWorkerThread first, second;
    {
      // The first export waits for the document while the test holds it, so it is surely still running.
      std::lock_guard lock(movie.handle->DocLock());
      ASSERT_EQ(round % 2 ? list(first) : all(first), ThreadStart::Started);
      EXPECT_EQ(all(second), ThreadStart::AlreadyRunning);
      EXPECT_EQ(list(second), ThreadStart::AlreadyRunning);
    }
    first.Join();
    EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{19, 18}));
    events.Clear();
  }

  sys::CWorkerThread thread;
  auto params = std::make_unique<ExportThreadParams>();
  params->pDocument = movie.handle;
  EXPECT_EQ(StartExportAllThread(std::move(params), thread), ThreadStart::Failed);
  EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{13}));
  EXPECT_EQ(movie.handle->Status().bExportRunning, 0);
}

// What escapes a body on the export thread (memory that ran out where no item catches it) is the launcher's
// error event, and the thread is free for the next export; a body that ends normally posts nothing of its own.
TEST(BatchExport, ABodyThatThrowsEndsItsExportWithAnError) {
  HandleOf movie(RichMovie());
  CEventRecorder events;
  const std::string root = movie.folder.Path() + "/out";
  const struct {
    const char* name;
    std::function<void()> body;
    std::vector<uint32_t> errors;
  } kCases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, {23}},
      {"length_error", [] { throw std::length_error("vector"); }, {23}},
      {"other", [] { throw std::runtime_error("fault"); }, {23}},
      {"normal end", [&] { movie.handle->Status().bExportRunning = 0; }, {}},
  };
  sys::CWorkerThread thread;
  for (const auto& c : kCases) {
    ASSERT_EQ(StartExportThread(movie.handle, root, ErrExportBusy, ErrWriteFailed, c.body, thread),
              ThreadStart::Started)
        << c.name;
    thread.Join();
    EXPECT_EQ(events.Errors(), c.errors) << c.name;
    EXPECT_EQ(movie.handle->Status().bExportRunning, 0) << c.name;
    events.Clear();
  }
  // A close that asked the export to stop keeps the flag for the closing member to reset, as a body does.
  ASSERT_EQ(StartExportThread(movie.handle, root, ErrExportBusy, ErrFlaFailed,
                              [&] {
                                movie.handle->Status().bExportAbort = 1;
                                throw std::bad_alloc();
                              },
                              thread),
            ThreadStart::Started);
  thread.Join();
  EXPECT_EQ(events.Errors(), (std::vector<uint32_t>{22}));
  EXPECT_EQ(movie.handle->Status().bExportRunning, 1);
  movie.handle->Status().bExportRunning = 0;
  movie.handle->Status().bExportAbort = 0;
}

TEST(BatchExport, AnExportWaitsForTheParseAndStopsWhenAskedMeanwhile) {
  HandleOf movie(RichMovie(), false);
  CEventRecorder events;
  const std::string root = movie.folder.Path() + "/out";
  movie.handle->BeginParse();
  auto params = std::make_unique<ExportThreadParams>();
  params->pDocument = movie.handle;
  params->strFolder = root;
  sys::CWorkerThread thread;
  ASSERT_EQ(StartExportAllThread(std::move(params), thread), ThreadStart::Started);
  movie.handle->Status().bExportAbort = 1;  // a close while the parse runs
  movie.handle->EndParse();
  thread.Join();
  EXPECT_TRUE(events.ExportProgress().empty());
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(movie.handle->Status().bExportAbort, 0);
  EXPECT_EQ(movie.handle->Status().bExportRunning, 1);  // for the closing member to reset
  movie.handle->Status().bExportRunning = 0;

  // A document that holds no tags at all ends at 100.
  ASSERT_EQ(RunAll(movie.handle, root, 0, nullptr), ThreadStart::Started);
  EXPECT_EQ(events.ExportProgress(), (std::vector<uint8_t>{0, 99, 100}));
}

}  // namespace

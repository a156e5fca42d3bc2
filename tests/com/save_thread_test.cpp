// The save thread: a plain SWF file or a projector written over the target only when the whole file was written,
// the target's mode kept, and every failure reported with the target and its folder as they were.
#include "engine/com/core/save_thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/com/core/parse_thread.h"
#include "engine/export/document_handle.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Counts the folder's entries of every kind, so an output or temporary file left behind by a save
// shows as one entry too many.
size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Frees a handle through FreeDocumentHandle when a HandlePtr goes out of scope, so an ASSERT that
// leaves the test early still releases it.
struct HandleDeleter {
  void operator()(CDocumentHandle* h) const { FreeDocumentHandle(h); }
};
using HandlePtr = std::unique_ptr<CDocumentHandle, HandleDeleter>;

// Returns only after joining the parse thread, so the handle's ready flag and document are final;
// a start that fails only records a test failure and still returns the handle.
HandlePtr Parsed(const std::string& path) {
  HandlePtr handle(CreateDocumentHandle(path.c_str(), OpenSwf, std::make_shared<EngineStatus>()));
  sys::CWorkerThread thread;
  EXPECT_EQ(StartParseThread(handle.get(), thread), ThreadStart::Started);
  thread.Join();
  return handle;
}

// Runs the save thread's body on the test's own thread so its result can be checked; exe and
// clearModified become the record's byte flags.
bool SaveAs(CDocumentHandle* handle, const std::string& target, bool exe = false, uint8_t clearModified = 0) {
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = handle;
  params->strTargetPath = target;
  params->bIsExe = exe ? 1 : 0;
  params->bClearModified = clearModified;
  return SaveAsThreadProc(std::move(params));
}

const Bytes kMovie = Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})});

TEST(SaveThread, WritesWhatTheDocumentBuildsKeepingTheMode) {
  CTempFolder folder;
  CEventRecorder events;
  // The source is stored compressed, yet every save below is expected to write kMovie
  // uncompressed.
  const std::string source = folder.Write("m.swf", Compress(kMovie));
  HandlePtr handle = Parsed(source);
  ASSERT_EQ(handle->m_bReady, 1);
  const std::string target = folder.Write("out.swf", Bytes{'o', 'l', 'd'});
  // The target's mode is changed before the save, and the check below shows the file written over
  // it has that same mode afterwards.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  handle->m_bModified = 1;
  ASSERT_TRUE(SaveAs(handle.get(), target));
  EXPECT_EQ(handle->m_bModified, 1);  // a save to another file leaves the document's changes marked
  ASSERT_TRUE(SaveAs(handle.get(), target, false, 1));
  EXPECT_EQ(handle->m_bModified, 0);  // its own save clears them once written
  EXPECT_EQ(ReadFile(target), kMovie);  // saved plain
  struct stat st{};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Over its own file, through the launcher.
  sys::CWorkerThread thread;
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = handle.get();
  params->strTargetPath = source;
  ASSERT_EQ(StartSaveThread(std::move(params), thread), ThreadStart::Started);
  thread.Join();
  EXPECT_EQ(ReadFile(source), kMovie);
  EXPECT_TRUE(SaveDocumentSwf(handle.get(), folder.Path() + "direct.swf"));
  EXPECT_EQ(ReadFile(folder.Path() + "direct.swf"), kMovie);
  // Three entries: m.swf, out.swf and direct.swf; none of the four saves left a temporary file.
  EXPECT_EQ(EntriesIn(folder.Path()), 3u);
  EXPECT_TRUE(events.Errors().empty());
}

TEST(SaveThread, FailuresPostAndLeaveTheTargetAsItWas) {
  CTempFolder folder;
  const std::string source = folder.Write("m.swf", kMovie);
  HandlePtr parsed = Parsed(source);
  // Made from the same file but never parsed, so it has no parsed movie to save.
  HandlePtr unparsed(CreateDocumentHandle(source.c_str(), OpenSwf, std::make_shared<EngineStatus>()));
  const std::string target = folder.Write("target.swf", Bytes{'k', 'e', 'e', 'p'});
  struct Case {
    const char* name;
    CDocumentHandle* handle;
    std::string target;
    bool exe;
    uint32_t error;
  };
  const Case cases[] = {
      // The test program's folder holds no "player.dll".
      {"projector without a stub", parsed.get(), target, true, ErrWriteFailed},
      {"document not parsed", unparsed.get(), target, false, ErrWriteFailed},
      {"folder missing", parsed.get(), folder.Path() + "no/out.swf", false, ErrFolderMissing},
      {"no target", parsed.get(), "", false, ErrFolderMissing},
      {"target a folder", parsed.get(), folder.Path(), false, ErrWriteFailed},
  };
  for (const Case& c : cases) {
    CEventRecorder events;
    // Marked modified before each case, so a failed save is shown to leave the mark even though
    // clearModified is asked for.
    c.handle->m_bModified = 1;
    EXPECT_FALSE(SaveAs(c.handle, c.target, c.exe, 1)) << c.name;
    EXPECT_EQ(events.Errors(), std::vector<uint32_t>{c.error}) << c.name;
    EXPECT_EQ(c.handle->m_bModified, 1) << c.name << ": the unsaved changes must stay marked";
    EXPECT_EQ(ReadFile(target), (Bytes{'k', 'e', 'e', 'p'})) << c.name;
  }
  // Only m.swf and target.swf: no failed case left a file of its own or a temporary one.
  EXPECT_EQ(EntriesIn(folder.Path()), 2u);
  // A record without a document starts nothing.
  sys::CWorkerThread thread;
  // A default record has no document pointer, so the launcher refuses it.
  EXPECT_EQ(StartSaveThread(std::make_unique<SaveThreadParams>(), thread), ThreadStart::Failed);
}

TEST(SaveThread, SaveAskedDuringTheParseWritesTheParsedMovie) {
  CTempFolder folder;
  CEventRecorder events;
  // Thirty thousand tags make the parse last long enough that the save is asked for while it still
  // runs.
  std::vector<Bytes> tags(30000, Tag(77, Bytes(20, 5)));
  tags.push_back(Tag(0, {}));
  const Bytes movie = Movie(tags);
  HandlePtr handle(CreateDocumentHandle(folder.Write("m.swf", movie).c_str(), OpenSwf,
                                        std::make_shared<EngineStatus>()));
  sys::CWorkerThread parse, save;
  ASSERT_EQ(StartParseThread(handle.get(), parse), ThreadStart::Started);
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = handle.get();
  params->strTargetPath = folder.Path() + "out.swf";
  ASSERT_EQ(StartSaveThread(std::move(params), save), ThreadStart::Started);
  // The output is compared only after both threads are joined, and it must be the whole movie, not
  // the part parsed when the save was asked for.
  save.Join();
  parse.Join();
  EXPECT_TRUE(ReadFile(folder.Path() + "out.swf") == movie);
  EXPECT_TRUE(events.Errors().empty());
}

TEST(SaveThread, StoppedParseIsNeverSaved) {
  CTempFolder folder;
  CEventRecorder events;
  std::vector<Bytes> tags(50000, Tag(77, Bytes(20, 5)));
  tags.push_back(Tag(0, {}));
  const std::string source = folder.Write("m.swf", Movie(tags));
  HandlePtr handle(CreateDocumentHandle(source.c_str(), OpenSwf, std::make_shared<EngineStatus>()));
  sys::CWorkerThread parse;
  {
    // The parse is started and told to stop while the test holds the document lock, so it cannot
    // get far before it sees the stop.
    std::lock_guard lock(handle->DocLock());
    ASSERT_EQ(StartParseThread(handle.get(), parse), ThreadStart::Started);
    handle->Status().bParseAbort = 1;  // stopped after its first tag
  }
  parse.Join();
  ASSERT_EQ(handle->m_bReady, 0);
  // The document holds the tags read before the stop but is not ready; saving it over its source
  // must fail and leave the source's bytes untouched.
  ASSERT_TRUE(handle->Document()->m_bLoaded);  // what was read before the stop
  const Bytes before = ReadFile(source);
  EXPECT_FALSE(SaveAs(handle.get(), source));
  EXPECT_TRUE(ReadFile(source) == before) << "a part of the movie was saved over the whole";
  EXPECT_EQ(events.Errors(), std::vector<uint32_t>{ErrWriteFailed});
}

}  // namespace

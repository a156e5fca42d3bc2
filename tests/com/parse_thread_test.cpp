// The parse thread: its events in order, the handle it fills, a stop at any point, and the document lock it lets
// go of between tags.
#include "engine/com/core/parse_thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "engine/export/document_handle.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

struct Parsed {
  std::vector<uint8_t> progress;
  std::vector<uint32_t> errors;
  int ready = -1;
  int tagCount = -1;
  std::string fileName;
};

Parsed ParseOnThread(const std::string& path, int kind = OpenSwf) {
  CEventRecorder events;
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), kind, std::make_shared<EngineStatus>());
  sys::CWorkerThread thread;
  EXPECT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
  thread.Join();
  Parsed out{events.ParseProgress(), events.Errors(), handle->m_bReady, handle->m_nTagCount, handle->m_strFileName};
  EXPECT_EQ(handle->Status().bParseRunning.load(), 0);
  FreeDocumentHandle(handle);
  return out;
}

// Many top-level tags, so the parse posts many progress events.
Bytes ManyTags(size_t count) {
  std::vector<Bytes> tags(count, Tag(77, Bytes(40, 0)));
  tags.push_back(Tag(1, {}));
  tags.push_back(Tag(0, {}));
  return Movie(tags);
}

TEST(ParseThread, ProgressRunsFromZeroToHundred) {
  CTempFolder folder;
  const Parsed p = ParseOnThread(folder.Write("many.swf", ManyTags(500)));
  ASSERT_GE(p.progress.size(), 3u);
  EXPECT_EQ(p.progress.front(), 0);
  EXPECT_EQ(p.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(p.progress.begin(), p.progress.end()));
  EXPECT_EQ(std::count(p.progress.begin(), p.progress.end(), 100), 1);
  EXPECT_TRUE(p.errors.empty());
  EXPECT_EQ(p.ready, 1);
  EXPECT_EQ(p.tagCount, 502);
  EXPECT_EQ(p.fileName, "many.swf");

  const Parsed exe = ParseOnThread(folder.Write("p.exe", Projector(Bytes(50, 0), ManyTags(3))), OpenExe);
  EXPECT_EQ(exe.ready, 1);
  EXPECT_EQ(exe.tagCount, 5);
  EXPECT_EQ(exe.fileName, "p.exe");
}

TEST(ParseThread, FailuresEndAsTheClientExpects) {
  CTempFolder folder;
  // A missing file: error 2 and no 100.
  const Parsed missing = ParseOnThread(folder.Path() + "absent.swf");
  EXPECT_EQ(missing.progress, std::vector<uint8_t>{0});
  EXPECT_EQ(missing.errors, std::vector<uint32_t>{ErrFileMissing});
  EXPECT_EQ(missing.ready, 0);
  // A file that is no movie: the loader's 17, then 100 with the ready flag clear.
  const Parsed text = ParseOnThread(folder.Write("t.swf", Bytes(100, 'a')));
  EXPECT_EQ(text.progress, (std::vector<uint8_t>{0, 100}));
  EXPECT_EQ(text.errors, std::vector<uint32_t>{ErrNotSwf});
  EXPECT_EQ(text.ready, 0);
  EXPECT_EQ(text.fileName, "");
}

TEST(ParseThread, SecondStartWhileRunningStartsNothing) {
  CTempFolder folder;
  CEventRecorder events;
  CDocumentHandle* handle = CreateDocumentHandle(folder.Write("m.swf", ManyTags(20000)).c_str(), OpenSwf,
                                                 std::make_shared<EngineStatus>());
  sys::CWorkerThread thread(kParseThreadReuse);
  std::unique_lock lock(handle->DocLock());  // holds the parse before its first tag
  ASSERT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
  EXPECT_EQ(StartParseThread(handle, thread), ThreadStart::AlreadyRunning);
  lock.unlock();
  thread.Join();
  // A finished parse is joined and a new one answers at once with the loaded movie.
  events.Clear();
  ASSERT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
  thread.Join();
  EXPECT_EQ(events.ParseProgress(), (std::vector<uint8_t>{0, 100}));
  EXPECT_EQ(handle->m_nTagCount, 20002);
  FreeDocumentHandle(handle);
}

TEST(ParseThread, WaitingMembersGetTheDocumentBetweenTags) {
  CTempFolder folder;
  CEventRecorder events;
  CDocumentHandle* handle = CreateDocumentHandle(folder.Write("m.swf", ManyTags(200000)).c_str(), OpenSwf,
                                                 std::make_shared<EngineStatus>());
  sys::CWorkerThread thread;
  ASSERT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
  // A member that waits for the lock gets it while the parse is still going on, again and again.
  int during = 0;
  for (int i = 0; i < 20 && handle->Status().bParseRunning; ++i) {
    std::lock_guard lock(handle->DocLock());
    if (handle->Status().bParseRunning && !handle->Document()->m_bLoaded) ++during;
  }
  thread.Join();
  EXPECT_GE(during, 10);
  EXPECT_EQ(handle->m_bReady, 1);
  FreeDocumentHandle(handle);
}

// A record that notes the thread that destroys it.
struct CNotedRecord : TagRecord {
  std::atomic<long>* freedOn = nullptr;
  ~CNotedRecord() override { *freedOn = static_cast<long>(syscall(SYS_gettid)); }
};

// The document goes on the thread that parsed it when that thread is kept; on the caller otherwise. Either way it
// is gone when FreeParsedDocument returns.
TEST(ParseThread, DocumentIsFreedOnTheKeptThreadThatParsedIt) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", ManyTags(50));
  struct Case {
    const char* name;
    sys::ThreadReuse reuse;
    bool parse;
    bool onParseThread;
  };
  const Case cases[] = {
      {"parsed on a kept thread", kParseThreadReuse, true, true},
      {"parsed on a thread of its own", sys::ThreadReuse::OneBody, true, false},
      {"never parsed", kParseThreadReuse, false, false},
  };
  const long caller = static_cast<long>(syscall(SYS_gettid));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::CWorkerThread thread(c.reuse);
    CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf, std::make_shared<EngineStatus>());
    if (c.parse) {
      ASSERT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
      thread.Join();
      ASSERT_EQ(handle->m_bReady, 1);
    }
    std::atomic<long> freedOn{0};
    auto record = std::make_shared<CNotedRecord>();
    record->freedOn = &freedOn;
    handle->Document()->m_vecTags.push_back(std::move(record));
    FreeParsedDocument(handle, thread);
    ASSERT_NE(freedOn, 0);
    EXPECT_EQ(freedOn != caller, c.onParseThread);
  }
}

// What a close does: asks the parse to stop at some point and waits for it. Whatever the point, the events and
// the handle agree: a parse that posted 100 is ready, one that was stopped posted no 100 and is not. Each round
// opens the file again and parses it on the thread the last round used, as one COM object does.
TEST(ParseThread, StopAtRandomPointsLeavesConsistentState) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", ManyTags(3000));
  std::mt19937 random(20261216);
  int stopped = 0;
  sys::CWorkerThread thread(kParseThreadReuse);
  for (int round = 0; round < 200; ++round) {
    CEventRecorder events;
    CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf, std::make_shared<EngineStatus>());
    ASSERT_EQ(StartParseThread(handle, thread), ThreadStart::Started);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    handle->Status().bParseAbort = 1;
    thread.Join();
    const std::vector<uint8_t> progress = events.ParseProgress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    const bool finished = progress.back() == 100;
    EXPECT_EQ(handle->m_bReady.load(), finished ? 1 : 0) << round;
    EXPECT_EQ(handle->Status().bParseRunning.load(), 0);
    stopped += finished ? 0 : 1;
    FreeDocumentHandle(handle);
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace

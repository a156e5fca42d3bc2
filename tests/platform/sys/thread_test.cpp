#include "platform/sys/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

TEST(WorkerThread, RunsWithTheRequestedStackAndIsJoined) {
  std::atomic<size_t> stackSize{0};
  std::atomic<bool> finished{false};
  {
    sys::CWorkerThread worker;
    ASSERT_TRUE(worker.Start([&] {
      pthread_attr_t attr;
      size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
      }
      stackSize = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished = true;
    }));
    EXPECT_TRUE(worker.Joinable());
    EXPECT_FALSE(worker.Start([] {}));  // one thread at a time
  }  // the destructor waits for the body
  EXPECT_TRUE(finished);
  EXPECT_GE(stackSize, sys::kWorkerStackSize);
}

// Memory that runs out on the helper thread reaches the caller as the exception, on the caller's thread, rather
// than ending the process; on a worker thread the body runs in place.
TEST(WorkerThread, RunOnWorkerStackThrowsWhatItsBodyThrewToTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran;
  EXPECT_THROW(sys::RunOnWorkerStack([&] {
                 ran = std::this_thread::get_id();
                 throw std::bad_alloc();
               }),
               std::bad_alloc);
  EXPECT_NE(ran, caller);
  bool inPlace = false;
  sys::CWorkerThread worker;
  ASSERT_TRUE(worker.Start([&] { inPlace = sys::RunOnWorkerStack([&] { ran = std::this_thread::get_id(); }); },
                           sys::kWorkerStackSize, "test-worker"));
  worker.Join();
  EXPECT_TRUE(inPlace);
}

TEST(WorkerThread, JoinWithoutThreadReturnsAndObjectIsReusable) {
  sys::CWorkerThread worker;
  worker.Join();
  EXPECT_FALSE(worker.Joinable());
  int runs = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(worker.Start([&] { ++runs; }, 64 * 1024));
    worker.Join();
    EXPECT_FALSE(worker.Joinable());
  }
  EXPECT_EQ(runs, 3);
}

// Threads that ran a body which called NoteThread, and how many of them have ended.
std::atomic<int> g_threadEnds{0};

struct CThreadEndCounter {
  ~CThreadEndCounter() { ++g_threadEnds; }
};

long NoteThread() {
  thread_local CThreadEndCounter counter;  // destroyed when the thread ends
  (void)counter;
  return static_cast<long>(syscall(SYS_gettid));
}

size_t StackSizeOfThisThread() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

struct ReuseCase {
  const char* name;
  sys::ThreadReuse reuse;
  bool oneThread;  // every body runs on the same OS thread, which ends with the object
};

class WorkerThreadReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(WorkerThreadReuse, EachJoinWaitsForItsBodyAndReleasesWhatItCaptured) {
  const ReuseCase& c = GetParam();
  g_threadEnds = 0;
  auto worker = std::make_unique<sys::CWorkerThread>(c.reuse);
  std::vector<long> threads;
  for (int i = 0; i < 3; ++i) {
    auto captured = std::make_shared<int>(i);
    std::atomic<long> tid{0};
    std::atomic<size_t> stack{0};
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker->Start([&, captured] {
      tid = NoteThread();
      stack = StackSizeOfThisThread();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      finished = *captured == i;
    }));
    EXPECT_FALSE(worker->Start([] {}));  // one body at a time
    worker->Join();
    EXPECT_FALSE(worker->Joinable());
    EXPECT_TRUE(finished) << i;
    EXPECT_EQ(captured.use_count(), 1) << i;  // the body's copy is gone once Join returns
    EXPECT_GE(stack, sys::kWorkerStackSize) << i;
    EXPECT_EQ(g_threadEnds, c.oneThread ? 0 : i + 1) << i;
    threads.push_back(tid);
  }
  if (c.oneThread) {
    EXPECT_EQ(threads, std::vector<long>(3, threads[0]));
  }
  // A body still running when the object goes is waited for, and no thread outlives the object.
  std::atomic<bool> late{false};
  ASSERT_TRUE(worker->Start([&] {
    NoteThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    late = true;
  }));
  worker.reset();
  EXPECT_TRUE(late);
  EXPECT_EQ(g_threadEnds, c.oneThread ? 1 : 4);
}

TEST_P(WorkerThreadReuse, AnotherStackSizeGetsAThreadWithThatStack) {
  const ReuseCase& c = GetParam();
  g_threadEnds = 0;
  sys::CWorkerThread worker(c.reuse);
  const size_t sizes[] = {256 * 1024, sys::kWorkerStackSize, sys::kWorkerStackSize};
  for (size_t size : sizes) {
    std::atomic<size_t> stack{0};
    ASSERT_TRUE(worker.Start([&] {
      NoteThread();
      stack = StackSizeOfThisThread();
    }, size));
    worker.Join();
    EXPECT_GE(stack, size);
    EXPECT_LT(stack, size + 1024 * 1024);
  }
  // The small-stack thread has ended; a kept thread serves both bodies of the same size.
  EXPECT_EQ(g_threadEnds, c.oneThread ? 1 : 3);
}

// A body that joins its own thread (as one that ends the process does) does not wait for itself; the object
// starts the next body on a new thread.
TEST_P(WorkerThreadReuse, BodyThatJoinsItsOwnThreadLetsItGo) {
  const ReuseCase& c = GetParam();
  sys::CWorkerThread worker(c.reuse);
  std::atomic<bool> started{false};
  std::atomic<long> first{0};
  ASSERT_TRUE(worker.Start([&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.Join();
    first = static_cast<long>(syscall(SYS_gettid));  // the body's last use of this frame
  }));
  started = true;
  while (first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(worker.Joinable());
  std::atomic<long> second{0};
  ASSERT_TRUE(worker.Start([&] { second = static_cast<long>(syscall(SYS_gettid)); }));
  worker.Join();
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
}

// RunOnKeptThread runs a body on the thread that ran the last one, and only there; it never makes a thread.
TEST_P(WorkerThreadReuse, RunOnKeptThreadUsesTheThreadOfTheLastBodyOnly) {
  const ReuseCase& c = GetParam();
  sys::CWorkerThread worker(c.reuse);
  std::atomic<int> refusedRuns{0};
  const auto refused = [&] { ++refusedRuns; };
  EXPECT_FALSE(worker.RunOnKeptThread(refused));  // no thread yet

  std::atomic<long> bodyThread{0};
  std::atomic<bool> release{false};
  ASSERT_TRUE(worker.Start([&] {
    bodyThread = NoteThread();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  EXPECT_FALSE(worker.RunOnKeptThread(refused));  // a body that has not been joined
  release = true;
  worker.Join();

  auto captured = std::make_shared<int>(1);
  long ranOn = 0;
  EXPECT_EQ(worker.RunOnKeptThread([&ranOn, captured] { ranOn = NoteThread(); }), c.oneThread);
  EXPECT_EQ(ranOn, c.oneThread ? bodyThread.load() : 0);  // waited for, on the kept thread
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_FALSE(worker.Joinable());

  // A body on the kept thread is refused too, and the object goes on as before.
  std::atomic<int> inner{-1};
  ASSERT_TRUE(worker.Start([&] { inner = worker.RunOnKeptThread(refused) ? 1 : 0; }));
  while (inner < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker.Join();
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(refusedRuns, 0);
}

const ReuseCase kReuseCases[] = {
    {"OneBody", sys::ThreadReuse::OneBody, false},
    {"KeepForNextStart", sys::ThreadReuse::KeepForNextStart, true},
};
INSTANTIATE_TEST_SUITE_P(All, WorkerThreadReuse, ::testing::ValuesIn(kReuseCases),
                         [](const ::testing::TestParamInfo<ReuseCase>& info) { return info.param.name; });

}  // namespace

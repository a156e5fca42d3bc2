#include "platform/sys/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace

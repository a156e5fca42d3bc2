/*
 * Tests the notification queue: messages posted from any thread are handed by one notification
 * thread to whichever event target was set last, and are dropped when no thread runs.
 * CRecordingTarget stores each event together with the id of the thread that delivered it, behind
 * a mutex, so tests can check order and thread identity afterwards. The fixture starts the thread
 * and installs a fresh target before each test, then retires that target and flushes afterwards.
 * The tests rely on FlushNotify returning only once every queued message has been dispatched.
 */
#include "engine/com/core/notify.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"

namespace {

struct Event {
  char kind;  // 'e' error, 'p' parse progress, 'x' export progress
  uint32_t value;
  bool operator==(const Event&) const = default;
};

class CRecordingTarget : public INotifyTarget {
 public:
  void OnErrorEvents(uint32_t uErrorCode) override { Record('e', uErrorCode); }
  void OnParseProcess(uint8_t bProcess) override { Record('p', bProcess); }
  void OnExportProcess(uint8_t bProcess) override { Record('x', bProcess); }

  std::vector<Event> Events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<pid_t> Threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }

 private:
  // Both vectors are appended under one lock, so the entry at index i in Threads() is the thread
  // that delivered Events()[i].
  void Record(char kind, uint32_t value) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({kind, value});
    m_threads.push_back(gettid());
  }
  std::mutex m_mutex;
  std::vector<Event> m_events;
  std::vector<pid_t> m_threads;
};

// Every test starts with a running thread and a fresh target, and leaves no target behind.
class Notify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartNotifyThread(DispatchNotify));
    SetEventTarget(&m_target);
  }
  // Retiring before flushing means no message still in the queue can reach m_target after this
  // fixture member is destroyed.
  void TearDown() override {
    RetireEventTarget(&m_target);
    FlushNotify();
  }
  CRecordingTarget m_target;
};

TEST_F(Notify, MessagesBecomeEventsOnce) {
  EXPECT_TRUE(PostNotify(NotifyParseProgress, 100));
  EXPECT_TRUE(PostNotify(NotifyExportProgress, 300));  // taken as a byte
  EXPECT_TRUE(PostNotify(NotifyError, ErrNotSwf));
  EXPECT_TRUE(PostNotify(259, 1));  // unknown numbers and the probe are consumed without an event
  EXPECT_TRUE(PostNotify(0, 0));
  EXPECT_TRUE(PostNotify(NotifyParseProgress, 7));
  FlushNotify();
  // The export progress of 300 reaches the handler as a uint8_t, so it arrives as 300 - 256 = 44;
  // the unknown message 259 and the probe 0 leave no entry.
  const std::vector<Event> expected = {{'p', 100}, {'x', 44}, {'e', 17}, {'p', 7}};
  EXPECT_EQ(m_target.Events(), expected);
}

TEST_F(Notify, KeepsEachSendersOrder) {
  constexpr uint32_t kSenders = 4, kEach = 500;
  std::vector<std::thread> senders;
  for (uint32_t s = 0; s < kSenders; ++s) {
    // Each value packs the sender index into the high 16 bits and its sequence number into the low
    // bits, so sender 2's sixth message is 0x20005; kEach = 500 fits below 65536.
    senders.emplace_back([s] {
      for (uint32_t i = 0; i < kEach; ++i) PostNotify(NotifyError, s << 16 | i);
    });
  }
  for (std::thread& sender : senders) sender.join();
  FlushNotify();
  std::vector<Event> events = m_target.Events();
  ASSERT_EQ(events.size(), kSenders * kEach);
  std::vector<uint32_t> next(kSenders, 0);
  for (const Event& e : events) {
    uint32_t s = e.value >> 16;
    ASSERT_LT(s, kSenders);
    ASSERT_EQ(e.value & 0xFFFF, next[s]) << "sender " << s;
    ++next[s];
  }
  std::vector<pid_t> threads = m_target.Threads();
  // Every event must have been delivered on the same thread as the first one, whichever sender
  // posted it.
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), std::ssize(threads));
}

TEST_F(Notify, QuitFinishesQueueAndRestartGivesNewThread) {
  // The values cycle through 0..99, so the last one posted, i = 199, arrives as 99.
  for (uint32_t i = 0; i < 200; ++i) PostNotify(NotifyExportProgress, i % 100);
  StopNotifyThread();
  EXPECT_FALSE(NotifyThreadRunning());
  EXPECT_FALSE(PostNotify(NotifyParseProgress, 1));  // no thread takes it: lost
  FlushNotify();
  ASSERT_EQ(m_target.Events().size(), 200u);
  EXPECT_EQ(m_target.Events().back(), (Event{'x', 99}));
  // Saved so the test can check that the restarted thread is a different thread.
  pid_t first = m_target.Threads().front();

  ASSERT_TRUE(StartNotifyThread(DispatchNotify));
  EXPECT_TRUE(NotifyThreadRunning());
  EXPECT_TRUE(PostNotify(NotifyParseProgress, 2));
  FlushNotify();
  ASSERT_EQ(m_target.Events().size(), 201u);
  EXPECT_EQ(m_target.Events().back(), (Event{'p', 2}));
  EXPECT_NE(m_target.Threads().back(), first);

  // Posting the quit message itself ends the thread the same way.
  EXPECT_TRUE(PostNotify(NotifyQuit, 0));
  EXPECT_FALSE(NotifyThreadRunning());
}

TEST_F(Notify, RestartRightAfterQuitKeepsOrder) {
  for (uint32_t i = 0; i < 1000; ++i) PostNotify(NotifyError, i);
  StopNotifyThread();
  // The test expects values 0..1000 in order, so message 1000 from the new thread must not
  // overtake the 1000 messages the old thread is still delivering.
  ASSERT_TRUE(StartNotifyThread(DispatchNotify));  // the old thread may still be draining
  PostNotify(NotifyError, 1000);
  FlushNotify();
  std::vector<Event> events = m_target.Events();
  ASSERT_EQ(events.size(), 1001u);
  for (uint32_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i].value, i);
}

TEST_F(Notify, SecondStartLeavesOneThread) {
  ASSERT_TRUE(StartNotifyThread(DispatchNotify));
  std::vector<std::thread> starters;
  // Four concurrent starts on top of a running thread must still leave exactly one thread with
  // that name.
  for (int i = 0; i < 4; ++i) starters.emplace_back([] { StartNotifyThread(DispatchNotify); });
  for (std::thread& starter : starters) starter.join();
  FlushNotify();
  EXPECT_EQ(testing_support::ThreadsNamed("tarnwick-notify"), 1);
  PostNotify(NotifyParseProgress, 1);
  PostNotify(NotifyParseProgress, 2);
  FlushNotify();
  std::vector<pid_t> threads = m_target.Threads();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0], threads[1]);
}

TEST_F(Notify, NothingIsDeliveredWithoutThreadOrTarget) {
  StopNotifyThread();
  FlushNotify();
  EXPECT_FALSE(NotifyThreadRunning());
  EXPECT_FALSE(PostNotify(NotifyError, ErrNoDocument));
  ASSERT_TRUE(StartNotifyThread(DispatchNotify));
  FlushNotify();
  EXPECT_TRUE(m_target.Events().empty());  // the lost message does not come back

  SetEventTarget(nullptr);
  PostNotify(NotifyError, ErrNoDocument);
  FlushNotify();
  EXPECT_TRUE(m_target.Events().empty());
  DispatchNotify(NotifyError, ErrNoDocument);  // nor when dispatched by hand
  EXPECT_TRUE(m_target.Events().empty());
}

TEST_F(Notify, LastTargetSetReceivesEverything) {
  CRecordingTarget later;
  SetEventTarget(&later);
  PostNotify(NotifyParseProgress, 50);
  FlushNotify();
  // The later target is the current one, so retiring m_target must not clear it; message 60 still
  // reaches later.
  RetireEventTarget(&m_target);  // not the target any more: changes nothing
  PostNotify(NotifyParseProgress, 60);
  FlushNotify();
  RetireEventTarget(&later);
  EXPECT_TRUE(m_target.Events().empty());
  EXPECT_EQ(later.Events(), (std::vector<Event>{{'p', 50}, {'p', 60}}));
}

// A target whose handler takes a while, to retire it while an event is being delivered.
class CSlowTarget : public CRecordingTarget {
 public:
  void OnParseProcess(uint8_t bProcess) override {
    m_bInside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CRecordingTarget::OnParseProcess(bProcess);
    m_bInside = false;
  }
  std::atomic<bool> m_bInside{false};
};

TEST_F(Notify, RetireWaitsForTheDeliveryInProgress) {
  CSlowTarget slow;
  SetEventTarget(&slow);
  PostNotify(NotifyParseProgress, 1);
  while (!slow.m_bInside) std::this_thread::yield();
  RetireEventTarget(&slow);
  EXPECT_FALSE(slow.m_bInside);  // returned only after the handler had finished
  PostNotify(NotifyParseProgress, 2);
  FlushNotify();
  EXPECT_EQ(slow.Events(), (std::vector<Event>{{'p', 1}}));
}

// A handler that changes the target from inside an event, as a closing main object might.
class CSelfRetiringTarget : public CRecordingTarget {
 public:
  void OnErrorEvents(uint32_t uErrorCode) override {
    CRecordingTarget::OnErrorEvents(uErrorCode);
    SetEventTarget(m_pNext);
    // Called on the notification thread itself, so waiting for the queue to drain would otherwise
    // block on its own running delivery.
    FlushNotify();  // on the notification thread this must not wait for itself
  }
  INotifyTarget* m_pNext = nullptr;
};

TEST_F(Notify, HandlerMaySetTheTarget) {
  CSelfRetiringTarget first;
  first.m_pNext = &m_target;
  SetEventTarget(&first);
  PostNotify(NotifyError, 1);
  PostNotify(NotifyError, 2);
  FlushNotify();
  // The first handler switched the target to m_target, so message 2 goes to m_target and first
  // records only message 1.
  EXPECT_EQ(first.Events(), (std::vector<Event>{{'e', 1}}));
  EXPECT_EQ(m_target.Events(), (std::vector<Event>{{'e', 2}}));
}

}  // namespace

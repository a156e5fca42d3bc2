#include "engine/com/core/notify.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/sys/message_queue.h"
#include "platform/sys/thread.h"

namespace {

// ---- The event target ----------------------------------------------------------------------------------------
// Events are delivered outside the lock, so a handler may call SetEventTarget; every delivery in progress is
// recorded, and a target is only given up once no other thread is inside one of its handlers.

struct Delivery {
  INotifyTarget* target;
  std::thread::id thread;
};

std::mutex g_targetMutex;
std::condition_variable g_targetIdle;
INotifyTarget* g_pEventTarget = nullptr;
std::vector<Delivery> g_deliveries;

// Waits (holding `lock` on g_targetMutex) until no thread but this one delivers an event to `target`.
void WaitUntilNotDelivering(std::unique_lock<std::mutex>& lock, INotifyTarget* target) {
  const std::thread::id self = std::this_thread::get_id();
  g_targetIdle.wait(lock, [&] {
    return std::none_of(g_deliveries.begin(), g_deliveries.end(),
                        [&](const Delivery& d) { return d.target == target && d.thread != self; });
  });
}

template <typename Fire>
void Deliver(Fire fire) {
  std::unique_lock lock(g_targetMutex);
  INotifyTarget* target = g_pEventTarget;
  if (target == nullptr) return;
  const std::thread::id self = std::this_thread::get_id();
  g_deliveries.push_back({target, self});
  lock.unlock();
  try {
    fire(*target);
  } catch (...) {
    // A failing handler does not stop the events after it.
  }
  lock.lock();
  auto it = std::find_if(g_deliveries.begin(), g_deliveries.end(),
                         [&](const Delivery& d) { return d.target == target && d.thread == self; });
  g_deliveries.erase(it);
  lock.unlock();
  g_targetIdle.notify_all();
}

// ---- The notification service --------------------------------------------------------------------------------

struct NotifyItem {
  uint32_t message = 0;
  uint32_t value = 0;
  std::shared_ptr<std::promise<void>> flushed;  // set: a FlushNotify marker, not a message
};

// One notification thread and its queue. A thread that was told to quit keeps its queue closed; the next start
// makes a new generation, whose thread first waits for the previous one, so the order of messages holds
// across a restart and every thread is joined.
struct CNotifyGeneration {
  sys::CMessageQueue<NotifyItem> queue;
  std::promise<void> endedPromise;
  std::shared_future<void> ended = endedPromise.get_future().share();
  std::unique_ptr<CNotifyGeneration> previous;
  sys::CWorkerThread thread;  // last: destroyed (joined) first
};

thread_local bool t_bOnNotifyThread = false;

class CNotifyService {
 public:
  CNotifyService() = default;
  CNotifyService(const CNotifyService&) = delete;
  CNotifyService& operator=(const CNotifyService&) = delete;

  // At process exit: the running thread finishes what was queued and is joined.
  ~CNotifyService() {
    std::unique_ptr<CNotifyGeneration> current;
    {
      std::lock_guard lock(m_mutex);
      QuitLocked();
      current = std::move(m_current);
    }
    if (!current) return;
    if (t_bOnNotifyThread) {
      (void)current.release();  // the process ends from a handler: the thread still runs on this stack
      return;
    }
    current->thread.Join();
  }

  // False when no thread takes it, or when memory for it could not be had: that event is lost, and the poster (a
  // thread reporting that memory ran out, say) goes on.
  bool Post(uint32_t message, uint32_t value) {
    std::lock_guard lock(m_mutex);
    if (!m_current) return false;
    if (message == NotifyQuit) return QuitLocked();
    try {
      return m_current->queue.Post({message, value, nullptr});
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  bool Start(DispatchRoutine dispatch) {
    std::lock_guard lock(m_mutex);
    if (m_current && m_current->queue.Post({0, 0, nullptr})) return true;  // alive: the probe was taken
    auto next = std::make_unique<CNotifyGeneration>();
    next->previous = std::move(m_current);
    CNotifyGeneration* generation = next.get();
    if (!next->thread.Start([generation, dispatch] { Run(*generation, dispatch); })) {
      m_current = std::move(next->previous);
      return false;
    }
    m_current = std::move(next);
    return true;
  }

  void Stop() {
    std::lock_guard lock(m_mutex);
    QuitLocked();
  }

  void Join() {
    if (t_bOnNotifyThread) return;  // a handler cannot wait for the thread it runs on
    std::unique_ptr<CNotifyGeneration> stopped;
    {
      std::lock_guard lock(m_mutex);
      if (!m_current || !m_current->queue.Closed()) return;
      stopped = std::move(m_current);
    }
    stopped->thread.Join();
  }

  void Flush() {
    if (t_bOnNotifyThread) return;  // a handler cannot wait for the thread it runs on
    std::shared_future<void> done;
    {
      std::lock_guard lock(m_mutex);
      if (!m_current) return;
      auto marker = std::make_shared<std::promise<void>>();
      if (m_current->queue.Post({0, 0, marker})) done = marker->get_future().share();
      else done = m_current->ended;  // quitting: everything before the quit is dispatched when it ends
    }
    done.wait();
  }

  bool Running() {
    std::lock_guard lock(m_mutex);
    return m_current && !m_current->queue.Closed();
  }

 private:
  // Posts the quit message and closes the queue in one step, so nothing can be queued behind it.
  bool QuitLocked() {
    if (!m_current) return false;
    bool posted = m_current->queue.Post({NotifyQuit, 0, nullptr});
    m_current->queue.Close();
    return posted;
  }

  static void Run(CNotifyGeneration& generation, DispatchRoutine dispatch) {
    t_bOnNotifyThread = true;
    pthread_setname_np(pthread_self(), "tarnwick-notify");
    if (generation.previous) {
      generation.previous->thread.Join();  // its messages were posted before ours
      generation.previous.reset();
    }
    while (std::optional<NotifyItem> item = generation.queue.Take()) {
      if (item->flushed) {
        item->flushed->set_value();
        continue;
      }
      if (item->message == NotifyQuit) break;
      if (item->message == 0 || dispatch == nullptr) continue;  // 0 only asks whether the thread is alive
      try {
        dispatch(item->message, item->value);
      } catch (...) {
        // A failing dispatch loses its own message only.
      }
    }
    generation.queue.Close();
    while (std::optional<NotifyItem> rest = generation.queue.Take()) {
      if (rest->flushed) rest->flushed->set_value();
    }
    generation.endedPromise.set_value();
  }

  std::mutex m_mutex;
  std::unique_ptr<CNotifyGeneration> m_current;
};

CNotifyService& Service() {
  static CNotifyService service;
  return service;
}

}  // namespace

void SetEventTarget(INotifyTarget* target) {
  std::unique_lock lock(g_targetMutex);
  INotifyTarget* previous = g_pEventTarget;
  g_pEventTarget = target;
  if (previous != nullptr && previous != target) WaitUntilNotDelivering(lock, previous);
}

void RetireEventTarget(INotifyTarget* target) {
  if (target == nullptr) return;
  std::unique_lock lock(g_targetMutex);
  if (g_pEventTarget == target) g_pEventTarget = nullptr;
  WaitUntilNotDelivering(lock, target);
}

bool StartNotifyThread(DispatchRoutine dispatch) {
  SetNotifySink([](uint32_t message, uint32_t value) { return Service().Post(message, value); });
  return Service().Start(dispatch);
}

void StopNotifyThread() { Service().Stop(); }

void JoinNotifyThread() { Service().Join(); }

void FlushNotify() { Service().Flush(); }

bool NotifyThreadRunning() { return Service().Running(); }

void DispatchNotify(uint32_t message, uint32_t value) {
  switch (message) {
    case NotifyError:
      Deliver([&](INotifyTarget& target) { target.OnErrorEvents(value); });
      break;
    case NotifyParseProgress:
      Deliver([&](INotifyTarget& target) { target.OnParseProcess(static_cast<uint8_t>(value)); });
      break;
    case NotifyExportProgress:
      Deliver([&](INotifyTarget& target) { target.OnExportProcess(static_cast<uint8_t>(value)); });
      break;
    default:
      break;  // consumed without an event
  }
}

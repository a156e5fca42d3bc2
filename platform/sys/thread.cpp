#include "platform/sys/thread.h"

#include <pthread.h>

#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <type_traits>

namespace sys {

static_assert(std::is_same_v<pthread_t, unsigned long>, "the stored handle is a pthread_t");

namespace {

thread_local bool t_bWorkerThread = false;

void NameThisThread(const char* name) {
  char text[16] = {};
  for (size_t i = 0; i + 1 < sizeof text && name[i]; ++i) text[i] = name[i];
  pthread_setname_np(pthread_self(), text);
}

}  // namespace

// Handed over under `mutex`: the starter writes the body and sets `running`; the thread clears `running` when the
// body has returned, and touches the body only in between.
struct CWorkerThread::Shared {
  std::mutex mutex;
  std::condition_variable wake;   // the thread waits here for a body, or for the word to end
  std::condition_variable ended;  // Join waits here for the body to return
  std::function<void()> body;
  const char* name = nullptr;
  bool running = false;  // a body has been handed over and has not returned
  bool keep = false;     // after the body, wait for another one
};

CWorkerThread::~CWorkerThread() {
  Join();
  if (m_pShared) EndKeptThread();
}

bool CWorkerThread::Start(std::function<void()> body, size_t stackSize, const char* name) {
  if (m_bStarted) return false;  // one body per object at a time
  const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  if (stackSize < minimum) stackSize = minimum;
  if (m_pShared && stackSize != m_nStackSize) EndKeptThread();
  if (m_pShared) {
    // The kept thread waits for work: hand the body over. The object reads as started before the body can run,
    // so a body that asks this object (RunOnKeptThread, Join) sees its own start.
    m_bStarted = true;
    {
      std::lock_guard lock(m_pShared->mutex);
      m_pShared->body = std::move(body);
      m_pShared->name = name;
      m_pShared->running = true;
    }
    m_pShared->wake.notify_one();
    return true;
  }

  std::shared_ptr<Shared> shared;
  std::shared_ptr<Shared>* threadRef = nullptr;  // the thread's own reference, taken over by Trampoline
  try {
    shared = std::make_shared<Shared>();
    threadRef = new std::shared_ptr<Shared>(shared);
  } catch (const std::bad_alloc&) {
    return false;
  }
  shared->body = std::move(body);
  shared->name = name;
  shared->running = true;
  shared->keep = m_reuse == ThreadReuse::KeepForNextStart;

  // The object's state is written before the thread exists (pthread_create orders it before the body), and the
  // thread's handle is stored by pthread_create itself before the body runs.
  m_pShared = shared;
  m_nStackSize = stackSize;
  m_bStarted = true;
  pthread_attr_t attr;
  bool ok = pthread_attr_init(&attr) == 0;
  if (ok) {
    ok = pthread_attr_setstacksize(&attr, stackSize) == 0 &&
         pthread_create(&m_hThread, &attr, &CWorkerThread::Trampoline, threadRef) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!ok) {
    delete threadRef;
    m_pShared.reset();
    m_hThread = 0;
    m_nStackSize = 0;
    m_bStarted = false;
    return false;  // the body goes with `shared`
  }
  return true;
}

void CWorkerThread::Join() {
  if (!m_bStarted) return;
  m_bStarted = false;
  const pthread_t thread = static_cast<pthread_t>(m_hThread);
  if (pthread_equal(thread, pthread_self())) {
    // A thread cannot wait for itself (this happens only when it ends the process itself): let it go, to end with
    // its body.
    {
      std::lock_guard lock(m_pShared->mutex);
      m_pShared->keep = false;
    }
    pthread_detach(thread);
    m_pShared.reset();
    m_hThread = 0;
    return;
  }
  std::function<void()> body;  // released last, on this thread
  if (m_reuse == ThreadReuse::KeepForNextStart) {
    std::unique_lock lock(m_pShared->mutex);
    m_pShared->ended.wait(lock, [this] { return !m_pShared->running; });
    body.swap(m_pShared->body);
  } else {
    pthread_join(thread, nullptr);
    body.swap(m_pShared->body);
    m_pShared.reset();
    m_hThread = 0;
  }
}

bool CWorkerThread::RunOnKeptThread(std::function<void()> body) {
  if (m_reuse != ThreadReuse::KeepForNextStart || !m_pShared || m_bStarted) return false;
  if (!Start(std::move(body), m_nStackSize)) return false;
  Join();
  return true;
}

void CWorkerThread::EndKeptThread() {
  {
    std::lock_guard lock(m_pShared->mutex);
    m_pShared->keep = false;
  }
  m_pShared->wake.notify_one();
  pthread_join(static_cast<pthread_t>(m_hThread), nullptr);
  m_pShared.reset();
  m_hThread = 0;
}

void* CWorkerThread::Trampoline(void* arg) {
  auto* threadRef = static_cast<std::shared_ptr<Shared>*>(arg);
  const std::shared_ptr<Shared> shared = std::move(*threadRef);
  delete threadRef;
  t_bWorkerThread = true;
  const char* named = nullptr;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->running || !shared->keep; });
    if (!shared->running) break;  // told to end
    const char* name = shared->name;
    lock.unlock();
    if (name && name != named) {
      NameThisThread(name);
      named = name;
    }
    shared->body();
    lock.lock();
    shared->running = false;
    shared->ended.notify_all();
    if (!shared->keep) break;
  }
  return nullptr;
}

bool IsWorkerThread() { return t_bWorkerThread; }

bool RunOnWorkerStack(const std::function<void()>& body) {
  if (t_bWorkerThread) {
    body();
    return true;
  }
  CWorkerThread helper;
  std::exception_ptr thrown;  // an exception leaving a thread would end the process: it is thrown here instead
  const auto run = [&body, &thrown] {
    try {
      body();
    } catch (...) {
      thrown = std::current_exception();
    }
  };
  if (!helper.Start(run, kWorkerStackSize, "tarnwick-helper")) return false;
  helper.Join();
  if (thrown) std::rethrow_exception(thrown);
  return true;
}

}  // namespace sys

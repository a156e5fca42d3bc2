// Apartments: one per initialised thread, each a FIFO queue of tasks that only its own thread runs, with an
// eventfd that is readable exactly while the queue holds tasks.
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/comrt.h"

// Shared between the owning thread and any thread that posts to it. The first reference belongs to
// the thread's state and is dropped on close, while other holders keep the object alive and see
// `open` false.
struct CoApartment {
  std::atomic<ULONG> refs{1};
  std::thread::id owner;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<COTASK> tasks;  // guarded by mutex
  int eventFd = -1;          // guarded by mutex; -1 once closed
  bool open = true;          // guarded by mutex
};

namespace {

// The calling thread's apartment; closed when the thread ends without balancing its CoInitializeEx.
struct ThreadState {
  CoApartment* apartment = nullptr;
  ULONG inits = 0;
  DWORD model = 0;
  ~ThreadState();
};
// The thread_local destructor runs at thread exit and closes an apartment whose CoInitializeEx
// calls were never balanced.
thread_local ThreadState t_state;

// Called only when the queue goes from empty to non-empty, so the eventfd counter stays at 1 while
// tasks wait; writes interrupted by a signal are retried.
void SignalLocked(CoApartment& apt) {
  uint64_t one = 1;
  while (write(apt.eventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// Reading an eventfd returns its counter and sets it to 0, which makes the descriptor unreadable
// again once the queue is empty.
void ResetLocked(CoApartment& apt) {
  uint64_t value;
  while (read(apt.eventFd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// The thread state is cleared first, so this thread no longer has an apartment. Closing under the
// lock makes every later post discard its task. Leftover tasks are discarded outside the lock, and
// the thread's reference is dropped last.
void CloseApartment(ThreadState& state) {
  CoApartment* apt = state.apartment;
  state.apartment = nullptr;
  state.inits = 0;
  std::deque<COTASK> left;
  {
    std::lock_guard lock(apt->mutex);
    apt->open = false;
    left.swap(apt->tasks);
    close(apt->eventFd);
    apt->eventFd = -1;
  }
  for (const COTASK& task : left) {
    if (task.discard) task.discard(task.ctx);
  }
  CoApartmentRelease(apt);
}

ThreadState::~ThreadState() {
  if (apartment) CloseApartment(*this);
}

}  // namespace

namespace comrt::detail {
bool ThreadHasApartment() { return t_state.apartment != nullptr; }
}  // namespace comrt::detail

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  // Only the apartment-threaded bit is kept, so 0x2|0x4 matches an earlier 0x2 and extra flags
  // never cause RPC_E_CHANGED_MODE.
  DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  ThreadState& state = t_state;
  if (state.apartment) {
    if (state.model != model) return RPC_E_CHANGED_MODE;
    ++state.inits;
    return S_FALSE;
  }
  // Non-blocking, so reads and writes made while the mutex is held never wait; CLOEXEC keeps the
  // descriptor out of programs started by exec.
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return E_OUTOFMEMORY;
  auto* apt = new (std::nothrow) CoApartment;
  if (!apt) {
    close(fd);
    return E_OUTOFMEMORY;
  }
  apt->owner = std::this_thread::get_id();
  apt->eventFd = fd;
  state.apartment = apt;
  state.inits = 1;
  state.model = model;
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  ThreadState& state = t_state;
  if (!state.apartment) return;
  if (--state.inits == 0) CloseApartment(state);
}

HRESULT CoGetCurrentApartment(CoApartment** ppApartment) {
  if (!ppApartment) return E_POINTER;
  *ppApartment = t_state.apartment;
  if (!*ppApartment) return CO_E_NOTINITIALIZED;
  // The caller owns this reference and must balance it with CoApartmentRelease.
  CoApartmentAddRef(*ppApartment);
  return S_OK;
}

ULONG CoApartmentAddRef(CoApartment* apartment) {
  if (!apartment) return 0;
  return apartment->refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CoApartmentRelease(CoApartment* apartment) {
  if (!apartment) return 0;
  // acq_rel makes the thread that deletes the apartment see every write that other holders made
  // before they released it.
  ULONG left = apartment->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete apartment;
  return left;
}

BOOL CoIsCurrentApartment(CoApartment* apartment) {
  return apartment && apartment == t_state.apartment ? TRUE : FALSE;
}

// A task without `run` is refused and nothing is called. Otherwise every path either queues the
// task or calls its discard.
HRESULT CoPostToApartment(CoApartment* apartment, const COTASK* task) {
  if (!task || !task->run) return E_INVALIDARG;
  if (!apartment) {
    if (task->discard) task->discard(task->ctx);
    return E_INVALIDARG;
  }
  {
    std::lock_guard lock(apartment->mutex);
    if (apartment->open) {
      if (apartment->tasks.empty()) SignalLocked(*apartment);
      apartment->tasks.push_back(*task);
      // Wakes a CoPumpApartment call that is waiting on this apartment.
      apartment->ready.notify_one();
      return S_OK;
    }
  }
  if (task->discard) task->discard(task->ctx);
  return RPC_E_DISCONNECTED;
}

HRESULT CoPumpApartment(DWORD timeoutMs, ULONG* pRan) {
  if (pRan) *pRan = 0;
  CoApartment* apt = t_state.apartment;
  if (!apt) return CO_E_NOTINITIALIZED;
  CoApartmentAddRef(apt);  // a task may uninitialise the thread
  ULONG ran = 0;
  {
    std::unique_lock lock(apt->mutex);
    // A closed apartment also ends the wait.
    auto waiting = [apt] { return !apt->tasks.empty() || !apt->open; };
    if (timeoutMs == INFINITE) {
      apt->ready.wait(lock, waiting);
    } else if (timeoutMs > 0) {
      apt->ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), waiting);
    }
    // One task at a time from the front, so a task that pumps again keeps the order.
    for (size_t budget = apt->tasks.size(); budget > 0 && apt->open && !apt->tasks.empty(); --budget) {
      COTASK task = apt->tasks.front();
      apt->tasks.pop_front();
      // The counter is reset before the task runs, so a post made during the run signals again.
      if (apt->tasks.empty()) ResetLocked(*apt);
      // The lock is released while the task runs, so the task can post to this apartment or pump
      // it without deadlocking on the non-recursive mutex.
      lock.unlock();
      task.run(task.ctx);
      ++ran;
      lock.lock();
    }
  }
  CoApartmentRelease(apt);
  if (pRan) *pRan = ran;
  return ran ? S_OK : S_FALSE;
}

int CoGetApartmentEventFd() {
  CoApartment* apt = t_state.apartment;
  if (!apt) return -1;
  std::lock_guard lock(apt->mutex);
  // After the apartment closes this would be -1, but the thread state is cleared at close, so the
  // check above already returns -1.
  return apt->eventFd;
}

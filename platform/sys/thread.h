// Worker threads with a stack large enough for the recursive decompilers, always joined.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace sys {

inline constexpr size_t kWorkerStackSize = 16u * 1024u * 1024u;

// What becomes of a worker's OS thread when its body has ended.
enum class ThreadReuse {
  OneBody,           // the thread ends with its body; Join waits for both
  KeepForNextStart,  // the thread waits for the next Start of the same object; it ends with the object
};

// A joinable thread with a chosen stack size. The destructor joins a thread that is still running.
//
// An object made with KeepForNextStart runs every body it is given on one OS thread: creating a thread costs far
// more than handing a body to a waiting one, and an owner that starts the same kind of work again and again (the
// parse of each document a COM object opens) pays it once. Between a Start and its Join it behaves exactly like a
// OneBody thread; the kept thread keeps its thread_local state from one body to the next, so only work of one kind
// should share it.
class CWorkerThread {
 public:
  explicit CWorkerThread(ThreadReuse reuse = ThreadReuse::OneBody) : m_reuse(reuse) {}
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts `body` on a new thread (or on this object's kept thread when it has the same stack size), named `name`
  // when one is given (at most 15 bytes show); false when the thread could not be created (or a body started
  // earlier has not been joined).
  bool Start(std::function<void()> body, size_t stackSize = kWorkerStackSize, const char* name = nullptr);
  // Waits for the body to end (and for a OneBody thread to end); returns at once when none was started. Whatever
  // the body captured is released on the joining thread.
  void Join();
  bool Joinable() const { return m_bStarted; }
  // Runs `body` on this object's kept thread and waits for it, as Start and Join would; true when it ran there.
  // False, and `body` not run, when the object keeps no thread (a OneBody object, none started yet, or one let
  // go by a body that joined its own thread) or a body started earlier has not been joined (as on the kept
  // thread itself). An owner uses it to free what bodies made on the thread that made it.
  bool RunOnKeptThread(std::function<void()> body);

 private:
  struct Shared;
  static void* Trampoline(void* arg);
  // Tells a kept thread that waits for work to end, and joins it.
  void EndKeptThread();

  ThreadReuse m_reuse;
  std::shared_ptr<Shared> m_pShared;  // the state this object and its OS thread share; null without a thread
  unsigned long m_hThread = 0;
  size_t m_nStackSize = 0;
  bool m_bStarted = false;
};

// True on a thread started by CWorkerThread, whose stack is the worker stack (or the size its starter chose).
bool IsWorkerThread();

// Runs `body` on a stack of kWorkerStackSize: at once on a worker thread, else on a new worker thread that it
// waits for. False (and `body` not run) when that thread could not be started. What `body` throws is thrown to
// the caller, on the caller's thread.
bool RunOnWorkerStack(const std::function<void()>& body);

}  // namespace sys

// Worker threads with a stack large enough for the recursive decompilers, always joined.
#pragma once

#include <cstddef>
#include <functional>

namespace sys {

inline constexpr size_t kWorkerStackSize = 16u * 1024u * 1024u;

// A joinable thread with a chosen stack size. The destructor joins a thread that is still running.
class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts `body` on a new thread, named `name` when one is given (at most 15 bytes show); false when the thread
  // could not be created (or one is already running).
  bool Start(std::function<void()> body, size_t stackSize = kWorkerStackSize, const char* name = nullptr);
  // Waits for the thread to end; returns at once when none was started.
  void Join();
  bool Joinable() const { return m_bStarted; }

 private:
  static void* Trampoline(void* arg);
  unsigned long m_hThread = 0;
  bool m_bStarted = false;
  const char* m_pszName = nullptr;
  std::function<void()> m_body;
};

// True on a thread started by CWorkerThread, whose stack is the worker stack (or the size its starter chose).
bool IsWorkerThread();

// Runs `body` on a stack of kWorkerStackSize: at once on a worker thread, else on a new worker thread that it
// waits for. False (and `body` not run) when that thread could not be started.
bool RunOnWorkerStack(const std::function<void()>& body);

}  // namespace sys

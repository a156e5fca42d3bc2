// A mutex whose holder can hand it over to the threads waiting for it and take it back after them.
//
// A thread that holds a mutex for a long run of short steps (a parse, one tag at a time) and unlocks and relocks
// it between steps takes it back before a waiter has woken up, so the waiter can starve. YieldToWaiters lets a
// waiter in first. With nobody waiting it costs one atomic load and keeps the mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sys {

class CHandoffMutex {
 public:
  void lock() {
    if (m_mutex.try_lock()) {
      m_nAcquired.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    m_nWaiting.fetch_add(1, std::memory_order_acq_rel);
    m_mutex.lock();
    m_nWaiting.fetch_sub(1, std::memory_order_acq_rel);
    m_nAcquired.fetch_add(1, std::memory_order_relaxed);
  }
  bool try_lock() {
    if (!m_mutex.try_lock()) return false;
    m_nAcquired.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void unlock() { m_mutex.unlock(); }

  // Called by the holder. When other threads wait, unlocks, lets one of them take the mutex and locks it again
  // once that one has let go; otherwise returns at once, still holding it.
  void YieldToWaiters() {
    if (m_nWaiting.load(std::memory_order_acquire) == 0) return;
    const uint64_t seen = m_nAcquired.load(std::memory_order_relaxed);
    m_mutex.unlock();
    while (m_nWaiting.load(std::memory_order_acquire) != 0 && m_nAcquired.load(std::memory_order_relaxed) == seen) {
      std::this_thread::yield();
    }
    lock();
  }

 private:
  std::mutex m_mutex;
  std::atomic<int> m_nWaiting{0};
  std::atomic<uint64_t> m_nAcquired{0};
};

}  // namespace sys

// A FIFO queue of messages between threads: any thread posts, one thread takes in arrival order.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace sys {

template <typename T>
class CMessageQueue {
 public:
  // Adds a message; never blocks for long. Returns false when the queue was closed.
  bool Post(T message) {
    {
      std::lock_guard lock(m_mutex);
      if (m_bClosed) return false;
      m_items.push_back(std::move(message));
    }
    m_ready.notify_one();
    return true;
  }

  // Waits for the next message; nullopt once the queue is closed and empty.
  std::optional<T> Take() {
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_items.empty() || m_bClosed; });
    if (m_items.empty()) return std::nullopt;
    T message = std::move(m_items.front());
    m_items.pop_front();
    return message;
  }

  // Refuses further posts; messages already queued can still be taken.
  void Close() {
    {
      std::lock_guard lock(m_mutex);
      m_bClosed = true;
    }
    m_ready.notify_all();
  }

  bool Closed() const {
    std::lock_guard lock(m_mutex);
    return m_bClosed;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<T> m_items;
  bool m_bClosed = false;
};

}  // namespace sys

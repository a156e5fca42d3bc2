// Intrusive reference counting of the catalogue's item records.
//
// An item is made with a count of 0; whoever keeps it (the document's item lists, a sprite's frame list, later a
// client) holds a reference, and the last release deletes it. The count is atomic: clients read items on their
// own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

class CItemRefCount {
 public:
  CItemRefCount() = default;
  CItemRefCount(const CItemRefCount&) = delete;
  CItemRefCount& operator=(const CItemRefCount&) = delete;

  uint32_t AddRef() { return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() {
    const uint32_t left = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  uint32_t RefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

 protected:
  virtual ~CItemRefCount() = default;

 private:
  std::atomic<uint32_t> m_nRefCount{0};
};

// Holds one reference to an item.
template <class T>
class CItemPtr {
 public:
  CItemPtr() = default;
  explicit CItemPtr(T* item) : m_p(item) {
    if (m_p) m_p->AddRef();
  }
  CItemPtr(const CItemPtr& other) : CItemPtr(other.m_p) {}
  CItemPtr(CItemPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  CItemPtr& operator=(CItemPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~CItemPtr() {
    if (m_p) m_p->Release();
  }

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// Replaces the global operator new of a test program with one that can be told to fail, so that a test sees what
// the engine does when memory runs out. Include it in exactly one source file of the program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testing_support {

// While one lives, every allocation of more than `bytes` on its thread throws std::bad_alloc.
class CFailLargeAllocations {
 public:
  explicit CFailLargeAllocations(size_t bytes) : m_nSaved(Limit()) { Limit() = bytes; }
  ~CFailLargeAllocations() { Limit() = m_nSaved; }
  CFailLargeAllocations(const CFailLargeAllocations&) = delete;
  CFailLargeAllocations& operator=(const CFailLargeAllocations&) = delete;

  static size_t& Limit() {
    thread_local size_t limit = static_cast<size_t>(-1);
    return limit;
  }

 private:
  size_t m_nSaved;
};

}  // namespace testing_support

// g++ takes the free in a replaced operator delete for one of memory that operator new gave.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t n) {
  if (n > testing_support::CFailLargeAllocations::Limit()) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The nothrow forms too: they must hand out memory the replaced delete can free.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (n > testing_support::CFailLargeAllocations::Limit()) return nullptr;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return ::operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

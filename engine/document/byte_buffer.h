// A byte vector whose growth does not zero-fill: for buffers that are written before they are read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
struct CDefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = CDefaultInitAllocator<U>;
  };
  CDefaultInitAllocator() = default;
  template <typename U>
  CDefaultInitAllocator(const CDefaultInitAllocator<U>&) noexcept {}
  // resize() without a value leaves new bytes as they are; they are always overwritten.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using ByteBuffer = std::vector<uint8_t, CDefaultInitAllocator<uint8_t>>;

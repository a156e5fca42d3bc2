// The one check of an allocation whose size a file gives (a picture's sides, a declared count): the product is made
// in 64 bits and compared with the caller's limit before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace sys {

// The bytes of `count` items of `each` bytes. False, and `bytes` 0, when either is 0, the product overflows, or it
// is above `limit` or what a size_t holds.
constexpr bool AllocationBytes(uint64_t count, uint64_t each, uint64_t limit, size_t& bytes) {
  bytes = 0;
  if (count == 0 || each == 0) return false;
  const uint64_t most = limit < std::numeric_limits<size_t>::max() ? limit : std::numeric_limits<size_t>::max();
  if (count > most / each) return false;
  bytes = static_cast<size_t>(count * each);
  return true;
}

}  // namespace sys

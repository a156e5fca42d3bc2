// Which paths the engine takes: a path is used whole or refused, never cut.
#pragma once

#include <cstddef>
#include <string_view>

// The longest path the engine accepts, in bytes of UTF-8.
inline constexpr size_t kMaxPathBytes = 4095;

// True for a path the engine can use as it stands: not empty, at most kMaxPathBytes bytes and without a NUL
// inside (which would name another, shorter path). Callers refuse any other path with error 13.
inline bool IsUsablePath(std::string_view path) {
  return !path.empty() && path.size() <= kMaxPathBytes && path.find('\0') == std::string_view::npos;
}

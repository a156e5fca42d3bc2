// Whole-file reads and safe replacement of a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sys {

// Writes `bytes` to a new temporary file in the folder of `path` and renames it over `path` only when every
// write, the flush and the close succeeded. Returns false (and leaves `path` untouched) otherwise.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Copies `from` over `to` the same way: nothing of `to` changes unless the whole copy succeeded.
bool CopyFileAtomically(const std::string& from, const std::string& to);

}  // namespace sys

// The goto comments of decompiled text: the branches the structurer found no statement for, printed as
// "// goto L" or "// if( c ) goto L" on a line of their own.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace as_test {

inline size_t GotoComments(const std::string& text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t", at);
    if (first < end) {
      const std::string line = text.substr(first, end - first);
      if (line.rfind("// goto ", 0) == 0 || (line.rfind("// if", 0) == 0 && line.find(" goto ") != std::string::npos))
        ++count;
    }
    at = end + 1;
  }
  return count;
}

// Movies of the corpus whose text keeps goto comments, each with how many and why; every other movie has none.
struct KnownGotos {
  size_t count;
  const char* reason;
};

}  // namespace as_test

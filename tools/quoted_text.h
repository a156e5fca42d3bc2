// How the probe tools print a text field: quoted, with its control characters, quotes and backslashes escaped,
// so a field stays one line and the outputs of two tools compare line by line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

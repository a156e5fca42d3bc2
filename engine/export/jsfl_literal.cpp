/*
 * Turns 8-bit texts into pieces of JSFL source: the inside of a string literal escaped to plain
 * ASCII, a path percent-encoded to follow the folder URI, and the statement that computes that
 * folder URI. Each function converts a copy of its input and returns a new string.
 */
#include "engine/export/jsfl_literal.h"

#include <cstdio>

#include "platform/sys/text.h"

std::string JsflLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : sys::AnsiToWide(text)) {
    switch (unit) {
      case u'\\': out += "\\\\"; continue;
      case u'"': out += "\\\""; continue;
      case u'\'': out += "\\'"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
    out += escaped;
  }
  return out;
}

std::string JsflUriPath(std::string_view path) {
  std::string out;
  for (const char byte : sys::AnsiToUtf8(path)) {
    const auto c = static_cast<unsigned char>(byte);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
      continue;
    }
    char escaped[4];
    // Three characters plus the terminator; a space, for instance, becomes %20.
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    out += escaped;
  }
  return out;
}

std::string JsflFolderUriStatement(bool inScriptFolder) {
  // Adding 1 to the index of "/jsfl/" keeps the slash in front of jsfl, so both forms end the
  // folder URI in "/".
  return inScriptFolder ? "var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf(\"/jsfl/\")+1);"
                        : "var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf(\"/\")+1);";
}

/*
 * Respells movie names so the source language reads them: bytes no identifier holds become '_',
 * and a package name that is no dotted identifier gives way to a comment.
 */
#include "engine/actionscript/print/source_names.h"

#include "engine/actionscript/action_value.h"

namespace {

// Bytes from 0x80 up all pass, so UTF-8 letters stay.
bool IdentifierByte(unsigned char c, bool first) {
  if (c >= 0x80 || c == '_' || c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return !first && c >= '0' && c <= '9';
}

}  // namespace

std::string SourceName(std::string_view name) {
  if (name.empty() || IsIdentifier(name)) return std::string(name);
  std::string out;
  // "9lives" becomes "_9lives": the digit is kept, as the loop treats every byte as non-first.
  if (name[0] >= '0' && name[0] <= '9') out += '_';
  for (const char c : name) out += IdentifierByte(static_cast<unsigned char>(c), false) ? c : '_';
  return out;
}

std::string PackageLineName(const std::string& package) {
  for (size_t start = 0; !package.empty();) {
    const size_t dot = package.find('.', start);
    if (!IsIdentifier(std::string_view(package).substr(start, dot == std::string::npos ? dot : dot - start))) {
      return "// named " + QuoteString(package) + " in the movie";
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return package;
}

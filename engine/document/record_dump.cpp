/*
 * Builds one growing text with two spaces of indent per nesting level; Begin raises the level and
 * End lowers it, never below zero. Strings are quoted with backslash, quote, control and non-ASCII
 * bytes escaped, so each value stays on one line and two dumps of equal records give equal text.
 */
#include "engine/document/record_dump.h"

#include <cmath>
#include <cstdio>

void CRecordDump::Indent() { m_strText.append(static_cast<size_t>(m_nDepth) * 2, ' '); }

void CRecordDump::Begin(std::string_view name) {
  Indent();
  m_strText.append(name).append(" {\n");
  ++m_nDepth;
}

void CRecordDump::End() {
  if (m_nDepth > 0) --m_nDepth;
  Indent();
  m_strText.append("}\n");
}

void CRecordDump::Field(std::string_view name, int64_t value) {
  Indent();
  m_strText.append(name).append("=").append(std::to_string(value)).append("\n");
}

void CRecordDump::Field(std::string_view name, std::string_view text) {
  Indent();
  m_strText.append(name).append("=\"");
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      m_strText.push_back('\\');
      m_strText.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      m_strText.append(buf);
    } else {
      m_strText.push_back(static_cast<char>(c));
    }
  }
  m_strText.append("\"\n");
}

void CRecordDump::Field(std::string_view name, double value) {
  Indent();
  char buf[64];
  // NaN and infinities print as 0; nine significant digits are enough to tell any two floats
  // apart.
  if (!std::isfinite(value)) value = 0;
  std::snprintf(buf, sizeof buf, "%.9g", value);
  m_strText.append(name).append("=").append(buf).append("\n");
}

void CRecordDump::Bytes(std::string_view name, std::span<const uint8_t> bytes) {
  static const char kHex[] = "0123456789abcdef";
  Indent();
  m_strText.append(name).append("=");
  // Two hex characters per byte plus the newline.
  m_strText.reserve(m_strText.size() + bytes.size() * 2 + 1);
  for (uint8_t b : bytes) {
    m_strText.push_back(kHex[b >> 4]);
    m_strText.push_back(kHex[b & 15]);
  }
  m_strText.append("\n");
}

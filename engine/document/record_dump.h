// Stable text of a record's values, one field a line, so two files can be compared by value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CRecordDump {
 public:
  // Opens a nested group ("name {"), closed by End().
  void Begin(std::string_view name);
  void End();
  void Field(std::string_view name, int64_t value);
  void Field(std::string_view name, std::string_view text);
  void Field(std::string_view name, double value);
  // Bytes print as lowercase hex.
  void Bytes(std::string_view name, std::span<const uint8_t> bytes);

  const std::string& Text() const { return m_strText; }
  void Clear() { m_strText.clear(); m_nDepth = 0; }

 private:
  void Indent();
  std::string m_strText;
  int m_nDepth = 0;
};

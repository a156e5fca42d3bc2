// Settings files read and written the way the Windows profile functions treat them: sections and keys are found
// without regard to ASCII case, a value is the rest of its line with the blanks around it removed and one pair of
// surrounding quotes stripped, a missing key differs from an empty value, and a write changes one line in place
// and keeps every other line (comments, unknown keys, other sections) byte for byte.
//
// Files are UTF-8; bytes that are not valid UTF-8 read as Windows-1252 characters, so old files still read.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile {
 public:
  explicit CIniFile(QString path);

  const QString& Path() const { return m_path; }

  // Reads the file. A missing file reads as an empty one; returns false when it exists but cannot be read.
  bool Load();
  // Writes every line back through a temporary file renamed over the file; false when that failed (the file is
  // then unchanged).
  bool Save() const;

  // The value of `key` in `section`; nullopt when the section or the key is missing.
  std::optional<QString> Value(std::string_view section, std::string_view key) const;
  // The value, or `fallback` when the key is missing (an empty value gives an empty text).
  QString ReadString(std::string_view section, std::string_view key, const QString& fallback) const;
  // A decimal (or $/0x hexadecimal) integer; `fallback` when the key is missing or its value is no integer.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // An integer value other than 0 reads as true.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Sets the key's line to key=value: the existing line when there is one (the key keeps its spelling), else a
  // new line after the section's last entry, else a new section at the end of the file.
  void WriteString(std::string_view section, std::string_view key, const QString& value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

 private:
  struct Entry {
    size_t line;  // index in m_lines
    std::string key;
    std::string value;
  };
  std::optional<size_t> FindSection(std::string_view section) const;  // line of the header
  std::optional<Entry> FindEntry(std::string_view section, std::string_view key) const;

  QString m_path;
  std::vector<std::string> m_lines;  // without their line ends
  std::string m_bom;                 // a UTF-8 byte-order mark the file started with
  bool m_crlf = false;               // the file's lines end with CR LF
  bool m_finalBreak = true;          // the last line ends with a line break
};

// One-shot helpers: read or write one key of a file at once, as the profile functions do.
QString ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                          const QString& fallback);
bool WriteProfileString(const QString& path, std::string_view section, std::string_view key, const QString& value);
bool WriteProfileInteger(const QString& path, std::string_view section, std::string_view key, int value);

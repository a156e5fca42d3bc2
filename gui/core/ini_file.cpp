/*
 * Holds a settings file in memory as its lines without line ends, plus the byte-order mark,
 * line-end style and final-break flag that Load records so that Save writes the same layout back.
 * Reads and writes scan m_lines linearly: FindSection finds a header, FindEntry walks that section
 * up to the next header, and the typed reads and writes build on FindEntry. Writes change only
 * m_lines, so a caller runs Load first and Save afterwards. The profile helpers do exactly that on
 * each call.
 */
#include "gui/core/ini_file.h"

#include <QByteArray>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/sys/file_io.h"
#include "platform/sys/text.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "[name]" gives name; nullopt for a line that is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  // Text after the closing bracket is ignored: "[Main] x" gives Main, "[]" gives an empty name,
  // and "[Main" is no header.
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool SameName(std::string_view a, std::string_view b) { return sys::CompareNoCase(a, b) == 0; }

std::string_view Unquote(std::string_view value) {
  // Strips one matching pair only: 'a' gives a, while "a' stays as it is, and a lone quote
  // character is kept.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

QString Decode(std::string_view bytes) { return QString::fromStdString(sys::AnsiToUtf8(bytes)); }

}  // namespace

CIniFile::CIniFile(QString path) : m_path(std::move(path)) {}

bool CIniFile::Load() {
  // Clears the previous state first so that a second Load does not mix two files. A missing file
  // then leaves no lines, and Save creates it.
  m_lines.clear();
  m_bom.clear();
  m_crlf = false;
  m_finalBreak = true;
  QFile file(m_path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  std::string_view text(data.constData(), static_cast<size_t>(data.size()));
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    m_bom = kUtf8Bom;
    text.remove_prefix(kUtf8Bom.size());
  }
  // A single CR LF anywhere in the file makes Save end every line with CR LF.
  m_crlf = text.find("\r\n") != std::string_view::npos;
  // "a\nb" gives lines a and b with no final break, so Save writes nothing after b. "a\n" gives
  // the one line a and keeps its break.
  m_finalBreak = text.empty() || text.back() == '\n';
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_lines.emplace_back(line);
    // A last line without a line break still becomes a line, and then the loop ends.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return true;
}

bool CIniFile::Save() const {
  std::string out = m_bom;
  const std::string_view lineEnd = m_crlf ? "\r\n" : "\n";
  for (size_t i = 0; i < m_lines.size(); ++i) {
    out += m_lines[i];
    // Every line but the last gets a line end; the last gets one only when m_finalBreak is set.
    // With no lines, only the mark is written.
    if (i + 1 < m_lines.size() || m_finalBreak) out += lineEnd;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
  return sys::ReplaceUserFile(m_path.toStdString(), {std::span<const uint8_t>(bytes, out.size())});
}

std::optional<size_t> CIniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    std::optional<std::string_view> name = SectionName(m_lines[i]);
    // The first matching header wins, so keys under a later header with the same name are never
    // found.
    if (name && SameName(*name, section)) return i;
  }
  return std::nullopt;
}

std::optional<CIniFile::Entry> CIniFile::FindEntry(std::string_view section, std::string_view key) const {
  std::optional<size_t> header = FindSection(section);
  if (!header) return std::nullopt;
  // Searches only the first section of that name, up to the next header. The first matching key
  // wins.
  for (size_t i = *header + 1; i < m_lines.size(); ++i) {
    std::string_view line = m_lines[i];
    if (SectionName(line)) break;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;  // not an entry
    std::string_view name = Trim(line.substr(0, equals));
    if (!SameName(name, key)) continue;
    // A line such as   Name = 'a b'   gives the key Name as the file spells it and the value a b.
    return Entry{i, std::string(name), std::string(Unquote(Trim(line.substr(equals + 1))))};
  }
  return std::nullopt;
}

std::optional<QString> CIniFile::Value(std::string_view section, std::string_view key) const {
  std::optional<Entry> entry = FindEntry(section, key);
  if (!entry) return std::nullopt;
  return Decode(entry->value);
}

QString CIniFile::ReadString(std::string_view section, std::string_view key, const QString& fallback) const {
  return Value(section, key).value_or(fallback);
}

int CIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  std::optional<Entry> entry = FindEntry(section, key);
  if (!entry || entry->value.empty()) return fallback;
  std::string text = entry->value;
  int base = 10;
  // The sign stays in place and the hexadecimal prefix after it is removed: "-$1F" becomes "-1F"
  // in base 16, giving -31, and "-0x10" gives -16.
  size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.compare(start, 1, "$") == 0) {
    text.erase(start, 1);
    base = 16;
  } else if (text.size() > start + 1 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X')) {
    text.erase(start, 2);
    base = 16;
  }
  // A bare sign or prefix, such as "+" or "$", leaves no digits.
  if (text.size() <= start) return fallback;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, base);
  // Rejects trailing text such as "12px" (end stops short), values outside long's range (errno),
  // and a first character after the sign that is no hex digit, which strtol would otherwise skip
  // as a blank or read as a second sign.
  if (errno != 0 || end == nullptr || *end != '\0' || !std::isxdigit(static_cast<unsigned char>(text[start]))) {
    return fallback;
  }
  // long can be wider than int: where long is 64-bit, "$FFFFFFFF" parses as 4294967295 and yields
  // the fallback.
  if (value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<int>(value);
}

bool CIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // A missing value, or one that is no integer such as "yes", gives the fallback, which is passed
  // as 1 or 0; "2" reads as true.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void CIniFile::WriteString(std::string_view section, std::string_view key, const QString& value) {
  const std::string bytes = value.toStdString();
  // An existing line is rewritten as the file's spelling of the key, then '=', then the UTF-8
  // value without quotes, so blanks around '=' and any quotes are dropped.
  if (std::optional<Entry> entry = FindEntry(section, key)) {
    m_lines[entry->line] = entry->key + "=" + bytes;
    return;
  }
  std::string line = std::string(Trim(key)) + "=" + bytes;
  std::optional<size_t> header = FindSection(section);
  if (!header) {
    // When there is no such section, a header and the line are appended at the end.
    m_lines.push_back("[" + std::string(section) + "]");
    m_lines.push_back(std::move(line));
    return;
  }
  // After the section's last non-blank line, so blank lines that part it from the next section stay there.
  size_t insertAt = *header + 1;
  // With the lines [A], x=1, a blank line and [B], the new line goes after x=1 and before the
  // blank. A section with no entries gets it right after its header.
  for (size_t i = *header + 1; i < m_lines.size() && !SectionName(m_lines[i]); ++i) {
    if (!Trim(m_lines[i]).empty()) insertAt = i + 1;
  }
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void CIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, QString::number(value));
}

void CIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                          const QString& fallback) {
  CIniFile file(path);
  if (!file.Load()) return fallback;
  return file.ReadString(section, key, fallback);
}

bool WriteProfileString(const QString& path, std::string_view section, std::string_view key, const QString& value) {
  CIniFile file(path);
  // A file that exists but cannot be read is left unwritten. A missing file is created holding
  // just this key.
  if (!file.Load()) return false;
  file.WriteString(section, key, value);
  return file.Save();
}

bool WriteProfileInteger(const QString& path, std::string_view section, std::string_view key, int value) {
  return WriteProfileString(path, section, key, QString::number(value));
}

/*
 * Builds the key table from the ORVANTA_LANGUAGE_KEYS list, keeps one text per key in a single
 * program-wide table, and moves those texts to and from the language file. LoadLanguageFile first
 * writes the file from the table when it is missing. It then reads each key, using the table's
 * current text as the fallback.
 */
#include "gui/core/multi_langs.h"

#include <QFileInfo>

#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/ini_file.h"

namespace lang {

// Each list entry becomes a KeyInfo whose name is the key's identifier as a string, so kKeys
// follows the enum's order.
#define ORVANTA_LANGUAGE_INFO(key, english, converted) KeyInfo{#key, english, converted},
const std::array<KeyInfo, kKeyCount> kKeys = {{ORVANTA_LANGUAGE_KEYS(ORVANTA_LANGUAGE_INFO)}};
#undef ORVANTA_LANGUAGE_INFO

}  // namespace lang

CLanguageTable::CLanguageTable() { ResetToEnglish(); }

void CLanguageTable::ResetToEnglish() {
  for (size_t i = 0; i < lang::kKeys.size(); ++i) m_texts[i] = QString::fromUtf8(lang::kKeys[i].english);
}

CLanguageTable& LanguageTable() {
  static CLanguageTable table;
  return table;
}

const QString& Lang(lang::Key key) { return LanguageTable().Text(key); }

// Example: "%s of %s%%" with the values "3" and "5" gives "3 of 5%". A '%' at the very end, and
// any "%s" past the last value, are copied unchanged.
QString FormatText(const QString& format, const QStringList& values) {
  QString out;
  out.reserve(format.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 's' && next < values.size()) {
        out += values[next++];
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

bool LoadLanguageFile() {
  if (!QFileInfo::exists(globals::LanguageFilePath) && !WriteDefaultLanguageFile()) return false;
  CIniFile file(globals::LanguageFilePath);
  if (!file.Load()) return false;
  CLanguageTable& table = LanguageTable();
  for (size_t i = 0; i < lang::kKeys.size(); ++i) {
    const auto key = static_cast<lang::Key>(i);
    QString text = file.ReadString(lang::kSection, lang::kKeys[i].name, table.Text(key));
    if (lang::kKeys[i].convertLineBreaks) text = ConvertLineBreaks(text, true);
    table.SetText(key, std::move(text));
  }
  return true;
}

// The file is loaded before it is written, so its other lines survive the save.
bool WriteDefaultLanguageFile() {
  CIniFile file(globals::LanguageFilePath);
  if (!file.Load()) return false;
  const CLanguageTable& table = LanguageTable();
  for (size_t i = 0; i < lang::kKeys.size(); ++i) {
    QString text = table.Text(static_cast<lang::Key>(i));
    if (lang::kKeys[i].convertLineBreaks) text = ConvertLineBreaks(text, false);
    file.WriteString(lang::kSection, lang::kKeys[i].name, text);
  }
  return file.Save();
}

// The language table: every text the windows show, one per key, each starting as its built-in English text.
// Loading a language file replaces the texts the file holds and keeps the current text of every key it lacks, so
// after a switch a key missing in the new file keeps the previous language's text.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

#include "gui/core/language_keys.h"

namespace lang {

#define ORVANTA_LANGUAGE_ENUM(key, english, converted) key,
enum Key : int { ORVANTA_LANGUAGE_KEYS(ORVANTA_LANGUAGE_ENUM) kKeyCount };
#undef ORVANTA_LANGUAGE_ENUM

struct KeyInfo {
  const char* name;
  const char* english;
  bool convertLineBreaks;  // "#13" in the file stands for a line break
};

// Every key in the order it is read and written.
extern const std::array<KeyInfo, kKeyCount> kKeys;

// The section of a language file.
inline constexpr const char* kSection = "Language";

}  // namespace lang

class CLanguageTable {
 public:
  CLanguageTable();  // the English texts

  const QString& Text(lang::Key key) const { return m_texts[static_cast<size_t>(key)]; }
  void SetText(lang::Key key, QString text) { m_texts[static_cast<size_t>(key)] = std::move(text); }
  void ResetToEnglish();

 private:
  std::array<QString, lang::kKeyCount> m_texts;
};

// The program's table.
CLanguageTable& LanguageTable();
// Shorthand for LanguageTable().Text(key).
const QString& Lang(lang::Key key);

// Fills a text of the table: each "%s" in turn takes the next of `values` ("%%" is one '%'); a "%s" without a
// value stays as it is.
QString FormatText(const QString& format, const QStringList& values);

// Fills every text of the table from LanguageFilePath (writing that file from the table first when it is
// missing). False when the file could not be written or read; texts read before a failure keep their new values.
bool LoadLanguageFile();
// Writes every text of the table into LanguageFilePath, keeping the file's other lines. False when the file
// could not be read or written.
bool WriteDefaultLanguageFile();

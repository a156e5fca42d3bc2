/*
 * Checks the INI reader and writer against real files in a scratch folder. Each read case is
 * written as a file, loaded with CIniFile and looked up with both Value and ReadString. Each write
 * case goes through WriteProfileString, and the result is compared byte for byte with the expected
 * file and then read back. Integer and boolean parsing and two failing file operations are checked
 * last.
 */
#include "gui/core/ini_file.h"

#include <gtest/gtest.h>

#include "tests/gui/support/scratch_dir.h"

namespace {

struct ReadCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the key is missing
};

// Each case holds raw file bytes. A value runs raw to the end of its line, so ";", "#" and a
// backslash stay in it. Quotes are stripped only when they match at both ends. Names and blanks
// around them are matched loosely, and when a key appears twice the first one wins.
const ReadCase kReadCases[] = {
    {"plain", "[Config]\nLanguageFile=English.lng\n", "Config", "LanguageFile", "English.lng"},
    {"empty_value_is_not_missing", "[Config]\nRebuild Dir=\n", "Config", "Rebuild Dir", ""},
    {"missing_key", "[Config]\nA=1\n", "Config", "B", nullptr},
    {"missing_section", "[Other]\nA=1\n", "Config", "A", nullptr},
    {"key_in_other_section_only", "[Other]\nA=1\n[Config]\nB=2\n", "Config", "A", nullptr},
    {"case_insensitive_names", "[cOnFiG]\nreport VIEW=0\n", "Config", "Report View", "0"},
    {"blanks_around_key_and_value", "[Config]\n  Scale Mode \t=  0 \t\n", "Config", "Scale Mode", "0"},
    {"blanks_around_section_name", "[ Config ]\nA=1\n", "Config", "A", "1"},
    {"raw_to_end_of_line", "[L]\nK=a, b; c \\n d # e\n", "L", "K", "a, b; c \\n d # e"},
    {"double_quotes_stripped", "[L]\nK=\"  padded  \"\n", "L", "K", "  padded  "},
    {"single_quotes_stripped", "[L]\nK='x'\n", "L", "K", "x"},
    {"unmatched_quote_kept", "[L]\nK=\"x\n", "L", "K", "\"x"},
    {"inner_equals_kept", "[L]\nK=a=b\n", "L", "K", "a=b"},
    {"crlf_lines", "[L]\r\nK=v\r\nJ=w\r\n", "L", "J", "w"},
    {"first_of_duplicates", "[L]\nK=1\nK=2\n", "L", "K", "1"},
    {"line_without_equals_ignored", "[L]\njunk line\nK=v\n", "L", "K", "v"},
    {"utf8_bom", "\xEF\xBB\xBF[L]\nK=v\n", "L", "K", "v"},
    {"utf8_text", "[L]\nK=Vorschau \xC3\xBC\n", "L", "K", "Vorschau \xC3\xBC"},
    {"windows_1252_fallback", "[L]\nK=Aper\xE7u\n", "L", "K", "Aper\xC3\xA7u"},
    {"no_final_line_break", "[L]\nK=end", "L", "K", "end"},
};

// Lets gtest print a failing case by its name rather than by its struct bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValue) {
  const ReadCase& c = GetParam();
  CScratchDir scratch;
  const QString path = scratch.File("t.ini");
  ASSERT_TRUE(WriteWholeFile(path, c.file));
  CIniFile ini(path);
  ASSERT_TRUE(ini.Load());
  std::optional<QString> value = ini.Value(c.section, c.key);
  // A missing key must give no value and make ReadString fall back to its default, while an empty
  // value still counts as found, as the empty_value_is_not_missing case shows.
  if (c.expected == nullptr) {
    EXPECT_FALSE(value.has_value());
    EXPECT_EQ(ini.ReadString(c.section, c.key, "fallback"), "fallback");
  } else {
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, QString::fromUtf8(c.expected));
    EXPECT_EQ(ini.ReadString(c.section, c.key, "fallback"), QString::fromUtf8(c.expected));
  }
}

// Each instantiated test is named after its case, so case names must be unique and consist only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// Only the touched line may change. The key is matched without regard to case, but the file keeps
// its own spelling ("scale mode" updates "Scale Mode=0"). A new key goes after the section's last
// entry, before the blank line, and a missing section is appended at the end. Line endings, a
// leading BOM and the exact bytes of other lines are kept.
const WriteCase kWriteCases[] = {
    {"new_file", nullptr, "Config", "LanguageFile", "English.lng", "[Config]\nLanguageFile=English.lng\n"},
    {"key_with_blank_written_verbatim", nullptr, "Config", "Report View", "1", "[Config]\nReport View=1\n"},
    {"update_in_place_keeps_other_lines", "; note\n[Config]\nA=1\nScale Mode=3\nB=x\n\n[Other]\nScale Mode=9\n",
     "Config", "scale mode", "0", "; note\n[Config]\nA=1\nScale Mode=0\nB=x\n\n[Other]\nScale Mode=9\n"},
    {"new_key_after_last_entry", "[Config]\nA=1\n\n[Other]\nB=2\n", "Config", "C", "3",
     "[Config]\nA=1\nC=3\n\n[Other]\nB=2\n"},
    {"new_section_at_end", "[Other]\nB=2\n", "Config", "A", "1", "[Other]\nB=2\n[Config]\nA=1\n"},
    {"crlf_kept", "[L]\r\nK=old\r\n", "L", "K", "new", "[L]\r\nK=new\r\n"},
    {"bom_kept", "\xEF\xBB\xBF[L]\nK=a\n", "L", "K", "b", "\xEF\xBB\xBF[L]\nK=b\n"},
    {"special_characters_raw", nullptr, "L", "K", "a,b;c\\d \"q\"", "[L]\nK=a,b;c\\d \"q\"\n"},
    {"old_bytes_of_other_lines_kept", "[L]\nA=Aper\xE7u\nK=1\n", "L", "K", "2", "[L]\nA=Aper\xE7u\nK=2\n"},
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOneLine) {
  const WriteCase& c = GetParam();
  CScratchDir scratch;
  const QString path = scratch.File("t.ini");
  // Without a before text the file does not exist, so the write itself must create it.
  if (c.before != nullptr) {
    ASSERT_TRUE(WriteWholeFile(path, c.before));
  }
  ASSERT_TRUE(WriteProfileString(path, c.section, c.key, QString::fromUtf8(c.value)));
  // Compared as std::string, so every byte must match, line endings included.
  EXPECT_EQ(ReadWholeFile(path).toStdString(), std::string(c.after));
  EXPECT_EQ(ReadProfileString(path, c.section, c.key, "fallback"), QString::fromUtf8(c.value))
      << "a written value reads back";
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, IntegersAndBooleans) {
  CScratchDir scratch;
  const QString path = scratch.File("t.ini");
  // Integers may be signed decimal, "$" hex or "0x" hex. A value that is not wholly a number
  // ("abc", "3x", empty) gives the default, exactly like a missing key.
  ASSERT_TRUE(WriteWholeFile(path, "[C]\ndec=-12\nhex=$1F\nhex0x=0x10\nword=abc\nempty=\ntrail=3x\non=1\noff=0\n"));
  CIniFile ini(path);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadInteger("C", "dec", 7), -12);
  // "$1F" is 1 * 16 + 15 = 31, and "0x10" is 16.
  EXPECT_EQ(ini.ReadInteger("C", "hex", 7), 31);
  EXPECT_EQ(ini.ReadInteger("C", "hex0x", 7), 16);
  EXPECT_EQ(ini.ReadInteger("C", "word", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "trail", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "missing", 7), 7);
  EXPECT_TRUE(ini.ReadBool("C", "on", false));
  EXPECT_FALSE(ini.ReadBool("C", "off", true));
  EXPECT_TRUE(ini.ReadBool("C", "missing", true));
}

TEST(IniFile, UnreadableFileFailsAndSaveIntoMissingFolderFails) {
  CScratchDir scratch;
  // Load fails on a folder, and the write fails when the folders on the path do not exist; it does
  // not create them.
  CIniFile folder(scratch.Path());  // a folder is no file
  EXPECT_FALSE(folder.Load());
  EXPECT_FALSE(WriteProfileString(scratch.Path() + "no/such/folder/t.ini", "A", "B", "C"));
}

}  // namespace

/*
 * Tests the text conversions in sys. WideToAnsi encodes UTF-16 as UTF-8, replacing unpaired
 * surrogates with U+FFFD. AnsiToWide decodes UTF-8 sequences and takes every byte outside a valid
 * sequence as Windows-1252, leaving the five bytes that code page does not define at the code
 * point of the same number. AnsiToUtf8 gives the UTF-8 form of that decoded text, IsValidUtf8
 * accepts only strict UTF-8, and CompareNoCase folds ASCII letters only.
 */
#include "platform/sys/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, EveryScalarValueRoundTrips) {
  std::u16string all;
  // Every scalar value outside the surrogate range; those above 0xFFFF go in as pairs, e.g.
  // U+1F600 gives 0xF600, so 0xD800 + 0x3D and 0xDC00 + 0x200.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all += static_cast<char16_t>(c);
    } else {
      all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  std::string utf8 = sys::WideToAnsi(all);
  EXPECT_TRUE(sys::IsValidUtf8(utf8));
  // Text that is already valid UTF-8 passes through AnsiToUtf8 unchanged.
  EXPECT_EQ(sys::AnsiToUtf8(utf8), utf8);
  EXPECT_TRUE(sys::AnsiToWide(utf8) == all);
}

struct EncodingCase {
  std::u16string wide;
  std::string utf8;
};

TEST(Text, EncodesAtEveryLengthBoundary) {
  // Each pair sits where the UTF-8 length grows by a byte (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000)
  // or at the highest code point; the embedded NUL must survive both ways.
  const EncodingCase kCases[] = {
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const EncodingCase& c : kCases) {
    EXPECT_EQ(sys::WideToAnsi(c.wide), c.utf8);
    EXPECT_TRUE(sys::AnsiToWide(c.utf8) == c.wide);
  }
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
  // In D800 D800 DC00 the first high surrogate has no low one after it and is replaced, while the
  // second pairs with DC00 to give U+10000.
  const EncodingCase kCases[] = {
      {u"\xD800", "\xEF\xBF\xBD"},
      {u"a\xDC00z", "a\xEF\xBF\xBDz"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {u"\xDBFF", "\xEF\xBF\xBD"},
  };
  for (const EncodingCase& c : kCases) EXPECT_EQ(sys::WideToAnsi(c.wide), c.utf8);
}

struct DecodingCase {
  const char* name;
  std::string ansi;
  std::u16string wide;
};

TEST(Text, StrayBytesDecodeAsWindows1252) {
  // A valid sequence still decodes as UTF-8 beside stray bytes ("caf\xC3\xA9" gives é), while each
  // byte of a truncated, overlong, surrogate or too-high sequence is decoded alone by the code
  // page.
  const DecodingCase kCases[] = {
      {"quotes", "\x93hi\x94", u"\u201Chi\u201D"},
      {"euro_and_dash", "\x80 \x96", u"\u20AC \u2013"},
      {"undefined_cp1252_bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"latin1", "\xE9t\xE9", u"\u00E9t\u00E9"},
      {"mixed_with_utf8", "caf\xC3\xA9 \xE9", u"caf\u00E9 \u00E9"},
      {"truncated_sequence", "\xE2\x82", u"\u00E2\u201A"},
      {"truncated_at_end", "a\xF0\x9F\x98", u"a\u00F0\u0178\u02DC"},
      {"overlong_slash", "\xC0\xAF", u"\u00C0\u00AF"},
      {"overlong_three_bytes", "\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"},
      {"overlong_four_bytes", "\xF0\x8F\xBF\xBF", u"\u00F0\u008F\u00BF\u00BF"},
      {"encoded_surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
      {"above_max", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
      {"lead_f5", "\xF5\x80", u"\u00F5\u20AC"},
      {"lone_continuation", "a\x80z", u"a\u20ACz"},
  };
  for (const DecodingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(sys::IsValidUtf8(c.ansi));
    EXPECT_TRUE(sys::AnsiToWide(c.ansi) == c.wide);
    std::string utf8 = sys::AnsiToUtf8(c.ansi);
    EXPECT_TRUE(sys::IsValidUtf8(utf8));
    // AnsiToUtf8 must equal encoding the decoded text, so it is decode then encode.
    EXPECT_EQ(utf8, sys::WideToAnsi(c.wide));
  }
}

TEST(Text, EverySingleByteDecodesToOneCharacter) {
  for (int b = 0; b < 256; ++b) {
    std::string ansi(1, static_cast<char>(b));
    std::u16string wide = sys::AnsiToWide(ansi);
    ASSERT_EQ(wide.size(), 1u) << b;
    // Windows-1252 differs from Latin-1 only in 0x80 to 0x9F, so only those bytes may decode to
    // another value; every lone byte from 0x80 up is invalid UTF-8.
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(wide[0], static_cast<char16_t>(b)) << b;
    }
    EXPECT_EQ(sys::IsValidUtf8(ansi), b < 0x80) << b;
  }
}

TEST(Text, CompareNoCaseFoldsAsciiOnly) {
  struct CompareCase {
    std::string_view a, b;
    int sign;
  };
  // "_" (0x5F) before "A" holds only because 'A' is folded to 'a' (0x61); it would sort after an
  // unfolded 0x41.
  const CompareCase kCases[] = {
      {"abc", "ABC", 0},     {"PLAYER.dll", "player.DLL", 0}, {"a", "B", -1}, {"ab", "A", 1},
      {"", "", 0},           {"", "a", -1},                   {"_", "A", -1},  // folds to lower case
      {"\xC9", "\xE9", -1},  // bytes above ASCII are compared as they are
  };
  for (const CompareCase& c : kCases) {
    int result = sys::CompareNoCase(c.a, c.b);
    // Only the sign is checked, turned into -1, 0 or 1, so any magnitude CompareNoCase returns is
    // accepted.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace

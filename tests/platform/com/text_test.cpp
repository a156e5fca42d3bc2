/*
 * Tests the runtime's text layer: UTF-16/UTF-8 conversion over every scalar value and at each
 * sequence-length boundary, Windows-1252 decoding of bytes that are not valid UTF-8, and
 * replacement of unpaired surrogates. It also checks BSTR handling of null and odd byte lengths,
 * VARIANT copy and clear, and GUID formatting and parsing through both the comrt helpers and the
 * Windows-style APIs.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/text.h"

namespace {

// Builds every Unicode scalar value in order as UTF-16, skipping the surrogate range. Values from
// U+10000 become pairs: U+10FFFF gives 0xFFFFF >> 10 = 0x3FF, which is DBFF, and 0xFFFFF & 0x3FF,
// which is DFFF. The result holds 63488 BMP units plus 2 * 1048576 pair units.
std::u16string AllScalarValues() {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all += char16_t(cp);
    } else {
      all += char16_t(0xD800 | ((cp - 0x10000) >> 10));
      all += char16_t(0xDC00 | ((cp - 0x10000) & 0x3FF));
    }
  }
  return all;
}

TEST(Text, EveryScalarValueRoundTripsThroughUtf8AndBstr) {
  const std::u16string all = AllScalarValues();
  const std::string utf8 = comrt::WideToUtf8(all);
  // 128 one-byte, 1920 two-byte, 61440 three-byte (no surrogates) and 1048576 four-byte sequences.
  EXPECT_EQ(utf8.size(), 128u + 2u * 1920u + 3u * 61440u + 4u * 1048576u);
  EXPECT_EQ(comrt::Utf8ToWide(utf8), all);

  comrt::Bstr bstr(utf8);
  ASSERT_NE(bstr.Get(), nullptr);
  // The length is counted in UTF-16 units and the byte length is twice that. The index after the
  // last unit must hold a terminator.
  EXPECT_EQ(SysStringLen(bstr.Get()), all.size());
  EXPECT_EQ(SysStringByteLen(bstr.Get()), all.size() * 2);
  EXPECT_EQ(bstr.View(), all);
  EXPECT_EQ(bstr.Get()[all.size()], u'\0');
  EXPECT_EQ(bstr.Utf8(), utf8);
}

TEST(Text, EncodesSequenceBoundaries) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  };
  // Each case is the first or last value of a UTF-8 length, or sits beside the surrogate gap
  // (D7FF, E000). The NUL case checks that conversion goes by length, not by terminator.
  const Case cases[] = {
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uD7FF", "\xED\x9F\xBF"},
      {u"\uE000", "\xEE\x80\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comrt::WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(comrt::Utf8ToWide(c.utf8), c.wide);
  }
}

TEST(Text, BytesOutsideValidUtf8DecodeAsWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string wide;
  };
  // A byte that does not begin a complete valid sequence is taken alone as Windows-1252, and
  // decoding resumes at the next byte. The five bytes 1252 leaves unassigned map to the code point
  // of the same number. Overlong, surrogate and beyond-U+10FFFF sequences are rejected whole, so
  // each of their bytes is decoded separately.
  const Case cases[] = {
      {"lone continuation", "\x80", u"\u20AC"},
      {"unassigned in 1252", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"latin-1 range", "caf\xE9", u"caf\u00E9"},
      {"overlong NUL", "\xC0\x80", u"\u00C0\u20AC"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
      {"truncated at the end", "A\xE2\x82", u"A\u00E2\u201A"},
      {"truncated before ASCII", "\xE2\x82" "B", u"\u00E2\u201AB"},
      {"valid after invalid", "\xFF\xC3\xA9", u"\u00FF\u00E9"},
      {"every 1252 symbol", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99"
                            "\x9A\x9B\x9C\x9E\x9F",
       u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019\u201C\u201D"
       u"\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178"},
  };
  for (const Case& c : cases) EXPECT_EQ(comrt::Utf8ToWide(c.bytes), c.wide) << c.name;
}

TEST(Text, UnpairedSurrogatesEncodeAsReplacementCharacter) {
  // A lone high surrogate followed by 'a' and a lone low surrogate at the end both become EF BF
  // BD, U+FFFD.
  EXPECT_EQ(comrt::WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(comrt::WideToUtf8(u"a" + std::u16string(1, char16_t(0xDC00))), "a\xEF\xBF\xBD");
}

TEST(Bstr, NullIsEmptyEverywhere) {
  // SysAllocString gives null for a null source, while SysAllocStringLen below still allocates. A
  // null BSTR counts as empty for every length, view and conversion call.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(comrt::BstrView(nullptr).empty());
  EXPECT_EQ(comrt::Utf8FromBstr(nullptr), "");
  SysFreeString(nullptr);

  BSTR empty = SysAllocStringLen(nullptr, 3);  // no source: zeroed units
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 3u);
  EXPECT_EQ(comrt::BstrView(empty), std::u16string(3, u'\0'));
  ASSERT_TRUE(SysReAllocString(&empty, u"abc"));
  EXPECT_EQ(comrt::BstrView(empty), u"abc");
  SysFreeString(empty);

  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = nullptr;
  // Copying a VT_BSTR whose pointer is null keeps it null rather than allocating an empty string.
  EXPECT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(b.vt, VT_BSTR);
  EXPECT_EQ(b.bstrVal, nullptr);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(VariantClear(&a), S_OK);
}

TEST(Variant, CopyIsDeepAndClearFrees) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocStringByteLen("abc", 3);  // odd byte length survives a copy
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  // The copy is deep: a distinct allocation with the same byte length.
  EXPECT_NE(dst.bstrVal, src.bstrVal);
  EXPECT_EQ(SysStringByteLen(dst.bstrVal), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.bstrVal), 3), "abc");
  EXPECT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(src.vt, VT_EMPTY);

  VARIANT scalar;
  VariantInit(&scalar);
  scalar.vt = VT_R8;
  scalar.dblVal = 2.5;
  ASSERT_EQ(VariantCopy(&dst, &scalar), S_OK);  // frees the BSTR held before
  EXPECT_EQ(dst.vt, VT_R8);
  EXPECT_EQ(dst.dblVal, 2.5);

  VARIANT bad;
  VariantInit(&bad);
  // VT_ARRAY with no array behind it is rejected by both Clear and Copy with DISP_E_BADVARTYPE.
  bad.vt = VT_ARRAY | VT_I4;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&dst, &bad), DISP_E_BADVARTYPE);
}

TEST(Guid, FormatsAndParsesTheBracedForm) {
  const GUID id = {0xCA5843D5, 0x18E4, 0x453A, {0xB1, 0x2C, 0x1F, 0x07, 0x3C, 0xE5, 0x70, 0xDF}};
  EXPECT_EQ(comrt::GuidToString(id), "{CA5843D5-18E4-453A-B12C-1F073CE570DF}");
  EXPECT_EQ(comrt::GuidFromString("{ca5843d5-18e4-453a-b12c-1f073ce570df}"), id);

  OLECHAR text[39];
  // The braced form needs 39 units, 38 characters plus the terminator. A buffer of 38 gives 0, and
  // success returns the count including the terminator.
  EXPECT_EQ(StringFromGUID2(id, text, 38), 0);
  ASSERT_EQ(StringFromGUID2(id, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{CA5843D5-18E4-453A-B12C-1F073CE570DF}");
  CLSID parsed{};
  EXPECT_EQ(CLSIDFromString(text, &parsed), S_OK);
  EXPECT_EQ(parsed, id);
  IID iid{};
  EXPECT_EQ(IIDFromString(u"{CA5843D5-18E4-453A-B12C-1F073CE570DF}", &iid), S_OK);
  EXPECT_EQ(iid, id);

  // Each string is rejected for one reason: empty, empty braces, no braces, a non-hex digit, a
  // trailing character, or a wrong separator.
  for (const char* bad : {"", "{}", "CA5843D5-18E4-453A-B12C-1F073CE570DF", "{CA5843D5-18E4-453A-B12C-1F073CE570DG}",
                          "{CA5843D5-18E4-453A-B12C-1F073CE570DF}x", "{CA5843D5+18E4-453A-B12C-1F073CE570DF}"}) {
    EXPECT_FALSE(comrt::GuidFromString(bad)) << bad;
  }
  EXPECT_EQ(IIDFromString(u"{nonsense}", &iid), E_INVALIDARG);
  // The same malformed text yields E_INVALIDARG from IIDFromString but CO_E_CLASSSTRING from
  // CLSIDFromString.
  EXPECT_EQ(CLSIDFromString(u"{nonsense}", &parsed), CO_E_CLASSSTRING);
}

}  // namespace

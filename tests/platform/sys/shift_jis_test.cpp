#include "platform/sys/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ShiftJis, DecodesAndReplacesWhatIsNoCharacter) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"abc", u"abc"},
      {"\x93\xfa\x96\x7b", u"日本"},
      {"\xb1\xb2", u"ｱｲ"},                            // half-width katakana, one byte each
      {"\x82\xa0\x80" "a", u"あ\uFFFDa"},            // 0x80 starts no character; decoding goes on
      {"a\x93", u"a\uFFFD"},                         // a lead byte at the very end
      {Repeated("\x82\xa0", 400), std::u16string(400, u'あ')},  // more than one round of the converter
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::ShiftJisToWide(c.bytes), c.text) << c.bytes.size() << " bytes";
  }
}

}  // namespace

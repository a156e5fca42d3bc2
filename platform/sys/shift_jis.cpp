/*
 * Converts Shift-JIS bytes to UTF-16 through iconv, preferring the CP932 converter and falling
 * back to SHIFT_JIS, and collects the output in 512-byte chunks of little-endian code units.
 */
#include "platform/sys/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace sys {

std::u16string ShiftJisToWide(std::string_view bytes) {
  std::u16string out;
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "SHIFT_JIS");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without any converter, each input byte becomes one U+FFFD.
    out.assign(bytes.size(), u'\uFFFD');
    return out;
  }
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[512];
  while (inLeft > 0) {
    char* at = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
    const int error = done == static_cast<size_t>(-1) ? errno : 0;
    for (const char* p = buffer; p + 1 < at; p += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
    }
    // E2BIG only means the chunk filled; its units are already appended, so loop for more.
    if (error == E2BIG) continue;
    if (error == EILSEQ || error == EINVAL) {  // a bad byte, or a lead byte at the very end
      out.push_back(u'\uFFFD');
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else if (error != 0) {
      break;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace sys

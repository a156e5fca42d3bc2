// Shift-JIS text (the Japanese fonts of old movies) decoded through iconv.
#pragma once

#include <string>
#include <string_view>

namespace sys {

// Decodes Shift-JIS bytes (the Windows form, code page 932) into UTF-16. A byte that starts no valid character
// becomes U+FFFD and decoding goes on after it.
std::u16string ShiftJisToWide(std::string_view bytes);

}  // namespace sys

// Text across the COM boundary: 8-bit text is UTF-8, wide text and BSTR are UTF-16. Decoding is lossless: valid
// UTF-8 decodes as UTF-8, and every byte that is not part of a valid UTF-8 sequence decodes as its Windows-1252
// character (the five bytes that code page leaves unassigned decode as U+0081, U+008D, U+008F, U+0090, U+009D).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/comrt.h"

namespace comrt {

COMRT_API std::u16string Utf8ToWide(std::string_view text);

// An unpaired surrogate encodes as U+FFFD.
COMRT_API std::string WideToUtf8(std::u16string_view text);

// The units of a BSTR; a null BSTR is empty.
inline std::u16string_view BstrView(BSTR s) { return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view(); }

// A new BSTR holding the text, for the caller to free; null only when memory ran out.
COMRT_API BSTR BstrFromUtf8(std::string_view text);
COMRT_API std::string Utf8FromBstr(BSTR s);

}  // namespace comrt

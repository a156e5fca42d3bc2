// Text conversion. Engine texts are 8-bit: the "ANSI code page" of this platform is UTF-8, and any byte that is
// not part of a valid UTF-8 sequence decodes as its Windows-1252 character, so old texts still read and nothing
// is lost. Wide text is UTF-16, as BSTR is.
#pragma once

#include <string>
#include <string_view>

namespace sys {

// Decodes 8-bit text as described above into UTF-16.
std::u16string AnsiToWide(std::string_view text);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToAnsi(std::u16string_view text);

// Appends the code point `c` (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Re-encodes 8-bit text (UTF-8 with the Windows-1252 fallback) as valid UTF-8.
std::string AnsiToUtf8(std::string_view text);

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// ASCII case-insensitive comparison (<0, 0, >0).
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace sys

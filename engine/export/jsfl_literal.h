// The one escaper of texts put into JSFL string literals.
#pragma once

#include <string>
#include <string_view>

// The 8-bit text (UTF-8, with the Windows-1252 fallback for other bytes) as the inside of a JSFL string literal,
// in plain ASCII: backslash, both quotes, CR, LF and tab as their backslash escapes, every other character outside
// printable ASCII as \uXXXX (UTF-16 units, so a character beyond the BMP becomes its surrogate pair).
std::string JsflLiteral(std::string_view text);

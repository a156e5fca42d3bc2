// The one escaper of texts put into JSFL string literals.
#pragma once

#include <string>
#include <string_view>

// The 8-bit text (UTF-8, with the Windows-1252 fallback for other bytes) as the inside of a JSFL string literal,
// in plain ASCII: backslash, both quotes, CR, LF and tab as their backslash escapes, every other character outside
// printable ASCII as \uXXXX (UTF-16 units, so a character beyond the BMP becomes its surrogate pair).
std::string JsflLiteral(std::string_view text);

// A path inside the rebuild's folder ("shape/shape3.swf", the movie's name) as the part of a file URI after the
// folder's: the text as UTF-8 (with the Windows-1252 fallback), every byte other than a letter, a digit, "-._~" and
// "/" percent-encoded. Plain ASCII that needs no escape in a JSFL string literal.
std::string JsflUriPath(std::string_view path);

// The statement that sets `folderURI` to the file URI of the rebuild's folder (ending in "/"), read from the
// running script's own address: the command script stands in the folder, the other scripts in its "jsfl" folder.
std::string JsflFolderUriStatement(bool inScriptFolder);

// Texts written as text files: a static text turned back into characters through its fonts' code tables, an
// edit text as its initial text.
//
// A static text in fonts without the Shift-JIS flag becomes UTF-16LE (16-bit codes as they are, 8-bit codes as
// U+0000 to U+00FF), with CR LF after every text record and once more at the end, in a file that begins with the
// byte-order mark. A font with the Shift-JIS flag holds Shift-JIS codes: they are written as Shift-JIS bytes
// (a code above 255 as its two bytes, high byte first) with single-byte CR LF line ends, and no mark is written
// while such a font is current.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/export/export_status.h"

class CInputScript;
struct DefineTextTag;
struct DefineEditTextTag;

// DefineText/2 as a text file with the byte-order mark.
ExportStatus ExportStaticTextTxt(CInputScript& doc, const DefineTextTag& text);
// DefineEditText: the initial text's bytes as the movie stores them; without HasText a single blank.
ExportStatus ExportEditTextTxt(CInputScript& doc, const DefineEditTextTag& text);

// Appends the characters of a static text (the mark first when `mark`). Returns the Shift-JIS flag of the last
// font, or 0 when a record names no font the document has (the text stops there, without a final line end).
int WriteStaticText(const CInputScript& doc, const DefineTextTag& text, bool mark, std::vector<uint8_t>& out);
// The same decoding into `out` (the text item's text): with `lineEnds` the line ends too. Returns the final
// Shift-JIS flag; 0, with `out` empty, when a record names no font the document has.
int GetStaticTextToTemp(const CInputScript& doc, const DefineTextTag& text, std::vector<uint8_t>& out, bool mark,
                        bool lineEnds);
// A character code: low byte, then high byte; for a Shift-JIS font, its Shift-JIS bytes.
void WriteTextChar(uint16_t code, std::vector<uint8_t>& out, int shiftJis = 0);
// Shift-JIS flag 0: CR LF in UTF-16LE (0D 00 0A 00); 1: the bytes 0D 0A; other values: nothing.
void WriteTextLineEnd(int shiftJis, std::vector<uint8_t>& out);

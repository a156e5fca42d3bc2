#!/usr/bin/python3
"""Lists the texts of SWF movies as the independent parser yaswfp (the swfparser tool's library) reads them.

For each movie named on the command line, one line per text: the movie's index on the command line, the kind
("static" or "edit"), the character id and the text's characters as hex of their UTF-8 bytes. A static text's
characters are its glyph indexes looked up in the code table of the font its records name (the font carries over
from record to record), with CR LF where a record moves to another line (a Y offset other than the line's; a record
without one continues the line), after the last line and once more at the end. Only texts whose fonts are
DefineFont2/3 fonts with wide codes and without the Shift-JIS flag are listed, and only edit texts with a text.
"""

import sys

from yaswfp import swfparser


def texts(path):
    try:
        swf = swfparser.parsefile(path)
    except Exception:
        return
    fonts = {}
    for tag in swf.tags:
        try:
            yield from text_of(tag, fonts)
        except (AttributeError, TypeError, ValueError, UnicodeError):
            continue  # a tag the parser read only in part


def text_of(tag, fonts):
    name = getattr(tag, "name", "")
    if name in ("DefineFont2", "DefineFont3") and hasattr(tag, "CodeTable"):
        if tag.FontFlagsWideCodes and not tag.FontFlagsShiftJIS:
            fonts[tag.FontID] = tag.CodeTable
    elif name in ("DefineText", "DefineText2") and hasattr(tag, "TextRecords"):
        font, out, usable = None, [], True
        line_open, line_y = False, 0
        for record in tag.TextRecords:
            moves = getattr(record, "StyleFlagsHasYOffset", 0)
            if moves and line_open and record.YOffset != line_y:
                out.append("\r\n")
                line_open = False
            if moves:
                line_y = record.YOffset
            if record.StyleFlagsHasFont:
                font = record.FontID
            if font not in fonts:
                usable = False
                break
            table = fonts[font]
            out.extend(chr(table[g.GlyphIndex]) for g in record.GlyphEntries if g.GlyphIndex < len(table))
            line_open = True
        if usable and tag.TextRecords:
            if line_open:
                out.append("\r\n")
            out.append("\r\n")
            text = "".join(out)
            if not any(0xD800 <= ord(c) <= 0xDFFF for c in text):
                yield "static", tag.CharacterID, text.encode("utf-8")
    elif name == "DefineEditText" and getattr(tag, "HasText", 0) and hasattr(tag, "InitialText"):
        yield "edit", tag.CharacterID, tag.InitialText.encode("utf-8")


def main():
    for index, path in enumerate(sys.argv[1:]):
        for kind, character, data in texts(path):
            print(index, kind, character, data.hex() or "-")


main()

#!/usr/bin/python3
"""Lists the texts the timelines of SWF movies carry, as the independent parser yaswfp (swfparser's library) reads them.

For each movie named on the command line, one line per text, fields separated by blanks, texts as hex of their bytes
("-" for an empty one): the movie's index on the command line, then

  label TIMELINE FRAME TEXT             a FrameLabel of frame FRAME (0-based) of the main timeline (0) or a sprite
  name TIMELINE FRAME DEPTH TEXT        the instance name of a PlaceObject2/3 at DEPTH in FRAME
  edit TIMELINE FRAME DEPTH VARIABLE TEXT FONT
                                        a PlaceObject2/3 of a DefineEditText: its variable name, its initial text as it reads
                                        (of a markup text the characters between its tags, paragraph ends and line
                                        breaks as CR, entities decoded), the name of its
                                        DefineFont2/3 font
  unsure TIMELINE FRAME                 a FrameLabel or placement of this frame the parser could not read (frame 0
                                        for a DefineSprite it could not read at all)
  skip                                  the parser could not read the movie

A sprite's timeline is the last DefineSprite of its id; placed characters are their id's last definition.
"""

import re
import sys

from yaswfp import swfparser


def text_hex(text):
    return text.encode("utf-8").hex() or "-"


ENTITY = re.compile(r"&(lt|gt|amp|quot|apos|nbsp|#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7});")
NAMED = {"lt": "<", "gt": ">", "amp": "&", "quot": '"', "apos": "'", "nbsp": "\u00a0"}


def entity_text(match):
    name = match.group(1)
    if name in NAMED:
        return NAMED[name]
    code = int(name[2:], 16) if name[1] in "xX" else int(name[1:])
    if code > 0x10FFFF:
        return match.group(0)
    return "" if code == 0 or 0xD800 <= code <= 0xDFFF else chr(code)


def field_text(text, html):
    """A field's text as it reads: of a markup text the characters between its tags, a paragraph's end and a line
    break as CR, the entities as their characters and no last paragraph end; any other text as it stands."""
    if not html:
        return text
    out = []
    rest = text
    while rest:
        start = rest.find("<")
        if start < 0:
            out.append(ENTITY.sub(entity_text, rest))
            break
        out.append(ENTITY.sub(entity_text, rest[:start]))
        close = rest.find(">", start)
        if close < 0:
            break
        tag = rest[start + 1:close].lower().rstrip(" /")
        if tag in ("/p", "br"):
            out.append("\r")
        rest = rest[close + 1:]
    return "".join(out).rstrip("\r")


def walk_definitions(tags, sprites, edits, fonts):
    for tag in tags:
        name = getattr(tag, "name", "")
        if name == "DefineSprite" and hasattr(tag, "ControlTags"):
            sprites[tag.CharacterID] = tag.ControlTags
            walk_definitions(tag.ControlTags, sprites, edits, fonts)
        elif name == "DefineSprite":
            raw = getattr(tag, "raw_payload", b"")
            if len(raw) >= 2:  # unreadable: nothing of its timeline can be checked
                sprites[raw[0] | raw[1] << 8] = None
        elif name == "DefineEditText":
            raw = getattr(tag, "raw_payload", None)
            if raw is not None:  # unreadable: its placements cannot be checked
                if len(raw) >= 2:
                    edits[raw[0] | raw[1] << 8] = None
            else:
                edits[tag.CharacterID] = tag
        elif name in ("DefineFont2", "DefineFont3") and hasattr(tag, "FontName"):
            fonts[tag.FontID] = tag.FontName.encode("latin-1").split(b"\0")[0]
        elif name in ("DefineFont2", "DefineFont3"):
            raw = getattr(tag, "raw_payload", b"")
            if len(raw) >= 2:
                fonts[raw[0] | raw[1] << 8] = None


def timeline_lines(timeline, tags, edits, fonts):
    frame = 0
    for tag in tags:
        name = getattr(tag, "name", "")
        failed = hasattr(tag, "raw_payload")
        if name == "ShowFrame":
            frame += 1
        elif name == "FrameLabel":
            if failed:
                yield "unsure", timeline, frame
            else:
                yield "label", timeline, frame, text_hex(tag.Name)
        elif name in ("PlaceObject2", "PlaceObject3"):
            if failed:
                yield "unsure", timeline, frame
                continue
            if tag.PlaceFlagHasName:
                yield "name", timeline, frame, tag.Depth, text_hex(tag.Name)
            if not tag.PlaceFlagHasCharacter or tag.CharacterId not in edits:
                continue
            edit = edits[tag.CharacterId]
            font = fonts.get(getattr(edit, "FontID", None), b"") if edit is not None and edit.HasFont else b""
            if edit is None or font is None:
                yield "unsure", timeline, frame
                continue
            initial = field_text(edit.InitialText, edit.HTML) if edit.HasText else ""
            yield "edit", timeline, frame, tag.Depth, text_hex(edit.VariableName), text_hex(initial), font.hex() or "-"


def movie_lines(path):
    try:
        swf = swfparser.parsefile(path)
    except Exception:
        yield ("skip",)
        return
    sprites, edits, fonts = {}, {}, {}
    walk_definitions(swf.tags, sprites, edits, fonts)
    yield from timeline_lines(0, swf.tags, edits, fonts)
    for sprite, tags in sorted(sprites.items()):
        if tags is None:
            yield "unsure", sprite, 0
        else:
            yield from timeline_lines(sprite, tags, edits, fonts)


def main():
    for index, path in enumerate(sys.argv[1:]):
        for line in movie_lines(path):
            print(index, *line)


main()

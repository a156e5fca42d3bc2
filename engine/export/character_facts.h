// What the FLA rebuild asks about a character or a script record: its library item name, its bounds in pixels and
// the decompiled text of a script.
#pragma once

#include <cstdint>
#include <string>

#include "engine/export/timeline_records.h"

class CInputScript;
struct TagRecord;

// The library item name of a character ("shape3", "sprite9", "button4" ...) and its resource kind: -1 when the
// id has no definition (the name stays empty), 0 for a definition of no named kind.
int CharacterItemName(const CInputScript& doc, uint32_t id, std::string& name);

// The bounds of a character in pixels (twips / 20, truncated): shapes and texts their own, morphs the union of
// both states, buttons and sprites what they place (a sprite its first frame), videos their size, other kinds
// zeros. The result is the resource kind (0 for kinds without bounds), or -1 for an id without definition.
int CharacterPixelBounds(const CInputScript& doc, uint32_t id, CharacterBounds& bounds);

// The decompiled ActionScript 1/2 text: with an id, of the timeline or button of that id; without, of the record:
// a DoAction's or DoInitAction's own actions, a PlaceObject2/3's clip actions. Empty when there is nothing.
std::string RecordScriptText(const CInputScript& doc, uint32_t id, const TagRecord* record);

// The name and the bounds of any character of the open document, as the FLA rebuild asks for them. The caller holds
// the handle's DocLock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/export/timeline_records.h"  // CharacterBounds

class CDocumentHandle;

// -1 when the id has no dictionary entry (ids from 65 536 never have one); 0 for a character of no named kind;
// else its resource kind (1 image ... 9 sprite), with "shape5", "image12" ... written to `name` when it is given.
int GetCharacterName(CDocumentHandle* handle, uint32_t id, std::string* name);

// -1 (and zero bounds) when the id has no dictionary entry; else the resource kind, 0 for a kind without bounds,
// with the bounds written: shapes and texts their bounds, morph shapes the union of both states, buttons and
// sprites the union of what they place (a sprite its first frame), each in twips divided by 20 toward zero;
// videos 0, width, 0, height (pixels already); images, fonts, sounds and other characters zeros.
int GetCharacterBounds(CDocumentHandle* handle, uint32_t id, CharacterBounds& bounds);

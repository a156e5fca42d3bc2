// Classification of tags: which define characters, the resource kind of a character, and scripts.
#pragma once

#include <cstdint>

class CInputScript;
struct TagRecord;

// True for the codes that define a character (the U16 after the header is its id).
bool IsDefiningTag(uint32_t code);
// The character id a record defines, 0 for any other tag.
uint16_t GetCharacterId(const TagRecord& record);
// The resource kind of a character by its defining tag: 1 image ... 9 sprite, 12 imported, 0 another tag,
// -1 an empty dictionary slot.
int GetCharacterKind(const CInputScript& doc, uint32_t characterId);
// For a timeline (0 or a sprite id): 1 when it holds DoAction or DoInitAction, else 0. For a DefineButton:
// the number of its actions. 0 for anything else.
int HasScripts(const CInputScript& doc, uint32_t id);
// The number of actions of a DefineButton record (defined with the button records).
int CountButtonActions(const TagRecord& button);

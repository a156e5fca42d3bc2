// Replacing the initial text and the colour of a dynamic text field. The caller holds the handle's DocLock.
#pragma once

#include <cstdint>
#include <string_view>

class CDocumentHandle;

// Gives the DefineEditText of `id` the text `text` (UTF-8, cut at its first NUL; empty: no initial text) and the
// colour `packedColor` (red in the lowest byte, then green, blue, alpha), and sets the modified flag. The lengths
// are the texts' bytes: the old one the record's, the new one what is stored. The difference is signed: it moves
// the file and body lengths (kept in 0..2^32-1) and MaxLength (kept in 0..65535), and a longer text on version 6
// or later sets AutoSize and Multiline. `fontId` has no effect. False, and nothing changed, without a document,
// for id 0 and for an id that names no DefineEditText.
bool SetEditText(CDocumentHandle* handle, std::string_view text, uint32_t id, uint32_t fontId, uint32_t packedColor);

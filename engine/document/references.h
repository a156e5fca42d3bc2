// The characters a character needs in order to be shown: the bitmaps of its fills, the fonts of its texts, what
// a sprite or a button places or sounds.
#pragma once

#include <cstdint>
#include <vector>

class CInputScript;
struct TagRecord;

// The ids a definition names, in the order it names them, each once; never 0:
// - shapes: the bitmaps of their bitmap fills (the main style lists, the new styles of style-change records and,
//   in DefineShape4, the fills of line styles), ids below 65 535;
// - morph shapes: the bitmaps of their fills and line fills, likewise;
// - static texts: the fonts of their text records; edit texts: their font when they have one, and an HTML text
//   also every font (by name, without case) of the families its own font and its <font face=...> tags name, so
//   the bold and italic faces its markup reaches too;
// - sprites: the characters their placements place and the sounds their StartSound tags start;
// - buttons: the characters of their button records, then the sounds of their DefineButtonSound.
// Other definitions, and a definition kept as its bytes, name nothing (a button's records are read from its
// bytes too).
struct References {
  std::vector<uint16_t> m_vecIds;
};
References GetReferences(const CInputScript& doc, const TagRecord& character);

// Everything character `id` needs, directly or through what it needs, each id once and after everything it
// needs in turn: the order in which a movie of its own defines them. The character itself is not listed, nor
// are ids without a definition. The walk keeps the characters seen, so cycles end, and follows no chain deeper
// than `maxDepth` (the walk keeps its own stack: any depth is safe).
inline constexpr uint32_t kMaxReferenceDepth = 65536;
std::vector<uint16_t> GetDependencies(const CInputScript& doc, uint16_t id, uint32_t maxDepth = kMaxReferenceDepth);

// The definition of a character by its id, as the record type the caller needs.
#pragma once

#include <cstdint>

#include "engine/document/document.h"

// The dictionary's record for `id` when it is a T (DefineSpriteTag, DefineShapeTag, DefineButton2Tag ...);
// null for an id without a definition, a definition of another type, or one kept as its bytes.
template <class T>
const T* FindCharacter(const CInputScript& doc, uint32_t id) {
  if (id >= doc.m_vecDictionary.size()) return nullptr;
  return RecordAs<T>(doc.m_vecDictionary[id]);
}
// The same, for the tag loop's links between records.
template <class T>
T* FindCharacter(CInputScript& doc, uint32_t id) {
  if (id >= doc.m_vecDictionary.size()) return nullptr;
  return RecordAs<T>(doc.m_vecDictionary[id]);
}

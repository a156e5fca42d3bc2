#include "engine/com/core/character_info.h"

#include "engine/export/document_handle.h"

// The document's own answers (the FLA rebuild asks the same questions of the document directly).
int GetCharacterName(CDocumentHandle* handle, uint32_t id, std::string* name) {
  const CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc) return -1;
  std::string made;
  const int kind = CharacterItemName(*doc, id, made);
  if (kind > 0 && name) *name = std::move(made);
  return kind;
}

int GetCharacterBounds(CDocumentHandle* handle, uint32_t id, CharacterBounds& bounds) {
  bounds = CharacterBounds{};
  const CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc) return -1;
  return CharacterPixelBounds(*doc, id, bounds);
}

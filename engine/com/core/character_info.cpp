/*
 * Looks up a character's dictionary entry, works out its resource kind and reads the rectangle
 * that kind keeps, giving either a name or pixel bounds. Entry checks every query first, so a
 * missing slot returns -1 before the document is used. NamedKind narrows the kind to 1..9, and
 * SetPixels turns twip rectangles into pixels.
 */
#include "engine/com/core/character_info.h"

#include <algorithm>

#include "engine/document/bounds.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/document_handle.h"

namespace {

// The dictionary entry of an id; null for an empty slot and for ids the dictionary has no slot for.
const TagRecord* Entry(CDocumentHandle* handle, uint32_t id) {
  // A null handle and a handle without a document both give null here, so the callers return -1.
  const CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc || id >= doc->m_vecDictionary.size()) return nullptr;
  return doc->m_vecDictionary[id];
}

// A character's resource kind (1 to 9) when it has a name of its own, else 0.
int NamedKind(const CInputScript& doc, uint32_t id) {
  const int kind = GetCharacterKind(doc, id);
  return kind >= 1 && kind <= 9 ? kind : 0;
}

// Integer division truncates toward zero, so a twip edge of -30 becomes -1 pixel and 45 becomes 2.
void SetPixels(CharacterBounds& out, const RectRecord& twips) {
  out.m_nXMin = twips.m_nXMin / 20;
  out.m_nXMax = twips.m_nXMax / 20;
  out.m_nYMin = twips.m_nYMin / 20;
  out.m_nYMax = twips.m_nYMax / 20;
}

}  // namespace

int GetCharacterName(CDocumentHandle* handle, uint32_t id, std::string* name) {
  if (!Entry(handle, id)) return -1;
  static const char* const kNames[10] = {nullptr, "image", "shape", "morph", "sound", "video",
                                         "font",  "text",  "button", "sprite"};
  const int kind = NamedKind(*handle->Document(), id);
  if (kind != 0 && name) *name = kNames[kind] + std::to_string(id);
  return kind;
}

int GetCharacterBounds(CDocumentHandle* handle, uint32_t id, CharacterBounds& bounds) {
  // Zeroing first means every return, including -1 and the kinds without bounds, leaves zeros
  // where nothing was read.
  bounds = CharacterBounds{};
  const TagRecord* entry = Entry(handle, id);
  if (!entry) return -1;
  const CInputScript& doc = *handle->Document();
  const int kind = NamedKind(doc, id);
  RectRecord rect;
  switch (kind) {
    case 2:  // shapes
    case 7:  // texts
      if (ReadCharacterRect(doc, *entry, rect)) SetPixels(bounds, rect);
      return kind;
    case 3: {  // morph shapes: both states
      RectRecord end;
      // The union replaces the zeros only when both rectangles read; a start of 0..200 and an end
      // of -40..100 twips give -40..200, which is -2..10 pixels.
      if (ReadCharacterRect(doc, *entry, rect) && ReadMorphEndRect(doc, *entry, end)) {
        rect.m_nXMin = std::min(rect.m_nXMin, end.m_nXMin);
        rect.m_nXMax = std::max(rect.m_nXMax, end.m_nXMax);
        rect.m_nYMin = std::min(rect.m_nYMin, end.m_nYMin);
        rect.m_nYMax = std::max(rect.m_nYMax, end.m_nYMax);
        SetPixels(bounds, rect);
      }
      return kind;
    }
    case 8:
      GetButtonBounds(doc, entry, &rect);
      SetPixels(bounds, rect);
      return kind;
    case 9:
      GetSpriteBounds(doc, entry, &rect, 1);
      SetPixels(bounds, rect);
      return kind;
    case 5: {
      uint16_t width = 0, height = 0;
      if (ReadPixelSize(doc, *entry, width, height)) {
        // Video sizes are already in pixels, so they skip SetPixels and keep their origin at zero.
        bounds.m_nXMax = width;
        bounds.m_nYMax = height;
      }
      return kind;
    }
    case 1:
    case 4:
    case 6:
      return kind;  // images, sounds and fonts have no bounds here
    default:
      return 0;
  }
}

/*
 * Answers what the FLA rebuild needs about one character or script record by looking up its
 * definition in the document's dictionary. KindOfCode is the single mapping from a definition's
 * tag code to its item name prefix and resource kind. CharacterItemName and CharacterPixelBounds
 * both go through it, and the bounds switch dispatches on the kind numbers it returns.
 */
#include "engine/export/character_facts.h"

#include <algorithm>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/as1/script_file.h"
#include "engine/document/bounds.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/actions.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_codes.h"

namespace {

const TagRecord* Definition(const CInputScript& doc, uint32_t id) {
  // Both the 0xFFFF limit and the dictionary's size are checked, so an id past either gives null
  // rather than an out-of-range read.
  if (id > 0xFFFF || id >= doc.m_vecDictionary.size()) return nullptr;
  return doc.m_vecDictionary[id];
}

struct NamedKind {
  const char* prefix;
  int kind;
};

// Any code not listed returns a null prefix and kind 0, which callers treat as no named kind.
NamedKind KindOfCode(uint16_t code) {
  switch (code) {
    case TagDefineShape: case TagDefineShape2: case TagDefineShape3: case TagDefineShape4:
      return {"shape", 2};
    case TagDefineBits: case TagDefineBitsLossless: case TagDefineBitsJPEG2: case TagDefineBitsJPEG3:
    case TagDefineBitsLossless2:
      return {"image", 1};
    case TagDefineButton: case TagDefineButton2:
      return {"button", 8};
    case TagDefineFont: case TagDefineFont2: case TagDefineFont3:
      return {"font", 6};
    case TagDefineText: case TagDefineText2: case TagDefineEditText:
      return {"text", 7};
    case TagDefineSound:
      return {"sound", 4};
    case TagDefineSprite:
      return {"sprite", 9};
    case TagDefineVideoStream:
      return {"video", 5};
    case TagDefineMorphShape: case TagDefineMorphShape2:
      return {"morph", 3};
    default:
      return {nullptr, 0};
  }
}

// Twips to pixels, truncated toward zero.
CharacterBounds Pixels(const RectRecord& rect) {
  CharacterBounds bounds;
  // Integer division truncates toward zero: 30 twips give 1 pixel and -30 give -1, so negative
  // edges also move toward zero.
  bounds.m_nXMin = rect.m_nXMin / 20;
  bounds.m_nXMax = rect.m_nXMax / 20;
  bounds.m_nYMin = rect.m_nYMin / 20;
  bounds.m_nYMax = rect.m_nYMax / 20;
  return bounds;
}

}  // namespace

int CharacterItemName(const CInputScript& doc, uint32_t id, std::string& name) {
  const TagRecord* entry = Definition(doc, id);
  if (!entry) return -1;
  const NamedKind named = KindOfCode(entry->Code());
  if (!named.prefix) return 0;
  // The prefix and the decimal id are joined as they are: a DefineShape at id 3 gives "shape3" and
  // kind 2.
  name = named.prefix + std::to_string(id);
  return named.kind;
}

int CharacterPixelBounds(const CInputScript& doc, uint32_t id, CharacterBounds& bounds) {
  // Bounds are cleared first, so every path that finds no bounds, including a missing definition,
  // leaves zeros.
  bounds = CharacterBounds{};
  const TagRecord* entry = Definition(doc, id);
  if (!entry) return -1;
  const int kind = KindOfCode(entry->Code()).kind;
  RectRecord rect;
  switch (kind) {
    case 2:
    case 7:
      if (ReadCharacterRect(doc, *entry, rect)) bounds = Pixels(rect);
      break;
    case 3: {
      RectRecord end;
      if (ReadCharacterRect(doc, *entry, rect) && ReadMorphEndRect(doc, *entry, end)) {
        // A morph takes the union of its start and end rectangles, and only when both can be read.
        rect.m_nXMin = std::min(rect.m_nXMin, end.m_nXMin);
        rect.m_nYMin = std::min(rect.m_nYMin, end.m_nYMin);
        rect.m_nXMax = std::max(rect.m_nXMax, end.m_nXMax);
        rect.m_nYMax = std::max(rect.m_nYMax, end.m_nYMax);
        bounds = Pixels(rect);
      }
      break;
    }
    case 8:
      if (GetButtonBounds(doc, entry, &rect)) bounds = Pixels(rect);
      break;
    case 9:
      if (GetSpriteBounds(doc, entry, &rect, 1)) bounds = Pixels(rect);
      break;
    case 5: {
      uint16_t width = 0, height = 0;
      if (ReadPixelSize(doc, *entry, width, height)) {
        bounds.m_nXMax = width;
        bounds.m_nYMax = height;
      }
      break;
    }
    default:
      break;  // images, fonts and sounds have no bounds here
  }
  return kind;
}

std::string RecordScriptText(const CInputScript& doc, uint32_t id, const TagRecord* record) {
  // A non-zero id hands over to ScriptText for that timeline or button; the record is used only
  // when id is 0.
  if (id != 0) return ScriptText(doc, id, 0);
  if (!record) return {};
  if (const auto* action = dynamic_cast<const DoActionTag*>(record)) return DecompileActions(action->m_Actions, 0);
  // A PlaceObject2Tag gives its clip events only when it carries clip actions.
  if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(record); place && place->m_nHasClipActions) {
    return ClipEventsText(place->m_ClipActions);
  }
  return {};
}

/*
 * Finds the other characters a character names, and from those, every character it depends on.
 * GetReferences dispatches on the record's type. Shapes and morph shapes give the bitmaps of their
 * bitmap fills, texts give their fonts, and HTML edit texts also give each font whose name matches
 * a face in their markup. Sprites give the characters they place and the sounds they start, and
 * buttons give their record characters and state sounds. CIdCollector keeps the ids in first-seen
 * order, without duplicates or zero. GetDependencies walks these lists depth first on an explicit
 * stack, emitting a character once its own list is exhausted.
 */
#include "engine/document/references.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"

namespace {

// Collects ids in order, each once.
class CIdCollector {
 public:
  explicit CIdCollector(References& out) : m_Out(out) {}
  void Add(uint32_t id) {
    // Zero and values above 16 bits name no character, and an id already seen is dropped. For
    // example, Add(5), Add(7), Add(5) leaves 5, 7.
    if (id == 0 || id > 0xFFFF || !m_setSeen.insert(static_cast<uint16_t>(id)).second) return;
    m_Out.m_vecIds.push_back(static_cast<uint16_t>(id));
  }
  // A bitmap fill names its bitmap; 65 535 is the id of no bitmap.
  void AddBitmap(uint8_t fillType, uint16_t bitmap) {
    // Only the four bitmap fill types, 0x40 to 0x43, carry a bitmap id. Solid and gradient fills
    // are skipped whatever m_nBitmapID holds.
    if (fillType >= FillRepeatingBitmap && fillType <= FillClippedBitmapHard && bitmap != 0xFFFF) Add(bitmap);
  }
  void AddFills(const std::vector<FillStyleRecord>& fills) {
    for (const FillStyleRecord& fill : fills) AddBitmap(fill.m_nType, fill.m_nBitmapID);
  }
  void AddLineFills(const std::vector<LineStyleRecord>& lines) {
    for (const LineStyleRecord& line : lines) {
      // m_Fill is empty for a line style without a fill style of its own, and such a line names
      // nothing.
      if (line.m_Fill) AddBitmap(line.m_Fill->m_nType, line.m_Fill->m_nBitmapID);
    }
  }
  void AddNewStyles(const std::vector<ShapeRecordItem>& records) {
    for (const ShapeRecordItem& item : records) {
      // Only style-change records can bring new fill and line styles partway through a shape; edge
      // records carry no ids.
      const auto* change = std::get_if<StyleChangeRecord>(&item);
      if (!change) continue;
      AddFills(change->m_vecFillStyles);
      AddLineFills(change->m_vecLineStyles);
    }
  }

 private:
  References& m_Out;
  std::unordered_set<uint16_t> m_setSeen;
};

void SpriteReferences(const CInputScript& doc, const TagRecord& sprite, CIdCollector& ids) {
  const CTimelineModel* timeline = GetSpriteTimeline(doc, sprite);
  // A sprite without a timeline model names nothing.
  if (!timeline) return;
  // Placements and started sounds, in tag order.
  std::vector<std::pair<uint32_t, uint16_t>> named;
  for (const DepthEvent& event : timeline->Events()) {
    // Removals, and events without kHasCharacter, name no character, so only placements that set a
    // character are counted.
    if (event.m_nKind == DepthEventKind::Remove || !(event.m_Facts.m_nFlags & DisplayEntry::kHasCharacter)) continue;
    named.emplace_back(event.m_nPosition, event.m_Facts.m_nCharacterID);
  }
  for (const FrameSpan& frame : timeline->Frames()) {
    for (uint32_t position : frame.m_vecStartSounds) {
      const TagRecord& tag = timeline->Tag(position);
      if (tag.Code() != TagStartSound) continue;  // StartSound2 names a class, not a character
      // A StartSound that parsed gives its sound id. One its reader refused is an UnknownTag, and
      // its first body word holds that same leading U16 id.
      if (const auto* start = dynamic_cast<const StartSoundTag*>(&tag)) {
        named.emplace_back(position, start->m_nSoundID);
      } else if (const auto* raw = dynamic_cast<const UnknownTag*>(&tag)) {
        named.emplace_back(position, static_cast<uint16_t>(raw->m_nFirstWord));
      }
    }
  }
  // Placements were gathered before sounds, so sorting by tag position restores tag order, and
  // stable_sort keeps the gathered order at equal positions. The collector then keeps each id at
  // its first position.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [position, id] : named) ids.Add(id);
}

void ButtonReferences(const CInputScript& doc, const TagRecord& button, CIdCollector& ids) {
  std::vector<ButtonRecordFacts> records;
  bool hasActions = false;
  ReadButtonFacts(doc, button, records, hasActions);
  // Each button record's character is named, in record order.
  for (const ButtonRecordFacts& record : records) ids.Add(record.m_nCharacterID);
  const DefineButtonSoundTag* sound = nullptr;
  // Either button type may hold a linked DefineButtonSound. Its per-state sound ids are added, and
  // Add drops the 0 of a state without a sound.
  if (const auto* first = dynamic_cast<const DefineButtonTag*>(&button)) sound = first->m_pSound;
  if (const auto* second = dynamic_cast<const DefineButton2Tag*>(&button)) sound = second->m_pSound;
  if (sound) {
    for (const ButtonSound& state : sound->m_aSounds) ids.Add(state.m_nSoundID);
  }
}

// A font's name as the player matches it: up to a stored NUL, without case.
std::string FontName(const TagRecord& record) {
  std::string name;
  if (const auto* font2 = dynamic_cast<const DefineFont2Tag*>(&record)) {
    name = font2->m_strName;
  } else if (const auto* font = dynamic_cast<const DefineFontTag*>(&record); font && font->m_pFontInfo) {
    name = font->m_pFontInfo->m_strName;
  }
  // find returns npos when there is no NUL, and min then keeps the whole string. For example,
  // "Arial" followed by a NUL and more bytes becomes "Arial", then "arial".
  name.resize(std::min(name.size(), name.find('\0')));
  // tolower needs a value in unsigned char range, and a plain char may be negative.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The font names the face attributes of an HTML text's <font> tags give (a face may list several, split by
// commas), lower case.
std::vector<std::string> HtmlFaces(std::string_view html) {
  std::vector<std::string> faces;
  // Scans each '<' ... '>' pair in turn; a '<' without a later '>' ends the scan.
  for (size_t open = html.find('<'); open != std::string_view::npos; open = html.find('<', open + 1)) {
    const size_t close = html.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string tag = Lower(html.substr(open + 1, close - open - 1));
    // Accepts only a tag named exactly font, followed by whitespace or nothing. So "/font" and
    // "fontx" are skipped.
    if (tag.compare(0, 4, "font") != 0 || (tag.size() > 4 && !std::isspace(static_cast<unsigned char>(tag[4])))) {
      continue;
    }
    // The search starts past the name, so tag[at - 1] always exists. Requiring whitespace before
    // "face" rejects attributes such as "typeface".
    for (size_t at = tag.find("face", 4); at != std::string::npos; at = tag.find("face", at + 4)) {
      if (!std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
      size_t value = tag.find_first_not_of(" \t\r\n", at + 4);
      // An occurrence not followed by '=', after optional whitespace, is not an attribute and is
      // skipped.
      if (value == std::string::npos || tag[value] != '=') continue;
      value = tag.find_first_not_of(" \t\r\n", value + 1);
      if (value == std::string::npos) break;
      size_t end;
      // A quoted value ends at the matching quote and an unquoted one at whitespace. An
      // unterminated value runs to the end of the tag.
      if (tag[value] == '"' || tag[value] == '\'') {
        end = tag.find(tag[value], value + 1);
        ++value;
      } else {
        end = tag.find_first_of(" \t\r\n", value);
      }
      if (end == std::string::npos) end = tag.size();
      std::string_view list = std::string_view(tag).substr(value, end - value);
      // Splits the value on commas and trims spaces. For example, face=" Arial, Verdana " gives
      // "arial" and "verdana". The break below means only the first face attribute with a value
      // counts in each tag.
      for (;;) {
        const size_t comma = list.find(',');
        std::string_view one = list.substr(0, comma);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty()) faces.emplace_back(one);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
      break;
    }
  }
  return faces;
}

// An HTML text draws with the fonts its markup names as well as its own: every face of the families it names
// (its own font's among them), whose bold and italic faces are fonts of their own.
void HtmlFontReferences(const CInputScript& doc, const DefineEditTextTag& edit, CIdCollector& ids) {
  std::vector<std::string> families = HtmlFaces(edit.m_strInitialText);
  // The field's own font name is added, so every font stored under that name is found, not only
  // m_nFontID.
  if (edit.m_bHasFont && doc.m_vecDictionary[edit.m_nFontID]) {
    if (std::string own = FontName(*doc.m_vecDictionary[edit.m_nFontID]); !own.empty()) families.push_back(own);
  }
  if (families.empty()) return;
  // id is 32-bit so the loop can pass 0xFFFF and end. Names compare in lower case, so a face
  // "Arial" matches a font stored as "ARIAL".
  for (uint32_t id = 1; id <= 0xFFFF; ++id) {
    const TagRecord* record = doc.m_vecDictionary[id];
    if (!record) continue;
    const uint16_t code = record->Code();
    // Only the three font-defining tags have a name to match.
    if (code != TagDefineFont && code != TagDefineFont2 && code != TagDefineFont3) continue;
    const std::string name = FontName(*record);
    if (!name.empty() && std::find(families.begin(), families.end(), name) != families.end()) ids.Add(id);
  }
}

}  // namespace

References GetReferences(const CInputScript& doc, const TagRecord& character) {
  References refs;
  CIdCollector ids(refs);
  if (const auto* shape = dynamic_cast<const DefineShapeTag*>(&character)) {
    ids.AddFills(shape->m_Shape.m_vecFillStyles);
    ids.AddNewStyles(shape->m_Shape.m_vecRecords);
  } else if (const auto* shape4 = dynamic_cast<const DefineShape4Tag*>(&character)) {
    // A DefineShape4 whose raw bytes did not parse has no parsed view and names nothing here.
    if (shape4->m_Shape) {
      ids.AddFills(shape4->m_Shape->m_vecFillStyles);
      ids.AddLineFills(shape4->m_Shape->m_vecLineStyles);
      ids.AddNewStyles(shape4->m_Shape->m_vecRecords);
    }
  } else if (const auto* morph = dynamic_cast<const DefineMorphShapeTag*>(&character)) {
    for (const MorphFillStyleRecord& fill : morph->m_vecFillStyles) ids.AddBitmap(fill.m_nType, fill.m_nBitmapID);
    for (const MorphLineStyleRecord& line : morph->m_vecLineStyles) {
      // Only a line style with the fill flag set carries a fill style to look at.
      if (line.m_bHasFillFlag) ids.AddBitmap(line.m_Fill.m_nType, line.m_Fill.m_nBitmapID);
    }
    ids.AddNewStyles(morph->m_StartEdges.m_vecRecords);
    ids.AddNewStyles(morph->m_EndEdges.m_vecRecords);
  } else if (const auto* text = dynamic_cast<const DefineTextTag*>(&character)) {
    for (const TextRecord& record : text->m_vecRecords) {
      if (record.HasFont()) ids.Add(record.m_nFontID);
    }
  } else if (const auto* edit = dynamic_cast<const DefineEditTextTag*>(&character)) {
    if (edit->m_bHasFont) ids.Add(edit->m_nFontID);
    if (edit->m_bHTML && edit->m_bHasText) HtmlFontReferences(doc, *edit, ids);
  } else if (character.Code() == TagDefineSprite) {
    SpriteReferences(doc, character, ids);
  } else if (character.Code() == TagDefineButton || character.Code() == TagDefineButton2) {
    ButtonReferences(doc, character, ids);
  }
  return refs;
}

std::vector<uint16_t> GetDependencies(const CInputScript& doc, uint16_t id, uint32_t maxDepth) {
  std::vector<uint16_t> order;
  const TagRecord* root = doc.m_vecDictionary[id];
  if (!root) return order;
  // One flag per possible 16-bit id. The root starts as seen, so a cycle back to it is not
  // followed and it is never listed.
  std::vector<bool> seen(65536);
  seen[id] = true;
  // The path being walked: each character with what it names and how far through that it is.
  struct Step {
    uint16_t m_nId;
    References m_Refs;
    size_t m_nNext = 0;
  };
  std::vector<Step> path;
  path.push_back({id, GetReferences(doc, *root)});
  while (!path.empty()) {
    Step& step = path.back();
    // When a step's list is exhausted its id is emitted. The root is not, because it is not its
    // own dependency.
    if (step.m_nNext == step.m_Refs.m_vecIds.size()) {
      if (path.size() > 1) order.push_back(step.m_nId);
      path.pop_back();
      continue;
    }
    // m_nNext is advanced before the push below, which may reallocate path and leave step
    // dangling.
    const uint16_t next = step.m_Refs.m_vecIds[step.m_nNext++];
    // An id is marked seen when first met, even without a dictionary entry, so it is never looked
    // up twice.
    if (seen[next]) continue;
    seen[next] = true;
    const TagRecord* record = doc.m_vecDictionary[next];
    if (!record) continue;
    // path.size() is the depth of next, with the root at depth 1. With maxDepth 0, the root's
    // direct references are listed but none is followed. With 1, their own references are listed
    // too but not followed.
    if (path.size() > maxDepth) {
      order.push_back(next);  // needed, but what it needs is not followed
      continue;
    }
    path.push_back({next, GetReferences(doc, *record)});
  }
  return order;
}

// The character items of the catalogue: images, sounds, shapes, morph shapes, fonts, texts, buttons, sprites,
// videos and the asset tags.
#include <algorithm>

#include "engine/document/catalogue.h"
#include "engine/document/bounds.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_names.h"
#include "engine/document/timeline.h"

namespace {

// Appends a default-constructed item to the list and returns it for filling in; every item kind is
// filed through here.
template <class T>
T& File(std::vector<CItemPtr<T>>& list) {
  list.emplace_back(new T);
  return *list.back();
}

void SetCommon(CInputScript& doc, CFlashItem& item, uint32_t id, uint16_t code, uint32_t offset, uint32_t size) {
  item.m_pDocument = doc.m_pOwner;
  item.m_nCharacterID = id;
  item.m_nTagCode = code;
  // A code beyond the name table gives an empty tag name rather than reading past the table.
  item.m_pszTagName = code < kTagTypeNameCount ? TagTypeNames[code] : "";
  item.m_nDataOffset = offset;
  item.m_nDataSize = size;
}

void SetBounds(CFlashItem& item, const RectRecord& rect) {
  item.m_nXmin = rect.m_nXMin;
  item.m_nXmax = rect.m_nXMax;
  item.m_nYmin = rect.m_nYMin;
  item.m_nYmax = rect.m_nYMax;
}

// Only the maximum corners are set, from the pixel size; the minima keep what the item had, and a
// failed read leaves the bounds untouched.
void SetPixelBounds(const CInputScript& doc, CFlashItem& item, const TagRecord& record) {
  uint16_t width = 0, height = 0;
  if (!ReadPixelSize(doc, record, width, height)) return;
  item.m_nXmax = width;
  item.m_nYmax = height;
}

void SetSound(CFlashSound& sound, const SoundFacts& facts) {
  sound.m_nFormat = facts.m_nFormat;
  sound.m_nSampleRate = facts.m_nSampleRate;
  sound.m_nSampleSize = facts.m_nSampleSize;
  sound.m_nSampleType = facts.m_nSampleType;
  sound.m_nSampleCount = facts.m_nSampleCount;
}

}  // namespace

void AddImageItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame) {
  CFlashImage& image = File(doc.m_Items.m_vecImages);
  SetCommon(doc, image, id, code, offset, size);
  image.m_nDefinedInFrame = frame;
  SetImageItemFacts(doc, image, record);
}

// Also called when the bitmap record is replaced, so a record that is no longer lossless has its
// old pixel size cleared to 0 here.
void SetImageItemFacts(const CInputScript& doc, CFlashImage& image, const TagRecord& record) {
  const uint16_t code = record.Code();
  if (code != TagDefineBitsLossless && code != TagDefineBitsLossless2) {
    image.m_nFormat = 1;  // JPEG; the bounds are measured when asked for
    image.m_nXmax = image.m_nYmax = 0;
    return;
  }
  // Option 0 gives format 0, option 1 gives 3, option 2 gives 2; any other option value falls back
  // to format 1.
  switch (doc.m_nImageExport) {
    case 0: image.m_nFormat = 0; break;
    case 1: image.m_nFormat = 3; break;
    case 2: image.m_nFormat = 2; break;
    default: image.m_nFormat = 1; break;
  }
  SetPixelBounds(doc, image, record);
}

void AddSoundItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame) {
  CFlashSound& sound = File(doc.m_Items.m_vecSounds);
  SetCommon(doc, sound, id, code, offset, size);
  sound.m_nDefinedInFrame = frame;
  SoundFacts facts;
  // A stream sound is filed at its first block but described by its head: the item takes the
  // head's name and, when the head at `offset` reads, the head's size in place of the 0 passed in,
  // along with its sample facts.
  if (code == TagSoundStreamBlock) {
    sound.m_pszTagName = "SoundStreamHead";
    sound.m_bStreamSound = 1;
    uint32_t headSize = 0;
    if (ReadStreamHeadFacts(doc, offset, facts, headSize)) {
      sound.m_nDataSize = headSize;
      SetSound(sound, facts);
    }
  } else if (ReadSoundFacts(doc, record, facts)) {
    SetSound(sound, facts);
  }
}

void AddShapeItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame) {
  CFlashShape& shape = File(doc.m_Items.m_vecShapes);
  SetCommon(doc, shape, id, code, offset, size);
  shape.m_nDefinedInFrame = frame;
  RectRecord bounds;
  if (ReadCharacterRect(doc, record, bounds)) SetBounds(shape, bounds);
}

void AddMorphItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame) {
  CFlashMorph& morph = File(doc.m_Items.m_vecMorphs);
  SetCommon(doc, morph, id, code, offset, size);
  morph.m_nDefinedInFrame = frame;
  RectRecord start, end;
  // The item's bounds are the union of the start and end rectangles: a start x range of -100 to
  // 200 and an end range of 50 to 300 give -100 to 300. Both rectangles must read, or the bounds
  // stay at their defaults.
  if (ReadCharacterRect(doc, record, start) && ReadMorphEndRect(doc, record, end)) {
    morph.m_nXmin = std::min(start.m_nXMin, end.m_nXMin);
    morph.m_nXmax = std::max(start.m_nXMax, end.m_nXMax);
    morph.m_nYmin = std::min(start.m_nYMin, end.m_nYMin);
    morph.m_nYmax = std::max(start.m_nYMax, end.m_nYMax);
  }
}

// The characters of a font's code table as UTF-8 (codes that are half of a surrogate pair are left out).
std::string CodeTableText(const std::vector<uint16_t>& codes) {
  std::string text;
  for (const uint16_t c : codes) {
    // Surrogate halves cannot be encoded alone, so they are dropped; each other code becomes one,
    // two or three UTF-8 bytes, e.g. 0xE9 gives 0xC3 0xA9.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

void AddFontItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                 const TagRecord& record, uint32_t frame) {
  CFlashFont& font = File(doc.m_Items.m_vecFonts);
  SetCommon(doc, font, id, code, offset, size);
  font.m_nDefinedInFrame = frame;
  // A DefineFont gets only the common fields and its frame; code tables and font facts come from
  // DefineFont2 and DefineFont3 alone.
  if (code != TagDefineFont2 && code != TagDefineFont3) return;
  // The characters the font has shapes for (a Shift-JIS font's codes are no characters by themselves).
  if (const auto* glyphs = dynamic_cast<const DefineFont2Tag*>(&record); glyphs != nullptr && !glyphs->m_bShiftJIS) {
    font.m_pszCodeTable = CodeTableText(glyphs->m_vecCodeTable);
  }
  FontFacts facts;
  if (!ReadFontFacts(doc, record, facts)) return;
  font.m_nFontID = facts.m_nFontID;
  font.m_pszFontName = facts.m_strName;
  // Flag 0x10 gives encoding 1 and takes precedence over 0x40, which gives 2; with neither the
  // encoding is 0.
  font.m_nEncoding = (facts.m_nFlags & 0x10) ? 1 : (facts.m_nFlags & 0x40) ? 2 : 0;
  font.m_nLanguageCode = facts.m_nLanguageCode;
  font.m_bItalic = (facts.m_nFlags & 0x02) ? 1 : 0;
  font.m_bBold = (facts.m_nFlags & 0x01) ? 1 : 0;
}

void AddTextItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                 const TagRecord& record, uint32_t frame) {
  CFlashText& text = File(doc.m_Items.m_vecTexts);
  SetCommon(doc, text, id, code, offset, size);
  text.m_nDefinedInFrame = frame;
  // DefineText and DefineText2 take their bounds and colour from the record itself; only
  // DefineEditText goes through ReadEditTextFacts.
  if (code != TagDefineEditText) {
    RectRecord bounds;
    if (ReadCharacterRect(doc, record, bounds)) SetBounds(text, bounds);
    // A static text's colour is the one its first text record that sets a colour gives.
    if (const auto* lines = dynamic_cast<const DefineTextTag*>(&record)) {
      for (const TextRecord& line : lines->m_vecRecords) {
        if (!line.HasColor()) continue;
        text.m_nColorR = line.m_Color.m_nRed;
        text.m_nColorG = line.m_Color.m_nGreen;
        text.m_nColorB = line.m_Color.m_nBlue;
        text.m_nColorA = line.m_Color.m_nAlpha;
        break;
      }
    }
    return;
  }
  EditTextFacts facts;
  if (!ReadEditTextFacts(doc, record, facts)) return;
  // Edit-text bounds, colour, text and font are set only when the facts read; otherwise the item
  // keeps its defaults.
  SetBounds(text, facts.m_Bounds);
  if (facts.m_bHasTextColor) {
    text.m_nColorR = facts.m_TextColor.m_nRed;
    text.m_nColorG = facts.m_TextColor.m_nGreen;
    text.m_nColorB = facts.m_TextColor.m_nBlue;
    text.m_nColorA = facts.m_TextColor.m_nAlpha;
  }
  if (facts.m_bHasText) text.m_pszText = facts.m_strInitialText;
  if (facts.m_bHasFont) {
    text.m_nFontID = facts.m_nFontID;
    // Only fonts defined before the text are known here.
    for (const auto& font : doc.m_Items.m_vecFonts) {
      if (font->m_nFontID == facts.m_nFontID) {
        text.m_pszFontName = font->m_pszFontName;
        break;
      }
    }
  }
}

void AddButtonItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                   const TagRecord& record, uint32_t frame) {
  CFlashButton& button = File(doc.m_Items.m_vecButtons);
  SetCommon(doc, button, id, code, offset, size);
  button.m_nDefinedInFrame = frame;
  RectRecord bounds;
  // The result is not checked: a button that places nothing keeps the empty bounds (65535 and
  // -65535) that GetButtonBounds leaves.
  GetButtonBounds(doc, &record, &bounds);
  SetBounds(button, bounds);
  std::vector<ButtonRecordFacts> records;
  bool hasActions = false;
  ReadButtonFacts(doc, record, records, hasActions);
  // A button with actions gets a script item owned by its own id; AddScriptItem reuses an existing
  // item of that owner rather than filing a second.
  if (hasActions) AddScriptItem(doc, id, 8, nullptr, nullptr);
}

void AddSpriteItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                   TagRecord& record, uint32_t frame) {
  CFlashSprite& sprite = File(doc.m_Items.m_vecSprites);
  SetCommon(doc, sprite, id, code, offset, size);
  sprite.m_nDefinedInFrame = frame;
  // Without a timeline model the sprite keeps frame count 0, no bounds and no sub-frames, but its
  // scripts are still looked for.
  if (const CTimelineModel* timeline = GetSpriteTimeline(doc, record)) {
    sprite.m_nFrameCount = timeline->FrameCount();
    // Bounds are measured only for a sprite with frames, over the characters placed before its
    // second ShowFrame, and the same rectangle is written back into the DefineSprite record.
    if (sprite.m_nFrameCount != 0) {
      RectRecord bounds;
      GetSpriteBounds(doc, &record, &bounds, 0);
      SetBounds(sprite, bounds);
      if (auto* defined = RecordAs<DefineSpriteTag>(record)) defined->m_Bounds = bounds;
    }
    // One frame item per sprite frame, indexed from 0 and built with the character kinds known at
    // the tag being read.
    for (uint32_t frameIndex = 0; frameIndex < timeline->FrameCount(); ++frameIndex) {
      sprite.m_vecSubFrames.push_back(MakeFrameItem(doc, *timeline, frameIndex));
    }
  }
  // The script item is owned by the sprite id and, as for buttons, is filed once per owner.
  if (HasScripts(doc, id)) AddScriptItem(doc, id, 9, nullptr, nullptr);
}

void AddVideoItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame) {
  CFlashVideo& video = File(doc.m_Items.m_vecVideos);
  SetCommon(doc, video, id, code, offset, size);
  video.m_nDefinedInFrame = frame;
  SetPixelBounds(doc, video, record);
}

// Labels get none of the common fields; only frame, owner, type and text are set.
void AddLabelItem(CInputScript& doc, uint32_t owner, const TagRecord& record, uint32_t frame) {
  CFlashLabel& label = File(doc.m_Items.m_vecLabels);
  label.m_nFrameIndex = frame;
  label.m_nOwnerID = owner;
  if (const auto* tag = dynamic_cast<const FrameLabelTag*>(&record)) {
    // A named anchor is type 1 and any other label 0; a record that is not a FrameLabelTag leaves
    // type and text at their defaults.
    label.m_nLabelType = tag->m_nNamedAnchor == 1 ? 1 : 0;
    label.m_pszLabelText = tag->m_strName;
  }
}

void AddOtherItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record) {
  const std::vector<AssetPair>* assets = nullptr;
  // Whichever of the two casts matches supplies the asset list; for any other record it stays null
  // and no name is set.
  if (const auto* exports = dynamic_cast<const ExportAssetsTag*>(&record)) assets = &exports->m_vecAssets;
  if (const auto* imports = dynamic_cast<const ImportAssetsTag*>(&record)) assets = &imports->m_vecAssets;
  // Only exports are de-duplicated: an export whose first character id matches that of an export
  // already filed is dropped, so two ExportAssets both starting with character 5 make one item.
  if (code == TagExportAssets && assets && !assets->empty()) {
    // A repeated export of the same first character makes no second item.
    const uint16_t first = assets->front().m_nCharacterID;
    for (const auto& other : doc.m_Items.m_vecOthers) {
      if (other->m_nTagCode != TagExportAssets) continue;
      // Earlier items are matched through the record pointer every item stores below, not through
      // their own fields.
      const auto* seen = dynamic_cast<const ExportAssetsTag*>(other->m_pTagRecord);
      if (seen && !seen->m_vecAssets.empty() && seen->m_vecAssets.front().m_nCharacterID == first) return;
    }
  }
  CFlashOther& item = File(doc.m_Items.m_vecOthers);
  SetCommon(doc, item, id, code, offset, size);
  item.m_pTagRecord = &record;
  // From here on frame items show the character as imported (IsImportedCharacter).
  if (code == TagImportAssets && id <= 0xFFFF) doc.Models().Imported(static_cast<uint16_t>(id));
  if (assets && !assets->empty()) item.m_pszAssetName = assets->front().m_strName;
}

// A linear search over the other list; since the id itself is returned, an id of 0 gives 0 whether
// or not it was found.
uint32_t IsImportedCharacter(const CInputScript& doc, uint32_t id) {
  for (const auto& other : doc.m_Items.m_vecOthers) {
    if (other->m_nTagCode == TagImportAssets && other->m_nCharacterID == id) return id;
  }
  return 0;
}

// Standalone SWF files of fonts, static texts and edit texts.
#include <algorithm>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/tag_codes.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/swf_export.h"

namespace {

constexpr int32_t kGlyphStage = 1600;  // twips, both ways
constexpr uint16_t kGlyphFrameRate = 0x0300;

// The text record that shows glyph `glyph` of the font: black, 750 twips high, 36 twips down.
TextRecord MakeFontTextRecord(uint16_t fontId, uint32_t glyph) {
  TextRecord record;
  record.m_nFlags = 0x80 | 0x08 | 0x04 | 0x02 | 0x01;  // a text record with font, colour and both offsets
  record.m_nFontID = fontId;
  record.m_Color = {0, 0, 0, 255};
  record.m_nXOffset = 0;
  record.m_nYOffset = 36;
  record.m_nTextHeight = 750;
  record.m_vecGlyphs.push_back({glyph, 0});
  return record;
}

// Where glyph texts get their ids: 1, 2, ... passing over the font's own id, so no id wraps or repeats it.
class CGlyphIds {
 public:
  explicit CGlyphIds(uint16_t fontId) : m_nFontID(fontId) {}
  // 0 once the ids are used up.
  uint16_t Next() {
    if (++m_nNext == m_nFontID) ++m_nNext;
    return m_nNext <= 0xFFFF ? static_cast<uint16_t>(m_nNext) : 0;
  }
  // How many glyph texts fit beside the font.
  static uint32_t Capacity(uint16_t fontId) { return fontId != 0 ? 0xFFFE : 0xFFFF; }

 private:
  uint16_t m_nFontID;
  uint32_t m_nNext = 0;
};

}  // namespace

ExportStatus ExportFontSwf(CInputScript& doc, const TagRecord& font) {
  size_t glyphs = 0;
  if (const auto* font1 = dynamic_cast<const DefineFontTag*>(&font)) {
    glyphs = font1->GlyphCount();
  } else if (const auto* font2 = dynamic_cast<const DefineFont2Tag*>(&font)) {
    glyphs = font2->GlyphCount();
  } else if (FontFacts facts; (font.Code() == TagDefineFont2 || font.Code() == TagDefineFont3) &&
                                 ReadFontFacts(doc, font, facts)) {
    // A font kept as its bytes is written back as it came. Each of its glyphs takes at least an offset and a code
    // (3 bytes) of the body: a count the body cannot hold gives no more glyph frames than the body could.
    glyphs = std::min<size_t>(facts.m_nGlyphCount, font.m_Header.m_nBodyLength / 3);
  } else {
    return font.Code() == TagDefineFont || font.Code() == TagDefineFont2 || font.Code() == TagDefineFont3
               ? ExportStatus::Unreadable
               : ExportStatus::NotExportable;
  }
  const uint16_t fontId = font.m_nCharacterID;
  const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(glyphs, CGlyphIds::Capacity(fontId)));
  CScratchMovie movie(doc, 0, StageRect(0, kGlyphStage, 0, kGlyphStage), kGlyphFrameRate,
                      static_cast<uint16_t>(frames));
  movie.AddBackground(true);
  movie.AddCharacter(font);
  auto assets = NewRecord<ExportAssetsTag>(TagExportAssets);
  assets->m_vecAssets.push_back({fontId, ""});
  movie.Add(assets);
  CGlyphIds ids(fontId);
  for (uint32_t i = 0; i < frames; ++i) {
    if (i > 0) {
      auto remove = NewRecord<RemoveObjectTag>(TagRemoveObject2);
      remove->m_nDepth = 1;
      movie.Add(remove);
    }
    auto text = NewRecord<DefineTextTag>(TagDefineText);
    text->m_nCharacterID = ids.Next();
    text->m_Bounds = StageRect(0, kGlyphStage, 0, kGlyphStage);
    text->m_Matrix.m_nTranslateY = 720;
    text->m_nGlyphBits = 32;
    text->m_nAdvanceBits = 1;
    text->m_vecRecords.push_back(MakeFontTextRecord(fontId, i));
    const uint16_t textId = text->m_nCharacterID;
    movie.Add(text);
    movie.Place(textId, 0, 0);
    movie.ShowFrame();
  }
  movie.End();
  return movie.Save(doc.MakeOutputFileName("font", fontId, "swf"));
}

ExportStatus ExportStaticTextSwf(CInputScript& doc, const TagRecord& text) {
  RectRecord bounds;
  if (!ReadCharacterRect(doc, text, bounds)) return ExportStatus::Unreadable;
  return ExportOneFrame(doc, text, bounds);
}

ExportStatus ExportEditTextSwf(CInputScript& doc, const TagRecord& text) {
  EditTextFacts facts;
  if (!ReadEditTextFacts(doc, text, facts)) return ExportStatus::Unreadable;
  bool border = false;
  if (const auto* edit = dynamic_cast<const DefineEditTextTag*>(&text)) border = edit->m_bBorder != 0;
  const RectRecord& frame = doc.m_MovieHeader.m_FrameSize;
  const int64_t halfHeight = (int64_t{frame.m_nYMax} - frame.m_nYMin) / 2;
  // A bordered field's stage is as wide as the field is high.
  const int64_t width = border ? int64_t{facts.m_Bounds.m_nYMax} - facts.m_Bounds.m_nYMin
                               : (int64_t{frame.m_nXMax} - frame.m_nXMin) / 2;
  OneFrameOptions options;
  // Players draw an edit text's colour without its alpha: the placement carries it, so the movie shows the text
  // as see-through as its colour says.
  if (facts.m_bHasTextColor && facts.m_TextColor.m_nAlpha != 255) {
    CxformRecord alpha;
    alpha.m_bHasMult = 1;
    alpha.m_nAlphaMult = (facts.m_TextColor.m_nAlpha * 256 + 127) / 255;
    options.color = alpha;
  }
  return ExportOneFrame(doc, text, StageRect(0, width, -halfHeight, 2 * halfHeight), options);
}

#include "engine/export/text_export.h"

#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/export/export_file.h"

namespace {

// The decoding of one static text, shared by the file export and the item's text.
struct CStaticTextDecoder {
  const CInputScript& doc;
  bool mark;
  bool lineEnds;
  bool toFile;  // the file export takes a record's font id whenever it is not 0; the item's text only with HasFont

  // Returns the final Shift-JIS flag; `stopped` when a record had no font.
  int Decode(const DefineTextTag& text, std::vector<uint8_t>& out, bool& stopped) const {
    uint16_t fontId = 0;
    const std::vector<uint16_t>* codes = nullptr;
    int shiftJis = 0;
    bool wantMark = mark;
    stopped = false;
    // A line ends where the next record moves down to another line (a Y offset of its own); records that only
    // move along the line, as a text laid out one glyph a record, continue it.
    bool lineOpen = false;
    int32_t lineY = 0;
    for (const TextRecord& record : text.m_vecRecords) {
      if (lineEnds && lineOpen && record.HasYOffset() && record.m_nYOffset != lineY) {
        WriteTextLineEnd(shiftJis, out);
        lineOpen = false;
      }
      if (record.HasYOffset()) lineY = record.m_nYOffset;
      if (record.m_nFontID != 0 && (toFile || record.HasFont())) fontId = record.m_nFontID;
      const TagRecord* font = fontId != 0 && fontId < doc.m_vecDictionary.size() ? doc.m_vecDictionary[fontId] : nullptr;
      if (font == nullptr) {
        stopped = true;
        if (lineEnds && lineOpen) WriteTextLineEnd(shiftJis, out);
        return 0;
      }
      if (font->Code() == 10) {
        const auto* glyphFont = dynamic_cast<const DefineFontTag*>(font);
        if (glyphFont == nullptr || glyphFont->m_pFontInfo == nullptr) continue;  // no code table: no characters
        codes = &glyphFont->m_pFontInfo->m_vecCodeTable;
        shiftJis = glyphFont->m_pFontInfo->ShiftJIS() ? 1 : 0;
      } else if (const auto* font2 = dynamic_cast<const DefineFont2Tag*>(font)) {
        codes = &font2->m_vecCodeTable;
        shiftJis = font2->m_bShiftJIS ? 1 : 0;
      }
      if (shiftJis == 0 && wantMark) {
        out.insert(out.end(), {0xFF, 0xFE});
        wantMark = false;
      }
      for (const GlyphEntry& glyph : record.m_vecGlyphs) {
        if (codes != nullptr && glyph.m_nGlyphIndex < codes->size()) WriteTextChar((*codes)[glyph.m_nGlyphIndex], out, shiftJis);
      }
      lineOpen = true;
    }
    if (lineEnds && lineOpen) WriteTextLineEnd(shiftJis, out);
    if (lineEnds) WriteTextLineEnd(shiftJis, out);
    return shiftJis;
  }
};

}  // namespace

void WriteTextChar(uint16_t code, std::vector<uint8_t>& out, int shiftJis) {
  if (shiftJis == 1) {
    if (code > 0xFF) out.push_back(static_cast<uint8_t>(code >> 8));
    out.push_back(static_cast<uint8_t>(code));
    return;
  }
  out.push_back(static_cast<uint8_t>(code));
  out.push_back(static_cast<uint8_t>(code >> 8));
}

void WriteTextLineEnd(int shiftJis, std::vector<uint8_t>& out) {
  if (shiftJis == 0) out.insert(out.end(), {0x0D, 0x00, 0x0A, 0x00});
  else if (shiftJis == 1) out.insert(out.end(), {0x0D, 0x0A});
}

int WriteStaticText(const CInputScript& doc, const DefineTextTag& text, bool mark, std::vector<uint8_t>& out) {
  bool stopped = false;
  return CStaticTextDecoder{doc, mark, true, true}.Decode(text, out, stopped);
}

int GetStaticTextToTemp(const CInputScript& doc, const DefineTextTag& text, std::vector<uint8_t>& out, bool mark,
                        bool lineEnds) {
  out.clear();
  bool stopped = false;
  const int shiftJis = CStaticTextDecoder{doc, mark, lineEnds, false}.Decode(text, out, stopped);
  if (stopped) out.clear();
  return shiftJis;
}

ExportStatus ExportStaticTextTxt(CInputScript& doc, const DefineTextTag& text) {
  std::vector<uint8_t> bytes;
  WriteStaticText(doc, text, true, bytes);
  return WriteExportFile(doc, bytes);
}

ExportStatus ExportEditTextTxt(CInputScript& doc, const DefineEditTextTag& text) {
  if (!text.m_bHasText) return WriteExportFile(doc, std::vector<uint8_t>{' '});
  // The text up to its terminating zero, without it.
  const std::string& initial = text.m_strInitialText;
  const size_t end = initial.find('\0');
  const std::string_view bytes(initial.data(), end == std::string::npos ? initial.size() : end);
  return WriteExportFile(doc, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Font and static-text records: DefineFont, DefineFont2/3, DefineFontInfo/2, DefineFontAlignZones,
// DefineText and DefineText2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/shapes.h"
#include "engine/document/records/tag_record.h"
#include "engine/document/tag_codecs.h"

struct DefineFontInfoTag;
struct DefineFontAlignZonesTag;

// DefineFont: glyph shapes behind a table of 16-bit offsets.
struct DefineFontTag : TagRecord {
  std::vector<uint32_t> m_vecOffsets;  // as read; the writer computes its own from the glyphs it writes
  std::vector<ShapeRecord> m_vecGlyphs;
  DefineFontInfoTag* m_pFontInfo = nullptr;  // the font's DefineFontInfo, when one follows it

  size_t GlyphCount() const { return m_vecGlyphs.size(); }
};

struct KerningRecord {
  uint16_t m_nCode1 = 0;
  uint16_t m_nCode2 = 0;
  int16_t m_nAdjustment = 0;
};

// DefineFont2 and DefineFont3.
struct DefineFont2Tag : TagRecord {
  uint8_t m_bHasLayout = 0;
  uint8_t m_bShiftJIS = 0;
  uint8_t m_bSmallText = 0;
  uint8_t m_bANSI = 0;
  uint8_t m_bWideOffsets = 0;  // as read; the writer widens the offsets when the glyphs need it
  uint8_t m_bWideCodes = 0;
  uint8_t m_bItalic = 0;
  uint8_t m_bBold = 0;
  uint8_t m_nLanguageCode = 0;
  std::string m_strName;  // the name bytes as stored (a stored NUL stays part of it)
  std::vector<uint32_t> m_vecOffsets;  // as read
  uint32_t m_nCodeTableOffset = 0;     // as read
  // A font without glyphs may end before its code-table offset.
  bool m_bHasCodeTableOffset = true;
  std::vector<ShapeRecord> m_vecGlyphs;
  std::vector<uint16_t> m_vecCodeTable;
  // Layout.
  uint16_t m_nAscent = 0;
  uint16_t m_nDescent = 0;
  int16_t m_nLeading = 0;
  std::vector<int16_t> m_vecAdvances;
  std::vector<RectRecord> m_vecBounds;
  std::vector<KerningRecord> m_vecKerning;
  DefineFontAlignZonesTag* m_pAlignZones = nullptr;  // DefineFont3 only

  size_t GlyphCount() const { return m_vecGlyphs.size(); }
};

// DefineFontInfo and DefineFontInfo2.
struct DefineFontInfoTag : TagRecord {
  uint16_t m_nGlyphCount = 0;  // the font's, when the dictionary holds it; else the code table's length
  std::string m_strName;
  uint8_t m_nFlags = 0;  // reserved (2 bits), SmallText, ShiftJIS, ANSI, Italic, Bold, WideCodes
  uint8_t m_nLanguageCode = 0;  // DefineFontInfo2
  std::vector<uint16_t> m_vecCodeTable;

  bool SmallText() const { return (m_nFlags & 0x20) != 0; }
  bool ShiftJIS() const { return (m_nFlags & 0x10) != 0; }
  bool ANSI() const { return (m_nFlags & 0x08) != 0; }
  bool Italic() const { return (m_nFlags & 0x04) != 0; }
  bool Bold() const { return (m_nFlags & 0x02) != 0; }
  bool WideCodes() const { return (m_nFlags & 0x01) != 0; }
};

struct ZoneData {
  uint16_t m_nAlignmentCoordinate = 0;  // half-precision floats, as stored
  uint16_t m_nRange = 0;
};

struct ZoneRecord {
  std::vector<ZoneData> m_vecZoneData;
  uint8_t m_nMask = 0;  // reserved bits, ZoneMaskY, ZoneMaskX, as read
};

// DefineFontAlignZones: one zone record per glyph of its DefineFont3. One that does not match its font is kept
// as its bytes.
struct DefineFontAlignZonesTag : TagRecord {
  uint16_t m_nGlyphCount = 0;
  uint8_t m_nCsmTableHint = 0;  // the whole byte: hint (2 bits) and reserved bits
  std::vector<ZoneRecord> m_vecZones;
};

struct GlyphEntry {
  uint32_t m_nGlyphIndex = 0;
  int32_t m_nAdvance = 0;
};

// TEXTRECORD.
struct TextRecord {
  uint8_t m_nFlags = 0;  // type, reserved style bits, HasFont, HasColor, HasYOffset, HasXOffset, as read
  uint16_t m_nFontID = 0;
  RgbaRecord m_Color;
  int16_t m_nXOffset = 0;
  int16_t m_nYOffset = 0;
  uint16_t m_nTextHeight = 0;
  std::vector<GlyphEntry> m_vecGlyphs;

  bool HasFont() const { return (m_nFlags & 0x08) != 0; }
  bool HasColor() const { return (m_nFlags & 0x04) != 0; }
  bool HasYOffset() const { return (m_nFlags & 0x02) != 0; }
  bool HasXOffset() const { return (m_nFlags & 0x01) != 0; }
};

// DefineText and DefineText2.
struct DefineTextTag : TagRecord {
  RectRecord m_Bounds;
  MatrixRecord m_Matrix;
  uint8_t m_nGlyphBits = 0;
  uint8_t m_nAdvanceBits = 0;
  std::vector<TextRecord> m_vecRecords;
};

// DefineFont, DefineFont2 and DefineFont3 (their file registers them; RegisterFontTextCodecs calls it).
void RegisterGlyphFontCodecs(CTagCodecTable& table);

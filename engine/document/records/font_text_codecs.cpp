// DefineFontInfo/2, DefineFontAlignZones, DefineText/2: readers, writers and dumps, and the registration of
// the font and static-text family.
#include <string>
#include <utility>

#include "engine/document/bitstream.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/fonts.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// --- DefineFontInfo, DefineFontInfo2 ---------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineFontInfo(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  auto info = std::make_unique<DefineFontInfoTag>();
  info->m_nCharacterID = in.ReadU16();
  const uint8_t nameLength = in.ReadU8();
  if (nameLength > 0) info->m_strName = in.ReadString(nameLength);
  info->m_nFlags = in.ReadU8();
  // Only DefineFontInfo2 carries the language byte.
  if (header.m_nTagCode == TagDefineFontInfo2) info->m_nLanguageCode = in.ReadU8();
  if (in.Overrun()) return nullptr;
  // The code table fills the rest of the body, whatever font it belongs to; an odd byte after a table of
  // 16-bit codes stays with the tag.
  const size_t count = in.Remaining() / (info->WideCodes() ? 2 : 1);
  info->m_vecCodeTable.resize(count);
  for (uint16_t& entry : info->m_vecCodeTable) entry = info->WideCodes() ? in.ReadU16() : in.ReadU8();
  // Looks up a DefineFont recorded earlier under the same id. A DefineFont2 or DefineFont3 is not
  // matched here.
  const auto* font = FindCharacter<DefineFontTag>(std::as_const(doc), info->m_nCharacterID);
  info->m_nGlyphCount = static_cast<uint16_t>(font ? font->GlyphCount() : count);
  return info;
}

// The glyph count is not written. Only the code table as stored follows the flags.
void WriteDefineFontInfo(CInputScript&, const DefineFontInfoTag& info, CBitstream& out) {
  out.PutWord(info.m_nCharacterID);
  const size_t nameLength = std::min<size_t>(info.m_strName.size(), 255);
  out.PutByte(static_cast<uint8_t>(nameLength));
  out.WriteBytes(info.m_strName.data(), nameLength);
  out.PutByte(info.m_nFlags);
  if (info.Code() == TagDefineFontInfo2) out.PutByte(info.m_nLanguageCode);
  for (uint16_t entry : info.m_vecCodeTable) {
    if (info.WideCodes()) {
      out.PutWord(entry);
    } else {
      out.PutByte(static_cast<uint8_t>(entry));
    }
  }
}

void DumpDefineFontInfo(const DefineFontInfoTag& info, CRecordDump& dump) {
  dump.Field("fontId", int64_t{info.m_nCharacterID});
  dump.Field("name", info.m_strName);
  dump.Field("flags", int64_t{info.m_nFlags});
  if (info.Code() == TagDefineFontInfo2) dump.Field("language", int64_t{info.m_nLanguageCode});
  // Codes are joined by single spaces, and an empty table gives an empty field.
  std::string codes;
  for (uint16_t entry : info.m_vecCodeTable) {
    if (!codes.empty()) codes += ' ';
    codes += std::to_string(entry);
  }
  dump.Field("codeTable", codes);
}

// --- DefineFontAlignZones --------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineFontAlignZones(CInputScript& doc, CBitstream& in, const TagHeader&) {
  auto zones = std::make_unique<DefineFontAlignZonesTag>();
  zones->m_nCharacterID = in.ReadU16();
  zones->m_nCsmTableHint = in.ReadU8();
  // Zones only mean something beside their DefineFont3, one for each of its glyphs; a table that matches no
  // font, or not the body, is kept as its bytes.
  const auto* font = FindCharacter<DefineFont2Tag>(std::as_const(doc), zones->m_nCharacterID);
  if (in.Overrun() || !font || font->Code() != TagDefineFont3) return nullptr;
  // The zone count comes from the font's glyphs. The body does not store it.
  zones->m_nGlyphCount = static_cast<uint16_t>(font->GlyphCount());
  // Each zone takes at least its count byte and mask byte, so 2 bytes per glyph must remain.
  if (zones->m_nGlyphCount * size_t{2} > in.Remaining()) return nullptr;
  zones->m_vecZones.resize(zones->m_nGlyphCount);
  for (ZoneRecord& zone : zones->m_vecZones) {
    const uint8_t count = in.ReadU8();
    // A zone holds `count` entries of 4 bytes each, plus its mask byte.
    if (size_t{count} * 4 + 1 > in.Remaining()) return nullptr;
    zone.m_vecZoneData.resize(count);
    for (ZoneData& data : zone.m_vecZoneData) {
      data.m_nAlignmentCoordinate = in.ReadU16();
      data.m_nRange = in.ReadU16();
    }
    zone.m_nMask = in.ReadU8();
  }
  // The zones must use up the body exactly. Trailing bytes fail the read, just as a short body
  // does.
  if (in.Overrun() || in.Remaining() != 0) return nullptr;
  return zones;
}

// One zone is written for each stored zone. The count byte comes from each zone's data size.
void WriteDefineFontAlignZones(CInputScript&, const DefineFontAlignZonesTag& zones, CBitstream& out) {
  out.PutWord(zones.m_nCharacterID);
  out.PutByte(zones.m_nCsmTableHint);
  for (const ZoneRecord& zone : zones.m_vecZones) {
    out.PutByte(static_cast<uint8_t>(zone.m_vecZoneData.size()));
    for (const ZoneData& data : zone.m_vecZoneData) {
      out.PutWord(data.m_nAlignmentCoordinate);
      out.PutWord(data.m_nRange);
    }
    out.PutByte(zone.m_nMask);
  }
}

void DumpDefineFontAlignZones(const DefineFontAlignZonesTag& zones, CRecordDump& dump) {
  dump.Field("fontId", int64_t{zones.m_nCharacterID});
  dump.Field("csmTableHint", int64_t{zones.m_nCsmTableHint});
  for (const ZoneRecord& zone : zones.m_vecZones) {
    dump.Begin("zone");
    for (const ZoneData& data : zone.m_vecZoneData) {
      dump.Field("alignmentCoordinate", int64_t{data.m_nAlignmentCoordinate});
      dump.Field("range", int64_t{data.m_nRange});
    }
    dump.Field("mask", int64_t{zone.m_nMask});
    dump.End();
  }
}

// --- DefineText, DefineText2 -----------------------------------------------------------------------------------
void ReadTextRecord(CInputScript& doc, CBitstream& in, bool alpha, TextRecord& text) {
  // The fields follow the flags byte in a fixed order: font id, colour, x offset, y offset, then
  // text height, which appears only with a font.
  text.m_nFlags = in.ReadU8();
  if (text.HasFont()) text.m_nFontID = in.ReadU16();
  if (text.HasColor()) {
    // Colours carry alpha only in DefineText2.
    if (alpha) {
      ReadRgba(in, text.m_Color);
    } else {
      ReadRgb(in, text.m_Color);
    }
  }
  if (text.HasXOffset()) text.m_nXOffset = static_cast<int16_t>(in.ReadU16());
  if (text.HasYOffset()) text.m_nYOffset = static_cast<int16_t>(in.ReadU16());
  if (text.HasFont()) text.m_nTextHeight = in.ReadU16();
  // Glyph entries are bit-packed with the widths on `doc`, which ReadDefineText sets before it
  // reads any record.
  const uint8_t count = in.ReadU8();
  text.m_vecGlyphs.resize(count);
  for (GlyphEntry& glyph : text.m_vecGlyphs) {
    glyph.m_nGlyphIndex = in.ReadUBits(doc.m_nGlyphBits);
    glyph.m_nAdvance = in.ReadSBits(doc.m_nAdvanceBits);
  }
  // Each record ends on a byte boundary, so the next flags byte or the terminator starts on one.
  in.Align();
}

void WriteTextRecord(CInputScript& doc, CBitstream& out, bool alpha, const TextRecord& text) {
  out.PutByte(text.m_nFlags);
  if (text.HasFont()) out.PutWord(text.m_nFontID);
  if (text.HasColor()) {
    if (alpha) {
      WriteRgba(out, text.m_Color);
    } else {
      WriteRgb(out, text.m_Color);
    }
  }
  if (text.HasXOffset()) out.PutWord(static_cast<uint16_t>(text.m_nXOffset));
  if (text.HasYOffset()) out.PutWord(static_cast<uint16_t>(text.m_nYOffset));
  if (text.HasFont()) out.PutWord(text.m_nTextHeight);
  // A record with more than 255 glyphs has only its first 255 written, to match the single count
  // byte.
  const size_t count = std::min<size_t>(text.m_vecGlyphs.size(), 255);
  out.PutByte(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) {
    out.WriteUBits(text.m_vecGlyphs[i].m_nGlyphIndex, doc.m_nGlyphBits);
    out.WriteSBits(text.m_vecGlyphs[i].m_nAdvance, doc.m_nAdvanceBits);
  }
  out.Align();
}

std::unique_ptr<TagRecord> ReadDefineText(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  // DefineText2 differs only in storing colours with alpha.
  const bool alpha = header.m_nTagCode == TagDefineText2;
  auto text = std::make_unique<DefineTextTag>();
  text->m_nCharacterID = in.ReadU16();
  ReadRect(in, text->m_Bounds);
  ReadMatrix(in, text->m_Matrix);
  text->m_nGlyphBits = in.ReadU8();
  text->m_nAdvanceBits = in.ReadU8();
  // The widths are kept on `doc` for ReadTextRecord, and they stay there after this tag.
  doc.m_nGlyphBits = text->m_nGlyphBits;
  doc.m_nAdvanceBits = text->m_nAdvanceBits;
  // Text records up to the 0 byte; a body that ends before it was cut short.
  while (!in.Overrun()) {
    // A body that runs out with no 0 byte is marked overrun. The text read so far is still
    // returned.
    if (in.Remaining() == 0) {
      in.MarkOverrun();
      break;
    }
    // A nonzero byte here is the flags byte of another record. The 0 byte ends the list and is
    // consumed.
    if (in.GetByte() == 0) {
      in.ReadU8();
      break;
    }
    ReadTextRecord(doc, in, alpha, text->m_vecRecords.emplace_back());
  }
  return text;
}

void WriteDefineText(CInputScript& doc, const DefineTextTag& text, CBitstream& out) {
  const bool alpha = text.Code() == TagDefineText2;
  out.PutWord(text.m_nCharacterID);
  WriteRect(out, text.m_Bounds);
  WriteMatrix(out, text.m_Matrix);
  out.PutByte(text.m_nGlyphBits);
  out.PutByte(text.m_nAdvanceBits);
  // Set before the records, as in the reader, because WriteTextRecord packs glyphs with these
  // widths.
  doc.m_nGlyphBits = text.m_nGlyphBits;
  doc.m_nAdvanceBits = text.m_nAdvanceBits;
  for (const TextRecord& r : text.m_vecRecords) WriteTextRecord(doc, out, alpha, r);
  // The terminator that ReadDefineText stops on.
  out.PutByte(0);
}

void DumpDefineText(const DefineTextTag& text, CRecordDump& dump) {
  const bool alpha = text.Code() == TagDefineText2;
  dump.Field("id", int64_t{text.m_nCharacterID});
  DumpRect(dump, "bounds", text.m_Bounds);
  DumpMatrix(dump, "matrix", text.m_Matrix);
  for (const TextRecord& r : text.m_vecRecords) {
    dump.Begin("textRecord");
    dump.Field("flags", int64_t{r.m_nFlags});
    if (r.HasFont()) {
      dump.Field("fontId", int64_t{r.m_nFontID});
      dump.Field("textHeight", int64_t{r.m_nTextHeight});
    }
    // The alpha flag tells the dump whether the colour's alpha is part of the record.
    if (r.HasColor()) DumpRgba(dump, "color", r.m_Color, alpha);
    if (r.HasXOffset()) dump.Field("xOffset", int64_t{r.m_nXOffset});
    if (r.HasYOffset()) dump.Field("yOffset", int64_t{r.m_nYOffset});
    std::string glyphs;
    for (const GlyphEntry& glyph : r.m_vecGlyphs) {
      if (!glyphs.empty()) glyphs += ' ';
      // Each glyph appears as index:advance, separated by spaces.
      glyphs += std::to_string(glyph.m_nGlyphIndex) + ':' + std::to_string(glyph.m_nAdvance);
    }
    dump.Field("glyphs", glyphs);
    dump.End();
  }
}

}  // namespace

// Fonts with glyphs are registered first. DefineFontInfo and DefineFontInfo2, and DefineText and
// DefineText2, each share one reader, writer and dump, keyed by tag code.
void RegisterFontTextCodecs(CTagCodecTable& table) {
  RegisterGlyphFontCodecs(table);
  table[TagDefineFontInfo] = TypedCodec<WriteDefineFontInfo, DumpDefineFontInfo>(ReadDefineFontInfo);
  table[TagDefineFontInfo2] = TypedCodec<WriteDefineFontInfo, DumpDefineFontInfo>(ReadDefineFontInfo);
  table[TagDefineFontAlignZones] =
      TypedCodec<WriteDefineFontAlignZones, DumpDefineFontAlignZones>(ReadDefineFontAlignZones);
  table[TagDefineText] = TypedCodec<WriteDefineText, DumpDefineText>(ReadDefineText);
  table[TagDefineText2] = TypedCodec<WriteDefineText, DumpDefineText>(ReadDefineText);
}

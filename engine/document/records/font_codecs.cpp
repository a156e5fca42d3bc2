// DefineFont, DefineFont2 and DefineFont3: readers, writers and dumps. Glyphs are read where their offsets
// point; the writers lay them out one after the other and compute the offsets from what they wrote.
#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/fonts.h"
#include "engine/document/tag_codes.h"

namespace {

// Numbers on one dump line.
std::string JoinNumbers(const auto& values) {
  std::string text;
  for (const auto& v : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(v);
  }
  return text;
}

// Reads the glyphs where their offsets point. Each one's slot ends at the next offset above its own (or at
// `glyphEnd`); a glyph that reaches the end of its slot without an end record ends there. Returns where the
// glyph read furthest ended.
size_t ReadGlyphs(CInputScript& doc, CBitstream& in, uint16_t code, size_t tableStart,
                  const std::vector<uint32_t>& offsets, size_t glyphEnd, std::vector<ShapeRecord>& glyphs) {
  // The sorted copy finds where each glyph's slot ends, at the smallest offset strictly above its
  // own. With offsets {4, 10, 4}, glyphs 0 and 2 both read the slot 4..10, and glyph 1 reads from
  // 10 to `glyphEnd`.
  std::vector<uint32_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  // Sized to the offset count, so glyph i always matches offset i, even if the loop stops early
  // and leaves later entries default.
  glyphs.resize(offsets.size());
  // Starting at the current position means a font with no offsets reports the end of its offset
  // table.
  size_t end = in.BytePosition();
  // Overruns raised inside a glyph are cleared below, so the loop stops on the overrun marked for
  // an offset outside the glyph area, or on one already set on entry.
  for (size_t i = 0; i < offsets.size() && !in.Overrun(); ++i) {
    // Widened to 64 bits so a 32-bit offset added to the table start cannot wrap.
    const uint64_t at = uint64_t{tableStart} + offsets[i];
    // An offset at or past the glyph area cannot start a glyph. The overrun is left set, and both
    // font readers return null when they see it.
    if (at >= glyphEnd) {
      in.MarkOverrun();
      break;
    }
    // upper_bound skips every entry equal to this offset, so duplicate offsets never make an empty
    // slot.
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), offsets[i]);
    // The next offset is also capped at `glyphEnd`, so a slot never reaches into what follows the
    // glyphs.
    const size_t slotEnd =
        next == sorted.end() ? glyphEnd : static_cast<size_t>(std::min<uint64_t>(glyphEnd, tableStart + *next));
    // Holds this glyph's reads to its slot, so a shape without an end record overruns at the
    // slot's end rather than reading its neighbour.
    CReadLimit limit(in, slotEnd);
    in.SetBytePosition(static_cast<size_t>(at));
    ReadShape(doc, in, code, glyphs[i]);
    // An overrun here means the slot ended before the end record. Clearing it lets the remaining
    // glyphs read, and the flag keeps the fact on the glyph.
    if (in.Overrun()) {
      in.ClearOverrun();
      glyphs[i].m_bEndRecordMissing = true;
    }
    // Capped at the slot end, because the position after an overrun may lie past it. Slots 4..10
    // and 10..30 give 30.
    end = std::max(end, std::min(in.BytePosition(), slotEnd));
  }
  return end;
}

// Writes the glyphs one after the other into `glyphs` and returns each one's start.
std::vector<size_t> WriteGlyphs(CInputScript& doc, uint16_t code, const std::vector<ShapeRecord>& shapes,
                                CBitstream& glyphs) {
  // Each start is measured from the beginning of `glyphs`, not of the tag. The callers add the
  // size of the offset table in front.
  std::vector<size_t> starts;
  starts.reserve(shapes.size());
  for (const ShapeRecord& shape : shapes) {
    starts.push_back(glyphs.BytePosition());
    WriteShape(doc, glyphs, code, shape);
  }
  return starts;
}

void DumpGlyphs(CRecordDump& dump, const std::vector<ShapeRecord>& glyphs) {
  for (const ShapeRecord& glyph : glyphs) DumpShape(dump, "glyph", glyph, false);
}

// --- DefineFont ------------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineFont(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  // A first offset of 6 gives 3 table entries, since the first glyph begins right after the table.
  auto font = std::make_unique<DefineFontTag>();
  font->m_nCharacterID = in.ReadU16();
  // An id followed by fewer than two bytes yields a font with no offsets and no glyphs.
  if (in.Overrun() || in.Remaining() < 2) return font;  // no glyphs
  // DefineFont offsets count from here, the byte after the character id.
  const size_t tableStart = in.BytePosition();
  // The first offset is looked at without being consumed, and it also gives the table's length. A
  // first offset below 2 gives no entries.
  const size_t count = in.GetWord() / 2u;
  // A table longer than what is left of the body fails the read.
  if (count * 2 > in.Remaining()) return nullptr;
  font->m_vecOffsets.resize(count);
  for (uint32_t& offset : font->m_vecOffsets) offset = in.ReadU16();
  // Glyph slots may run up to the end of the body.
  const size_t end =
      ReadGlyphs(doc, in, header.m_nTagCode, tableStart, font->m_vecOffsets, in.ReadLimit(), font->m_vecGlyphs);
  // The overrun left by ReadGlyphs means some offset pointed outside the body.
  if (in.Overrun()) return nullptr;
  // Bytes after the furthest glyph stay unread.
  in.SetBytePosition(end);
  return font;
}

void WriteDefineFont(CInputScript& doc, const DefineFontTag& font, CBitstream& out) {
  out.PutWord(font.m_nCharacterID);
  // The glyphs go into their own stream first, so their starts are known before the offsets in
  // front of them are written.
  CBitstream glyphs;
  const std::vector<size_t> starts = WriteGlyphs(doc, font.Code(), font.m_vecGlyphs, glyphs);
  // Three glyphs of 5, 7 and 4 bytes give starts 0, 5 and 12, a table of 6 bytes, and offsets 6,
  // 11 and 18. With no glyphs only the id is written, which is what the reader's no-glyph path
  // expects.
  const size_t table = starts.size() * 2;
  for (size_t start : starts) out.PutWord(static_cast<uint16_t>(table + start));
  out.WriteBytes(glyphs.Written());
}

void DumpDefineFont(const DefineFontTag& font, CRecordDump& dump) {
  dump.Field("id", int64_t{font.m_nCharacterID});
  dump.Field("glyphCount", static_cast<int64_t>(font.m_vecGlyphs.size()));
  DumpGlyphs(dump, font.m_vecGlyphs);
}

// --- DefineFont2, DefineFont3 ----------------------------------------------------------------------------------
bool WideCodeTable(const DefineFont2Tag& font) { return font.Code() == TagDefineFont3 || font.m_bWideCodes; }

std::unique_ptr<TagRecord> ReadDefineFont2(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  // The tag code picks the shape codec for the glyphs and, for DefineFont3, the width of the code
  // table.
  const uint16_t code = header.m_nTagCode;
  auto font = std::make_unique<DefineFont2Tag>();
  font->m_Header = header;  // the code decides the width of the code table
  font->m_nCharacterID = in.ReadU16();
  const uint8_t flags = in.ReadU8();
  font->m_bHasLayout = (flags >> 7) & 1;
  font->m_bShiftJIS = (flags >> 6) & 1;
  font->m_bSmallText = (flags >> 5) & 1;
  font->m_bANSI = (flags >> 4) & 1;
  font->m_bWideOffsets = (flags >> 3) & 1;
  font->m_bWideCodes = (flags >> 2) & 1;
  font->m_bItalic = (flags >> 1) & 1;
  font->m_bBold = flags & 1;
  font->m_nLanguageCode = in.ReadU8();
  const uint8_t nameLength = in.ReadU8();
  if (nameLength > 0) font->m_strName = in.ReadString(nameLength);
  const uint16_t count = in.ReadU16();
  if (in.Overrun()) return nullptr;

  // DefineFont2 and DefineFont3 offsets, including the code-table offset, count from here, after
  // the glyph count.
  const size_t tableStart = in.BytePosition();
  const size_t width = font->m_bWideOffsets ? 4 : 2;
  // The offsets must fit in the body before any of them is read.
  if (size_t{count} * width > in.Remaining()) return nullptr;
  font->m_vecOffsets.resize(count);
  for (uint32_t& offset : font->m_vecOffsets) offset = width == 4 ? in.ReadU32() : in.ReadU16();
  if (count == 0) {
    // Fonts without glyphs often stop before the code-table offset; one that is there points past itself.
    const uint32_t next = width == 4 ? in.GetDWord() : in.GetWord();
    // Without layout, any `width` bytes that remain count as the offset. With layout, the value
    // must equal `width`, the one value a table holding only that offset can point to.
    font->m_bHasCodeTableOffset = in.Remaining() >= width && (!font->m_bHasLayout || next == width);
    in.ClearOverrun();  // the look-ahead may pass the end of a short body
  }
  // A font with glyphs keeps the default true, so its code-table offset is always read.
  if (font->m_bHasCodeTableOffset) font->m_nCodeTableOffset = width == 4 ? in.ReadU32() : in.ReadU16();
  if (in.Overrun()) return nullptr;

  if (font->m_bHasCodeTableOffset) {
    const uint64_t codeTable = uint64_t{tableStart} + font->m_nCodeTableOffset;
    // The code table must lie inside the body and not before the current position, which is the
    // end of the offset table.
    if (codeTable > in.ReadLimit() || codeTable < in.BytePosition()) return nullptr;
    // Glyph slots end where the code table begins. The returned end is not needed, because reading
    // jumps to the code table.
    ReadGlyphs(doc, in, code, tableStart, font->m_vecOffsets, static_cast<size_t>(codeTable), font->m_vecGlyphs);
    if (in.Overrun()) return nullptr;
    in.SetBytePosition(static_cast<size_t>(codeTable));
    const bool wideCodes = WideCodeTable(*font);
    // Code-table entries take two bytes in DefineFont3 or with the wide-codes flag, and one byte
    // otherwise.
    if (size_t{count} * (wideCodes ? 2 : 1) > in.Remaining()) return nullptr;
    font->m_vecCodeTable.resize(count);
    for (uint16_t& entry : font->m_vecCodeTable) entry = wideCodes ? in.ReadU16() : in.ReadU8();
  }

  // Layout follows the code table. A glyphless font without a code-table offset reads it straight
  // after the glyph count.
  if (font->m_bHasLayout) {
    font->m_nAscent = in.ReadU16();
    font->m_nDescent = in.ReadU16();
    font->m_nLeading = static_cast<int16_t>(in.ReadU16());
    if (size_t{count} * 2 > in.Remaining()) return nullptr;
    font->m_vecAdvances.resize(count);
    for (int16_t& advance : font->m_vecAdvances) advance = static_cast<int16_t>(in.ReadU16());
    if (count > in.Remaining()) return nullptr;  // a RECT takes a byte at least
    font->m_vecBounds.resize(count);
    // The bounds loop stops at the first overrun. The check after the kerning count catches it.
    for (size_t i = 0; i < count && !in.Overrun(); ++i) ReadRect(in, font->m_vecBounds[i]);
    const uint16_t kerningCount = in.ReadU16();
    // Kerning codes follow the wide-codes flag alone, even in DefineFont3. A record is 1+1+2 or
    // 2+2+2 bytes.
    const size_t kerningSize = font->m_bWideCodes ? 6 : 4;
    if (in.Overrun() || size_t{kerningCount} * kerningSize > in.Remaining()) return nullptr;
    font->m_vecKerning.resize(kerningCount);
    for (KerningRecord& kerning : font->m_vecKerning) {
      kerning.m_nCode1 = font->m_bWideCodes ? in.ReadU16() : in.ReadU8();
      kerning.m_nCode2 = font->m_bWideCodes ? in.ReadU16() : in.ReadU8();
      kerning.m_nAdjustment = static_cast<int16_t>(in.ReadU16());
    }
  }
  // Bytes after the kerning table are left unread.
  return font;
}

void WriteDefineFont2(CInputScript& doc, const DefineFont2Tag& font, CBitstream& out) {
  // The glyph count comes from the glyphs themselves. The stored offsets are not used.
  const size_t count = font.m_vecGlyphs.size();
  CBitstream glyphs;
  const std::vector<size_t> starts = WriteGlyphs(doc, font.Code(), font.m_vecGlyphs, glyphs);
  const size_t glyphBytes = glyphs.BytePosition();
  // Every font with glyphs gets a code-table offset. A glyphless font writes one only when its
  // read found one.
  const bool hasCodeTableOffset = font.m_bHasCodeTableOffset || count > 0;
  // Narrow offsets while everything they point at lies within 64 KiB of the table.
  const bool wide = font.m_bWideOffsets || (count + 1) * 2 + glyphBytes > 0xFFFF;
  const size_t width = wide ? 4 : 2;
  // Three glyphs with narrow offsets and a code-table offset make an 8-byte table.
  const size_t table = (count + (hasCodeTableOffset ? 1 : 0)) * width;

  out.PutWord(font.m_nCharacterID);
  // Bit 3 comes from the computed `wide`, so it always agrees with the offsets written below.
  out.PutByte(static_cast<uint8_t>((font.m_bHasLayout ? 0x80 : 0) | (font.m_bShiftJIS ? 0x40 : 0) |
                                   (font.m_bSmallText ? 0x20 : 0) | (font.m_bANSI ? 0x10 : 0) |
                                   (wide ? 0x08 : 0) | (font.m_bWideCodes ? 0x04 : 0) |
                                   (font.m_bItalic ? 0x02 : 0) | (font.m_bBold ? 0x01 : 0)));
  out.PutByte(font.m_nLanguageCode);
  // Names longer than 255 bytes are cut to their first 255.
  const size_t nameLength = std::min<size_t>(font.m_strName.size(), 255);
  out.PutByte(static_cast<uint8_t>(nameLength));
  out.WriteBytes(font.m_strName.data(), nameLength);
  out.PutWord(static_cast<uint16_t>(count));
  auto putOffset = [&](size_t value) {
    if (wide) {
      out.PutDWord(static_cast<uint32_t>(value));
    } else {
      out.PutWord(static_cast<uint16_t>(value));
    }
  };
  // A glyphless font with a code-table offset gets `table == width` and writes `width`, the value
  // the reader's look-ahead accepts.
  for (size_t start : starts) putOffset(table + start);
  if (hasCodeTableOffset) putOffset(table + glyphBytes);
  out.WriteBytes(glyphs.Written());
  const bool wideCodes = WideCodeTable(font);
  // A code table shorter than the glyph list is padded with 0, and entries past the glyph count
  // are not written.
  for (size_t i = 0; i < count; ++i) {
    const uint16_t entry = i < font.m_vecCodeTable.size() ? font.m_vecCodeTable[i] : uint16_t{0};
    if (wideCodes) {
      out.PutWord(entry);
    } else {
      out.PutByte(static_cast<uint8_t>(entry));
    }
  }
  if (!font.m_bHasLayout) return;
  out.PutWord(font.m_nAscent);
  out.PutWord(font.m_nDescent);
  out.PutWord(static_cast<uint16_t>(font.m_nLeading));
  // Missing advances are written as 0 and missing bounds as an empty rectangle, so both tables
  // always have one entry for each glyph.
  for (size_t i = 0; i < count; ++i) {
    out.PutWord(static_cast<uint16_t>(i < font.m_vecAdvances.size() ? font.m_vecAdvances[i] : 0));
  }
  for (size_t i = 0; i < count; ++i) WriteRect(out, i < font.m_vecBounds.size() ? font.m_vecBounds[i] : RectRecord{});
  out.PutWord(static_cast<uint16_t>(font.m_vecKerning.size()));
  for (const KerningRecord& kerning : font.m_vecKerning) {
    // Kerning codes use the same width rule as the reader, the wide-codes flag alone.
    if (font.m_bWideCodes) {
      out.PutWord(kerning.m_nCode1);
      out.PutWord(kerning.m_nCode2);
    } else {
      out.PutByte(static_cast<uint8_t>(kerning.m_nCode1));
      out.PutByte(static_cast<uint8_t>(kerning.m_nCode2));
    }
    out.PutWord(static_cast<uint16_t>(kerning.m_nAdjustment));
  }
}

// The offset width and the code-table offset are not dumped. The writer recomputes both.
void DumpDefineFont2(const DefineFont2Tag& font, CRecordDump& dump) {
  dump.Field("id", int64_t{font.m_nCharacterID});
  dump.Field("name", font.m_strName);
  dump.Field("hasLayout", int64_t{font.m_bHasLayout});
  dump.Field("shiftJIS", int64_t{font.m_bShiftJIS});
  dump.Field("smallText", int64_t{font.m_bSmallText});
  dump.Field("ansi", int64_t{font.m_bANSI});
  dump.Field("wideCodes", int64_t{font.m_bWideCodes});
  dump.Field("italic", int64_t{font.m_bItalic});
  dump.Field("bold", int64_t{font.m_bBold});
  dump.Field("language", int64_t{font.m_nLanguageCode});
  dump.Field("glyphCount", static_cast<int64_t>(font.m_vecGlyphs.size()));
  DumpGlyphs(dump, font.m_vecGlyphs);
  dump.Field("codeTable", JoinNumbers(font.m_vecCodeTable));
  if (!font.m_bHasLayout) return;
  dump.Field("ascent", int64_t{font.m_nAscent});
  dump.Field("descent", int64_t{font.m_nDescent});
  dump.Field("leading", int64_t{font.m_nLeading});
  dump.Field("advances", JoinNumbers(font.m_vecAdvances));
  for (const RectRecord& bounds : font.m_vecBounds) DumpRect(dump, "glyphBounds", bounds);
  for (const KerningRecord& kerning : font.m_vecKerning) {
    dump.Begin("kerning");
    dump.Field("code1", int64_t{kerning.m_nCode1});
    dump.Field("code2", int64_t{kerning.m_nCode2});
    dump.Field("adjustment", int64_t{kerning.m_nAdjustment});
    dump.End();
  }
}

}  // namespace

// DefineFont2 and DefineFont3 share one reader, writer and dump. Each tells the two apart by its
// tag code.
void RegisterGlyphFontCodecs(CTagCodecTable& table) {
  table[TagDefineFont] = TypedCodec<WriteDefineFont, DumpDefineFont>(ReadDefineFont);
  table[TagDefineFont2] = TypedCodec<WriteDefineFont2, DumpDefineFont2>(ReadDefineFont2);
  table[TagDefineFont3] = TypedCodec<WriteDefineFont2, DumpDefineFont2>(ReadDefineFont2);
}

// DefineShape to DefineShape4, DefineMorphShape and DefineMorphShape2: readers, writers and dumps.
#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/shape_io.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// --- DefineShape, DefineShape2, DefineShape3 ---------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineShape(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  // Used for DefineShape, DefineShape2 and DefineShape3 alike. The tag code from the header goes
  // to ReadShapeWithStyle, which picks RGB or RGBA colours, the width of the fill-style count and
  // whether style changes carry new styles. The record is returned whether or not the stream
  // overran.
  auto shape = std::make_unique<DefineShapeTag>();
  shape->m_nCharacterID = in.ReadU16();
  ReadRect(in, shape->m_Bounds);
  // ReadShapeWithStyle also leaves the document's m_nFillBits and m_nLineBits at the widths last
  // set by this shape.
  ReadShapeWithStyle(doc, in, header.m_nTagCode, shape->m_Shape);
  return shape;
}

// Writes the fields in the order ReadDefineShape reads them. The code comes from the record
// itself, so a record read as DefineShape2 is written back with DefineShape2 colours and counts.
void WriteDefineShape(CInputScript& doc, const DefineShapeTag& shape, CBitstream& out) {
  out.PutWord(shape.m_nCharacterID);
  WriteRect(out, shape.m_Bounds);
  WriteShapeWithStyle(doc, out, shape.Code(), shape.m_Shape);
}

void DumpDefineShape(const DefineShapeTag& shape, CRecordDump& dump) {
  dump.Field("id", int64_t{shape.m_nCharacterID});
  DumpRect(dump, "bounds", shape.m_Bounds);
  // lineStyle2 is false because ReadLineStyle reads the extended line style only for DefineShape4.
  // Of these three codes, ShapeHasAlpha is true only for DefineShape3.
  DumpShapeWithStyle(dump, "shape", shape.m_Shape, ShapeHasAlpha(shape.Code()), false);
}

// --- DefineShape4 ----------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineShape4(CInputScript& doc, CBitstream& in, const TagHeader&) {
  // Only the id, both rectangles and the flags byte become fields. Everything after them goes into
  // m_vecRaw, and m_Shape is filled from a parse of those bytes when that parse ends without
  // overrun.
  auto shape = std::make_unique<DefineShape4Tag>();
  shape->m_nCharacterID = in.ReadU16();
  ReadRect(in, shape->m_ShapeBounds);
  ReadRect(in, shape->m_EdgeBounds);
  shape->m_nFlags = in.ReadU8();
  // Remaining() takes the whole rest of the tag body, so the stream ends exactly at its limit.
  in.ReadBytes(shape->m_vecRaw, in.Remaining());
  // An overrun here means the fixed fields did not fit, and no record is returned.
  if (in.Overrun()) return nullptr;
  // The styles and edges are parsed from a copy for the readers of the record; the raw bytes are what a save
  // writes.
  CBitstream raw(shape->m_vecRaw.size(), shape->m_vecRaw.data());
  // Parsing the copy runs ReadShapeWithStyle, which rewrites the document's fill and line bit
  // widths. Saving them here and restoring them below leaves the document's widths as they were
  // before this tag.
  const uint8_t fillBits = doc.m_nFillBits, lineBits = doc.m_nLineBits;
  ShapeWithStyleRecord parsed;
  ReadShapeWithStyle(doc, raw, TagDefineShape4, parsed);
  // A parse that overran, for example on a fill of unknown type, leaves m_Shape
  // default-constructed while m_vecRaw still holds every byte.
  if (!raw.Overrun()) shape->m_Shape = std::move(parsed);
  doc.m_nFillBits = fillBits;
  doc.m_nLineBits = lineBits;
  return shape;
}

// Styles and edges come from m_vecRaw, not from m_Shape, so a change made only to m_Shape is not
// written. The document's bit widths are not touched here.
void WriteDefineShape4(CInputScript&, const DefineShape4Tag& shape, CBitstream& out) {
  out.PutWord(shape.m_nCharacterID);
  WriteRect(out, shape.m_ShapeBounds);
  WriteRect(out, shape.m_EdgeBounds);
  out.PutByte(shape.m_nFlags);
  out.WriteBytes(shape.m_vecRaw);
}

// The styles and edges are shown as the raw byte block, not as the parsed m_Shape.
void DumpDefineShape4(const DefineShape4Tag& shape, CRecordDump& dump) {
  dump.Field("id", int64_t{shape.m_nCharacterID});
  DumpRect(dump, "bounds", shape.m_ShapeBounds);
  DumpRect(dump, "edgeBounds", shape.m_EdgeBounds);
  dump.Field("flags", int64_t{shape.m_nFlags});
  dump.Bytes("shapeBytes", shape.m_vecRaw);
}

// --- morph styles ----------------------------------------------------------------------------------------------
bool IsMorphGradient(uint8_t type) {
  // The three gradient types share one layout: two matrices, a gradient header byte, the records
  // and, for focal only, two focal points.
  return type == FillLinearGradient || type == FillRadialGradient || type == FillFocalGradient;
}
// The range test relies on the bitmap fill constants running contiguously from FillRepeatingBitmap
// to FillClippedBitmapHard.
bool IsMorphBitmap(uint8_t type) { return type >= FillRepeatingBitmap && type <= FillClippedBitmapHard; }

// Each morphing part of a fill is stored twice, once for the start and once for the end of the
// morph. The type byte alone decides which layout follows.
void ReadMorphFillStyle(CBitstream& in, MorphFillStyleRecord& style) {
  style.m_nType = in.ReadU8();
  if (style.m_nType == FillSolid) {
    ReadRgba(in, style.m_StartColor);
    ReadRgba(in, style.m_EndColor);
  } else if (IsMorphGradient(style.m_nType)) {
    ReadMatrix(in, style.m_StartMatrix);
    ReadMatrix(in, style.m_EndMatrix);
    style.m_Gradient.m_nFirstByte = in.ReadU8();
    // The low nibble is the record count, 0 to 15. A first byte of 0x42 gives two records, and the
    // high nibble 4 stays in m_nFirstByte for the writer and the dump.
    style.m_Gradient.m_vecRecords.resize(style.m_Gradient.m_nFirstByte & 0x0F);
    // Each record is start ratio, start colour, end ratio and end colour, in that order. Colours
    // are always RGBA here.
    for (MorphGradRecord& r : style.m_Gradient.m_vecRecords) {
      r.m_nStartRatio = in.ReadU8();
      ReadRgba(in, r.m_StartColor);
      r.m_nEndRatio = in.ReadU8();
      ReadRgba(in, r.m_EndColor);
    }
    if (style.m_nType == FillFocalGradient) {
      // The U16 is reinterpreted as signed, so 0xFF00 is stored as -256.
      style.m_nStartFocalPoint = static_cast<int16_t>(in.ReadU16());
      style.m_nEndFocalPoint = static_cast<int16_t>(in.ReadU16());
    }
  } else if (IsMorphBitmap(style.m_nType)) {
    style.m_nBitmapID = in.ReadU16();
    ReadMatrix(in, style.m_StartMatrix);
    ReadMatrix(in, style.m_EndMatrix);
  } else {
    in.MarkOverrun();  // an unknown fill has no known length: the tag stays as its bytes
  }
}

// Mirrors ReadMorphFillStyle field for field. For a type that is neither solid, gradient nor
// bitmap, only the type byte is written.
void WriteMorphFillStyle(CBitstream& out, const MorphFillStyleRecord& style) {
  out.PutByte(style.m_nType);
  if (style.m_nType == FillSolid) {
    WriteRgba(out, style.m_StartColor);
    WriteRgba(out, style.m_EndColor);
  } else if (IsMorphGradient(style.m_nType)) {
    WriteMatrix(out, style.m_StartMatrix);
    WriteMatrix(out, style.m_EndMatrix);
    // The count has to fit the low nibble, so at most 15 records are written, and the high nibble
    // comes from m_nFirstByte. With m_nFirstByte 0x47 and three records, the byte written is 0x43.
    const size_t count = std::min<size_t>(style.m_Gradient.m_vecRecords.size(), 15);
    out.PutByte(static_cast<uint8_t>((style.m_Gradient.m_nFirstByte & 0xF0) | count));
    for (size_t i = 0; i < count; ++i) {
      const MorphGradRecord& r = style.m_Gradient.m_vecRecords[i];
      out.PutByte(r.m_nStartRatio);
      WriteRgba(out, r.m_StartColor);
      out.PutByte(r.m_nEndRatio);
      WriteRgba(out, r.m_EndColor);
    }
    if (style.m_nType == FillFocalGradient) {
      out.PutWord(static_cast<uint16_t>(style.m_nStartFocalPoint));
      out.PutWord(static_cast<uint16_t>(style.m_nEndFocalPoint));
    }
  } else if (IsMorphBitmap(style.m_nType)) {
    out.PutWord(style.m_nBitmapID);
    WriteMatrix(out, style.m_StartMatrix);
    WriteMatrix(out, style.m_EndMatrix);
  }
}

// DefineMorphShape line styles are two widths and two RGBA colours. DefineMorphShape2 puts 16 bits
// of flags between the widths and the colours or fill.
void ReadMorphLineStyle(CBitstream& in, uint16_t code, MorphLineStyleRecord& style) {
  style.m_nStartWidth = in.ReadU16();
  style.m_nEndWidth = in.ReadU16();
  if (code != TagDefineMorphShape2) {
    ReadRgba(in, style.m_StartColor);
    ReadRgba(in, style.m_EndColor);
    return;
  }
  // The bit fields total 16 bits (2 + 2 + 1 + 1 + 1 + 1 + 5 + 1 + 2) and are read in exactly this
  // order, which WriteMorphLineStyle repeats.
  style.m_nStartCapStyle = static_cast<uint8_t>(in.ReadUBits(2));
  style.m_nJoinStyle = static_cast<uint8_t>(in.ReadUBits(2));
  style.m_bHasFillFlag = static_cast<uint8_t>(in.ReadUBits(1));
  style.m_bNoHScaleFlag = static_cast<uint8_t>(in.ReadUBits(1));
  style.m_bNoVScaleFlag = static_cast<uint8_t>(in.ReadUBits(1));
  style.m_bPixelHintingFlag = static_cast<uint8_t>(in.ReadUBits(1));
  style.m_nReserved = static_cast<uint8_t>(in.ReadUBits(5));
  style.m_bNoClose = static_cast<uint8_t>(in.ReadUBits(1));
  style.m_nEndCapStyle = static_cast<uint8_t>(in.ReadUBits(2));
  // The miter limit factor is present only when the join style is 2. For any other join style the
  // field keeps whatever value it already had.
  if (style.m_nJoinStyle == 2) style.m_nMiterLimitFactor = in.ReadU16();
  // With the fill flag set, the colours are replaced by a full morph fill style, which can itself
  // mark an overrun on an unknown type.
  if (style.m_bHasFillFlag) {
    ReadMorphFillStyle(in, style.m_Fill);
  } else {
    ReadRgba(in, style.m_StartColor);
    ReadRgba(in, style.m_EndColor);
  }
}

// Writes exactly what ReadMorphLineStyle reads for the same code. Each boolean is written as one
// bit, so any nonzero flag value becomes 1.
void WriteMorphLineStyle(CBitstream& out, uint16_t code, const MorphLineStyleRecord& style) {
  out.PutWord(style.m_nStartWidth);
  out.PutWord(style.m_nEndWidth);
  if (code != TagDefineMorphShape2) {
    WriteRgba(out, style.m_StartColor);
    WriteRgba(out, style.m_EndColor);
    return;
  }
  out.WriteUBits(style.m_nStartCapStyle, 2);
  out.WriteUBits(style.m_nJoinStyle, 2);
  // The same m_bHasFillFlag decides this bit and, below, whether a fill or two colours follow, so
  // the bit and the payload agree.
  out.WriteUBits(style.m_bHasFillFlag ? 1 : 0, 1);
  out.WriteUBits(style.m_bNoHScaleFlag ? 1 : 0, 1);
  out.WriteUBits(style.m_bNoVScaleFlag ? 1 : 0, 1);
  out.WriteUBits(style.m_bPixelHintingFlag ? 1 : 0, 1);
  out.WriteUBits(style.m_nReserved, 5);
  out.WriteUBits(style.m_bNoClose ? 1 : 0, 1);
  out.WriteUBits(style.m_nEndCapStyle, 2);
  if (style.m_nJoinStyle == 2) out.PutWord(style.m_nMiterLimitFactor);
  if (style.m_bHasFillFlag) {
    WriteMorphFillStyle(out, style.m_Fill);
  } else {
    WriteRgba(out, style.m_StartColor);
    WriteRgba(out, style.m_EndColor);
  }
}

// Colours are dumped with alpha because morph colours are always read as RGBA. A type outside the
// known groups dumps only its type.
void DumpMorphFillStyle(CRecordDump& dump, const MorphFillStyleRecord& style) {
  dump.Begin("fillStyle");
  dump.Field("type", int64_t{style.m_nType});
  if (style.m_nType == FillSolid) {
    DumpRgba(dump, "startColor", style.m_StartColor, true);
    DumpRgba(dump, "endColor", style.m_EndColor, true);
  } else if (IsMorphGradient(style.m_nType) || IsMorphBitmap(style.m_nType)) {
    if (IsMorphBitmap(style.m_nType)) dump.Field("bitmapId", int64_t{style.m_nBitmapID});
    DumpMatrix(dump, "startMatrix", style.m_StartMatrix);
    DumpMatrix(dump, "endMatrix", style.m_EndMatrix);
  }
  if (IsMorphGradient(style.m_nType)) {
    // This is the high nibble of the gradient header byte, so 0x52 dumps as 5.
    dump.Field("gradientModes", int64_t{style.m_Gradient.m_nFirstByte >> 4});
    for (const MorphGradRecord& r : style.m_Gradient.m_vecRecords) {
      dump.Begin("stop");
      dump.Field("startRatio", int64_t{r.m_nStartRatio});
      DumpRgba(dump, "startColor", r.m_StartColor, true);
      dump.Field("endRatio", int64_t{r.m_nEndRatio});
      DumpRgba(dump, "endColor", r.m_EndColor, true);
      dump.End();
    }
    if (style.m_nType == FillFocalGradient) {
      dump.Field("startFocalPoint", int64_t{style.m_nStartFocalPoint});
      dump.Field("endFocalPoint", int64_t{style.m_nEndFocalPoint});
    }
  }
  dump.End();
}

// For DefineMorphShape only widths and colours apply, and the DefineMorphShape2 flag fields are
// added when the code says so. The fill flag itself is not dumped; it shows as a fill block in
// place of the colours.
void DumpMorphLineStyle(CRecordDump& dump, uint16_t code, const MorphLineStyleRecord& style) {
  dump.Begin("lineStyle");
  dump.Field("startWidth", int64_t{style.m_nStartWidth});
  dump.Field("endWidth", int64_t{style.m_nEndWidth});
  if (code == TagDefineMorphShape2) {
    dump.Field("startCapStyle", int64_t{style.m_nStartCapStyle});
    dump.Field("joinStyle", int64_t{style.m_nJoinStyle});
    dump.Field("noHScale", int64_t{style.m_bNoHScaleFlag});
    dump.Field("noVScale", int64_t{style.m_bNoVScaleFlag});
    dump.Field("pixelHinting", int64_t{style.m_bPixelHintingFlag});
    dump.Field("reserved", int64_t{style.m_nReserved});
    dump.Field("noClose", int64_t{style.m_bNoClose});
    dump.Field("endCapStyle", int64_t{style.m_nEndCapStyle});
    if (style.m_nJoinStyle == 2) dump.Field("miterLimitFactor", int64_t{style.m_nMiterLimitFactor});
  }
  // The fill flag is read from the stream only for DefineMorphShape2, so the code is checked as
  // well before the flag is used.
  if (code == TagDefineMorphShape2 && style.m_bHasFillFlag) {
    DumpMorphFillStyle(dump, style.m_Fill);
  } else {
    DumpRgba(dump, "startColor", style.m_StartColor, true);
    DumpRgba(dump, "endColor", style.m_EndColor, true);
  }
  dump.End();
}

// --- DefineMorphShape, DefineMorphShape2 ---------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineMorphShape(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  // Both morph codes share this reader, and DefineMorphShape2 adds two edge rectangles and a flags
  // byte. Next come a U32 offset, the two style arrays with extended counts, the start edges and
  // the end edges.
  const uint16_t code = header.m_nTagCode;
  auto morph = std::make_unique<DefineMorphShapeTag>();
  morph->m_nCharacterID = in.ReadU16();
  ReadRect(in, morph->m_StartBounds);
  ReadRect(in, morph->m_EndBounds);
  if (code == TagDefineMorphShape2) {
    ReadRect(in, morph->m_StartEdgeBounds);
    ReadRect(in, morph->m_EndEdgeBounds);
    morph->m_nFlags = in.ReadU8();
  }
  morph->m_nOffset = in.ReadU32();
  // The offset counts bytes from the end of the offset field. If that field ends at byte 20 and
  // the offset is 100, the end edges start at byte 120.
  const size_t offsetBase = in.BytePosition();
  // Morph style counts are always extended: a count byte of 0xFF is followed by a U16 that holds
  // the real count.
  const uint16_t fillCount = ReadStyleCount(in, true);
  // The loop stops once a read overruns, so a large count in a short body ends early. The style
  // being read at that moment stays in the vector.
  for (uint16_t i = 0; i < fillCount && !in.Overrun(); ++i) {
    ReadMorphFillStyle(in, morph->m_vecFillStyles.emplace_back());
  }
  const uint16_t lineCount = ReadStyleCount(in, true);
  for (uint16_t i = 0; i < lineCount && !in.Overrun(); ++i) {
    ReadMorphLineStyle(in, code, morph->m_vecLineStyles.emplace_back());
  }
  // The end edges start where the offset says when it points inside the body after the styles; the start
  // edges then end there, with or without their end record. A lying offset is not followed.
  const uint64_t endEdges = uint64_t{offsetBase} + morph->m_nOffset;
  // The sum is done in 64 bits, so a U32 offset cannot wrap. The offset is followed only when the
  // styles read cleanly, it is nonzero, and it lands strictly after the styles and strictly before
  // the read limit. Otherwise the start edges are read until their own end record.
  if (!in.Overrun() && morph->m_nOffset != 0 && endEdges > in.BytePosition() && endEdges < in.ReadLimit()) {
    {
      // The limit lasts for this block only and keeps the start edges from reading into the end
      // edges.
      CReadLimit limit(in, static_cast<size_t>(endEdges));
      ReadShape(doc, in, code, morph->m_StartEdges);
    }
    // Reaching the limit without an end record sets an overrun. It is cleared and
    // m_bEndRecordMissing is set, which makes WriteShape leave the end record out when the tag is
    // written.
    if (in.Overrun()) {
      in.ClearOverrun();
      morph->m_StartEdges.m_bEndRecordMissing = true;
    }
    // Jumps to the end edges whether the start edges stopped exactly at the limit or short of it,
    // skipping any bytes in between.
    in.SetBytePosition(static_cast<size_t>(endEdges));
  } else {
    ReadShape(doc, in, code, morph->m_StartEdges);
  }
  // ReadShape aligns to a byte and reads its own fill and line bit widths, so the end edges do not
  // depend on the widths the start edges left behind.
  ReadShape(doc, in, code, morph->m_EndEdges);
  return morph;
}

// Follows ReadDefineMorphShape's layout. The offset is not taken from m_nOffset but recomputed
// from the bytes actually written for the styles and start edges.
void WriteDefineMorphShape(CInputScript& doc, const DefineMorphShapeTag& morph, CBitstream& out) {
  const uint16_t code = morph.Code();
  out.PutWord(morph.m_nCharacterID);
  WriteRect(out, morph.m_StartBounds);
  WriteRect(out, morph.m_EndBounds);
  if (code == TagDefineMorphShape2) {
    WriteRect(out, morph.m_StartEdgeBounds);
    WriteRect(out, morph.m_EndEdgeBounds);
    out.PutByte(morph.m_nFlags);
  }
  // Styles and start edges go first into a stream of their own, so the offset is what was written.
  CBitstream styles;
  // Counts are written in extended form, matching the reader's ReadStyleCount(in, true).
  WriteStyleCount(styles, morph.m_vecFillStyles.size(), true);
  for (const MorphFillStyleRecord& style : morph.m_vecFillStyles) WriteMorphFillStyle(styles, style);
  WriteStyleCount(styles, morph.m_vecLineStyles.size(), true);
  for (const MorphLineStyleRecord& style : morph.m_vecLineStyles) WriteMorphLineStyle(styles, code, style);
  // WriteShape ends with an align, so the stream holds whole bytes when its position is taken
  // below.
  WriteShape(doc, styles, code, morph.m_StartEdges);
  // The offset is the length of the styles plus the start edges. For example, 40 bytes of styles
  // and 23 of start edges give 63, which the reader adds to the position just after this field.
  out.PutDWord(static_cast<uint32_t>(styles.BytePosition()));
  out.WriteBytes(styles.Written());
  // WriteShape sets the document's bit widths from the end edges' own values before writing their
  // records.
  WriteShape(doc, out, code, morph.m_EndEdges);
}

// Fill and line styles are dumped one after another at the top level, followed by the two edge
// lists; m_nOffset is not shown.
void DumpDefineMorphShape(const DefineMorphShapeTag& morph, CRecordDump& dump) {
  const uint16_t code = morph.Code();
  dump.Field("id", int64_t{morph.m_nCharacterID});
  DumpRect(dump, "startBounds", morph.m_StartBounds);
  DumpRect(dump, "endBounds", morph.m_EndBounds);
  if (code == TagDefineMorphShape2) {
    DumpRect(dump, "startEdgeBounds", morph.m_StartEdgeBounds);
    DumpRect(dump, "endEdgeBounds", morph.m_EndEdgeBounds);
    dump.Field("flags", int64_t{morph.m_nFlags});
  }
  for (const MorphFillStyleRecord& style : morph.m_vecFillStyles) DumpMorphFillStyle(dump, style);
  for (const MorphLineStyleRecord& style : morph.m_vecLineStyles) DumpMorphLineStyle(dump, code, style);
  // Morph edges are dumped with alpha and, as DumpShape always does, without LINESTYLE2.
  DumpShape(dump, "startEdges", morph.m_StartEdges, true);
  DumpShape(dump, "endEdges", morph.m_EndEdges, true);
}

}  // namespace

// DefineShape, DefineShape2 and DefineShape3 share one set of functions because those functions
// branch on the tag code themselves. DefineShape4 has its own set, and both morph codes share the
// morph functions.
void RegisterShapeCodecs(CTagCodecTable& table) {
  for (uint16_t code : {TagDefineShape, TagDefineShape2, TagDefineShape3}) {
    table[code] = TypedCodec<WriteDefineShape, DumpDefineShape>(ReadDefineShape);
  }
  table[TagDefineShape4] = TypedCodec<WriteDefineShape4, DumpDefineShape4>(ReadDefineShape4);
  for (uint16_t code : {TagDefineMorphShape, TagDefineMorphShape2}) {
    table[code] = TypedCodec<WriteDefineMorphShape, DumpDefineMorphShape>(ReadDefineMorphShape);
  }
}

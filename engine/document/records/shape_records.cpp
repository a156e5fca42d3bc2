// Fill and line styles, gradients and shape records: readers, writers and dumps.
#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/shape_io.h"
#include "engine/document/tag_codes.h"

namespace {

// The gradient types are linear, radial and focal; only focal adds a focal point after the
// gradient records.
bool IsGradient(uint8_t type) {
  return type == FillLinearGradient || type == FillRadialGradient || type == FillFocalGradient;
}
// Relies on the bitmap fill constants forming one contiguous range.
bool IsBitmap(uint8_t type) { return type >= FillRepeatingBitmap && type <= FillClippedBitmapHard; }
// Style changes carry new styles in DefineShape2 and later shape tags only.
bool HasNewStyles(uint16_t code) {
  // For DefineShape and the morph codes, the new-styles bit of a style change is still read and
  // kept, but no style arrays or bit widths follow it.
  return code == TagDefineShape2 || code == TagDefineShape3 || code == TagDefineShape4;
}

// alpha picks ReadRgba or ReadRgb; both fill the same RgbaRecord.
void ReadColor(CBitstream& in, bool alpha, RgbaRecord& color) {
  if (alpha) {
    ReadRgba(in, color);
  } else {
    ReadRgb(in, color);
  }
}
void WriteColor(CBitstream& out, bool alpha, const RgbaRecord& color) {
  if (alpha) {
    WriteRgba(out, color);
  } else {
    WriteRgb(out, color);
  }
}

// The header byte's low nibble is the number of records, 0 to 15, and its high nibble is kept in
// m_nFirstByte. Each record is a ratio byte followed by a colour.
void ReadGradient(CBitstream& in, bool alpha, bool focal, GradientRecord& gradient) {
  gradient.m_nFirstByte = in.ReadU8();
  const unsigned count = gradient.m_nFirstByte & 0x0F;
  gradient.m_vecRecords.resize(count);
  for (GradRecord& record : gradient.m_vecRecords) {
    record.m_nRatio = in.ReadU8();
    ReadColor(in, alpha, record.m_Color);
  }
  // The focal point is a U16 reinterpreted as signed, so 0x8000 becomes -32768.
  if (focal) gradient.m_nFocalPoint = static_cast<int16_t>(in.ReadU16());
}

void WriteGradient(CBitstream& out, bool alpha, bool focal, const GradientRecord& gradient) {
  // At most 15 records fit the low nibble, and the high nibble is copied from m_nFirstByte. A
  // header of 0x12 with four records is written as 0x14.
  const size_t count = std::min<size_t>(gradient.m_vecRecords.size(), 15);
  out.PutByte(static_cast<uint8_t>((gradient.m_nFirstByte & 0xF0) | count));
  for (size_t i = 0; i < count; ++i) {
    out.PutByte(gradient.m_vecRecords[i].m_nRatio);
    WriteColor(out, alpha, gradient.m_vecRecords[i].m_Color);
  }
  if (focal) out.PutWord(static_cast<uint16_t>(gradient.m_nFocalPoint));
}

// Every line style begins with its width. Before DefineShape4 a colour follows, RGB or RGBA by
// code. DefineShape4 uses the extended form: 16 flag bits, an optional miter limit factor, then
// either a fill or an RGBA colour.
void ReadLineStyle(CBitstream& in, uint16_t code, LineStyleRecord& style) {
  style.m_nWidth = in.ReadU16();
  if (code != TagDefineShape4) {
    ReadColor(in, ShapeHasAlpha(code), style.m_Color);
    return;
  }
  // The 16 flag bits are kept whole in m_nFlags; JoinStyle() and HasFill() read their parts.
  style.m_nFlags = static_cast<uint16_t>(in.ReadUBits(16));
  if (style.JoinStyle() == 2) style.m_nMiterLimitFactor = in.ReadU16();
  if (style.HasFill()) {
    // The optional fill is created first so ReadFillStyle has a record to fill in.
    style.m_Fill.emplace();
    ReadFillStyle(in, code, *style.m_Fill);
  } else {
    ReadRgba(in, style.m_Color);
  }
}

void WriteLineStyle(CBitstream& out, uint16_t code, const LineStyleRecord& style) {
  out.PutWord(style.m_nWidth);
  if (code != TagDefineShape4) {
    WriteColor(out, ShapeHasAlpha(code), style.m_Color);
    return;
  }
  // The fill bit 0x0800 is rebuilt from whether m_Fill is set, so the flags and the payload agree.
  // With m_nFlags 0x2000 and a fill present, 0x2800 is written; (0x2800 >> 12) & 3 is 2, so a
  // miter limit factor follows.
  const uint16_t flags = static_cast<uint16_t>((style.m_nFlags & ~0x0800) | (style.m_Fill ? 0x0800 : 0));
  out.WriteUBits(flags, 16);
  if (((flags >> 12) & 3) == 2) out.PutWord(style.m_nMiterLimitFactor);
  if (style.m_Fill) {
    WriteFillStyle(out, code, *style.m_Fill);
  } else {
    WriteRgba(out, style.m_Color);
  }
}

// flags holds the five bits after the record-type bit: bit 4 new styles, bit 3 line style, bit 2
// fill style 1, bit 1 fill style 0, bit 0 move. The fields then follow in reverse bit order: move,
// fill 0, fill 1, line, new styles.
void ReadStyleChange(CInputScript& doc, CBitstream& in, uint16_t code, uint32_t flags, StyleChangeRecord& r) {
  r.m_bStateNewStyles = (flags >> 4) & 1;
  r.m_bStateLineStyle = (flags >> 3) & 1;
  r.m_bStateFillStyle1 = (flags >> 2) & 1;
  r.m_bStateFillStyle0 = (flags >> 1) & 1;
  r.m_bStateMoveTo = flags & 1;
  if (r.m_bStateMoveTo) {
    // A 5-bit width comes first, then both move deltas as signed values of that width.
    r.m_nMoveBits = static_cast<uint8_t>(in.ReadUBits(5));
    r.m_nMoveDeltaX = in.ReadSBits(r.m_nMoveBits);
    r.m_nMoveDeltaY = in.ReadSBits(r.m_nMoveBits);
  }
  // Style indices use the widths the document holds at this point, set by the enclosing shape or
  // by the last new-styles change, so records must be read in stream order.
  if (r.m_bStateFillStyle0) r.m_nFillStyle0 = in.ReadUBits(doc.m_nFillBits);
  if (r.m_bStateFillStyle1) r.m_nFillStyle1 = in.ReadUBits(doc.m_nFillBits);
  if (r.m_bStateLineStyle) r.m_nLineStyle = in.ReadUBits(doc.m_nLineBits);
  if (r.m_bStateNewStyles && HasNewStyles(code)) {
    ReadFillStyles(in, code, r.m_vecFillStyles);
    ReadLineStyles(in, code, r.m_vecLineStyles);
    r.m_nNewFillBits = static_cast<uint8_t>(in.ReadUBits(4));
    r.m_nNewLineBits = static_cast<uint8_t>(in.ReadUBits(4));
    // From here on, later style changes in this shape read their indices with the new widths.
    doc.m_nFillBits = r.m_nNewFillBits;
    doc.m_nLineBits = r.m_nNewLineBits;
  }
}

// Writes in the reader's order, starting with the 0 bit that marks a non-edge record; the five
// state bits follow in the positions ReadStyleChange decodes.
void WriteStyleChange(CInputScript& doc, CBitstream& out, uint16_t code, const StyleChangeRecord& r) {
  out.WriteUBits(0, 1);
  out.WriteUBits(r.m_bStateNewStyles ? 1 : 0, 1);
  out.WriteUBits(r.m_bStateLineStyle ? 1 : 0, 1);
  out.WriteUBits(r.m_bStateFillStyle1 ? 1 : 0, 1);
  out.WriteUBits(r.m_bStateFillStyle0 ? 1 : 0, 1);
  out.WriteUBits(r.m_bStateMoveTo ? 1 : 0, 1);
  if (r.m_bStateMoveTo) {
    out.WriteUBits(r.m_nMoveBits, 5);
    out.WriteSBits(r.m_nMoveDeltaX, r.m_nMoveBits);
    out.WriteSBits(r.m_nMoveDeltaY, r.m_nMoveBits);
  }
  if (r.m_bStateFillStyle0) out.WriteUBits(r.m_nFillStyle0, doc.m_nFillBits);
  if (r.m_bStateFillStyle1) out.WriteUBits(r.m_nFillStyle1, doc.m_nFillBits);
  if (r.m_bStateLineStyle) out.WriteUBits(r.m_nLineStyle, doc.m_nLineBits);
  // Mirrors the reader: new styles are written only for codes that carry them. The document's
  // widths change at the same point, so later indices use the widths the reader will use.
  if (r.m_bStateNewStyles && HasNewStyles(code)) {
    WriteFillStyles(out, code, r.m_vecFillStyles);
    WriteLineStyles(out, code, r.m_vecLineStyles);
    out.WriteUBits(r.m_nNewFillBits, 4);
    out.WriteUBits(r.m_nNewLineBits, 4);
    doc.m_nFillBits = r.m_nNewFillBits;
    doc.m_nLineBits = r.m_nNewLineBits;
  }
}

// The two type bits were already consumed by ReadShapeRecords. The stored width is 2 less than the
// real one, so m_nNumBits 5 means 7-bit deltas.
void ReadStraightEdge(CBitstream& in, StraightEdgeRecord& r) {
  r.m_nNumBits = static_cast<uint8_t>(in.ReadUBits(4));
  const unsigned bits = r.m_nNumBits + 2u;
  r.m_bGeneralLine = static_cast<uint8_t>(in.ReadUBits(1));
  // A general line carries both deltas. Otherwise one bit picks vertical or horizontal, and only
  // that axis's delta is read.
  if (r.m_bGeneralLine) {
    r.m_nDeltaX = in.ReadSBits(bits);
    r.m_nDeltaY = in.ReadSBits(bits);
    return;
  }
  r.m_bVertical = static_cast<uint8_t>(in.ReadUBits(1));
  if (r.m_bVertical) {
    r.m_nDeltaY = in.ReadSBits(bits);
  } else {
    r.m_nDeltaX = in.ReadSBits(bits);
  }
}

void WriteStraightEdge(CBitstream& out, const StraightEdgeRecord& r) {
  const unsigned bits = r.m_nNumBits + 2u;
  // The value 3 sets both the edge bit and the straight bit, the pair ReadShapeRecords reads
  // before calling ReadStraightEdge.
  out.WriteUBits(3, 2);
  out.WriteUBits(r.m_nNumBits, 4);
  out.WriteUBits(r.m_bGeneralLine ? 1 : 0, 1);
  if (r.m_bGeneralLine) {
    out.WriteSBits(r.m_nDeltaX, bits);
    out.WriteSBits(r.m_nDeltaY, bits);
    return;
  }
  out.WriteUBits(r.m_bVertical ? 1 : 0, 1);
  // Only the delta for the chosen axis is written, as ReadStraightEdge expects.
  out.WriteSBits(r.m_bVertical ? r.m_nDeltaY : r.m_nDeltaX, bits);
}

// A curve carries control and anchor deltas, each m_nNumBits + 2 bits wide.
void ReadCurvedEdge(CBitstream& in, CurvedEdgeRecord& r) {
  r.m_nNumBits = static_cast<uint8_t>(in.ReadUBits(4));
  const unsigned bits = r.m_nNumBits + 2u;
  r.m_nControlDeltaX = in.ReadSBits(bits);
  r.m_nControlDeltaY = in.ReadSBits(bits);
  r.m_nAnchorDeltaX = in.ReadSBits(bits);
  r.m_nAnchorDeltaY = in.ReadSBits(bits);
}

void WriteCurvedEdge(CBitstream& out, const CurvedEdgeRecord& r) {
  const unsigned bits = r.m_nNumBits + 2u;
  // The value 2 is the edge bit followed by a clear straight bit, which ReadShapeRecords takes as
  // a curve.
  out.WriteUBits(2, 2);
  out.WriteUBits(r.m_nNumBits, 4);
  out.WriteSBits(r.m_nControlDeltaX, bits);
  out.WriteSBits(r.m_nControlDeltaY, bits);
  out.WriteSBits(r.m_nAnchorDeltaX, bits);
  out.WriteSBits(r.m_nAnchorDeltaY, bits);
}

// Dumps all fill styles, then all line styles, in array order.
void DumpStyleArrays(CRecordDump& dump, const std::vector<FillStyleRecord>& fills,
                     const std::vector<LineStyleRecord>& lines, bool withAlpha, bool lineStyle2) {
  for (const FillStyleRecord& fill : fills) DumpFillStyle(dump, fill, withAlpha);
  for (const LineStyleRecord& line : lines) DumpLineStyle(dump, line, withAlpha, lineStyle2);
}

}  // namespace

// Only these four codes use RGBA; DefineShape and DefineShape2 use RGB colours.
bool ShapeHasAlpha(uint16_t code) {
  return code == TagDefineShape3 || code == TagDefineShape4 || code == TagDefineMorphShape ||
         code == TagDefineMorphShape2;
}

// A count byte below 0xFF is the count itself. 0xFF is followed by a U16 only when extended is
// true; otherwise it means a count of 255.
uint16_t ReadStyleCount(CBitstream& in, bool extended) {
  uint16_t count = in.ReadU8();
  if (count == 0xFF && extended) count = in.ReadU16();
  return count;
}

void WriteStyleCount(CBitstream& out, size_t count, bool extended) {
  // In extended form a count of 255 or more is written as 0xFF plus a U16. 255 itself needs the
  // long form, because a lone 0xFF byte would make the reader expect a U16.
  if (count >= 0xFF && extended) {
    out.PutByte(0xFF);
    out.PutWord(static_cast<uint16_t>(count));
  } else {
    out.PutByte(static_cast<uint8_t>(count));
  }
}

// The type byte decides the layout; solid and gradient colours are RGB or RGBA depending on the
// code.
void ReadFillStyle(CBitstream& in, uint16_t code, FillStyleRecord& style) {
  style.m_nType = in.ReadU8();
  if (style.m_nType == FillSolid) {
    ReadColor(in, ShapeHasAlpha(code), style.m_Color);
  } else if (IsGradient(style.m_nType)) {
    ReadMatrix(in, style.m_Matrix);
    // The focal flag tells ReadGradient to read the extra focal point.
    ReadGradient(in, ShapeHasAlpha(code), style.m_nType == FillFocalGradient, style.m_Gradient);
  } else if (IsBitmap(style.m_nType)) {
    style.m_nBitmapID = in.ReadU16();
    ReadMatrix(in, style.m_Matrix);
  } else {
    // Nothing tells how long a fill of an unknown type is: the rest of the shape cannot be read, so the
    // whole tag is kept as its bytes.
    in.MarkOverrun();
  }
}

// Mirrors ReadFillStyle; a type outside the known groups writes only its type byte.
void WriteFillStyle(CBitstream& out, uint16_t code, const FillStyleRecord& style) {
  out.PutByte(style.m_nType);
  if (style.m_nType == FillSolid) {
    WriteColor(out, ShapeHasAlpha(code), style.m_Color);
  } else if (IsGradient(style.m_nType)) {
    WriteMatrix(out, style.m_Matrix);
    WriteGradient(out, ShapeHasAlpha(code), style.m_nType == FillFocalGradient, style.m_Gradient);
  } else if (IsBitmap(style.m_nType)) {
    out.PutWord(style.m_nBitmapID);
    WriteMatrix(out, style.m_Matrix);
  }
}

void ReadFillStyles(CBitstream& in, uint16_t code, std::vector<FillStyleRecord>& styles) {
  // Only DefineShape keeps the fill-style count to one byte; later codes use the extended form.
  // The vector is cleared first, so a repeated read does not append to old styles.
  const uint16_t count = ReadStyleCount(in, code != TagDefineShape);
  styles.clear();
  for (uint16_t i = 0; i < count && !in.Overrun(); ++i) {  // every style takes a byte at least
    ReadFillStyle(in, code, styles.emplace_back());
  }
}

void WriteFillStyles(CBitstream& out, uint16_t code, const std::vector<FillStyleRecord>& styles) {
  WriteStyleCount(out, styles.size(), code != TagDefineShape);
  for (const FillStyleRecord& style : styles) WriteFillStyle(out, code, style);
}

void ReadLineStyles(CBitstream& in, uint16_t code, std::vector<LineStyleRecord>& styles) {
  // Line-style counts are read in extended form for every code, DefineShape included.
  const uint16_t count = ReadStyleCount(in, true);
  styles.clear();
  for (uint16_t i = 0; i < count && !in.Overrun(); ++i) ReadLineStyle(in, code, styles.emplace_back());
}

void WriteLineStyles(CBitstream& out, uint16_t code, const std::vector<LineStyleRecord>& styles) {
  WriteStyleCount(out, styles.size(), true);
  for (const LineStyleRecord& style : styles) WriteLineStyle(out, code, style);
}

// Reads records until the end record or an overrun. A record starting with 0 is a style change, or
// the end record when its five flag bits are all zero. A record starting with 1 is an edge whose
// next bit chooses straight or curved.
void ReadShapeRecords(CInputScript& doc, CBitstream& in, uint16_t code, std::vector<ShapeRecordItem>& records) {
  records.clear();
  // Every record takes six bits at least and a read past the body yields the end record, so the list is
  // bounded by the body.
  while (!in.Overrun()) {
    if (in.ReadUBits(1) == 0) {
      const uint32_t flags = in.ReadUBits(5);
      // Five zero bits after the 0 type bit form the six-bit end record, which is not stored in
      // the list.
      if (flags == 0) break;
      StyleChangeRecord change;
      ReadStyleChange(doc, in, code, flags, change);
      records.emplace_back(std::move(change));
    } else if (in.ReadUBits(1) == 1) {
      StraightEdgeRecord edge;
      ReadStraightEdge(in, edge);
      records.emplace_back(edge);
    } else {
      CurvedEdgeRecord edge;
      ReadCurvedEdge(in, edge);
      records.emplace_back(edge);
    }
  }
  // Aligns to the next byte so whatever follows the records is read byte-aligned.
  in.Align();
}

// Records are written in order, each variant by its own writer; the optional end record and the
// final align close the list.
void WriteShapeRecords(CInputScript& doc, CBitstream& out, uint16_t code, const std::vector<ShapeRecordItem>& records,
                       bool endRecord) {
  for (const ShapeRecordItem& item : records) {
    if (const auto* change = std::get_if<StyleChangeRecord>(&item)) {
      WriteStyleChange(doc, out, code, *change);
    } else if (const auto* straight = std::get_if<StraightEdgeRecord>(&item)) {
      WriteStraightEdge(out, *straight);
    } else {
      WriteCurvedEdge(out, std::get<CurvedEdgeRecord>(item));
    }
  }
  // endRecord is false when WriteShape passes a shape whose m_bEndRecordMissing is set, so the
  // written bytes keep the same shape as those read.
  if (endRecord) out.WriteUBits(0, 6);
  out.Align();
}

// Reads a shape without style arrays: align, a 4-bit fill width and a 4-bit line width, then the
// records. The widths are copied into the document so ReadStyleChange reads indices with them.
void ReadShape(CInputScript& doc, CBitstream& in, uint16_t code, ShapeRecord& shape) {
  in.Align();
  shape.m_nFillBits = static_cast<uint8_t>(in.ReadUBits(4));
  shape.m_nLineBits = static_cast<uint8_t>(in.ReadUBits(4));
  doc.m_nFillBits = shape.m_nFillBits;
  doc.m_nLineBits = shape.m_nLineBits;
  ReadShapeRecords(doc, in, code, shape.m_vecRecords);
}

// Mirrors ReadShape and sets the document's widths the same way, so WriteStyleChange writes
// indices at the widths the reader will use.
void WriteShape(CInputScript& doc, CBitstream& out, uint16_t code, const ShapeRecord& shape) {
  out.Align();
  out.WriteUBits(shape.m_nFillBits, 4);
  out.WriteUBits(shape.m_nLineBits, 4);
  doc.m_nFillBits = shape.m_nFillBits;
  doc.m_nLineBits = shape.m_nLineBits;
  WriteShapeRecords(doc, out, code, shape.m_vecRecords, !shape.m_bEndRecordMissing);
}

// The style arrays come before the two 4-bit widths. The widths replace the document's values
// before any record is read.
void ReadShapeWithStyle(CInputScript& doc, CBitstream& in, uint16_t code, ShapeWithStyleRecord& shape) {
  ReadFillStyles(in, code, shape.m_vecFillStyles);
  ReadLineStyles(in, code, shape.m_vecLineStyles);
  shape.m_nFillBits = static_cast<uint8_t>(in.ReadUBits(4));
  shape.m_nLineBits = static_cast<uint8_t>(in.ReadUBits(4));
  doc.m_nFillBits = shape.m_nFillBits;
  doc.m_nLineBits = shape.m_nLineBits;
  ReadShapeRecords(doc, in, code, shape.m_vecRecords);
}

// Writes in the reader's order; this path always writes the end record.
void WriteShapeWithStyle(CInputScript& doc, CBitstream& out, uint16_t code, const ShapeWithStyleRecord& shape) {
  WriteFillStyles(out, code, shape.m_vecFillStyles);
  WriteLineStyles(out, code, shape.m_vecLineStyles);
  out.WriteUBits(shape.m_nFillBits, 4);
  out.WriteUBits(shape.m_nLineBits, 4);
  doc.m_nFillBits = shape.m_nFillBits;
  doc.m_nLineBits = shape.m_nLineBits;
  WriteShapeRecords(doc, out, code, shape.m_vecRecords);
}

// --- dumps ----------------------------------------------------------------------------------------------------
void DumpFillStyle(CRecordDump& dump, const FillStyleRecord& style, bool withAlpha) {
  dump.Begin("fillStyle");
  dump.Field("type", int64_t{style.m_nType});
  if (style.m_nType == FillSolid) {
    DumpRgba(dump, "color", style.m_Color, withAlpha);
  } else if (IsGradient(style.m_nType)) {
    DumpMatrix(dump, "matrix", style.m_Matrix);
    dump.Field("gradientModes", int64_t{style.m_Gradient.m_nFirstByte >> 4});
    for (const GradRecord& record : style.m_Gradient.m_vecRecords) {
      dump.Begin("stop");
      dump.Field("ratio", int64_t{record.m_nRatio});
      DumpRgba(dump, "color", record.m_Color, withAlpha);
      dump.End();
    }
    // The focal point is dumped only for focal gradients, the only type that reads one.
    if (style.m_nType == FillFocalGradient) dump.Field("focalPoint", int64_t{style.m_Gradient.m_nFocalPoint});
  } else if (IsBitmap(style.m_nType)) {
    dump.Field("bitmapId", int64_t{style.m_nBitmapID});
    DumpMatrix(dump, "matrix", style.m_Matrix);
  }
  dump.End();
}

void DumpLineStyle(CRecordDump& dump, const LineStyleRecord& style, bool withAlpha, bool lineStyle2) {
  dump.Begin("lineStyle");
  dump.Field("width", int64_t{style.m_nWidth});
  if (lineStyle2) {
    // The fill bit is masked out because a present fill shows as its own fillStyle block.
    dump.Field("flags", int64_t{style.m_nFlags & ~0x0800});
    if (style.JoinStyle() == 2) dump.Field("miterLimitFactor", int64_t{style.m_nMiterLimitFactor});
  }
  if (style.m_Fill) {
    // A fill nested in a line style is dumped with alpha, since only DefineShape4 line styles
    // carry a fill and its colours are RGBA.
    DumpFillStyle(dump, *style.m_Fill, true);
  } else {
    // LINESTYLE2 colours are always read as RGBA, so lineStyle2 forces alpha even when withAlpha
    // is false.
    DumpRgba(dump, "color", style.m_Color, withAlpha || lineStyle2);
  }
  dump.End();
}

void DumpShapeRecords(CRecordDump& dump, const std::vector<ShapeRecordItem>& records, bool withAlpha,
                      bool lineStyle2) {
  // Style changes show only the fields whose state bits are set. For codes without new styles the
  // arrays stay empty, so only the newStyles marker appears.
  for (const ShapeRecordItem& item : records) {
    if (const auto* r = std::get_if<StyleChangeRecord>(&item)) {
      dump.Begin("styleChange");
      if (r->m_bStateMoveTo) {
        dump.Field("moveX", int64_t{r->m_nMoveDeltaX});
        dump.Field("moveY", int64_t{r->m_nMoveDeltaY});
      }
      if (r->m_bStateFillStyle0) dump.Field("fillStyle0", int64_t{r->m_nFillStyle0});
      if (r->m_bStateFillStyle1) dump.Field("fillStyle1", int64_t{r->m_nFillStyle1});
      if (r->m_bStateLineStyle) dump.Field("lineStyle", int64_t{r->m_nLineStyle});
      if (r->m_bStateNewStyles) {
        dump.Field("newStyles", int64_t{1});
        DumpStyleArrays(dump, r->m_vecFillStyles, r->m_vecLineStyles, withAlpha, lineStyle2);
      }
      dump.End();
    } else if (const auto* s = std::get_if<StraightEdgeRecord>(&item)) {
      // A general line is named line; otherwise the vertical bit picks vline or hline, and only
      // the deltas that were read are shown.
      dump.Begin(s->m_bGeneralLine ? "line" : s->m_bVertical ? "vline" : "hline");
      if (s->m_bGeneralLine || !s->m_bVertical) dump.Field("dx", int64_t{s->m_nDeltaX});
      if (s->m_bGeneralLine || s->m_bVertical) dump.Field("dy", int64_t{s->m_nDeltaY});
      dump.End();
    } else {
      const auto& c = std::get<CurvedEdgeRecord>(item);
      dump.Begin("curve");
      dump.Field("cx", int64_t{c.m_nControlDeltaX});
      dump.Field("cy", int64_t{c.m_nControlDeltaY});
      dump.Field("ax", int64_t{c.m_nAnchorDeltaX});
      dump.Field("ay", int64_t{c.m_nAnchorDeltaY});
      dump.End();
    }
  }
}

// Used for shapes without style arrays, such as morph edges; LINESTYLE2 is never assumed here.
void DumpShape(CRecordDump& dump, const char* name, const ShapeRecord& shape, bool withAlpha) {
  dump.Begin(name);
  DumpShapeRecords(dump, shape.m_vecRecords, withAlpha, false);
  dump.End();
}

// Both style arrays come first, then the records, inside one named block.
void DumpShapeWithStyle(CRecordDump& dump, const char* name, const ShapeWithStyleRecord& shape, bool withAlpha,
                        bool lineStyle2) {
  dump.Begin(name);
  DumpStyleArrays(dump, shape.m_vecFillStyles, shape.m_vecLineStyles, withAlpha, lineStyle2);
  DumpShapeRecords(dump, shape.m_vecRecords, withAlpha, lineStyle2);
  dump.End();
}

/*
 * Reads, writes and dumps the rectangle, matrix and colour-transform records and the byte-wide
 * colours that many tags share. The bit-packed readers align to a byte before and after, so
 * callers can mix them with byte reads. Their writers ignore the bit counts kept from reading and
 * work each one out again from the values, so edited values still fit. Optional terms that are
 * absent read back as identity values, and the dump functions print only the terms whose flags are
 * set.
 */
#include "engine/document/records/basic.h"

#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/record_dump.h"

// The five-bit count (at most 31) sets the width of all four values; WriteRect does not use the
// count kept in m_nBits.
void ReadRect(CBitstream& in, RectRecord& rect) {
  in.Align();
  rect.m_nBits = static_cast<uint8_t>(in.ReadUBits(5));
  rect.m_nXMin = in.ReadSBits(rect.m_nBits);
  rect.m_nXMax = in.ReadSBits(rect.m_nBits);
  rect.m_nYMin = in.ReadSBits(rect.m_nBits);
  rect.m_nYMax = in.ReadSBits(rect.m_nBits);
  in.Align();
}

void WriteRect(CBitstream& out, const RectRecord& rect) {
  out.Align();
  // One width serves all four values, so it is the widest any of them needs: needs of 1, 15, 1 and
  // 14 bits give 15.
  const unsigned bits = std::max({CountSBits(rect.m_nXMin), CountSBits(rect.m_nXMax), CountSBits(rect.m_nYMin),
                                  CountSBits(rect.m_nYMax)});
  out.WriteUBits(bits, 5);
  out.WriteSBits(rect.m_nXMin, bits);
  out.WriteSBits(rect.m_nXMax, bits);
  out.WriteSBits(rect.m_nYMin, bits);
  out.WriteSBits(rect.m_nYMax, bits);
  out.Align();
}

void DumpRect(CRecordDump& dump, const char* name, const RectRecord& rect) {
  dump.Begin(name);
  dump.Field("xmin", int64_t{rect.m_nXMin});
  dump.Field("xmax", int64_t{rect.m_nXMax});
  dump.Field("ymin", int64_t{rect.m_nYMin});
  dump.Field("ymax", int64_t{rect.m_nYMax});
  dump.End();
}

// Alpha is set to 255 so a colour read without alpha is opaque; the return value lets callers add
// up the bytes a record took.
size_t ReadRgb(CBitstream& in, RgbaRecord& color) {
  color.m_nRed = in.ReadU8();
  color.m_nGreen = in.ReadU8();
  color.m_nBlue = in.ReadU8();
  color.m_nAlpha = 255;
  return 3;
}

// Reads the three colour bytes first, then overwrites the 255 that ReadRgb set with the stored
// alpha.
size_t ReadRgba(CBitstream& in, RgbaRecord& color) {
  ReadRgb(in, color);
  color.m_nAlpha = in.ReadU8();
  return 4;
}

size_t WriteRgb(CBitstream& out, const RgbaRecord& color) {
  out.PutByte(color.m_nRed);
  out.PutByte(color.m_nGreen);
  out.PutByte(color.m_nBlue);
  return 3;
}

size_t WriteRgba(CBitstream& out, const RgbaRecord& color) {
  WriteRgb(out, color);
  out.PutByte(color.m_nAlpha);
  return 4;
}

// Alpha is printed only for RGBA records, since an RGB one holds 255 after reading.
void DumpRgba(CRecordDump& dump, const char* name, const RgbaRecord& color, bool withAlpha) {
  dump.Begin(name);
  dump.Field("r", int64_t{color.m_nRed});
  dump.Field("g", int64_t{color.m_nGreen});
  dump.Field("b", int64_t{color.m_nBlue});
  if (withAlpha) dump.Field("a", int64_t{color.m_nAlpha});
  dump.End();
}

// Scale and rotate each have a flag bit and, when set, their own five-bit width; translation has
// no flag and is always present.
void ReadMatrix(CBitstream& in, MatrixRecord& m) {
  in.Align();
  m.m_bHasScale = static_cast<uint8_t>(in.ReadUBits(1));
  if (m.m_bHasScale) {
    m.m_nScaleBits = static_cast<uint8_t>(in.ReadUBits(5));
    m.m_nScaleX = in.ReadFBits(m.m_nScaleBits);
    m.m_nScaleY = in.ReadFBits(m.m_nScaleBits);
  } else {
    // An absent scale reads as 65536, which is 1.0 in 16.16, so the shape keeps its size; an
    // absent rotate/skew reads as 0 below.
    m.m_nScaleBits = 0;
    m.m_nScaleX = m.m_nScaleY = 65536;
  }
  m.m_bHasRotate = static_cast<uint8_t>(in.ReadUBits(1));
  if (m.m_bHasRotate) {
    m.m_nRotateBits = static_cast<uint8_t>(in.ReadUBits(5));
    m.m_nRotateSkew0 = in.ReadFBits(m.m_nRotateBits);
    m.m_nRotateSkew1 = in.ReadFBits(m.m_nRotateBits);
  } else {
    m.m_nRotateBits = 0;
    m.m_nRotateSkew0 = m.m_nRotateSkew1 = 0;
  }
  m.m_nTranslateBits = static_cast<uint8_t>(in.ReadUBits(5));
  m.m_nTranslateX = in.ReadSBits(m.m_nTranslateBits);
  m.m_nTranslateY = in.ReadSBits(m.m_nTranslateBits);
  in.Align();
}

// Each pair is written at the width its larger value needs; m_nScaleBits, m_nRotateBits and
// m_nTranslateBits as read are not used.
void WriteMatrix(CBitstream& out, const MatrixRecord& m) {
  out.Align();
  out.WriteUBits(m.m_bHasScale ? 1 : 0, 1);
  // Scale values are written only when the flag is set, whatever the fields hold.
  if (m.m_bHasScale) {
    const unsigned bits = std::max(CountSBits(m.m_nScaleX), CountSBits(m.m_nScaleY));
    out.WriteUBits(bits, 5);
    out.WriteSBits(m.m_nScaleX, bits);
    out.WriteSBits(m.m_nScaleY, bits);
  }
  out.WriteUBits(m.m_bHasRotate ? 1 : 0, 1);
  if (m.m_bHasRotate) {
    const unsigned bits = std::max(CountSBits(m.m_nRotateSkew0), CountSBits(m.m_nRotateSkew1));
    out.WriteUBits(bits, 5);
    out.WriteSBits(m.m_nRotateSkew0, bits);
    out.WriteSBits(m.m_nRotateSkew1, bits);
  }
  const unsigned bits = std::max(CountSBits(m.m_nTranslateX), CountSBits(m.m_nTranslateY));
  out.WriteUBits(bits, 5);
  out.WriteSBits(m.m_nTranslateX, bits);
  out.WriteSBits(m.m_nTranslateY, bits);
  out.Align();
}

// As in the file, the scale and rotate pairs appear only when their flags are set, while
// translation always does.
void DumpMatrix(CRecordDump& dump, const char* name, const MatrixRecord& m) {
  dump.Begin(name);
  if (m.m_bHasScale) {
    dump.Field("scaleX", int64_t{m.m_nScaleX});
    dump.Field("scaleY", int64_t{m.m_nScaleY});
  }
  if (m.m_bHasRotate) {
    dump.Field("rotateSkew0", int64_t{m.m_nRotateSkew0});
    dump.Field("rotateSkew1", int64_t{m.m_nRotateSkew1});
  }
  dump.Field("translateX", int64_t{m.m_nTranslateX});
  dump.Field("translateY", int64_t{m.m_nTranslateY});
  dump.End();
}

// The file gives the add flag before the multiply flag, but the multiply terms before the add
// terms; one four-bit width covers both groups.
void ReadCxform(CBitstream& in, CxformRecord& c, bool withAlpha) {
  in.Align();
  c.m_bHasAdd = static_cast<uint8_t>(in.ReadUBits(1));
  c.m_bHasMult = static_cast<uint8_t>(in.ReadUBits(1));
  c.m_nBits = static_cast<uint8_t>(in.ReadUBits(4));
  // Identity defaults come first, so a term the flags leave out reads as 256 (100 %) or 0.
  c.m_nRedMult = c.m_nGreenMult = c.m_nBlueMult = c.m_nAlphaMult = 256;
  c.m_nRedAdd = c.m_nGreenAdd = c.m_nBlueAdd = c.m_nAlphaAdd = 0;
  if (c.m_bHasMult) {
    c.m_nRedMult = in.ReadSBits(c.m_nBits);
    c.m_nGreenMult = in.ReadSBits(c.m_nBits);
    c.m_nBlueMult = in.ReadSBits(c.m_nBits);
    // Alpha terms exist only in CXFORMWITHALPHA; without them the alpha multiplier stays 256 and
    // its add 0.
    if (withAlpha) c.m_nAlphaMult = in.ReadSBits(c.m_nBits);
  }
  if (c.m_bHasAdd) {
    c.m_nRedAdd = in.ReadSBits(c.m_nBits);
    c.m_nGreenAdd = in.ReadSBits(c.m_nBits);
    c.m_nBlueAdd = in.ReadSBits(c.m_nBits);
    if (withAlpha) c.m_nAlphaAdd = in.ReadSBits(c.m_nBits);
  }
  in.Align();
}

void WriteCxform(CBitstream& out, const CxformRecord& c, bool withAlpha) {
  out.Align();
  // The width covers every term whether its group is written or not, so an add-only transform
  // still gets the width that its default multiplier of 256 needs.
  unsigned bits = std::max({CountSBits(c.m_nRedMult), CountSBits(c.m_nGreenMult), CountSBits(c.m_nBlueMult),
                            CountSBits(c.m_nRedAdd), CountSBits(c.m_nGreenAdd), CountSBits(c.m_nBlueAdd)});
  if (withAlpha) bits = std::max({bits, CountSBits(c.m_nAlphaMult), CountSBits(c.m_nAlphaAdd)});
  // The width field has four bits, so 15 is the most it can state.
  bits = std::min(bits, 15u);
  out.WriteUBits(c.m_bHasAdd ? 1 : 0, 1);
  out.WriteUBits(c.m_bHasMult ? 1 : 0, 1);
  out.WriteUBits(bits, 4);
  if (c.m_bHasMult) {
    out.WriteSBits(c.m_nRedMult, bits);
    out.WriteSBits(c.m_nGreenMult, bits);
    out.WriteSBits(c.m_nBlueMult, bits);
    if (withAlpha) out.WriteSBits(c.m_nAlphaMult, bits);
  }
  if (c.m_bHasAdd) {
    out.WriteSBits(c.m_nRedAdd, bits);
    out.WriteSBits(c.m_nGreenAdd, bits);
    out.WriteSBits(c.m_nBlueAdd, bits);
    if (withAlpha) out.WriteSBits(c.m_nAlphaAdd, bits);
  }
  out.Align();
}

void DumpCxform(CRecordDump& dump, const char* name, const CxformRecord& c, bool withAlpha) {
  dump.Begin(name);
  if (c.m_bHasMult) {
    dump.Field("redMult", int64_t{c.m_nRedMult});
    dump.Field("greenMult", int64_t{c.m_nGreenMult});
    dump.Field("blueMult", int64_t{c.m_nBlueMult});
    if (withAlpha) dump.Field("alphaMult", int64_t{c.m_nAlphaMult});
  }
  if (c.m_bHasAdd) {
    dump.Field("redAdd", int64_t{c.m_nRedAdd});
    dump.Field("greenAdd", int64_t{c.m_nGreenAdd});
    dump.Field("blueAdd", int64_t{c.m_nBlueAdd});
    if (withAlpha) dump.Field("alphaAdd", int64_t{c.m_nAlphaAdd});
  }
  dump.End();
}

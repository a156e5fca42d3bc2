// Basic records shared by many tags.
#pragma once

#include <cstddef>
#include <cstdint>

class CBitstream;
class CRecordDump;

// RECT: a bit count and four signed twip values.
struct RectRecord {
  uint8_t m_nBits = 0;  // as read; the writer recomputes it
  int32_t m_nXMin = 0;
  int32_t m_nXMax = 0;
  int32_t m_nYMin = 0;
  int32_t m_nYMax = 0;
};

// RGB or RGBA colour; RGB records read and write three bytes and keep alpha 255.
struct RgbaRecord {
  uint8_t m_nRed = 0;
  uint8_t m_nGreen = 0;
  uint8_t m_nBlue = 0;
  uint8_t m_nAlpha = 255;
};

// MATRIX; scale and rotate/skew in 16.16, translation in twips.
struct MatrixRecord {
  uint8_t m_bHasScale = 0;
  uint8_t m_nScaleBits = 0;
  int32_t m_nScaleX = 65536;
  int32_t m_nScaleY = 65536;
  uint8_t m_bHasRotate = 0;
  uint8_t m_nRotateBits = 0;
  int32_t m_nRotateSkew0 = 0;
  int32_t m_nRotateSkew1 = 0;
  uint8_t m_nTranslateBits = 0;
  int32_t m_nTranslateX = 0;
  int32_t m_nTranslateY = 0;
};

// CXFORM and CXFORMWITHALPHA. The multipliers are kept in the order red, blue, green, alpha (the file order
// is red, green, blue, alpha); 256 is 100 %.
struct CxformRecord {
  uint8_t m_bHasAdd = 0;
  uint8_t m_bHasMult = 0;
  uint8_t m_nBits = 0;
  int32_t m_nRedMult = 256;
  int32_t m_nBlueMult = 256;
  int32_t m_nGreenMult = 256;
  int32_t m_nAlphaMult = 256;
  int32_t m_nRedAdd = 0;
  int32_t m_nGreenAdd = 0;
  int32_t m_nBlueAdd = 0;
  int32_t m_nAlphaAdd = 0;
};

// Reads a RECT at the bit position (aligning first) and aligns after it.
void ReadRect(CBitstream& in, RectRecord& rect);
// Writes a RECT with its bit count recomputed from its values, then aligns.
void WriteRect(CBitstream& out, const RectRecord& rect);
void DumpRect(CRecordDump& dump, const char* name, const RectRecord& rect);

// RGB reads three bytes and sets alpha to 255; RGBA reads four. They return the bytes consumed/written.
size_t ReadRgb(CBitstream& in, RgbaRecord& color);
size_t ReadRgba(CBitstream& in, RgbaRecord& color);
size_t WriteRgb(CBitstream& out, const RgbaRecord& color);
size_t WriteRgba(CBitstream& out, const RgbaRecord& color);
void DumpRgba(CRecordDump& dump, const char* name, const RgbaRecord& color, bool withAlpha);

// MATRIX: read at the bit position (aligning first), aligned after; written with minimal bit counts.
void ReadMatrix(CBitstream& in, MatrixRecord& matrix);
void WriteMatrix(CBitstream& out, const MatrixRecord& matrix);
void DumpMatrix(CRecordDump& dump, const char* name, const MatrixRecord& matrix);

// CXFORM (withAlpha false) or CXFORMWITHALPHA. The writer's bit count covers every term, set or not.
void ReadCxform(CBitstream& in, CxformRecord& cxform, bool withAlpha);
void WriteCxform(CBitstream& out, const CxformRecord& cxform, bool withAlpha);
void DumpCxform(CRecordDump& dump, const char* name, const CxformRecord& cxform, bool withAlpha);

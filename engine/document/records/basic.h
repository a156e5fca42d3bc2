// Basic records shared by many tags.
#pragma once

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

// Reads a RECT at the bit position (aligning first) and aligns after it.
void ReadRect(CBitstream& in, RectRecord& rect);
// Writes a RECT with its bit count recomputed from its values, then aligns.
void WriteRect(CBitstream& out, const RectRecord& rect);
void DumpRect(CRecordDump& dump, const char* name, const RectRecord& rect);

// Filter lists: the filters of a placed object or a button record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/basic.h"

// FIXED values are kept as their 16.16 bits, FIXED8 strengths as their 8.8 bits; the one-bit and short bit
// fields as one byte each.
struct DropShadowFilter {
  RgbaRecord m_Color;
  uint32_t m_nBlurX = 0;
  uint32_t m_nBlurY = 0;
  uint32_t m_nAngle = 0;
  uint32_t m_nDistance = 0;
  uint16_t m_nStrength = 0;
  uint8_t m_bInnerShadow = 0;
  uint8_t m_bKnockout = 0;
  uint8_t m_bCompositeSource = 0;
  uint8_t m_nPasses = 0;  // 5 bits
};

struct BlurFilter {
  uint32_t m_nBlurX = 0;
  uint32_t m_nBlurY = 0;
  uint8_t m_nPasses = 0;    // 5 bits
  uint8_t m_nReserved = 0;  // 3 bits, kept as read
};

struct GlowFilter {
  RgbaRecord m_Color;
  uint32_t m_nBlurX = 0;
  uint32_t m_nBlurY = 0;
  uint16_t m_nStrength = 0;
  uint8_t m_bInnerGlow = 0;
  uint8_t m_bKnockout = 0;
  uint8_t m_bCompositeSource = 0;
  uint8_t m_nPasses = 0;  // 5 bits
};

struct BevelFilter {
  RgbaRecord m_ShadowColor;
  RgbaRecord m_HighlightColor;
  uint32_t m_nBlurX = 0;
  uint32_t m_nBlurY = 0;
  uint32_t m_nAngle = 0;
  uint32_t m_nDistance = 0;
  uint16_t m_nStrength = 0;
  uint8_t m_bInnerShadow = 0;
  uint8_t m_bKnockout = 0;
  uint8_t m_bCompositeSource = 0;
  uint8_t m_bOnTop = 0;
  uint8_t m_nPasses = 0;  // 4 bits
};

// Gradient glow (id 4) and gradient bevel (id 7). The colour and ratio lists have one entry a colour.
struct GradientFilter {
  std::vector<RgbaRecord> m_vecColors;
  std::vector<uint8_t> m_vecRatios;
  uint32_t m_nBlurX = 0;
  uint32_t m_nBlurY = 0;
  uint32_t m_nAngle = 0;
  uint32_t m_nDistance = 0;
  uint16_t m_nStrength = 0;
  uint8_t m_bInnerShadow = 0;
  uint8_t m_bKnockout = 0;
  uint8_t m_bCompositeSource = 0;
  uint8_t m_bOnTop = 0;
  uint8_t m_nPasses = 0;  // 4 bits
};

// The FLOAT values of the convolution and colour-matrix filters are kept as 32-bit words whose bytes are the
// file's bytes, the first as the most significant; they only round-trip.
struct ConvolutionFilter {
  uint8_t m_nMatrixX = 0;
  uint8_t m_nMatrixY = 0;
  uint32_t m_nDivisor = 0;
  uint32_t m_nBias = 0;
  std::vector<uint32_t> m_vecMatrix;  // m_nMatrixX * m_nMatrixY values
  RgbaRecord m_DefaultColor;
  uint8_t m_nReserved = 0;  // 6 bits, kept as read
  uint8_t m_bClamp = 0;
  uint8_t m_bPreserveAlpha = 0;
};

struct ColorMatrixFilter {
  std::array<uint32_t, 20> m_aMatrix{};
};

// One filter: its id and the body of that kind (only the one matching the id is set).
struct FilterRecord {
  uint8_t m_nFilterID = 0;
  std::optional<DropShadowFilter> m_DropShadow;    // 0
  std::optional<BlurFilter> m_Blur;                // 1
  std::optional<GlowFilter> m_Glow;                // 2
  std::optional<BevelFilter> m_Bevel;              // 3
  std::optional<GradientFilter> m_Gradient;        // 4 (gradient glow) and 7 (gradient bevel)
  std::optional<ConvolutionFilter> m_Convolution;  // 5
  std::optional<ColorMatrixFilter> m_ColorMatrix;  // 6
};

using FilterList = std::vector<FilterRecord>;

// Reads the U8 count and that many filters. A filter id of 8 or more, or a count the rest of the stream cannot
// hold, marks the stream overrun so that the owning tag is kept as its bytes.
void ReadFilterList(CBitstream& in, FilterList& filters);
// Writes the count, then each filter's id and body.
void WriteFilterList(CBitstream& out, const FilterList& filters);
void DumpFilterList(CRecordDump& dump, const FilterList& filters);

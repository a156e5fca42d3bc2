#include "engine/document/records/filters.h"

#include <algorithm>

namespace {

// The smallest filter in the file: an id and a blur body.
constexpr size_t kMinFilterBytes = 10;

// A FLOAT kept as the word whose bytes are the file's bytes, the first one the most significant.
uint32_t ReadFloatWord(CBitstream& in) {
  uint8_t bytes[4] = {};
  in.ReadBytes(bytes, 4);
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void WriteFloatWord(CBitstream& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  out.WriteBytes(bytes, 4);
}

uint8_t ReadBit(CBitstream& in) { return static_cast<uint8_t>(in.ReadUBits(1)); }

// --- drop shadow ---------------------------------------------------------------------------------------------
void ReadDropShadow(CBitstream& in, DropShadowFilter& f) {
  ReadRgba(in, f.m_Color);
  f.m_nBlurX = in.ReadU32();
  f.m_nBlurY = in.ReadU32();
  f.m_nAngle = in.ReadU32();
  f.m_nDistance = in.ReadU32();
  f.m_nStrength = in.ReadU16();
  f.m_bInnerShadow = ReadBit(in);
  f.m_bKnockout = ReadBit(in);
  f.m_bCompositeSource = ReadBit(in);
  f.m_nPasses = static_cast<uint8_t>(in.ReadUBits(5));
}

void WriteDropShadow(CBitstream& out, const DropShadowFilter& f) {
  WriteRgba(out, f.m_Color);
  out.PutDWord(f.m_nBlurX);
  out.PutDWord(f.m_nBlurY);
  out.PutDWord(f.m_nAngle);
  out.PutDWord(f.m_nDistance);
  out.PutWord(f.m_nStrength);
  out.WriteUBits(f.m_bInnerShadow, 1);
  out.WriteUBits(f.m_bKnockout, 1);
  out.WriteUBits(f.m_bCompositeSource, 1);
  out.WriteUBits(f.m_nPasses, 5);
}

void DumpDropShadow(CRecordDump& dump, const DropShadowFilter& f) {
  DumpRgba(dump, "color", f.m_Color, true);
  dump.Field("blurX", int64_t{f.m_nBlurX});
  dump.Field("blurY", int64_t{f.m_nBlurY});
  dump.Field("angle", int64_t{f.m_nAngle});
  dump.Field("distance", int64_t{f.m_nDistance});
  dump.Field("strength", int64_t{f.m_nStrength});
  dump.Field("innerShadow", int64_t{f.m_bInnerShadow});
  dump.Field("knockout", int64_t{f.m_bKnockout});
  dump.Field("compositeSource", int64_t{f.m_bCompositeSource});
  dump.Field("passes", int64_t{f.m_nPasses});
}

// --- blur ----------------------------------------------------------------------------------------------------
void ReadBlur(CBitstream& in, BlurFilter& f) {
  f.m_nBlurX = in.ReadU32();
  f.m_nBlurY = in.ReadU32();
  f.m_nPasses = static_cast<uint8_t>(in.ReadUBits(5));
  f.m_nReserved = static_cast<uint8_t>(in.ReadUBits(3));
}

void WriteBlur(CBitstream& out, const BlurFilter& f) {
  out.PutDWord(f.m_nBlurX);
  out.PutDWord(f.m_nBlurY);
  out.WriteUBits(f.m_nPasses, 5);
  out.WriteUBits(f.m_nReserved, 3);
}

void DumpBlur(CRecordDump& dump, const BlurFilter& f) {
  dump.Field("blurX", int64_t{f.m_nBlurX});
  dump.Field("blurY", int64_t{f.m_nBlurY});
  dump.Field("passes", int64_t{f.m_nPasses});
  dump.Field("reserved", int64_t{f.m_nReserved});
}

// --- glow ----------------------------------------------------------------------------------------------------
void ReadGlow(CBitstream& in, GlowFilter& f) {
  ReadRgba(in, f.m_Color);
  f.m_nBlurX = in.ReadU32();
  f.m_nBlurY = in.ReadU32();
  f.m_nStrength = in.ReadU16();
  f.m_bInnerGlow = ReadBit(in);
  f.m_bKnockout = ReadBit(in);
  f.m_bCompositeSource = ReadBit(in);
  f.m_nPasses = static_cast<uint8_t>(in.ReadUBits(5));
}

void WriteGlow(CBitstream& out, const GlowFilter& f) {
  WriteRgba(out, f.m_Color);
  out.PutDWord(f.m_nBlurX);
  out.PutDWord(f.m_nBlurY);
  out.PutWord(f.m_nStrength);
  out.WriteUBits(f.m_bInnerGlow, 1);
  out.WriteUBits(f.m_bKnockout, 1);
  out.WriteUBits(f.m_bCompositeSource, 1);
  out.WriteUBits(f.m_nPasses, 5);
}

void DumpGlow(CRecordDump& dump, const GlowFilter& f) {
  DumpRgba(dump, "color", f.m_Color, true);
  dump.Field("blurX", int64_t{f.m_nBlurX});
  dump.Field("blurY", int64_t{f.m_nBlurY});
  dump.Field("strength", int64_t{f.m_nStrength});
  dump.Field("innerGlow", int64_t{f.m_bInnerGlow});
  dump.Field("knockout", int64_t{f.m_bKnockout});
  dump.Field("compositeSource", int64_t{f.m_bCompositeSource});
  dump.Field("passes", int64_t{f.m_nPasses});
}

// --- bevel and the gradient filters share their tail ---------------------------------------------------------
template <typename F>
void ReadBevelTail(CBitstream& in, F& f) {
  f.m_nBlurX = in.ReadU32();
  f.m_nBlurY = in.ReadU32();
  f.m_nAngle = in.ReadU32();
  f.m_nDistance = in.ReadU32();
  f.m_nStrength = in.ReadU16();
  f.m_bInnerShadow = ReadBit(in);
  f.m_bKnockout = ReadBit(in);
  f.m_bCompositeSource = ReadBit(in);
  f.m_bOnTop = ReadBit(in);
  f.m_nPasses = static_cast<uint8_t>(in.ReadUBits(4));
}

template <typename F>
void WriteBevelTail(CBitstream& out, const F& f) {
  out.PutDWord(f.m_nBlurX);
  out.PutDWord(f.m_nBlurY);
  out.PutDWord(f.m_nAngle);
  out.PutDWord(f.m_nDistance);
  out.PutWord(f.m_nStrength);
  out.WriteUBits(f.m_bInnerShadow, 1);
  out.WriteUBits(f.m_bKnockout, 1);
  out.WriteUBits(f.m_bCompositeSource, 1);
  out.WriteUBits(f.m_bOnTop, 1);
  out.WriteUBits(f.m_nPasses, 4);
}

template <typename F>
void DumpBevelTail(CRecordDump& dump, const F& f) {
  dump.Field("blurX", int64_t{f.m_nBlurX});
  dump.Field("blurY", int64_t{f.m_nBlurY});
  dump.Field("angle", int64_t{f.m_nAngle});
  dump.Field("distance", int64_t{f.m_nDistance});
  dump.Field("strength", int64_t{f.m_nStrength});
  dump.Field("innerShadow", int64_t{f.m_bInnerShadow});
  dump.Field("knockout", int64_t{f.m_bKnockout});
  dump.Field("compositeSource", int64_t{f.m_bCompositeSource});
  dump.Field("onTop", int64_t{f.m_bOnTop});
  dump.Field("passes", int64_t{f.m_nPasses});
}

void ReadBevel(CBitstream& in, BevelFilter& f) {
  ReadRgba(in, f.m_ShadowColor);
  ReadRgba(in, f.m_HighlightColor);
  ReadBevelTail(in, f);
}

void WriteBevel(CBitstream& out, const BevelFilter& f) {
  WriteRgba(out, f.m_ShadowColor);
  WriteRgba(out, f.m_HighlightColor);
  WriteBevelTail(out, f);
}

void DumpBevel(CRecordDump& dump, const BevelFilter& f) {
  DumpRgba(dump, "shadowColor", f.m_ShadowColor, true);
  DumpRgba(dump, "highlightColor", f.m_HighlightColor, true);
  DumpBevelTail(dump, f);
}

void ReadGradient(CBitstream& in, GradientFilter& f) {
  const uint8_t count = in.ReadU8();
  if (size_t{count} * 5 > in.Remaining()) {  // four colour bytes and a ratio each
    in.MarkOverrun();
    return;
  }
  f.m_vecColors.resize(count);
  for (auto& color : f.m_vecColors) ReadRgba(in, color);
  in.ReadBytes(f.m_vecRatios, count);
  ReadBevelTail(in, f);
}

void WriteGradient(CBitstream& out, const GradientFilter& f) {
  // The colour count bounds both lists; a missing ratio is written as 0.
  const size_t count = std::min<size_t>(f.m_vecColors.size(), 255);
  out.PutByte(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) WriteRgba(out, f.m_vecColors[i]);
  for (size_t i = 0; i < count; ++i) out.PutByte(i < f.m_vecRatios.size() ? f.m_vecRatios[i] : 0);
  WriteBevelTail(out, f);
}

void DumpGradient(CRecordDump& dump, const GradientFilter& f) {
  for (size_t i = 0; i < f.m_vecColors.size(); ++i) {
    dump.Begin("stop");
    DumpRgba(dump, "color", f.m_vecColors[i], true);
    dump.Field("ratio", int64_t{i < f.m_vecRatios.size() ? f.m_vecRatios[i] : 0});
    dump.End();
  }
  DumpBevelTail(dump, f);
}

// --- convolution ---------------------------------------------------------------------------------------------
void ReadConvolution(CBitstream& in, ConvolutionFilter& f) {
  f.m_nMatrixX = in.ReadU8();
  f.m_nMatrixY = in.ReadU8();
  f.m_nDivisor = static_cast<uint32_t>(in.ReadFBits(32));
  f.m_nBias = static_cast<uint32_t>(in.ReadFBits(32));
  const size_t values = size_t{f.m_nMatrixX} * f.m_nMatrixY;
  if (values * 4 > in.Remaining()) {
    in.MarkOverrun();
    return;
  }
  f.m_vecMatrix.resize(values);
  for (auto& value : f.m_vecMatrix) value = ReadFloatWord(in);
  ReadRgba(in, f.m_DefaultColor);
  f.m_nReserved = static_cast<uint8_t>(in.ReadUBits(6));
  f.m_bClamp = ReadBit(in);
  f.m_bPreserveAlpha = ReadBit(in);
}

void WriteConvolution(CBitstream& out, const ConvolutionFilter& f) {
  // The dimensions written always describe the values written.
  uint8_t x = f.m_nMatrixX, y = f.m_nMatrixY;
  if (size_t{x} * y != f.m_vecMatrix.size()) {
    x = static_cast<uint8_t>(std::min<size_t>(f.m_vecMatrix.size(), 255));
    y = x ? 1 : 0;
  }
  out.PutByte(x);
  out.PutByte(y);
  out.WriteSBits(static_cast<int32_t>(f.m_nDivisor), 32);
  out.WriteSBits(static_cast<int32_t>(f.m_nBias), 32);
  for (size_t i = 0; i < size_t{x} * y; ++i) WriteFloatWord(out, f.m_vecMatrix[i]);
  WriteRgba(out, f.m_DefaultColor);
  out.WriteUBits(f.m_nReserved, 6);
  out.WriteUBits(f.m_bClamp, 1);
  out.WriteUBits(f.m_bPreserveAlpha, 1);
}

void DumpConvolution(CRecordDump& dump, const ConvolutionFilter& f) {
  dump.Field("matrixX", int64_t{f.m_nMatrixX});
  dump.Field("matrixY", int64_t{f.m_nMatrixY});
  dump.Field("divisor", int64_t{f.m_nDivisor});
  dump.Field("bias", int64_t{f.m_nBias});
  for (uint32_t value : f.m_vecMatrix) dump.Field("value", int64_t{value});
  DumpRgba(dump, "defaultColor", f.m_DefaultColor, true);
  dump.Field("reserved", int64_t{f.m_nReserved});
  dump.Field("clamp", int64_t{f.m_bClamp});
  dump.Field("preserveAlpha", int64_t{f.m_bPreserveAlpha});
}

// --- colour matrix -------------------------------------------------------------------------------------------
void ReadColorMatrix(CBitstream& in, ColorMatrixFilter& f) {
  for (auto& value : f.m_aMatrix) value = ReadFloatWord(in);
}

void WriteColorMatrix(CBitstream& out, const ColorMatrixFilter& f) {
  for (uint32_t value : f.m_aMatrix) WriteFloatWord(out, value);
}

void DumpColorMatrix(CRecordDump& dump, const ColorMatrixFilter& f) {
  for (uint32_t value : f.m_aMatrix) dump.Field("value", int64_t{value});
}

// Reads one filter; false (and the stream marked overrun) for an id without a body reader.
bool ReadFilter(CBitstream& in, FilterRecord& filter) {
  filter.m_nFilterID = in.ReadU8();
  switch (filter.m_nFilterID) {
    case 0: ReadDropShadow(in, filter.m_DropShadow.emplace()); break;
    case 1: ReadBlur(in, filter.m_Blur.emplace()); break;
    case 2: ReadGlow(in, filter.m_Glow.emplace()); break;
    case 3: ReadBevel(in, filter.m_Bevel.emplace()); break;
    case 4:
    case 7: ReadGradient(in, filter.m_Gradient.emplace()); break;
    case 5: ReadConvolution(in, filter.m_Convolution.emplace()); break;
    case 6: ReadColorMatrix(in, filter.m_ColorMatrix.emplace()); break;
    default:
      // Nothing tells how long an unknown filter is, so the rest of the record cannot be found.
      in.MarkOverrun();
      return false;
  }
  return !in.Overrun();
}

template <typename F>
const F& BodyOr(const std::optional<F>& body) {
  static const F kEmpty{};
  return body ? *body : kEmpty;
}

}  // namespace

void ReadFilterList(CBitstream& in, FilterList& filters) {
  filters.clear();
  const uint8_t count = in.ReadU8();
  if (in.Overrun()) return;
  if (size_t{count} * kMinFilterBytes > in.Remaining()) {
    in.MarkOverrun();
    return;
  }
  filters.reserve(count);
  for (uint8_t i = 0; i < count; ++i) {
    FilterRecord& filter = filters.emplace_back();
    if (!ReadFilter(in, filter)) return;
  }
}

void WriteFilterList(CBitstream& out, const FilterList& filters) {
  const size_t count = std::min<size_t>(filters.size(), 255);
  out.PutByte(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const FilterRecord& filter = filters[i];
    out.PutByte(filter.m_nFilterID);
    switch (filter.m_nFilterID) {
      case 0: WriteDropShadow(out, BodyOr(filter.m_DropShadow)); break;
      case 1: WriteBlur(out, BodyOr(filter.m_Blur)); break;
      case 2: WriteGlow(out, BodyOr(filter.m_Glow)); break;
      case 3: WriteBevel(out, BodyOr(filter.m_Bevel)); break;
      case 4:
      case 7: WriteGradient(out, BodyOr(filter.m_Gradient)); break;
      case 5: WriteConvolution(out, BodyOr(filter.m_Convolution)); break;
      case 6: WriteColorMatrix(out, BodyOr(filter.m_ColorMatrix)); break;
      default: break;  // an unknown filter is never read, so a record holding one is kept as its bytes
    }
  }
}

void DumpFilterList(CRecordDump& dump, const FilterList& filters) {
  for (const FilterRecord& filter : filters) {
    dump.Begin("filter");
    dump.Field("id", int64_t{filter.m_nFilterID});
    switch (filter.m_nFilterID) {
      case 0: DumpDropShadow(dump, BodyOr(filter.m_DropShadow)); break;
      case 1: DumpBlur(dump, BodyOr(filter.m_Blur)); break;
      case 2: DumpGlow(dump, BodyOr(filter.m_Glow)); break;
      case 3: DumpBevel(dump, BodyOr(filter.m_Bevel)); break;
      case 4:
      case 7: DumpGradient(dump, BodyOr(filter.m_Gradient)); break;
      case 5: DumpConvolution(dump, BodyOr(filter.m_Convolution)); break;
      case 6: DumpColorMatrix(dump, BodyOr(filter.m_ColorMatrix)); break;
      default: break;
    }
    dump.End();
  }
}

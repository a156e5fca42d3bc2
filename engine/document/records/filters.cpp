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

// --- one list of fields a filter, walked alike by the reader, the writer and the dumper ----------------------
// Each walk names the fields in file order with their dump names; a visitor reads, writes or dumps each one.
class CFieldReader {
 public:
  explicit CFieldReader(CBitstream& in) : m_In(in) {}
  void Rgba(const char*, RgbaRecord& value) { ReadRgba(m_In, value); }
  void U32(const char*, uint32_t& value) { value = m_In.ReadU32(); }
  void U16(const char*, uint16_t& value) { value = m_In.ReadU16(); }
  void Bits(const char*, uint8_t& value, unsigned count) { value = static_cast<uint8_t>(m_In.ReadUBits(count)); }
  void Float(const char*, uint32_t& value) { value = ReadFloatWord(m_In); }
  void Gradient(GradientFilter& f);
  void Convolution(ConvolutionFilter& f);

 private:
  CBitstream& m_In;
};

class CFieldWriter {
 public:
  explicit CFieldWriter(CBitstream& out) : m_Out(out) {}
  void Rgba(const char*, const RgbaRecord& value) { WriteRgba(m_Out, value); }
  void U32(const char*, uint32_t value) { m_Out.PutDWord(value); }
  void U16(const char*, uint16_t value) { m_Out.PutWord(value); }
  void Bits(const char*, uint8_t value, unsigned count) { m_Out.WriteUBits(value, count); }
  void Float(const char*, uint32_t value) { WriteFloatWord(m_Out, value); }
  void Gradient(const GradientFilter& f);
  void Convolution(const ConvolutionFilter& f);

 private:
  CBitstream& m_Out;
};

class CFieldDumper {
 public:
  explicit CFieldDumper(CRecordDump& dump) : m_Dump(dump) {}
  void Rgba(const char* name, const RgbaRecord& value) { DumpRgba(m_Dump, name, value, true); }
  void U32(const char* name, uint32_t value) { m_Dump.Field(name, int64_t{value}); }
  void U16(const char* name, uint16_t value) { m_Dump.Field(name, int64_t{value}); }
  void Bits(const char* name, uint8_t value, unsigned) { m_Dump.Field(name, int64_t{value}); }
  void Float(const char* name, uint32_t value) { m_Dump.Field(name, int64_t{value}); }
  void Gradient(const GradientFilter& f);
  void Convolution(const ConvolutionFilter& f);

 private:
  CRecordDump& m_Dump;
};

// F is the filter type, const for the writer and the dumper. The drop shadow, the bevel and the gradient
// filters share these fields.
template <typename V, typename F>
void ShadowFields(V& v, F& f) {
  v.U32("blurX", f.m_nBlurX);
  v.U32("blurY", f.m_nBlurY);
  v.U32("angle", f.m_nAngle);
  v.U32("distance", f.m_nDistance);
  v.U16("strength", f.m_nStrength);
  v.Bits("innerShadow", f.m_bInnerShadow, 1);
  v.Bits("knockout", f.m_bKnockout, 1);
  v.Bits("compositeSource", f.m_bCompositeSource, 1);
}

template <typename V, typename F>
void DropShadowFields(V& v, F& f) {
  v.Rgba("color", f.m_Color);
  ShadowFields(v, f);
  v.Bits("passes", f.m_nPasses, 5);
}

template <typename V, typename F>
void BlurFields(V& v, F& f) {
  v.U32("blurX", f.m_nBlurX);
  v.U32("blurY", f.m_nBlurY);
  v.Bits("passes", f.m_nPasses, 5);
  v.Bits("reserved", f.m_nReserved, 3);
}

template <typename V, typename F>
void GlowFields(V& v, F& f) {
  v.Rgba("color", f.m_Color);
  v.U32("blurX", f.m_nBlurX);
  v.U32("blurY", f.m_nBlurY);
  v.U16("strength", f.m_nStrength);
  v.Bits("innerGlow", f.m_bInnerGlow, 1);
  v.Bits("knockout", f.m_bKnockout, 1);
  v.Bits("compositeSource", f.m_bCompositeSource, 1);
  v.Bits("passes", f.m_nPasses, 5);
}

// The bevel and the gradient filters share these fields after their colours.
template <typename V, typename F>
void BevelTailFields(V& v, F& f) {
  ShadowFields(v, f);
  v.Bits("onTop", f.m_bOnTop, 1);
  v.Bits("passes", f.m_nPasses, 4);
}

template <typename V, typename F>
void BevelFields(V& v, F& f) {
  v.Rgba("shadowColor", f.m_ShadowColor);
  v.Rgba("highlightColor", f.m_HighlightColor);
  BevelTailFields(v, f);
}

template <typename V, typename F>
void ColorMatrixFields(V& v, F& f) {
  for (auto& value : f.m_aMatrix) v.Float("value", value);
}

// --- gradient: its colour and ratio lists are read, written and dumped each their own way -------------------
void CFieldReader::Gradient(GradientFilter& f) {
  const uint8_t count = m_In.ReadU8();
  if (size_t{count} * 5 > m_In.Remaining()) {  // four colour bytes and a ratio each
    m_In.MarkOverrun();
    return;
  }
  f.m_vecColors.resize(count);
  for (auto& color : f.m_vecColors) ReadRgba(m_In, color);
  m_In.ReadBytes(f.m_vecRatios, count);
  BevelTailFields(*this, f);
}

void CFieldWriter::Gradient(const GradientFilter& f) {
  // The colour count bounds both lists; a missing ratio is written as 0.
  const size_t count = std::min<size_t>(f.m_vecColors.size(), 255);
  m_Out.PutByte(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) WriteRgba(m_Out, f.m_vecColors[i]);
  for (size_t i = 0; i < count; ++i) m_Out.PutByte(i < f.m_vecRatios.size() ? f.m_vecRatios[i] : 0);
  BevelTailFields(*this, f);
}

void CFieldDumper::Gradient(const GradientFilter& f) {
  for (size_t i = 0; i < f.m_vecColors.size(); ++i) {
    m_Dump.Begin("stop");
    DumpRgba(m_Dump, "color", f.m_vecColors[i], true);
    m_Dump.Field("ratio", int64_t{i < f.m_vecRatios.size() ? f.m_vecRatios[i] : 0});
    m_Dump.End();
  }
  BevelTailFields(*this, f);
}

// The convolution's fields after its matrix.
template <typename V, typename F>
void ConvolutionTailFields(V& v, F& f) {
  v.Rgba("defaultColor", f.m_DefaultColor);
  v.Bits("reserved", f.m_nReserved, 6);
  v.Bits("clamp", f.m_bClamp, 1);
  v.Bits("preserveAlpha", f.m_bPreserveAlpha, 1);
}

// --- convolution: the matrix's size comes first and the writer may have to mend it --------------------------
void CFieldReader::Convolution(ConvolutionFilter& f) {
  f.m_nMatrixX = m_In.ReadU8();
  f.m_nMatrixY = m_In.ReadU8();
  f.m_nDivisor = static_cast<uint32_t>(m_In.ReadFBits(32));
  f.m_nBias = static_cast<uint32_t>(m_In.ReadFBits(32));
  const size_t values = size_t{f.m_nMatrixX} * f.m_nMatrixY;
  if (values * 4 > m_In.Remaining()) {
    m_In.MarkOverrun();
    return;
  }
  f.m_vecMatrix.resize(values);
  for (auto& value : f.m_vecMatrix) value = ReadFloatWord(m_In);
  ConvolutionTailFields(*this, f);
}

void CFieldWriter::Convolution(const ConvolutionFilter& f) {
  // The dimensions written always describe the values written.
  uint8_t x = f.m_nMatrixX, y = f.m_nMatrixY;
  if (size_t{x} * y != f.m_vecMatrix.size()) {
    x = static_cast<uint8_t>(std::min<size_t>(f.m_vecMatrix.size(), 255));
    y = x ? 1 : 0;
  }
  m_Out.PutByte(x);
  m_Out.PutByte(y);
  m_Out.WriteSBits(static_cast<int32_t>(f.m_nDivisor), 32);
  m_Out.WriteSBits(static_cast<int32_t>(f.m_nBias), 32);
  for (size_t i = 0; i < size_t{x} * y; ++i) WriteFloatWord(m_Out, f.m_vecMatrix[i]);
  ConvolutionTailFields(*this, f);
}

void CFieldDumper::Convolution(const ConvolutionFilter& f) {
  m_Dump.Field("matrixX", int64_t{f.m_nMatrixX});
  m_Dump.Field("matrixY", int64_t{f.m_nMatrixY});
  m_Dump.Field("divisor", int64_t{f.m_nDivisor});
  m_Dump.Field("bias", int64_t{f.m_nBias});
  for (uint32_t value : f.m_vecMatrix) m_Dump.Field("value", int64_t{value});
  ConvolutionTailFields(*this, f);
}

// The body of one kind a walk visits: the reader's walk (over a record it fills) makes it; the writer's and the
// dumper's (over a const record) take it as it is, or an empty one where it is unset.
template <typename F>
F& Body(std::optional<F>& body) {
  return body.emplace();
}

template <typename F>
const F& Body(const std::optional<F>& body) {
  static const F kEmpty{};
  return body ? *body : kEmpty;
}

// Walks the body of the filter's kind (R is FilterRecord, const for the writer and the dumper); false for an id
// without a body.
template <typename V, typename R>
bool FilterBody(V& v, R& filter) {
  switch (filter.m_nFilterID) {
    case 0: DropShadowFields(v, Body(filter.m_DropShadow)); return true;
    case 1: BlurFields(v, Body(filter.m_Blur)); return true;
    case 2: GlowFields(v, Body(filter.m_Glow)); return true;
    case 3: BevelFields(v, Body(filter.m_Bevel)); return true;
    case 4:
    case 7: v.Gradient(Body(filter.m_Gradient)); return true;
    case 5: v.Convolution(Body(filter.m_Convolution)); return true;
    case 6: ColorMatrixFields(v, Body(filter.m_ColorMatrix)); return true;
    default: return false;
  }
}

// Reads one filter; false (and the stream marked overrun) for an id without a body reader.
bool ReadFilter(CBitstream& in, FilterRecord& filter) {
  filter.m_nFilterID = in.ReadU8();
  CFieldReader reader(in);
  if (!FilterBody(reader, filter)) {
    // Nothing tells how long an unknown filter is, so the rest of the record cannot be found.
    in.MarkOverrun();
    return false;
  }
  return !in.Overrun();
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
    CFieldWriter writer(out);
    FilterBody(writer, filter);  // an unknown filter is never read, so a record holding one is kept as its bytes
  }
}

void DumpFilterList(CRecordDump& dump, const FilterList& filters) {
  for (const FilterRecord& filter : filters) {
    dump.Begin("filter");
    dump.Field("id", int64_t{filter.m_nFilterID});
    CFieldDumper dumper(dump);
    FilterBody(dumper, filter);
    dump.End();
  }
}

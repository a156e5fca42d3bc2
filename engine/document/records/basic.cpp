#include "engine/document/records/basic.h"

#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/record_dump.h"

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

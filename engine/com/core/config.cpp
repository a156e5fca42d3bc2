#include "engine/com/core/config.h"

namespace {

// Where each kind's formats start in the supported list, and how many it has.
struct SupportedRange {
  uint8_t first;
  uint8_t count;
};

constexpr std::array<SupportedRange, ConfigKindCount> kRanges = {{
    {0, 2},   // image: SWF, native
    {2, 2},   // shape: SWF, SVG
    {4, 1},   // morph: SWF
    {5, 2},   // sound: SWF, sound file
    {7, 2},   // video: SWF, FLV
    {9, 1},   // font: SWF
    {10, 2},  // text: SWF, text
    {12, 1},  // button: SWF
    {13, 1},  // sprite: SWF
    {14, 1},  // script: ActionScript
    {15, 1},  // frame: SWF
    {16, 2},  // label: text, XML
}};

constexpr std::array<uint8_t, ConfigKindCount> kDefaults = {
    ExportFormatNative, ExportFormatSwf, ExportFormatSwf,  ExportFormatSound, ExportFormatFlv,
    ExportFormatSwf,    ExportFormatText, ExportFormatSwf, ExportFormatSwf,   ExportFormatActionScript,
    ExportFormatSwf,    ExportFormatText,
};

bool ValidKind(int kind) { return kind >= 0 && kind < ConfigKindCount; }

}  // namespace

CConfig::CConfig()
    : m_abSupported{ExportFormatSwf,  ExportFormatNative, ExportFormatSwf,  ExportFormatSvg,
                    ExportFormatSwf,  ExportFormatSwf,    ExportFormatSound, ExportFormatSwf,
                    ExportFormatFlv,  ExportFormatSwf,    ExportFormatSwf,   ExportFormatText,
                    ExportFormatSwf,  ExportFormatSwf,    ExportFormatActionScript, ExportFormatSwf,
                    ExportFormatText, ExportFormatXml} {
  m_anEnumCursor.fill(-1);
  for (int kind = 0; kind < ConfigKindCount; ++kind) m_abCurrent[kind].store(kDefaults[kind]);
}

bool CConfig::NextExportType(int kind, uint8_t& format) {
  format = 0;
  if (!ValidKind(kind)) return false;
  int32_t& cursor = m_anEnumCursor[kind];
  ++cursor;
  if (cursor < kRanges[kind].count) {
    format = m_abSupported[kRanges[kind].first + cursor];
    return true;
  }
  cursor = -1;
  return false;
}

uint8_t CConfig::GetCurExportType(int kind) const {
  return ValidKind(kind) ? m_abCurrent[kind].load(std::memory_order_relaxed) : 0;
}

bool CConfig::SetCurExportType(int kind, uint8_t format) {
  if (!ValidKind(kind)) return false;
  m_abCurrent[kind].store(format, std::memory_order_relaxed);
  return true;
}

// CConfig: the export formats of each resource kind, the ones the engine can write and the one chosen.
//
// A client sets the current format of each kind before it starts an export and lists the supported formats through
// one cursor per kind; the export threads read the current formats through the plain accessors while the client
// may change them, so the current bytes are atomic (a change takes effect for the items exported after it). The
// cursors belong to the client's thread. The COM class of the same name wraps this one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Export format codes.
enum ExportFormat : uint8_t {
  ExportFormatSwf = 1,
  ExportFormatNative = 2,  // native image file
  ExportFormatSvg = 3,
  ExportFormatSound = 4,
  ExportFormatFlv = 5,
  ExportFormatText = 6,
  ExportFormatActionScript = 7,
  ExportFormatXml = 8,
};

// The kinds the configuration knows, in the order of its fields.
enum ConfigKind : int {
  ConfigImage,
  ConfigShape,
  ConfigMorph,
  ConfigSound,
  ConfigVideo,
  ConfigFont,
  ConfigText,
  ConfigButton,
  ConfigSprite,
  ConfigScript,
  ConfigFrame,
  ConfigLabel,
  ConfigKindCount,
};

class CConfig {
 public:
  CConfig();
  CConfig(const CConfig&) = delete;
  CConfig& operator=(const CConfig&) = delete;

  // The next supported format of the kind: true with the format, or (after the last one, and for a kind outside
  // the list) false with 0, after which the next call starts again from the first format.
  bool NextExportType(int kind, uint8_t& format);
  // The current format of a kind (0 for a kind outside the list), and storing one: any byte is accepted; what an
  // exporter does with a format it cannot write is its own business. False for a kind outside the list.
  uint8_t GetCurExportType(int kind) const;
  bool SetCurExportType(int kind, uint8_t format);

  // Plain accessors for the export threads.
  uint8_t GetImageCurExportType() const { return GetCurExportType(ConfigImage); }
  uint8_t GetShapeCurExportType() const { return GetCurExportType(ConfigShape); }
  uint8_t GetSoundCurExportType() const { return GetCurExportType(ConfigSound); }
  uint8_t GetVideoCurExportType() const { return GetCurExportType(ConfigVideo); }
  uint8_t GetTextCurExportType() const { return GetCurExportType(ConfigText); }
  uint8_t GetScriptCurExportType() const { return GetCurExportType(ConfigScript); }
  uint8_t GetLabelCurExportType() const { return GetCurExportType(ConfigLabel); }

 private:
  std::array<int32_t, ConfigKindCount> m_anEnumCursor;  // -1: before the first format
  std::array<uint8_t, 18> m_abSupported;                // grouped by kind, in the order of ConfigKind
  std::array<std::atomic<uint8_t>, ConfigKindCount> m_abCurrent;
};

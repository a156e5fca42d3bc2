// An engine for the window tests: scripted answers, a log of every call and events raised later from the event
// loop, as the real binding raises them. It holds no window logic.
#pragma once

#include <QSet>
#include <QStringList>

#include <map>
#include <vector>

#include "gui/engine/engine.h"

class CFakeEngine : public IEngine {
  Q_OBJECT
 public:
  using IEngine::IEngine;

  // ---- scripted answers ----
  QSet<QString> movies;         // the paths IsFlashFile says are movies
  bool activationFails = false;  // every call throws, as with an engine that is not registered
  QString fileName;             // FileName
  bool modified = false;        // IsModified; SaveFile clears it, SetBackgroundColor sets it
  bool ready = false;           // IsReady
  HeaderInfo header;            // Header, after ReadHeaderInfo
  uint32_t backgroundColor = 0;
  std::map<ResKind, std::vector<CharacterInfo>> items;

  // ---- what was asked ----
  QStringList calls;  // "Member" or "Member(arguments)", in call order
  int CallCount(const QString& call) const { return static_cast<int>(calls.count(call)); }

  // ---- events, raised from the event loop ----
  void PostParse(int percent);
  void PostExport(int percent);
  void PostError(uint32_t code);

  bool IsFlashFile(const QString& path) override;
  QString FileName() override;
  bool IsModified() override;
  bool IsReady() override;
  void OpenFileFromSWF(const QString& path) override;
  void OpenFileFromEXE(const QString& path) override;
  void ParseSWF() override;
  void CloseFile() override;
  void SaveFile() override;
  void SaveFileAsSWF(const QString& path, int level) override;
  void SaveFileAsEXE(const QString& path, int level) override;
  void ReadHeaderInfo(const QString& path) override;
  HeaderInfo Header() override;
  uint32_t BackgroundColor() override;
  void SetBackgroundColor(uint32_t color) override;
  void SetExportFormat(ResKind kind, int format) override;
  void AddExport(uint32_t characterId, int kind) override;
  void ExportBatch(const QString& folder) override;
  void ExportAllRes(const QString& folder) override;
  void ExportFLA(const QString& folder, int level) override;
  void EXE2SWF(const QString& exePath, const QString& swfPath) override;
  void SWF2EXE(const QString& swfPath, const QString& exePath) override;
  int ItemCount(ResKind kind) override;
  std::optional<CharacterInfo> Character(ResKind kind, int index) override;

 private:
  // Logs the call and throws when activation is scripted to fail.
  void Record(const QString& call);
};

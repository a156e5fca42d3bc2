// An engine for the window tests: scripted answers, a log of every call and events raised later from the event
// loop, as the real binding raises them. It holds no window logic.
#pragma once

#include <QImage>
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
  std::map<ResKind, std::vector<CharacterInfo>> items;  // the character kinds' common members
  std::map<ResKind, int> counts;  // ItemCount's answer where it is not the scripted items' number
  std::vector<ImageInfo> images;  // by position; an image without one answers format 0
  std::vector<SoundInfo> sounds;
  std::vector<FontInfo> fonts;
  std::vector<TextInfo> texts;
  std::vector<ScriptInfo> scripts;  // the script collection (kinds 10 and 13)
  QStringList scriptTexts;
  struct Frame {
    uint32_t frameIndex = 1;
    std::vector<Placement> placements;
  };
  std::vector<Frame> frames;                     // the main timeline
  std::vector<std::vector<Frame>> spriteFrames;  // by sprite position
  // Pictures an image export writes, by character id: ExportBatch writes image/image<id>.<ext> for each image
  // queued with AddExport(id, 1) that has one (no PCX).
  std::map<uint32_t, QImage> pictures;
  bool exportSwfWritesNothing = false;  // ExportSWF, EXE2SWF and SWF2EXE write no file
  bool saveFails = false;  // a save keeps the modified flag and writes nothing, and the engine posts error 23
  bool saveTakesTime = false;  // SaveFile clears the modified flag later, from the event loop, as its thread does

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
  std::optional<ImageInfo> Image(int index) override;
  std::optional<SoundInfo> Sound(int index) override;
  std::optional<FontInfo> Font(int index) override;
  std::optional<TextInfo> Text(int index) override;
  std::optional<ScriptInfo> Script(int index) override;
  std::optional<QString> ScriptText(int index) override;
  int SubFrameCount(int spriteIndex) override;
  std::optional<uint32_t> FrameIndex(const ItemRef& frame) override;
  std::optional<std::vector<Placement>> Placements(const ItemRef& frame) override;
  bool ExportSWF(const ItemRef& item, const QString& path) override;
  // The movie it writes names the frame and "from".
  bool ExportSWFFrom(const ItemRef& frame, const QString& path) override;
  // A picture that reads becomes the image's picture, and the image a JPEG; an edit text takes what it is given
  // but keeps its font, as the engine does. Both mark the movie modified.
  bool ReplaceImage(int index, const QString& picture) override;
  bool ReplaceText(int index, const QString& text, uint32_t fontId, uint32_t color, int alpha) override;

  // What ExportSWF and the conversions write: a small movie that names the item, and that IsFlashFile then
  // recognises.
  void WriteMovie(const QString& path, const QString& what);

 private:
  // Logs the call and throws when activation is scripted to fail.
  void Record(const QString& call);
  const Frame* FindFrame(const ItemRef& frame) const;

  std::vector<uint32_t> m_queuedImages;  // AddExport(id, 1) since the last batch
};

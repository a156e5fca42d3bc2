// The program's binding to the engine: the engine's main object FlashMain, activated through the COM runtime on the
// first call that needs it (a running object first, else a new in-process instance by class id; the engine must
// have been registered with regsvr), with an event sink connected to its _IFlashMainEvents connection point. The
// GUI thread's apartment is pumped from the Qt event loop (a socket notifier on the apartment's descriptor), so the
// events arrive on the GUI thread. One object is kept until this binding is destroyed, which disconnects the sink
// and releases it.
#pragma once

#include <QSocketNotifier>

#include <memory>

#include "engine/com/TarnwickLib.h"
#include "gui/engine/engine.h"
#include "platform/com/com_ptr.h"

class CFlashMainEventSink;

class TFlashMain final : public IEngine {
  Q_OBJECT
 public:
  // Gives the calling thread (the GUI thread) its apartment; makes no engine call.
  explicit TFlashMain(QObject* parent = nullptr);
  ~TFlashMain() override;

  // Whether the engine object has been activated.
  bool Connected() const { return static_cast<bool>(m_main); }

  bool IsFlashFile(const QString& path) override;
  // FileName, IsModified and CloseFile start no engine: before it runs nothing is open.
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
  bool ExportSWFFrom(const ItemRef& frame, const QString& path) override;
  bool ReplaceImage(int index, const QString& picture) override;
  bool ReplaceText(int index, const QString& text, uint32_t fontId, uint32_t color, int alpha) override;

 private:
  friend class CFlashMainEventSink;

  // The engine's main object, activated and connected on first use. Throws EngineCallError when it cannot be.
  IFlashMain& Main();
  void Activate();
  void Disconnect();
  void PumpEvents();
  void Deliver(DISPID event, uint32_t value);
  // The character item of a kind at an index, or null.
  comrt::ComPtr<IFlashCharacter> CharacterItem(ResKind kind, int index);
  // A main-timeline frame or a sprite's frame, or null.
  comrt::ComPtr<IFlashFrame> FrameItem(const ItemRef& frame);

  bool m_apartment = false;  // this object's CoInitializeEx succeeded
  comrt::ComPtr<IFlashMain> m_main;
  comrt::ComPtr<IConnectionPoint> m_point;
  comrt::ComPtr<IDispatch> m_sink;
  CFlashMainEventSink* m_sinkObject = nullptr;  // m_sink's object
  DWORD m_cookie = 0;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

// Throws EngineCallError naming `member` when `hr` is a failure code; S_FALSE counts as success.
void CheckEngineResult(const char* member, HRESULT hr);

// What the windows ask of the engine: the open movie, its header, the export queue, conversion, the item
// collections and the engine's three events. The program's binding is TFlashMain (the engine's main object
// reached through COM); tests use a fake with scripted answers.
//
// Every member either does what it says or throws EngineCallError; a member the engine answers with S_FALSE counts
// as done (the engine then reports its problem as an ErrorEvents code). Signals arrive on the thread that made the
// object, the GUI thread, one at a time and in the order the engine posted them.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// The resource kinds of the engine's interface (the kind argument of AddExport, the tree's categories).
enum ResKind : int {
  rkImage = 1,
  rkShape = 2,
  rkMorph = 3,
  rkSound = 4,
  rkVideo = 5,
  rkFont = 6,
  rkText = 7,
  rkButton = 8,
  rkSprite = 9,
  rkScript = 10,  // AS1/AS2
  rkFrame = 11,
  rkOther = 12,
  rkAS3Script = 13,
};

// The header the engine read last (ReadHeaderInfo, or the parse of the open movie).
struct HeaderInfo {
  uint32_t dataSize = 0;  // bytes
  int version = 0;
  bool compressed = false;
  int frameCount = 0;
  double frameRate = 0;   // the header's own rate
  uint32_t width = 0;     // pixels
  uint32_t height = 0;
  uint32_t backgroundColor = 0;  // COLORREF, red in the lowest byte
};

// The members every character item (kinds 1 to 9 and 12) begins with.
struct CharacterInfo {
  QString tagTypeName;
  int tagTypeId = 0;
  uint32_t characterId = 0;
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  int32_t boundXmin = 0;  // twips
  int32_t boundXmax = 0;
  int32_t boundYmin = 0;
  int32_t boundYmax = 0;
};

// A failed engine call, or an engine that cannot be started. what() is the text shown to the user.
class EngineCallError : public std::runtime_error {
 public:
  EngineCallError(const std::string& message, int32_t result) : std::runtime_error(message), m_result(result) {}
  int32_t Result() const { return m_result; }

 private:
  int32_t m_result;
};

class IEngine : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~IEngine() override = default;

  // ---- the movie ----
  // A SWF file or a projector with a movie at its end.
  virtual bool IsFlashFile(const QString& path) = 0;
  // The open movie's file name (no folder); empty until a movie has been parsed.
  virtual QString FileName() = 0;
  virtual bool IsModified() = 0;
  // The last parse ended with every tag read.
  virtual bool IsReady() = 0;
  virtual void OpenFileFromSWF(const QString& path) = 0;
  virtual void OpenFileFromEXE(const QString& path) = 0;
  // Starts the parse; ParseProcess reports it, 100 when it has ended.
  virtual void ParseSWF() = 0;
  // Ends a running parse or export, waits for a save, and frees the open movie.
  virtual void CloseFile() = 0;
  virtual void SaveFile() = 0;
  virtual void SaveFileAsSWF(const QString& path, int level) = 0;
  virtual void SaveFileAsEXE(const QString& path, int level) = 0;
  // Reads the header of `path` into Header().
  virtual void ReadHeaderInfo(const QString& path) = 0;
  virtual HeaderInfo Header() = 0;
  // The open movie's background colour (COLORREF); setting it changes the movie and marks it modified.
  virtual uint32_t BackgroundColor() = 0;
  virtual void SetBackgroundColor(uint32_t color) = 0;

  // ---- export and conversion ----
  // The export format of one kind (format codes 1 SWF ... 8 XML), kept by the engine's Config object.
  virtual void SetExportFormat(ResKind kind, int format) = 0;
  virtual void AddExport(uint32_t characterId, int kind) = 0;
  virtual void ExportBatch(const QString& folder) = 0;
  virtual void ExportAllRes(const QString& folder) = 0;
  virtual void ExportFLA(const QString& folder, int level) = 0;
  virtual void EXE2SWF(const QString& exePath, const QString& swfPath) = 0;
  virtual void SWF2EXE(const QString& swfPath, const QString& exePath) = 0;

  // ---- items ----
  // The number of items of a kind in the parsed movie (rkAS3Script counts with rkScript).
  virtual int ItemCount(ResKind kind) = 0;
  // The common members of the character item at `index` (kinds 1 to 9 and 12); nullopt when there is none.
  virtual std::optional<CharacterInfo> Character(ResKind kind, int index) = 0;

 Q_SIGNALS:
  void ParseProcess(int percent);
  void ExportProcess(int percent);
  void ErrorEvents(uint32_t code);
};

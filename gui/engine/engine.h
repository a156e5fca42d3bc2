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
#include <vector>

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

// A text item of tag 37 (DefineEditText): a dynamic text field, the kind whose text, colour and alpha can be
// changed.
inline bool IsEditText(const CharacterInfo& text) { return text.tagTypeId == 37; }

// The members of an image item after the common ones.
struct ImageInfo {
  int format = 0;  // 0 BMP, 1 JPEG, 2 PNG, 3 PCX
};

struct SoundInfo {
  int format = 0;      // 0 uncompressed, 1 ADPCM, 2 MP3, 6 Nellymoser ...
  int sampleRate = 0;  // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
  int sampleSize = 0;  // 0 8 bits, 1 16 bits
  int sampleType = 0;  // 0 mono, 1 stereo
  uint32_t sampleCount = 0;
  bool isStreamSound = false;
};

struct FontInfo {
  QString fontName;
  int encoding = 0;  // 1 ANSI, 2 Shift-JIS, 0 neither
  int languageCode = 0;
  bool isItalic = false;
  bool isBold = false;
  QString codeTable;  // the characters the font has shapes for (empty when it has none, or Shift-JIS codes)
};

// A text item. The members of an edit text (tag 37) are left at their defaults for a static text, which the
// engine does not answer them for.
struct TextInfo {
  QString usingFontName;
  uint32_t usingFontId = 0;
  QString textString;
  int colorR = 0;
  int colorG = 0;
  int colorB = 0;
  int colorA = 0;
  QString variableName;
  int usingFontHeight = 0;
  int leftMargin = 0;
  int rightMargin = 0;
  int indent = 0;
  int leading = 0;  // signed
  bool isWordWrap = false;
  bool isMultiline = false;
  bool isPassword = false;
  bool isReadOnly = false;
  bool isAutoSize = false;
};

// One object a frame places.
struct Placement {
  int depth = 0;
  int characterType = 0;  // a resource kind
  uint32_t characterId = 0;
  QString characterName;
  int32_t translateX = 0;  // twips
  int32_t translateY = 0;
  double scaleX = 0;
  double scaleY = 0;
  double rotateSkew1 = 0;
  double rotateSkew2 = 0;
  QString colorTransform;
};

struct ScriptInfo {
  int ownerType = 0;  // the kind of what holds the script; 13 for ActionScript 3
  uint32_t ownerId = 0;
  uint32_t lineCount = 0;
  QString scriptName;
};

// An item of the parsed movie by its position in its kind's collection. A frame of a sprite is the sprite's item
// with the frame's position in `subFrame`.
struct ItemRef {
  ResKind kind = rkImage;
  int index = 0;
  int subFrame = -1;
  bool IsSpriteFrame() const { return kind == rkSprite && subFrame >= 0; }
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
  // The members of one kind after the common ones; nullopt when the collection has no item at `index`.
  virtual std::optional<ImageInfo> Image(int index) = 0;
  virtual std::optional<SoundInfo> Sound(int index) = 0;
  virtual std::optional<FontInfo> Font(int index) = 0;
  virtual std::optional<TextInfo> Text(int index) = 0;
  virtual std::optional<ScriptInfo> Script(int index) = 0;
  // The script's source text, decompiled by the engine when first asked; nullopt when there is no such script.
  virtual std::optional<QString> ScriptText(int index) = 0;
  // The number of frames of the sprite at `spriteIndex` (0 when there is no such sprite).
  virtual int SubFrameCount(int spriteIndex) = 0;
  // A frame (`frame` is a main-timeline frame, kind rkFrame, or a sprite's frame): its one-based index, and the
  // objects it places. nullopt when there is no such frame.
  virtual std::optional<uint32_t> FrameIndex(const ItemRef& frame) = 0;
  virtual std::optional<std::vector<Placement>> Placements(const ItemRef& frame) = 0;
  // Has the item (kinds 1 to 9, a frame or a sprite's frame) write itself as a standalone movie to `path`. False
  // when there is no such item; whether a file was written the caller sees on the disk.
  virtual bool ExportSWF(const ItemRef& item, const QString& path) = 0;
  // Has the frame (of the main timeline or a sprite) write its timeline from that frame on as a movie to `path`:
  // what the frame shows as the first frame, then the frames after it. False when there is no such frame.
  virtual bool ExportSWFFrom(const ItemRef& frame, const QString& path) = 0;

  // ---- editing ----
  // Gives the image at `index` the picture of the image file at `picture`; the movie counts as modified then.
  // False when there is no such image. A picture the engine cannot read changes nothing (ErrorEvents says why).
  virtual bool ReplaceImage(int index, const QString& picture) = 0;
  // Gives the edit text at `index` a new text, font, colour (COLORREF) and alpha (0 to 255); the movie counts as
  // modified then. False when there is no such text; a static text is left as it is.
  virtual bool ReplaceText(int index, const QString& text, uint32_t fontId, uint32_t color, int alpha) = 0;

 Q_SIGNALS:
  void ParseProcess(int percent);
  void ExportProcess(int percent);
  void ErrorEvents(uint32_t code);
};

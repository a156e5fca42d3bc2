/*
 * Implements the fake engine that the window tests drive. Each override first logs itself through
 * Record, which can throw to act out a failed activation, and then answers from the public
 * scripted fields. Index lookups go through At or FindFrame and give an empty optional or null
 * when the index is out of range. Events are posted from the event loop, so tests must spin it to
 * see them. Exports write real files: WriteMovie makes a small movie that IsFlashFile then
 * recognises, and ExportBatch saves the queued pictures.
 */
#include "tests/gui/fakes/fake_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

// The call is logged before the throw, so a test can still see which call failed when activation
// is scripted to fail.
void CFakeEngine::Record(const QString& call) {
  calls.push_back(call);
  if (activationFails) {
    throw EngineCallError("The engine cannot be started: Class not registered (0x80040154). Register it first, as "
                          "the user who runs the program: regsvr libtarnwick.so",
                      static_cast<int32_t>(0x80040154u));
  }
}

void CFakeEngine::PostParse(int percent) {
  // A zero delay holds the signal until control returns to the event loop, so the window gets it
  // after the call that caused it has returned. Because the fake is the context object, the signal
  // is dropped if the fake is destroyed first.
  QTimer::singleShot(0, this, [this, percent] { Q_EMIT ParseProcess(percent); });
}

void CFakeEngine::PostExport(int percent) {
  QTimer::singleShot(0, this, [this, percent] { Q_EMIT ExportProcess(percent); });
}

void CFakeEngine::PostError(uint32_t code) {
  QTimer::singleShot(0, this, [this, code] { Q_EMIT ErrorEvents(code); });
}

bool CFakeEngine::IsFlashFile(const QString& path) {
  Record("IsFlashFile(" + path + ")");
  // Only paths scripted in movies or written by WriteMovie count as movies; the file on disk is
  // never read.
  return movies.contains(path);
}

QString CFakeEngine::FileName() {
  Record("FileName");
  return fileName;
}

bool CFakeEngine::IsModified() {
  Record("IsModified");
  return modified;
}

bool CFakeEngine::IsReady() {
  Record("IsReady");
  return ready;
}

void CFakeEngine::OpenFileFromSWF(const QString& path) { Record("OpenFileFromSWF(" + path + ")"); }
void CFakeEngine::OpenFileFromEXE(const QString& path) { Record("OpenFileFromEXE(" + path + ")"); }
void CFakeEngine::ParseSWF() { Record("ParseSWF"); }
void CFakeEngine::CloseFile() { Record("CloseFile"); }

void CFakeEngine::SaveFile() {
  Record("SaveFile");
  // A failing save keeps modified set and posts the error. With saveTakesTime, modified stays true
  // for 200 ms, so a caller that polls IsModified right after SaveFile still sees true.
  if (saveFails) PostError(23);
  else if (saveTakesTime) QTimer::singleShot(200, this, [this] { modified = false; });
  else modified = false;
}

void CFakeEngine::SaveFileAsSWF(const QString& path, int level) {
  Record(QStringLiteral("SaveFileAsSWF(%1,%2)").arg(path).arg(level));
  if (saveFails) PostError(23);
}

void CFakeEngine::SaveFileAsEXE(const QString& path, int level) {
  Record(QStringLiteral("SaveFileAsEXE(%1,%2)").arg(path).arg(level));
  if (saveFails) PostError(23);
}

void CFakeEngine::ReadHeaderInfo(const QString& path) { Record("ReadHeaderInfo(" + path + ")"); }

HeaderInfo CFakeEngine::Header() {
  Record("Header");
  return header;
}

uint32_t CFakeEngine::BackgroundColor() {
  Record("BackgroundColor");
  return backgroundColor;
}

void CFakeEngine::SetBackgroundColor(uint32_t color) {
  // Logged as six zero-padded hex digits, so 0xFF becomes 0000ff.
  Record(QStringLiteral("SetBackgroundColor(%1)").arg(color, 6, 16, QChar('0')));
  backgroundColor = color;
  modified = true;
}

void CFakeEngine::SetExportFormat(ResKind kind, int format) {
  Record(QStringLiteral("SetExportFormat(%1,%2)").arg(static_cast<int>(kind)).arg(format));
}

void CFakeEngine::AddExport(uint32_t characterId, int kind) {
  Record(QStringLiteral("AddExport(%1,%2)").arg(characterId).arg(kind));
  // Only images are queued; other kinds are logged and nothing more.
  if (kind == rkImage) m_queuedImages.push_back(characterId);
}

void CFakeEngine::ExportBatch(const QString& folder) {
  Record("ExportBatch(" + folder + ")");
  // Indexed by the image's format: 0 gives bmp, 1 gives jpg and 2 gives png. Any other format is
  // skipped below.
  static const char* const kExtensions[] = {"bmp", "jpg", "png"};
  for (uint32_t id : m_queuedImages) {
    const auto picture = pictures.find(id);
    if (picture == pictures.end()) continue;
    int format = 0;
    const auto& list = items[rkImage];
    // The format comes from the images entry at the same position as the id in items[rkImage]. If
    // the id is absent, or images is too short, the format stays 0 (bmp). If the id appears twice,
    // the last match wins.
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].characterId == id && i < images.size()) format = images[i].format;
    }
    if (format < 0 || format > 2) continue;
    // folder is joined directly, so it must end with a separator. With folder "out/", id 7 and
    // format 2, the picture goes to out/image/image7.png.
    QDir().mkpath(folder + "image");
    picture->second.save(QStringLiteral("%1image/image%2.%3").arg(folder).arg(id).arg(kExtensions[format]));
  }
  // The queue empties after every batch, so a second ExportBatch writes nothing unless AddExport
  // is called again.
  m_queuedImages.clear();
}
void CFakeEngine::ExportAllRes(const QString& folder) { Record("ExportAllRes(" + folder + ")"); }

void CFakeEngine::ExportFLA(const QString& folder, int level) {
  Record(QStringLiteral("ExportFLA(%1,%2)").arg(folder).arg(level));
}

void CFakeEngine::EXE2SWF(const QString& exePath, const QString& swfPath) {
  Record("EXE2SWF(" + exePath + "," + swfPath + ")");
  if (!exportSwfWritesNothing) WriteMovie(swfPath, exePath);
}

void CFakeEngine::WriteMovie(const QString& path, const QString& what) {
  // A new file renamed over the old one, as the engine writes.
  QSaveFile file(path);
  // If the file cannot be opened, the method returns quietly and the path is not registered as a
  // movie.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write("FWS\x0a" + what.toUtf8());
  // Only a committed write registers the path, so IsFlashFile answers true only for files that
  // really landed. The content is a fixed four-byte prefix followed by what, encoded as UTF-8.
  if (file.commit()) movies.insert(path);
}

void CFakeEngine::SWF2EXE(const QString& swfPath, const QString& exePath) {
  Record("SWF2EXE(" + swfPath + "," + exePath + ")");
  if (!exportSwfWritesNothing) WriteMovie(exePath, swfPath);
}

int CFakeEngine::ItemCount(ResKind kind) {
  Record(QStringLiteral("ItemCount(%1)").arg(static_cast<int>(kind)));
  // A scripted count overrides everything else. Otherwise both script kinds share scripts, rkFrame
  // counts the main timeline, and other kinds count their items, giving 0 when none are scripted.
  if (const auto count = counts.find(kind); count != counts.end()) return count->second;
  if (kind == rkScript || kind == rkAS3Script) return static_cast<int>(scripts.size());
  if (kind == rkFrame) return static_cast<int>(frames.size());
  const auto found = items.find(kind);
  return found == items.end() ? 0 : static_cast<int>(found->second.size());
}

std::optional<CharacterInfo> CFakeEngine::Character(ResKind kind, int index) {
  Record(QStringLiteral("Character(%1,%2)").arg(static_cast<int>(kind)).arg(index));
  const auto found = items.find(kind);
  if (found == items.end() || index < 0 || index >= static_cast<int>(found->second.size())) return std::nullopt;
  return found->second[static_cast<size_t>(index)];
}

namespace {

template <class Info>
std::optional<Info> At(const std::vector<Info>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return std::nullopt;
  return list[static_cast<size_t>(index)];
}

}  // namespace

std::optional<ImageInfo> CFakeEngine::Image(int index) {
  Record(QStringLiteral("Image(%1)").arg(index));
  // Whether the image exists follows items[rkImage]. An image with no ImageInfo at its position
  // answers a default ImageInfo rather than an empty optional.
  if (!At(items[rkImage], index)) return std::nullopt;
  return At(images, index).value_or(ImageInfo{});
}

std::optional<SoundInfo> CFakeEngine::Sound(int index) {
  Record(QStringLiteral("Sound(%1)").arg(index));
  return At(sounds, index);
}

std::optional<FontInfo> CFakeEngine::Font(int index) {
  Record(QStringLiteral("Font(%1)").arg(index));
  return At(fonts, index);
}

std::optional<TextInfo> CFakeEngine::Text(int index) {
  Record(QStringLiteral("Text(%1)").arg(index));
  return At(texts, index);
}

std::optional<ScriptInfo> CFakeEngine::Script(int index) {
  Record(QStringLiteral("Script(%1)").arg(index));
  return At(scripts, index);
}

std::optional<QString> CFakeEngine::ScriptText(int index) {
  Record(QStringLiteral("ScriptText(%1)").arg(index));
  if (index < 0 || index >= scriptTexts.size()) return std::nullopt;
  return scriptTexts[index];
}

int CFakeEngine::SubFrameCount(int spriteIndex) {
  Record(QStringLiteral("SubFrameCount(%1)").arg(spriteIndex));
  // A sprite position out of range answers zero frames instead of failing.
  if (spriteIndex < 0 || spriteIndex >= static_cast<int>(spriteFrames.size())) return 0;
  return static_cast<int>(spriteFrames[static_cast<size_t>(spriteIndex)].size());
}

const CFakeEngine::Frame* CFakeEngine::FindFrame(const ItemRef& frame) const {
  const std::vector<Frame>* list = nullptr;
  // A main-timeline ref uses index as the frame position. A sprite-frame ref uses index for the
  // sprite and subFrame for the frame inside it, so index 2 with subFrame 0 finds
  // spriteFrames[2][0]. Any other kind, or a sprite out of range, leaves list null, and the method
  // returns null.
  if (frame.kind == rkFrame) list = &frames;
  else if (frame.IsSpriteFrame() && frame.index >= 0 && frame.index < static_cast<int>(spriteFrames.size())) {
    list = &spriteFrames[static_cast<size_t>(frame.index)];
  }
  const int at = frame.kind == rkFrame ? frame.index : frame.subFrame;
  if (list == nullptr || at < 0 || at >= static_cast<int>(list->size())) return nullptr;
  return &(*list)[static_cast<size_t>(at)];
}

std::optional<uint32_t> CFakeEngine::FrameIndex(const ItemRef& frame) {
  Record(QStringLiteral("FrameIndex(%1,%2,%3)").arg(frame.kind).arg(frame.index).arg(frame.subFrame));
  const Frame* found = FindFrame(frame);
  if (found == nullptr) return std::nullopt;
  return found->frameIndex;
}

std::optional<std::vector<Placement>> CFakeEngine::Placements(const ItemRef& frame) {
  Record(QStringLiteral("Placements(%1,%2,%3)").arg(frame.kind).arg(frame.index).arg(frame.subFrame));
  const Frame* found = FindFrame(frame);
  if (found == nullptr) return std::nullopt;
  return found->placements;
}

bool CFakeEngine::ExportSWF(const ItemRef& item, const QString& path) {
  Record(QStringLiteral("ExportSWF(%1,%2,%3,%4)").arg(item.kind).arg(item.index).arg(item.subFrame).arg(path));
  // Frames are checked through FindFrame and other kinds by their position in items. items[]
  // inserts an empty list for a kind not seen before, and ItemCount still counts that as 0.
  const bool exists = item.kind == rkFrame || item.IsSpriteFrame() ? FindFrame(item) != nullptr
                                                                   : At(items[item.kind], item.index).has_value();
  if (!exists) return false;
  // When exportSwfWritesNothing is set, the export still reports success but no file appears.
  if (!exportSwfWritesNothing) {
    WriteMovie(path, QStringLiteral("%1/%2/%3").arg(item.kind).arg(item.index).arg(item.subFrame));
  }
  return true;
}

bool CFakeEngine::ExportSWFFrom(const ItemRef& frame, const QString& path) {
  Record(QStringLiteral("ExportSWFFrom(%1,%2,%3,%4)").arg(frame.kind).arg(frame.index).arg(frame.subFrame).arg(path));
  // Only a ref that FindFrame resolves can be the starting frame; any other ref returns false.
  if (FindFrame(frame) == nullptr) return false;
  if (!exportSwfWritesNothing) {
    WriteMovie(path, QStringLiteral("%1/%2/%3 from").arg(frame.kind).arg(frame.index).arg(frame.subFrame));
  }
  return true;
}

bool CFakeEngine::ReplaceImage(int index, const QString& picture) {
  Record(QStringLiteral("ReplaceImage(%1,%2)").arg(index).arg(picture));
  const std::optional<CharacterInfo> image = At(items[rkImage], index);
  if (!image) return false;
  const QImage replacement(picture);
  // An unreadable picture still returns true and changes nothing; the test must post the matching
  // error itself.
  if (replacement.isNull()) return true;  // the engine reports an unreadable picture as an error event
  pictures[image->characterId] = replacement;
  // images grows to reach the index so the format can be set. Format 1 then makes ExportBatch
  // write a .jpg.
  if (static_cast<int>(images.size()) <= index) images.resize(static_cast<size_t>(index) + 1);
  images[static_cast<size_t>(index)].format = 1;
  modified = true;
  return true;
}

bool CFakeEngine::ReplaceText(int index, const QString& text, uint32_t fontId, uint32_t color, int alpha) {
  Record(QStringLiteral("ReplaceText(%1,%2,%3,%4,%5)")
             .arg(index)
             .arg(text)
             .arg(fontId)
             .arg(color, 6, 16, QChar('0'))
             .arg(alpha));
  const std::optional<CharacterInfo> item = At(items[rkText], index);
  if (!item) return false;
  // A text that is not an edit text, or that has no scripted TextInfo, is accepted unchanged and
  // does not mark the movie modified. fontId is logged but never applied.
  if (!IsEditText(*item) || index >= static_cast<int>(texts.size())) return true;
  TextInfo& info = texts[static_cast<size_t>(index)];
  info.textString = text;
  // The low byte is red, so 0x123456 gives R 0x56, G 0x34 and B 0x12.
  info.colorR = static_cast<int>(color & 0xFF);
  info.colorG = static_cast<int>(color >> 8 & 0xFF);
  info.colorB = static_cast<int>(color >> 16 & 0xFF);
  info.colorA = alpha;
  modified = true;
  return true;
}

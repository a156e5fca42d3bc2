#include "tests/gui/fakes/fake_engine.h"

#include <QTimer>

void CFakeEngine::Record(const QString& call) {
  calls.push_back(call);
  if (activationFails) {
    throw EngineCallError("The engine cannot be started: Class not registered (0x80040154). Register libtarnwick.so "
                      "with regsvr first.",
                      static_cast<int32_t>(0x80040154u));
  }
}

void CFakeEngine::PostParse(int percent) {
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
  modified = false;
}

void CFakeEngine::SaveFileAsSWF(const QString& path, int level) {
  Record(QStringLiteral("SaveFileAsSWF(%1,%2)").arg(path).arg(level));
}

void CFakeEngine::SaveFileAsEXE(const QString& path, int level) {
  Record(QStringLiteral("SaveFileAsEXE(%1,%2)").arg(path).arg(level));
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
  Record(QStringLiteral("SetBackgroundColor(%1)").arg(color, 6, 16, QChar('0')));
  backgroundColor = color;
  modified = true;
}

void CFakeEngine::SetExportFormat(ResKind kind, int format) {
  Record(QStringLiteral("SetExportFormat(%1,%2)").arg(static_cast<int>(kind)).arg(format));
}

void CFakeEngine::AddExport(uint32_t characterId, int kind) {
  Record(QStringLiteral("AddExport(%1,%2)").arg(characterId).arg(kind));
}

void CFakeEngine::ExportBatch(const QString& folder) { Record("ExportBatch(" + folder + ")"); }
void CFakeEngine::ExportAllRes(const QString& folder) { Record("ExportAllRes(" + folder + ")"); }

void CFakeEngine::ExportFLA(const QString& folder, int level) {
  Record(QStringLiteral("ExportFLA(%1,%2)").arg(folder).arg(level));
}

void CFakeEngine::EXE2SWF(const QString& exePath, const QString& swfPath) {
  Record("EXE2SWF(" + exePath + "," + swfPath + ")");
}

void CFakeEngine::SWF2EXE(const QString& swfPath, const QString& exePath) {
  Record("SWF2EXE(" + swfPath + "," + exePath + ")");
}

int CFakeEngine::ItemCount(ResKind kind) {
  Record(QStringLiteral("ItemCount(%1)").arg(static_cast<int>(kind)));
  const auto found = items.find(kind);
  return found == items.end() ? 0 : static_cast<int>(found->second.size());
}

std::optional<CharacterInfo> CFakeEngine::Character(ResKind kind, int index) {
  Record(QStringLiteral("Character(%1,%2)").arg(static_cast<int>(kind)).arg(index));
  const auto found = items.find(kind);
  if (found == items.end() || index < 0 || index >= static_cast<int>(found->second.size())) return std::nullopt;
  return found->second[static_cast<size_t>(index)];
}

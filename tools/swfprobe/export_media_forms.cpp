// The media forms of swfprobe export: native (images and event sounds as their own files, lossless images by
// --image), stream (a timeline's stream sound), flv (a video with the main timeline's sound) and txt (a text).
#include <string>

#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/dispatch.h"
#include "engine/export/native_image.h"
#include "engine/export/sound_export.h"
#include "tools/swfprobe/export_forms.h"

namespace {

// These are kinds as GetCharacterKind returns them; -1 there means no character exists at the id,
// which the export functions below report as NoCharacter.
constexpr int kImage = 1, kSound = 4, kVideo = 5, kText = 7, kSprite = 9;

// Every character of `kind` as "<prefix><id>.<extension>", the extension asked of `extension`; those without one
// are left out.
template <typename Extension>
std::vector<ExportTarget> TargetsOfKind(CInputScript& doc, int kind, const char* prefix, Extension extension) {
  std::vector<ExportTarget> targets;
  // Scans every dictionary slot in id order, so the targets come out sorted by id.
  for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
    if (GetCharacterKind(doc, id) != kind) continue;
    const std::string ext = extension(*doc.m_vecDictionary[id]);
    // An empty extension drops the character: a sound with id 12 whose extension is mp3 becomes
    // sound12.mp3, while one with no extension yields no target.
    if (!ext.empty()) targets.push_back({id, prefix + std::to_string(id) + "." + ext});
  }
  return targets;
}

std::vector<ExportTarget> NativeTargets(CInputScript& doc) {
  // Images come first, then sounds, each in id order. A sound-kind record that is not a
  // DefineSoundTag gets an empty extension and is left out.
  std::vector<ExportTarget> targets = TargetsOfKind(
      doc, kImage, "image", [&](const TagRecord& record) { return NativeImageExtension(doc, record); });
  for (ExportTarget& target : TargetsOfKind(doc, kSound, "sound", [](const TagRecord& record) {
         const auto* sound = dynamic_cast<const DefineSoundTag*>(&record);
         return sound ? EventSoundExtension(*sound) : std::string();
       })) {
    targets.push_back(std::move(target));
  }
  return targets;
}

ExportStatus ExportNative(CInputScript& doc, uint32_t id, const std::string& path) {
  const int kind = GetCharacterKind(doc, id);
  if (kind == -1) return ExportStatus::NoCharacter;
  // Only images and sounds pass; other kinds are refused before the output path is touched.
  if (kind != kImage && kind != kSound) return ExportStatus::NotExportable;
  // ExportCharacter takes no path, so the path must be set on the document first; a return of 0
  // from SetOutputPath stops the export.
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return ExportCharacter(doc, id);
}

std::vector<ExportTarget> StreamTargets(CInputScript& doc) { return StreamSoundTargets(doc, StreamSoundExtension); }

ExportStatus ExportStream(CInputScript& doc, uint32_t id, const std::string& path) {
  // Id 0 is the main timeline and skips the kind check; any other id must be a sprite.
  if (id != 0 && GetCharacterKind(doc, id) != kSprite) {
    return GetCharacterKind(doc, id) == -1 ? ExportStatus::NoCharacter : ExportStatus::NotExportable;
  }
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  // The main timeline is passed as a null record, a sprite as its dictionary record.
  return ExportStreamSound(doc, id == 0 ? nullptr : doc.m_vecDictionary[id]);
}

std::vector<ExportTarget> VideoTargets(CInputScript& doc) {
  // Every video is offered as .flv, so the extension callback never leaves one out.
  return TargetsOfKind(doc, kVideo, "video", [](const TagRecord&) { return std::string("flv"); });
}

ExportStatus ExportFlv(CInputScript& doc, uint32_t id, const std::string& path) {
  const int kind = GetCharacterKind(doc, id);
  if (kind != kVideo) return kind == -1 ? ExportStatus::NoCharacter : ExportStatus::NotExportable;
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return ExportVideoFlv(doc, id);
}

std::vector<ExportTarget> TextTargets(CInputScript& doc) {
  return TargetsOfKind(doc, kText, "text", [](const TagRecord&) { return std::string("txt"); });
}

ExportStatus ExportTxt(CInputScript& doc, uint32_t id, const std::string& path) {
  const int kind = GetCharacterKind(doc, id);
  if (kind != kText) return kind == -1 ? ExportStatus::NoCharacter : ExportStatus::NotExportable;
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  // The text export type is forced to 1 for this one export and then put back, so later exports of
  // texts see the document's earlier setting.
  const uint8_t before = doc.GetExportType(kText);
  doc.SetExportType(kText, 1);
  const ExportStatus status = ExportCharacter(doc, id);
  doc.SetExportType(kText, before);
  return status;
}

// Runs during static initialisation; the && chain registers the four forms in order, and the flag
// itself is never read.
[[maybe_unused]] const bool kRegistered =
    RegisterExportForm({"native", "an image or sound id (lossless images as --image bmp|pcx|png)", NativeTargets,
                        ExportNative}) &&
    RegisterExportForm({"stream", "a timeline: 0 or a sprite id", StreamTargets, ExportStream}) &&
    RegisterExportForm({"flv", "a video id", VideoTargets, ExportFlv}) &&
    RegisterExportForm({"txt", "a text id", TextTargets, ExportTxt});

}  // namespace

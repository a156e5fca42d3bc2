// The standalone SWF forms of swfprobe export: swf (a character), stream-swf (a timeline's stream sound) and
// other (an asset tag by its 1-based index).
#include <string>

#include "engine/document/document.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/dispatch.h"
#include "engine/export/swf_export.h"
#include "tools/swfprobe/export_forms.h"

namespace {

std::vector<ExportTarget> SwfTargets(CInputScript& doc) {
  std::vector<ExportTarget> targets;
  for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
    // Any character whose kind has a folder name is offered under that name: an image with id 7
    // becomes image7.swf, and kinds with an empty name are skipped.
    const char* kind = ResourceKindName(GetCharacterKind(doc, id));
    if (*kind) targets.push_back({id, kind + std::to_string(id) + ".swf"});
  }
  return targets;
}

ExportStatus ExportStream(CInputScript& doc, uint32_t id, const std::string& path) {
  // The path goes straight to ExportSoundSwf with no SetOutputPath call, and the stream-block tag
  // code selects the timeline's stream sound.
  return ExportSoundSwf(doc, TagSoundStreamBlock, id, path);
}

std::vector<ExportTarget> StreamTargets(CInputScript& doc) {
  // Every timeline that StreamSoundTargets finds is offered with the extension swf.
  return StreamSoundTargets(doc, [](const CInputScript&, uint32_t) { return std::string("swf"); });
}

// The id here is a 1-based index into the other items, not a character id.
ExportStatus ExportOther(CInputScript& doc, uint32_t index, const std::string& path) {
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return ExportOtherSwf(doc, index);
}

std::vector<ExportTarget> OtherTargets(CInputScript& doc) {
  std::vector<ExportTarget> targets;
  // Indexes run from 1 up to the count inclusive: three other items give other1.swf, other2.swf
  // and other3.swf.
  for (uint32_t index = 1; index <= doc.m_Items.m_vecOthers.size(); ++index) {
    targets.push_back({index, "other" + std::to_string(index) + ".swf"});
  }
  return targets;
}

// swf uses ExportCharacterSwf itself as its Export, so this file adds no kind checks for it.
[[maybe_unused]] const bool kRegistered = RegisterExportForm({"swf", "a character id", SwfTargets, ExportCharacterSwf}) &&
                         RegisterExportForm({"stream-swf", "a timeline: 0 or a sprite id", StreamTargets,
                                             ExportStream}) &&
                         RegisterExportForm({"other", "a 1-based other-item index", OtherTargets, ExportOther});

}  // namespace

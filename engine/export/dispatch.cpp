// Which exporter writes which character.
#include "engine/export/dispatch.h"

#include <algorithm>
#include <initializer_list>

#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/main_frames.h"
#include "engine/export/native_image.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/sound_export.h"
#include "engine/export/svg_export.h"
#include "engine/export/swf_export.h"
#include "engine/export/text_export.h"

namespace {

using Exporter = ExportStatus (*)(CInputScript& doc, const TagRecord& record);

// Fits ExportSpriteSwf to the Exporter signature, always passing 0 as its frame argument.
ExportStatus WholeSprite(CInputScript& doc, const TagRecord& sprite) { return ExportSpriteSwf(doc, &sprite, 0); }

// An exporter of one record type, called with the defining record when it is of that type.
template <class Record, ExportStatus (*Exporter)(CInputScript&, const Record&)>
ExportStatus Typed(CInputScript& doc, const TagRecord& record) {
  // When RecordAs gives no record of the row's type, the export reports Unreadable instead of
  // calling the exporter.
  const auto* typed = RecordAs<Record>(record);
  return typed ? Exporter(doc, *typed) : ExportStatus::Unreadable;
}

// The extension is a template argument, so each of kBmp, kPcx and kPng gets a function pointer of
// its own to stand in a row. That is why the arrays are namespace-scope constants.
template <const char* kExtension>
ExportStatus Lossless(CInputScript& doc, const TagRecord& record) {
  const auto* bits = RecordAs<DefineBitsLosslessTag>(record);
  return bits ? ExportLosslessImage(doc, *bits, kExtension) : ExportStatus::Unreadable;
}
constexpr char kBmp[] = "bmp", kPcx[] = "pcx", kPng[] = "png";

// One row of the dispatch: the tag codes it serves, the document option it tests (0 none) and the exporter of
// each option value; a value beyond the list writes nothing.
struct DispatchRow {
  std::initializer_list<uint16_t> codes;
  int option;  // a kind index of CInputScript::GetExportType
  std::initializer_list<Exporter> exporters;
};

// Rows are searched in order, and the first row listing the record's code serves it. The option
// value indexes the exporters. For example, a DefineBitsLossless2 with option value 2 goes to PNG,
// while a value of 3 gives OptionOutside.
const DispatchRow kRows[] = {
    {{TagDefineShape, TagDefineShape2, TagDefineShape3}, 2, {ExportShapeSwf, ExportShapeSvg}},
    {{TagDefineShape4}, 2, {ExportShape4Swf, ExportShapeSvg}},
    {{TagDefineBits}, 0, {Typed<DefineBitsTag, ExportJpegWithTables>}},
    {{TagDefineBitsJPEG2, TagDefineBitsJPEG3}, 0, {ExportJpeg}},
    {{TagDefineBitsLossless, TagDefineBitsLossless2}, 1, {Lossless<kBmp>, Lossless<kPcx>, Lossless<kPng>}},
    {{TagDefineButton, TagDefineButton2}, 0, {ExportButtonSwf}},
    {{TagDefineFont, TagDefineFont2, TagDefineFont3}, 0, {ExportFontSwf}},
    {{TagDefineSound}, 0, {Typed<DefineSoundTag, ExportEventSound>}},
    {{TagDefineText, TagDefineText2}, 7, {ExportStaticTextSwf, Typed<DefineTextTag, ExportStaticTextTxt>}},
    {{TagDefineEditText}, 7, {ExportEditTextSwf, Typed<DefineEditTextTag, ExportEditTextTxt>}},
    {{TagDefineSprite}, 0, {WholeSprite}},
    {{TagDefineMorphShape}, 0, {ExportMorphSwf}},
    {{TagDefineMorphShape2}, 0, {ExportMorph2Swf}},
    {{TagDefineVideoStream}, 0, {ExportVideoSwf}},
};

}  // namespace

ExportStatus ExportCharacter(CInputScript& doc, uint32_t id) { return ExportCharacterByTag(doc, id, 0); }

ExportStatus ExportCharacterByTag(CInputScript& doc, uint32_t id, uint32_t) {
  // Only the low 16 bits of the id pick the dictionary entry.
  const TagRecord* record = doc.m_vecDictionary[id & 0xFFFF];
  if (!record) return ExportStatus::NoCharacter;
  for (const DispatchRow& row : kRows) {
    if (std::find(row.codes.begin(), row.codes.end(), record->Code()) == row.codes.end()) continue;
    // A row with option 0 never consults the document and always uses its first exporter.
    const size_t option = row.option ? doc.GetExportType(row.option) : 0;
    if (option >= row.exporters.size()) return ExportStatus::OptionOutside;
    // initializer_list has no operator[], so the exporter is reached through begin().
    return row.exporters.begin()[option](doc, *record);
  }
  // The record's code is in no row.
  return ExportStatus::NotExportable;
}

ExportStatus ExportCharacterSwf(CInputScript& doc, uint32_t id, const std::string& path) {
  // Bitmaps (kind 1) and sounds (kind 4) get their own path-taking exporters. Kind -1 means the id
  // names no character.
  switch (GetCharacterKind(doc, id)) {
    case -1: return ExportStatus::NoCharacter;
    case 1: return ExportImageSwf(doc, id, path);
    case 4: return ExportSoundSwf(doc, TagDefineSound, id, path);
    default: break;
  }
  // Shape and text options are forced to their first exporter, SWF. Nothing restores them, so the
  // document keeps these values after the call.
  doc.SetExportType(2, 0);
  doc.SetExportType(7, 0);
  // The path is stored in the document for the dispatched exporter to write to; a refused path
  // stops the export here.
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return ExportCharacter(doc, id);
}

const TagTable* GetTimelineTags(const CInputScript& doc, uint32_t timelineId) {
  // Timeline 0 is the main tag table; any other id must be a DefineSprite.
  if (timelineId == 0) return &doc.m_vecTags;
  const auto* sprite = FindCharacter<DefineSpriteTag>(doc, timelineId);
  return sprite ? &sprite->m_vecTags : nullptr;
}

bool HasSoundStreamBlocks(const CInputScript& doc, uint32_t timelineId) {
  const CTimelineModel* timeline = GetTimeline(doc, timelineId);
  if (!timeline) return false;
  // One frame holding stream blocks is enough.
  return std::any_of(timeline->Frames().begin(), timeline->Frames().end(),
                     [](const FrameSpan& frame) { return !frame.m_vecStreamBlocks.empty(); });
}

ExportStatus ExportFrame(CInputScript& doc, uint32_t timelineId, uint32_t frame, CMainFrameFiles* files) {
  // Frame option 1 sends every timeline, main or sprite, to SVG before any other check.
  if (doc.m_nFrameExport == 1) return ExportFrameSvg(doc, timelineId, frame);
  if (timelineId == 0) {
    if (files) return files->Export(doc, frame);
    // Without the caller's files, a local one serves this frame alone, so nothing carries over to
    // another frame.
    CMainFrameFiles once;
    return once.Export(doc, frame);
  }
  // An id above 0xFFFF finds no record here, whereas ExportCharacterByTag masks the id instead.
  const TagRecord* record = timelineId <= 0xFFFF ? doc.m_vecDictionary[timelineId] : nullptr;
  if (!record) return ExportStatus::NoCharacter;
  if (record->Code() != TagDefineSprite) return ExportStatus::NotExportable;
  return ExportSpriteSwf(doc, record, frame);
}

// The body is empty, so the arguments are ignored.
void ExportFrameLabels(CInputScript&, uint32_t, uint8_t) {}

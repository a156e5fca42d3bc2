// Which exporter writes which character.
#include "engine/export/dispatch.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "engine/document/character_lookup.h"
#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/native_image.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/sound_export.h"
#include "engine/export/svg_export.h"
#include "engine/export/swf_export.h"
#include "engine/export/text_export.h"

namespace {

using Exporter = ExportStatus (*)(CInputScript& doc, const TagRecord& record);

ExportStatus WholeSprite(CInputScript& doc, const TagRecord& sprite) { return ExportSpriteSwf(doc, &sprite, 0); }

// An exporter of one record type, called with the defining record when it is of that type.
template <class Record, ExportStatus (*Exporter)(CInputScript&, const Record&)>
ExportStatus Typed(CInputScript& doc, const TagRecord& record) {
  const auto* typed = dynamic_cast<const Record*>(&record);
  return typed ? Exporter(doc, *typed) : ExportStatus::Unreadable;
}

template <const char* kExtension>
ExportStatus Lossless(CInputScript& doc, const TagRecord& record) {
  const auto* bits = dynamic_cast<const DefineBitsLosslessTag*>(&record);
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

const DispatchRow kRows[] = {
    {{TagDefineShape, TagDefineShape2, TagDefineShape3}, 2, {ExportShapeSwf, ExportShapeSvg}},
    {{TagDefineShape4}, 0, {ExportShape4Swf}},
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

// The placement of a shown object in a frame file: the tag that placed it when nothing changed it since, else a
// PlaceObject2 of what the placements there left it. Only the fields a display entry keeps carry over, so a
// moved object loses its clip actions and PlaceObject3 extras.
void AddPlacement(CScratchMovie& movie, const CTimelineModel& main, const DisplayEntry& entry, uint32_t frames,
                  bool alone) {
  const std::vector<uint32_t>& history = main.DepthHistory(entry.m_nDepth);
  // The last event at the depth in the frames shown.
  const auto last = std::partition_point(history.begin(), history.end(),
                                         [&](uint32_t event) { return main.Events()[event].m_nFrame < frames; });
  if (alone && last != history.begin()) {
    const DepthEvent& event = main.Events()[*std::prev(last)];
    if (event.m_nKind == DepthEventKind::Place && event.m_Facts.m_nCharacterID == entry.m_nCharacterID) {
      movie.Add(event.m_pRecord);
      return;
    }
  }
  auto place = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
  const uint8_t flags = entry.m_nFlags;
  place->m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  place->m_nHasMatrix = flags & PlaceObject2Tag::kHasMatrix;
  place->m_nHasColorTransform = flags & PlaceObject2Tag::kHasColorTransform;
  place->m_nHasRatio = flags & PlaceObject2Tag::kHasRatio;
  place->m_nHasName = flags & PlaceObject2Tag::kHasName;
  place->m_nHasClipDepth = flags & PlaceObject2Tag::kHasClipDepth;
  place->m_nDepth = entry.m_nDepth;
  place->m_nCharacterID = entry.m_nCharacterID;
  place->m_Matrix = entry.m_Matrix;
  place->m_ColorTransform = entry.m_ColorTransform;
  place->m_nRatio = entry.m_nRatio;
  place->m_strName = entry.m_strName;
  place->m_nClipDepth = entry.m_nClipDepth;
  movie.Add(place);
}

// Frame n of the main timeline as a movie of one frame: the background, the file attributes, and for each depth
// that shows an object after the first n frames (beyond the last shown frame, after all of them and the tags that
// follow), in depth order, what its character needs, the character and one placement. Sounds, scripts and the
// other control tags stay out.
ExportStatus ExportMainFrame(CInputScript& doc, uint32_t frame) {
  const std::string path = doc.MakeOutputFileName("frame", frame, "swf");
  CScratchMovie movie(doc, 0, doc.m_MovieHeader.m_FrameSize, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.Add(doc.m_pBackground);
  movie.Add(doc.m_pFileAttributes);
  const CTimelineModel* main = GetTimeline(doc, 0);
  if (main && frame != 0) {
    const CDisplayHistory& display = *main->Display();
    const bool shown = frame <= display.FrameCount();
    const DisplayList list = shown ? display.ListAt(frame - 1) : display.CurrentList();
    // The first object at each depth is the one a later move would change: it is the one shown.
    std::map<uint16_t, std::pair<const DisplayEntry*, uint32_t>> depths;
    for (const DisplayEntry& entry : list) ++depths.try_emplace(entry.m_nDepth, &entry, 0).first->second.second;
    const uint32_t frames = shown ? frame : UINT32_MAX;
    for (const auto& [depth, object] : depths) {
      const DisplayEntry& entry = *object.first;
      // Sounds stay out: a frame file is silent.
      movie.AddDependencies(entry.m_nCharacterID, false);
      const TagRecord* character = doc.m_vecDictionary[entry.m_nCharacterID];
      if (character && character->Code() != TagDefineSound) movie.AddCharacter(*character);
      AddPlacement(movie, *main, entry, frames, object.second == 1);
    }
  }
  movie.ShowFrame();
  movie.End();
  return movie.Save(path);
}

}  // namespace

ExportStatus ExportCharacter(CInputScript& doc, uint32_t id) { return ExportCharacterByTag(doc, id, 0); }

ExportStatus ExportCharacterByTag(CInputScript& doc, uint32_t id, uint32_t) {
  const TagRecord* record = doc.m_vecDictionary[id & 0xFFFF];
  if (!record) return ExportStatus::NoCharacter;
  for (const DispatchRow& row : kRows) {
    if (std::find(row.codes.begin(), row.codes.end(), record->Code()) == row.codes.end()) continue;
    const size_t option = row.option ? doc.GetExportType(row.option) : 0;
    if (option >= row.exporters.size()) return ExportStatus::OptionOutside;
    return row.exporters.begin()[option](doc, *record);
  }
  return ExportStatus::NotExportable;
}

ExportStatus ExportCharacterSwf(CInputScript& doc, uint32_t id, const std::string& path) {
  switch (GetCharacterKind(doc, id)) {
    case -1: return ExportStatus::NoCharacter;
    case 1: return ExportImageSwf(doc, id, path);
    case 4: return ExportSoundSwf(doc, TagDefineSound, id, path);
    default: break;
  }
  doc.SetExportType(2, 0);
  doc.SetExportType(7, 0);
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return ExportCharacter(doc, id);
}

const TagTable* GetTimelineTags(const CInputScript& doc, uint32_t timelineId) {
  if (timelineId == 0) return &doc.m_vecTags;
  const auto* sprite = FindCharacter<DefineSpriteTag>(doc, timelineId);
  return sprite ? &sprite->m_vecTags : nullptr;
}

bool HasSoundStreamBlocks(const CInputScript& doc, uint32_t timelineId) {
  const CTimelineModel* timeline = GetTimeline(doc, timelineId);
  if (!timeline) return false;
  return std::any_of(timeline->Frames().begin(), timeline->Frames().end(),
                     [](const FrameSpan& frame) { return !frame.m_vecStreamBlocks.empty(); });
}

ExportStatus ExportFrame(CInputScript& doc, uint32_t timelineId, uint32_t frame) {
  if (doc.m_nFrameExport == 1) return ExportFrameSvg(doc, timelineId, frame);
  if (timelineId == 0) return ExportMainFrame(doc, frame);
  const TagRecord* record = timelineId <= 0xFFFF ? doc.m_vecDictionary[timelineId] : nullptr;
  if (!record) return ExportStatus::NoCharacter;
  if (record->Code() != TagDefineSprite) return ExportStatus::NotExportable;
  return ExportSpriteSwf(doc, record, frame);
}

void ExportFrameLabels(CInputScript&, uint32_t, uint8_t) {}

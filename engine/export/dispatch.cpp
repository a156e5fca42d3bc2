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

// Left out of a frame file's other tags: what the placements replace, scripts, labels and sounds of the frames,
// what comes first or last, and definitions with their linked records, which the dependency walk adds.
bool LeftOutOfFrame(uint16_t code) {
  if (IsDefiningTag(code)) return true;
  switch (code) {
    case TagEnd: case TagPlaceObject: case TagPlaceObject2: case TagPlaceObject3: case TagRemoveObject:
    case TagRemoveObject2: case TagDoAction: case TagFrameLabel: case TagStartSound: case TagStartSound2:
    case TagSoundStreamHead: case TagSoundStreamHead2: case TagSoundStreamBlock: case TagSetBackgroundColor:
    case TagFileAttributes: case TagDefineSceneAndFrameLabelData: case TagJPEGTables: case TagDefineFontInfo:
    case TagDefineFontInfo2: case TagDefineFontAlignZones: case TagDefineButtonSound: case TagDefineButtonCxform:
    case 87: case 88: case 91:  // DefineBinaryData, DefineFontName, DefineFont4
      return true;
    default:
      return false;
  }
}

// Tells whether every tag of a frame is one the timeline files by kind and a frame file leaves out (labels,
// DoActions, sounds, placements): such a frame needs no look at its tags.
bool OnlyFrameTags(const CTimelineModel& timeline, const FrameSpan& span) {
  size_t known = span.m_vecLabels.size() + span.m_vecStartSounds.size() + span.m_vecStreamHeads.size() +
                 span.m_vecStreamBlocks.size() + span.m_vecEvents.size();
  for (const uint32_t position : span.m_vecActions) known += timeline.Tag(position).Code() == TagDoAction;
  return known == span.m_nEnd - span.m_nFirst;
}

// The placement of a shown object in a frame file: the tag that placed it when nothing changed it since, else
// one built from the placing tag (its clip actions and class name) with what the moves left: the display entry's
// fields, and of the PlaceObject3 fields each as the latest event since the place that sets it left it. It is a
// PlaceObject3 when any of those is set, else a PlaceObject2.
void AddPlacement(CScratchMovie& movie, const CTimelineModel& main, const DisplayEntry& entry, uint32_t frames,
                  bool alone) {
  const std::vector<uint32_t>& history = main.DepthHistory(entry.m_nDepth);
  const auto eventAt = [&](std::vector<uint32_t>::const_iterator at) -> const DepthEvent& {
    return main.Events()[*at];
  };
  // The last event at the depth in the frames shown, and the place of the object shown (`last` when the first
  // object at the depth is not alone, as the last place is then not the one shown).
  const auto last = std::partition_point(history.begin(), history.end(),
                                         [&](uint32_t event) { return main.Events()[event].m_nFrame < frames; });
  auto placed = last;
  if (alone) {
    for (auto at = last; at != history.begin();) {
      if (eventAt(--at).m_nKind == DepthEventKind::Place) {
        placed = at;
        break;
      }
    }
  }
  if (placed != last && std::next(placed) == last && eventAt(placed).m_Facts.m_nCharacterID == entry.m_nCharacterID) {
    movie.Add(eventAt(placed).m_pRecord);
    return;
  }
  const auto* placing = placed != last ? dynamic_cast<const PlaceObject2Tag*>(eventAt(placed).m_pRecord) : nullptr;
  // Every PlaceObject3 field as the latest event since the place that sets it left it.
  auto extras = NewRecord<PlaceObject3Tag>(TagPlaceObject3);
  bool hasExtras = false;
  if (const auto* from = dynamic_cast<const PlaceObject3Tag*>(placing)) {
    extras->m_nHasClassName = from->m_nHasClassName;
    extras->m_nHasImage = from->m_nHasImage;
    extras->m_bImageWithoutClassName = from->m_bImageWithoutClassName;
    extras->m_strClassName = from->m_strClassName;
    hasExtras = from->m_nHasClassName || from->m_nHasImage;
  }
  for (auto at = placed; at != last; ++at) {
    const auto* from = dynamic_cast<const PlaceObject3Tag*>(eventAt(at).m_pRecord);
    if (!from) continue;
    if (from->m_nHasFilterList) {
      extras->m_nHasFilterList = PlaceObject3Tag::kHasFilterList;
      extras->m_vecFilters = from->m_vecFilters;
    }
    if (from->m_nHasBlendMode) {
      extras->m_nHasBlendMode = PlaceObject3Tag::kHasBlendMode;
      extras->m_nBlendMode = from->m_nBlendMode;
    }
    if (from->m_nHasCacheAsBitmap) {
      extras->m_nHasCacheAsBitmap = PlaceObject3Tag::kHasCacheAsBitmap;
      extras->m_nBitmapCache = from->m_nBitmapCache;
    }
    if (from->m_nHasVisible) {
      extras->m_nHasVisible = PlaceObject3Tag::kHasVisible;
      extras->m_nVisible = from->m_nVisible;
    }
    if (from->m_nOpaqueBackground) {
      extras->m_nOpaqueBackground = PlaceObject3Tag::kOpaqueBackground;
      extras->m_BackgroundColor = from->m_BackgroundColor;
    }
    hasExtras = hasExtras || from->m_nHasFilterList || from->m_nHasBlendMode || from->m_nHasCacheAsBitmap ||
                from->m_nHasVisible || from->m_nOpaqueBackground;
  }
  std::shared_ptr<PlaceObject2Tag> place = extras;
  if (!hasExtras) place = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
  if (placing && placing->m_nHasClipActions) {
    place->m_nHasClipActions = PlaceObject2Tag::kHasClipActions;
    place->m_ClipActions = placing->m_ClipActions;
  }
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

// Frame n of the main timeline as a movie of one frame: the background, the file attributes, for each depth
// that shows an object after the first n frames (beyond the last shown frame, after all of them and the tags that
// follow), in depth order, what its character needs and the character; then the tags of those frames that belong
// to characters or to the movie (imports, exports, scaling grids, class links, ABC and init scripts, metadata),
// each once; then one placement a depth. Sounds, frame scripts and labels stay out.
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
    for (const auto& [depth, object] : depths) {
      const DisplayEntry& entry = *object.first;
      // Sounds stay out: a frame file is silent.
      movie.AddDependencies(entry.m_nCharacterID, false);
      const TagRecord* character = doc.m_vecDictionary[entry.m_nCharacterID];
      if (character && character->Code() != TagDefineSound) movie.AddCharacter(*character);
    }
    // Frames beyond the last shown one also take the tags that follow it.
    const uint32_t tagFrames = std::min<size_t>(frame, main->Frames().size());
    for (uint32_t f = 0; f < tagFrames; ++f) {
      if (OnlyFrameTags(*main, main->Frames()[f])) continue;
      for (const TagPtr& tag : main->TagsOf(f)) {
        if (!LeftOutOfFrame(tag->Code())) movie.Add(tag.get());
      }
    }
    const uint32_t frames = shown ? frame : UINT32_MAX;
    for (const auto& [depth, object] : depths) AddPlacement(movie, *main, *object.first, frames, object.second == 1);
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

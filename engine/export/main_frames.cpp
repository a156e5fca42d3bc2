#include "engine/export/main_frames.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/scratch_movie.h"

namespace {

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

}  // namespace

CMainFrameFiles::CMainFrameFiles() = default;
CMainFrameFiles::~CMainFrameFiles() = default;

void CMainFrameFiles::Follow(const CInputScript& doc, const CTimelineModel* main) {
  const uint32_t tags = main ? main->TagCount() : 0;
  const size_t events = main ? main->Events().size() : 0;
  if (&doc == m_pDoc && main == m_pMain && tags == m_nTagCount && events == m_nEventCount) return;
  m_pDoc = &doc;
  m_pMain = main;
  m_nTagCount = tags;
  m_nEventCount = events;
  m_mapDepths.clear();
  m_vecFrameTags.clear();
  m_vecBackgrounds.clear();
  m_nFramesTaken = 0;
}

const CMainFrameFiles::DepthState& CMainFrameFiles::StateOf(const CTimelineModel& main, uint16_t depth,
                                                            size_t count) {
  DepthState& state = m_mapDepths[depth];
  if (count < state.m_nTaken) state = DepthState();
  const std::vector<uint32_t>& history = main.DepthHistory(depth);
  for (; state.m_nTaken < count; ++state.m_nTaken) {
    const DepthEvent& event = main.Events()[history[state.m_nTaken]];
    if (event.m_nKind == DepthEventKind::Place) state = DepthState{state.m_nTaken, state.m_nTaken};
    if (state.m_nPlaced == SIZE_MAX) continue;
    const auto* from = dynamic_cast<const PlaceObject3Tag*>(event.m_pRecord);
    if (!from) continue;
    if (from->m_nHasFilterList) state.m_pFilters = from;
    if (from->m_nHasBlendMode) state.m_pBlendMode = from;
    if (from->m_nHasCacheAsBitmap) state.m_pBitmapCache = from;
    if (from->m_nHasVisible) state.m_pVisible = from;
    if (from->m_nOpaqueBackground) state.m_pBackground = from;
  }
  return state;
}

void CMainFrameFiles::TakeFrameTags(const CTimelineModel& main, uint32_t frames) {
  for (; m_nFramesTaken < frames; ++m_nFramesTaken) {
    if (OnlyFrameTags(main, main.Frames()[m_nFramesTaken])) continue;
    for (const TagPtr& tag : main.TagsOf(m_nFramesTaken)) {
      if (!LeftOutOfFrame(tag->Code())) m_vecFrameTags.push_back({m_nFramesTaken, tag.get()});
      if (dynamic_cast<const SetBackgroundColorTag*>(tag.get())) m_vecBackgrounds.push_back({m_nFramesTaken, tag.get()});
    }
  }
}

// The placement of a shown object in a frame file: the tag that placed it when nothing changed it since, else
// one built from the placing tag (its clip actions and class name) with what the moves left: the display entry's
// fields, and of the PlaceObject3 fields each as the latest event since the place that sets it left it. It is a
// PlaceObject3 when any of those is set, else a PlaceObject2. The place is the latest one at the depth, and none
// when the first object at the depth is not alone (the latest place is then not the one shown).
void CMainFrameFiles::AddPlacement(CScratchMovie& movie, const CTimelineModel& main, const DisplayEntry& entry,
                                   const DepthState& state, bool alone, size_t last) {
  const std::vector<uint32_t>& history = main.DepthHistory(entry.m_nDepth);
  const size_t placed = alone && state.m_nPlaced != SIZE_MAX ? state.m_nPlaced : last;
  const DepthEvent* place = placed != last ? &main.Events()[history[placed]] : nullptr;
  if (place && placed + 1 == last && place->m_Facts.m_nCharacterID == entry.m_nCharacterID) {
    movie.Add(place->m_pRecord);
    return;
  }
  const auto* placing = place ? dynamic_cast<const PlaceObject2Tag*>(place->m_pRecord) : nullptr;
  auto extras = NewRecord<PlaceObject3Tag>(TagPlaceObject3);
  bool hasExtras = false;
  if (const auto* from = dynamic_cast<const PlaceObject3Tag*>(placing)) {
    extras->m_nHasClassName = from->m_nHasClassName;
    extras->m_nHasImage = from->m_nHasImage;
    extras->m_bImageWithoutClassName = from->m_bImageWithoutClassName;
    extras->m_strClassName = from->m_strClassName;
    hasExtras = from->m_nHasClassName || from->m_nHasImage;
  }
  if (place) {
    if (const PlaceObject3Tag* from = state.m_pFilters) {
      extras->m_nHasFilterList = PlaceObject3Tag::kHasFilterList;
      extras->m_vecFilters = from->m_vecFilters;
    }
    if (const PlaceObject3Tag* from = state.m_pBlendMode) {
      extras->m_nHasBlendMode = PlaceObject3Tag::kHasBlendMode;
      extras->m_nBlendMode = from->m_nBlendMode;
    }
    if (const PlaceObject3Tag* from = state.m_pBitmapCache) {
      extras->m_nHasCacheAsBitmap = PlaceObject3Tag::kHasCacheAsBitmap;
      extras->m_nBitmapCache = from->m_nBitmapCache;
    }
    if (const PlaceObject3Tag* from = state.m_pVisible) {
      extras->m_nHasVisible = PlaceObject3Tag::kHasVisible;
      extras->m_nVisible = from->m_nVisible;
    }
    if (const PlaceObject3Tag* from = state.m_pBackground) {
      extras->m_nOpaqueBackground = PlaceObject3Tag::kOpaqueBackground;
      extras->m_BackgroundColor = from->m_BackgroundColor;
    }
    hasExtras = hasExtras || state.m_pFilters || state.m_pBlendMode || state.m_pBitmapCache || state.m_pVisible ||
                state.m_pBackground;
  }
  std::shared_ptr<PlaceObject2Tag> placement = extras;
  if (!hasExtras) placement = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
  if (placing && placing->m_nHasClipActions) {
    placement->m_nHasClipActions = PlaceObject2Tag::kHasClipActions;
    placement->m_ClipActions = placing->m_ClipActions;
  }
  const uint8_t flags = entry.m_nFlags;
  placement->m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  placement->m_nHasMatrix = flags & PlaceObject2Tag::kHasMatrix;
  placement->m_nHasColorTransform = flags & PlaceObject2Tag::kHasColorTransform;
  placement->m_nHasRatio = flags & PlaceObject2Tag::kHasRatio;
  placement->m_nHasName = flags & PlaceObject2Tag::kHasName;
  placement->m_nHasClipDepth = flags & PlaceObject2Tag::kHasClipDepth;
  placement->m_nDepth = entry.m_nDepth;
  placement->m_nCharacterID = entry.m_nCharacterID;
  placement->m_Matrix = entry.m_Matrix;
  placement->m_ColorTransform = entry.m_ColorTransform;
  placement->m_nRatio = entry.m_nRatio;
  placement->m_strName = entry.m_strName;
  placement->m_nClipDepth = entry.m_nClipDepth;
  movie.Add(placement);
}

ExportStatus CMainFrameFiles::Export(CInputScript& doc, uint32_t frame) {
  const std::string path = doc.MakeOutputFileName("frame", frame, "swf");
  const CTimelineModel* main = GetTimeline(doc, 0);
  Follow(doc, main);
  CScratchMovie movie(m_pScratch, doc, 0, doc.m_MovieHeader.m_FrameSize, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.LeaveSoundsOut();  // a frame file is silent, and names no sound it leaves out
  // Frames beyond the last shown one also take the tags that follow it.
  const uint32_t tagFrames = main ? static_cast<uint32_t>(std::min<size_t>(frame, main->Frames().size())) : 0;
  if (main) TakeFrameTags(*main, tagFrames);
  // The background the frame shows: the latest one its frames set, and before any the movie's first.
  const TagRecord* background = doc.m_pBackground;
  for (const FrameTag& tag : m_vecBackgrounds) {
    if (tag.m_nFrame >= tagFrames) break;
    background = tag.m_pRecord;
  }
  movie.Add(background);
  movie.Add(doc.m_pFileAttributes);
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
    for (const FrameTag& tag : m_vecFrameTags) {
      if (tag.m_nFrame >= tagFrames) break;
      movie.Add(tag.m_pRecord);
    }
    const uint32_t frames = shown ? frame : UINT32_MAX;
    for (const auto& [depth, object] : depths) {
      // The events at the depth in the frames shown.
      const std::vector<uint32_t>& history = main->DepthHistory(depth);
      const auto shownEnd = std::partition_point(history.begin(), history.end(), [&](uint32_t event) {
        return main->Events()[event].m_nFrame < frames;
      });
      const size_t last = static_cast<size_t>(shownEnd - history.begin());
      AddPlacement(movie, *main, *object.first, StateOf(*main, depth, last), object.second == 1, last);
    }
  }
  movie.ShowFrame();
  movie.End();
  return movie.Save(path);
}

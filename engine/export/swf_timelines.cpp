// Standalone SWF files of buttons, sprites and sprite frames, video streams, sounds and the asset tags.
#include <algorithm>

#include "engine/document/catalogue_facts.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/references.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/swf_export.h"

namespace {

// The fixed stage of the sound movies, which play sound only and place no character on it.
const RectRecord kSoundStage = {0, 0, 5000, 0, 2000};

// The bounds the catalogue measured for a sprite (zeros when it has no item).
RectRecord StoredSpriteBounds(const CInputScript& doc, const TagRecord& sprite) {
  // Matching the data offset as well as the character ID picks the catalogue item of this very tag
  // when more than one sprite tag carries the same ID.
  for (const CItemPtr<CFlashSprite>& item : doc.m_Items.m_vecSprites) {
    if (item->m_nCharacterID != sprite.m_nCharacterID || item->m_nDataOffset != sprite.DataOffset()) continue;
    // The catalogue's bounds go to StageRect in its order: both X bounds, then both Y bounds.
    return StageRect(item->m_nXmin, item->m_nXmax, item->m_nYmin, item->m_nYmax);
  }
  return {};
}

// True when a chain of references leads from the character back to itself.
bool ReachesItself(const CInputScript& doc, uint16_t id, const std::vector<uint16_t>& dependencies) {
  // Whether the record of `from` lists `id` among its references; an empty dictionary slot lists
  // nothing.
  auto names = [&](uint16_t from) {
    const TagRecord* record = doc.m_vecDictionary[from];
    if (!record) return false;
    const std::vector<uint16_t> ids = GetReferences(doc, *record).m_vecIds;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // The character itself covers a sprite that places itself directly; each dependency covers a
  // loop that runs through other characters.
  return names(id) || std::any_of(dependencies.begin(), dependencies.end(), names);
}

// The SoundStreamHead of a timeline: its own first one, else the document's last.
const TagRecord* StreamHeadOf(const CInputScript& doc, const CTimelineModel* timeline) {
  if (timeline) {
    // Only the timeline's own tags are searched, in tag order, so its first head of either version
    // wins over the document's.
    for (const TagPtr& tag : timeline->Tags()) {
      if (tag->Code() == TagSoundStreamHead || tag->Code() == TagSoundStreamHead2) return tag.get();
    }
  }
  return doc.m_pSoundStreamHead;
}

// The tags a frame's own playing asks for, which a movie that starts later leaves out of the frames before it.
bool PlaysInItsFrame(uint16_t code) {
  // ExportTimelineFrom drops these codes from the frames before its start frame, so scripts,
  // sounds and labels of skipped frames do not fire in the movie's first frame, while placements
  // and definitions still build its display list.
  switch (code) {
    case TagDoAction: case TagStartSound: case TagStartSound2: case TagSoundStreamBlock: case TagFrameLabel:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Writes the button as a one-frame movie whose stage is the document's frame size centred on the
// origin.
ExportStatus ExportButtonSwf(CInputScript& doc, const TagRecord& button) {
  const RectRecord& frame = doc.m_MovieHeader.m_FrameSize;
  // The difference is taken in 64 bits so wide bounds cannot overflow; a frame from 0 to 11000
  // twips gives a stage from -5500 to 5500.
  const int64_t halfWidth = (int64_t{frame.m_nXMax} - frame.m_nXMin) / 2;
  const int64_t halfHeight = (int64_t{frame.m_nYMax} - frame.m_nYMin) / 2;
  return ExportOneFrame(doc, button, StageRect(-halfWidth, halfWidth, -halfHeight, halfHeight),
                        {.version = 6, .jpegTables = true, .clip = true});
}

// `frame` 0 exports the whole sprite; any other value exports what its 1-based frame of that
// number shows.
ExportStatus ExportSpriteSwf(CInputScript& doc, const TagRecord* sprite, uint32_t frame) {
  if (!sprite) return ExportStatus::NoCharacter;
  // A single frame is named by its frame number, the whole sprite by its character ID.
  const std::string path = frame != 0 ? doc.MakeOutputFileName("frame", frame, "swf")
                                      : doc.MakeOutputFileName("sprite", sprite->m_nCharacterID, "swf");
  const CTimelineModel* timeline = GetSpriteTimeline(doc, *sprite);
  // No timeline for a DefineSprite means its tags could not be read; any other tag code cannot be
  // exported as a sprite.
  if (!timeline) return sprite->Code() == TagDefineSprite ? ExportStatus::Unreadable : ExportStatus::NotExportable;
  const uint16_t id = sprite->m_nCharacterID;
  // The header counts one frame for a single frame, else the sprite's frames, clamped to the
  // 16-bit field.
  const uint32_t frames = frame != 0 ? 1 : timeline->FrameCount();
  CScratchMovie movie(doc, 0, StoredSpriteBounds(doc, *sprite), doc.m_MovieHeader.m_nFrameRate,
                      static_cast<uint16_t>(std::min<uint32_t>(frames, 0xFFFF)));
  // Background, JPEG tables and the characters the sprite uses go in first, ahead of any tag that
  // places them.
  movie.AddBackground();
  movie.AddJpegTables();
  const std::vector<uint16_t> dependencies = movie.AddDependencies(id);
  // A sprite that places itself (on any path) is placed by its own tags: it must be defined too.
  if (ReachesItself(doc, id, dependencies)) movie.AddCharacter(*sprite);
  if (frame == 0) {
    const TagTable& tags = timeline->Tags();
    // A trailing End tag is left out because movie.End() writes the movie's own.
    const size_t count = !tags.empty() && tags.back()->Code() == TagEnd ? tags.size() - 1 : tags.size();
    for (size_t i = 0; i < count; ++i) movie.Add(tags[i].get());
  } else {
    // What frame n shows: the tags of the frames up to it, then one ShowFrame (none when the sprite ends first).
    const uint32_t shown = std::min(frame, timeline->FrameCount());
    // Example: for frame 2 of a three-frame sprite, shown and last are 2, so frames 0 and 1 go in
    // and one ShowFrame follows; for frame 5, shown is 3, every frame span goes in, including any
    // after the last ShowFrame, and no ShowFrame is written.
    const uint32_t last = frame <= timeline->FrameCount() ? frame : static_cast<uint32_t>(timeline->Frames().size());
    for (uint32_t f = 0; f < last; ++f) {
      for (const TagPtr& tag : timeline->TagsOf(f)) {
        if (tag->Code() != TagEnd) movie.Add(tag.get());
      }
    }
    if (shown == frame) movie.ShowFrame();
  }
  movie.End();
  return movie.Save(path);
}

// Exports a timeline from a given 1-based frame on: the main timeline for timelineId 0, else the
// DefineSprite with that character ID.
ExportStatus ExportTimelineFrom(CInputScript& doc, uint32_t timelineId, uint32_t frame) {
  const TagRecord* sprite = nullptr;
  const CTimelineModel* timeline = nullptr;
  if (timelineId == 0) {
    timeline = GetTimeline(doc, 0);
  } else {
    // Ids above 0xFFFF cannot be character IDs and end as NoCharacter without a dictionary lookup.
    sprite = timelineId <= 0xFFFF ? doc.m_vecDictionary[timelineId] : nullptr;
    if (!sprite) return ExportStatus::NoCharacter;
    if (sprite->Code() != TagDefineSprite) return ExportStatus::NotExportable;
    timeline = GetSpriteTimeline(doc, *sprite);
  }
  if (!timeline) return ExportStatus::Unreadable;
  const std::string path = doc.MakeOutputFileName("frame", frame, "swf");
  // Frames 0 and 1 both start at index 0; frame 3 starts at index 2.
  const uint32_t first = std::max<uint32_t>(frame, 1) - 1;  // the 0-based frame the movie starts with
  const uint32_t shown = timeline->FrameCount();
  // Example: five shown frames from frame 3 give 3 frames in the header; a start past the end
  // still counts 1.
  const uint32_t frames = first < shown ? shown - first : 1;
  // The main timeline keeps the movie's frame size.
  const RectRecord stage = sprite ? StoredSpriteBounds(doc, *sprite) : doc.m_MovieHeader.m_FrameSize;
  CScratchMovie movie(doc, 0, stage, doc.m_MovieHeader.m_nFrameRate,
                      static_cast<uint16_t>(std::min<uint32_t>(frames, 0xFFFF)));
  if (sprite) {
    // A sprite's tags come without the background and the definitions, which the main timeline holds.
    movie.AddBackground();
    movie.AddJpegTables();
    const std::vector<uint16_t> dependencies = movie.AddDependencies(sprite->m_nCharacterID);
    if (ReachesItself(doc, sprite->m_nCharacterID, dependencies)) movie.AddCharacter(*sprite);
  }
  bool showed = false;
  const std::vector<FrameSpan>& spans = timeline->Frames();
  // The movie's first frame shows the background in force at that frame: of the SetBackgroundColor tags up to
  // it only the latest goes in.
  const TagRecord* background = nullptr;
  for (uint32_t f = 0; f < spans.size() && f <= first; ++f) {
    for (const TagPtr& tag : timeline->TagsOf(f)) {
      if (tag->Code() == TagSetBackgroundColor) background = tag.get();
    }
  }
  // Every span's tags go in, but ShowFrame is written only from the start frame on, so the tags of
  // all earlier frames land in the movie's first frame and build the display list it starts with.
  for (uint32_t f = 0; f < spans.size(); ++f) {
    for (const TagPtr& tag : timeline->TagsOf(f)) {
      if (f < first && PlaysInItsFrame(tag->Code())) continue;
      // The start frame is included, so an earlier background colour of that same frame is dropped
      // in favour of its latest one too.
      if (f <= first && tag->Code() == TagSetBackgroundColor && tag.get() != background) continue;
      movie.Add(tag.get());
    }
    if (f >= first && spans[f].m_bShown) {
      movie.ShowFrame();
      showed = true;
    }
  }
  if (!showed) movie.ShowFrame();  // a frame beyond the last shown one: what the timeline shows at its end
  movie.End();
  return movie.Save(path);
}

// Writes a version 6 movie that plays one video stream frame by frame, with the main timeline's
// stream sound beside it.
ExportStatus ExportVideoSwf(CInputScript& doc, const TagRecord& video) {
  const auto* stream = dynamic_cast<const DefineVideoStreamTag*>(&video);
  if (!stream) return ExportStatus::Unreadable;
  const CTimelineModel* main = GetTimeline(doc, 0);
  // The video's pixel size becomes twips (times 20) plus 100, and the video is placed at 50,50,
  // leaving a 50-twip border on each side: a 320 by 240 video gets a stage of 6500 by 4900 twips.
  CScratchMovie movie(doc, 6, StageRect(0, int64_t{stream->m_nWidth} * 20 + 100, 0, int64_t{stream->m_nHeight} * 20 + 100),
                      doc.m_MovieHeader.m_nFrameRate, stream->m_nFrameCount);
  movie.AddBackground(true);
  movie.Add(StreamHeadOf(doc, main));
  movie.AddCharacter(video);
  uint32_t placed = 0;
  // The document's tags are walked in order: each SoundStreamBlock gets a frame of its own, and
  // each VideoFrame of this stream gets a placement and a frame.
  for (const TagPtr& tag : doc.m_vecTags) {
    if (tag->Code() == TagSoundStreamBlock) {
      movie.Add(tag.get());
      movie.ShowFrame();
      continue;
    }
    const auto* videoFrame = dynamic_cast<const VideoFrameTag*>(tag.get());
    if (!videoFrame || videoFrame->m_nStreamID != stream->m_nCharacterID) continue;
    // No more VideoFrames are taken once the header's frame count is reached.
    if (placed >= stream->m_nFrameCount) break;
    auto place = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
    place->m_nDepth = 1;
    place->m_nHasRatio = PlaceObject2Tag::kHasRatio;
    place->m_nHasClipDepth = PlaceObject2Tag::kHasClipDepth;
    // The first placement puts the character at depth 1 with its offset; later ones only move it
    // there with a new ratio.
    if (placed == 0) {
      place->m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
      place->m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
      place->m_nCharacterID = stream->m_nCharacterID;
      place->m_Matrix.m_nTranslateX = 50;
      place->m_Matrix.m_nTranslateY = 50;
    } else {
      place->m_nMove = PlaceObject2Tag::kMove;
    }
    // The ratio counts video frames from 1: the third frame taken gets ratio 3.
    place->m_nRatio = static_cast<uint16_t>(placed + 1);
    ++placed;
    movie.Add(place);
    movie.Add(videoFrame);
    movie.ShowFrame();
    // A frame numbered like the header's count ends the walk even when fewer frames were placed.
    if (videoFrame->m_nFrameNumber == stream->m_nFrameCount) break;
  }
  movie.End();
  return movie.Save(doc.MakeOutputFileName("video", stream->m_nCharacterID, "swf"));
}

// For SoundStreamBlock, `id` names a timeline and its stream is written; for any other code, `id`
// names a DefineSound that is played once.
ExportStatus ExportSoundSwf(CInputScript& doc, uint16_t code, uint32_t id, const std::string& path) {
  if (code == TagSoundStreamBlock) {
    // A sprite's stream, or the main timeline's for any other id.
    const CTimelineModel* timeline = id != 0 ? GetTimeline(doc, id) : nullptr;
    if (!timeline) timeline = GetTimeline(doc, 0);
    // A timeline without stream blocks writes no file.
    if (!timeline || !HasSoundStreamBlocks(doc, timeline->Id())) return ExportStatus::NothingToWrite;
    CScratchMovie movie(doc, 0, kSoundStage, doc.m_MovieHeader.m_nFrameRate, 1);
    movie.AddBackground(true);
    movie.Add(StreamHeadOf(doc, timeline));
    // Each stream block, in frame order, gets a frame of its own so the blocks play in sequence.
    for (const FrameSpan& frame : timeline->Frames()) {
      for (uint32_t position : frame.m_vecStreamBlocks) {
        movie.Add(&timeline->Tag(position));
        movie.ShowFrame();
      }
    }
    movie.End();
    // The path comes from the caller, so its folders are created before saving.
    CreateFolders(path.c_str());
    return movie.Save(path);
  }
  const auto* sound = FindCharacter<DefineSoundTag>(doc, id);
  if (!sound) {
    // When no DefineSound is found, the status tells why: no character with that ID, a DefineSound
    // that could not be read, or a character of another kind.
    if (id > 0xFFFF || !doc.m_vecDictionary[id]) return ExportStatus::NoCharacter;
    return doc.m_vecDictionary[id]->Code() == TagDefineSound ? ExportStatus::Unreadable : ExportStatus::NotExportable;
  }
  CScratchMovie movie(doc, 0, kSoundStage, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.AddBackground(true);
  movie.Add(sound);
  auto start = NewRecord<StartSoundTag>(TagStartSound);
  start->m_nSoundID = sound->m_nCharacterID;
  // SyncNoMultiple keeps the sound from starting again while it already plays.
  start->m_Info.m_bSyncNoMultiple = 1;
  movie.Add(start);
  movie.ShowFrame();
  movie.End();
  CreateFolders(path.c_str());
  return movie.Save(path);
}

// `index` is 1-based into the catalogue's other items; 0 or a value past the end gives
// NoCharacter.
ExportStatus ExportOtherSwf(CInputScript& doc, uint32_t index) {
  const auto& others = doc.m_Items.m_vecOthers;
  if (index == 0 || index > others.size()) return ExportStatus::NoCharacter;
  const TagRecord* record = others[index - 1]->m_pTagRecord;
  if (!record) return ExportStatus::NoCharacter;
  // The one record is written without a ShowFrame, in a movie of the document's frame size and
  // rate.
  CScratchMovie movie(doc, 0, doc.m_MovieHeader.m_FrameSize, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.AddBackground();
  movie.Add(record);
  movie.End();
  return movie.Save(doc.MakeOutputFileName("export assets", index, "swf"));
}

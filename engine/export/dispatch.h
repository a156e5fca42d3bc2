// The entry of every single-character export, and the timeline services the exporters share.
//
// A caller stores the output path in the document (SetOutputPath) and sets the export option bytes it needs, then
// exports a character by id: the dispatch hands the character's defining record to the exporter of its kind and
// option.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document/records/tag_record.h"
#include "engine/export/export_status.h"

class CInputScript;
class CMainFrameFiles;

// Exports the character `id` (low 16 bits) by its defining tag and the document's option bytes. The second
// argument of ExportCharacterByTag is not used.
ExportStatus ExportCharacter(CInputScript& doc, uint32_t id);
ExportStatus ExportCharacterByTag(CInputScript& doc, uint32_t id, uint32_t unused = 0);

// The standalone SWF file of any character at `path`: a bitmap on a shape of its size, an event sound started
// once, every other character through the dispatch with the shape and text options set to SWF.
ExportStatus ExportCharacterSwf(CInputScript& doc, uint32_t id, const std::string& path);

// The tags of a timeline: the main tag table for 0, a sprite's control tags for a sprite id; null for an id that
// is no sprite.
const TagTable* GetTimelineTags(const CInputScript& doc, uint32_t timelineId);
// True when the timeline (0 or a sprite) holds a SoundStreamBlock.
bool HasSoundStreamBlocks(const CInputScript& doc, uint32_t timelineId);

// Frame `frame` (1-based) of a timeline (0 the main timeline, else a sprite) as a movie of one frame: what the
// display list shows after that frame, without sounds (frame option 1 asks for SVG). Frame 0 of the main timeline
// gives the background alone. A run that writes many main frames passes the `files` it keeps for them.
ExportStatus ExportFrame(CInputScript& doc, uint32_t timelineId, uint32_t frame, CMainFrameFiles* files = nullptr);
// A timeline (0 the main timeline, else a sprite) from frame `frame` (1-based) on, as a movie that plays from there:
// its first frame is what the display list shows after that frame, made of the tags of the frames up to it
// without the scripts, sounds and labels of the frames before it; the frames after it follow as the timeline has
// them. The movie's frame count is the timeline's from that frame on. Frame 1 gives the whole timeline.
ExportStatus ExportTimelineFrom(CInputScript& doc, uint32_t timelineId, uint32_t frame);
// The frame labels of a timeline: the batch writes no file for them, so this does nothing.
void ExportFrameLabels(CInputScript& doc, uint32_t timelineId, uint8_t format);

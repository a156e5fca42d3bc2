// The standalone SWF exporters: each writes one character (or frame, sound or asset tag) of the open movie as a
// small movie of its own that shows just that, with everything it needs defined before it.
//
// The exporters without a path argument write to exactly the document's output path (SetOutputPath), creating its
// missing folders; those with one write to that path. Each says what it did: Written, or why nothing was written
// (then no file is left at the path by the export).
#pragma once

#include <cstdint>
#include <string>

#include "engine/export/export_status.h"

class CInputScript;
struct TagRecord;

// DefineShape, DefineShape2, DefineShape3 on a stage of the shape's size, moved so that its bounds fill it.
ExportStatus ExportShapeSwf(CInputScript& doc, const TagRecord& shape);
// DefineShape4, the same way.
ExportStatus ExportShape4Swf(CInputScript& doc, const TagRecord& shape);
// A morph shape in 100 frames of ratios 0, 655, ... 64 845.
ExportStatus ExportMorphSwf(CInputScript& doc, const TagRecord& morph);
ExportStatus ExportMorph2Swf(CInputScript& doc, const TagRecord& morph);
// A font, one frame a glyph. Any record that is no font writes nothing.
ExportStatus ExportFontSwf(CInputScript& doc, const TagRecord& font);
ExportStatus ExportButtonSwf(CInputScript& doc, const TagRecord& button);
// A sprite's timeline as the movie's main timeline: all of it (frame 0), or what frame `frame` (1-based) shows.
ExportStatus ExportSpriteSwf(CInputScript& doc, const TagRecord* sprite, uint32_t frame);
ExportStatus ExportStaticTextSwf(CInputScript& doc, const TagRecord& text);
ExportStatus ExportEditTextSwf(CInputScript& doc, const TagRecord& text);
// A video stream with its frames (and the main timeline's stream sound).
ExportStatus ExportVideoSwf(CInputScript& doc, const TagRecord& video);
// A bitmap on a shape of its size.
ExportStatus ExportImageSwf(CInputScript& doc, uint32_t bitmapId, const std::string& path);
// Tag code 19: the stream sound of the timeline `id` (0 the main timeline, else a sprite); any other code: the
// event sound `id`.
ExportStatus ExportSoundSwf(CInputScript& doc, uint16_t code, uint32_t id, const std::string& path);
// The tag of the document's other item `index` (1-based): an ExportAssets or ImportAssets tag, then End.
ExportStatus ExportOtherSwf(CInputScript& doc, uint32_t index);
// A shape as the FLA library imports it: on a stage of its size, placed with its own coordinates.
ExportStatus ExportShapeAssetForLibrary(CInputScript& doc, uint32_t shapeId);
// A DefineShape/2/3 rebuilt as a DefineShape2 with its fills and without outlines, for the FLA library.
ExportStatus ExportShapeForLibrary(CInputScript& doc, uint32_t shapeId);
// The library form of a morph shape: its ratios from 0 to 65535 in kLibraryMorphFrames frames, evenly apart, so
// an instance can hold any ratio within 1/510 by its frame.
inline constexpr int kLibraryMorphFrames = 256;
ExportStatus ExportMorphForLibrary(CInputScript& doc, uint32_t morphId);
// The first bitmap a DefineShape/2/3 fills with (main styles first, then the new styles in record order); 0 for
// none or any other character.
uint16_t GetShapeBitmapId(const CInputScript& doc, uint32_t shapeId);

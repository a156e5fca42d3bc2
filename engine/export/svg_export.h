// Shapes and frames as SVG 1.1 documents at the document's output path, with CR LF line ends. Fills become
// solid colours, gradients or a clipped image (the bitmap's PNG beside the SVG, "<stem>_image<id>.png"); lines
// become strokes.
#pragma once

#include <cstdint>

#include "engine/export/export_status.h"

class CInputScript;
struct TagRecord;

// A DefineShape, DefineShape2 or DefineShape3 (DefineShape4 too) on a canvas of its bounds.
ExportStatus ExportShapeSvg(CInputScript& doc, const TagRecord& shape);

// Frame `frame` (1-based; 0 gives an empty canvas) of the timeline `timelineId` (0 the main timeline, else a
// sprite id) on a canvas of the stage: the shapes the display list holds after that frame, in depth order.
// NoCharacter or NotExportable, and no file, for an id that is neither 0 nor a sprite.
ExportStatus ExportFrameSvg(CInputScript& doc, uint32_t timelineId, uint32_t frame);

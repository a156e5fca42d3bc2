// Bounds of characters that have none of their own (buttons and sprites), and the decomposition of a MATRIX into
// scales and angles.
//
// A button or sprite is measured from what it places, through the placements' matrices, nested buttons and
// sprites included. The document keeps what it measured (a nested character over its first two frames), so
// each is measured once however often it is placed, until a definition arrives that a measurement looked for.
// A character met again on the path being measured (a cycle) contributes nothing, and nesting deeper than 64
// is not followed. Safe to call from several threads.
#pragma once

#include <cstdint>

#include "engine/document/records/basic.h"

class CInputScript;
struct TagRecord;

// Empty bounds: xmin and ymin start above, xmax and ymax below, anything a union can bring.
inline constexpr int32_t kEmptyBoundsMin = 65535;
inline constexpr int32_t kEmptyBoundsMax = -65535;

// Scale x, scale y and the two angles (degrees) of a matrix; a null matrix leaves the outputs untouched. A
// scale of 0 gives the angles 0.
void DecomposeMatrix(const MatrixRecord* matrix, double& scaleX, double& scaleY, double& rotate0, double& rotate1);

// Replaces the rectangle by the box of its image through the matrix (unchanged for a null matrix). 1, or 0 for
// a null rectangle.
int TransformBounds(RectRecord* rect, const MatrixRecord* matrix);

// The union of the bounds of the characters a DefineButton or DefineButton2 places: its leading up-state records
// and the first record of another state. Left at the empty bounds when nothing was united. 1, or 0 for a null
// argument.
int GetButtonBounds(const CInputScript& doc, const TagRecord* button, RectRecord* out);

// The union of the bounds of the characters placed in a DefineSprite's first frames: with start 0 those before
// its second ShowFrame, with start 1 those before its first. A coordinate nothing reached is 0. 1; 0 when `out`
// is null, or for a null sprite (which gives zeros).
int GetSpriteBounds(const CInputScript& doc, const TagRecord* sprite, RectRecord* out, uint16_t start);

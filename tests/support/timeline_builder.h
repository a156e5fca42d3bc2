// Tags of timelines built in memory for tests and benchmarks: placements, sprites, buttons and sounds, and the
// crafted movies that once made the engine's cost grow beyond the size of the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"
#include "tests/support/movie_builder.h"

namespace testing_support {

// A record written with the engine's own writer for its code (the long header form for a DefineSprite).
Bytes RecordTag(const TagRecord& record);

inline const Bytes kEndTag = Tag(0, {});
inline const Bytes kShowFrameTag = Tag(1, {});

MatrixRecord Translation(int32_t x, int32_t y);

// A record as its tag, written with the engine's own writer for its code.
Bytes RecordTag(const TagRecord& record);

// PlaceObject2 of a character at a depth (HasCharacter, HasMatrix), as PlaceObject3 with code 70.
Bytes PlaceTag(uint16_t id, uint16_t depth, const MatrixRecord& matrix = {}, uint16_t code = 26);
// PlaceObject2 with Move and a matrix.
Bytes MoveTag(uint16_t depth, const MatrixRecord& matrix);
// RemoveObject (character and depth) and RemoveObject2 (depth).
Bytes RemoveTag(uint16_t id, uint16_t depth);
Bytes Remove2Tag(uint16_t depth);
Bytes StartSoundTag(uint16_t sound);
Bytes DoActionTag();
Bytes LabelTag(const char* name);

// DefineSprite with these control tags (End included by the caller) and a stored frame count.
Bytes SpriteTag(uint16_t id, const std::vector<Bytes>& tags, uint16_t frames = 1);

struct ButtonPart {
  uint8_t states;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
  uint16_t id;
  MatrixRecord matrix;
};
// DefineButton2 (DefineButton when `first`) with these records and no actions.
Bytes ButtonTag(uint16_t id, const std::vector<ButtonPart>& parts, bool first = false);
// DefineButtonSound with the sounds of its four transitions.
Bytes ButtonSoundTag(uint16_t button, const std::array<uint16_t, 4>& sounds);

// DefineShape3 whose fill styles are bitmap fills of these bitmaps (a solid fill first when `solidFirst`) and
// one square edge loop drawn with them; DefineShape2 with `newStyleBitmap` also starts new styles with a fill
// of that bitmap.
Bytes BitmapShapeTag(uint16_t id, const std::vector<uint16_t>& bitmaps, uint16_t newStyleBitmap = 0);
// DefineText with one text record per font.
Bytes TextTag(uint16_t id, const std::vector<uint16_t>& fonts);
// DefineEditText with a font.
Bytes EditTextTag(uint16_t id, uint16_t font);
// DefineSound with a few bytes of data.
Bytes SoundTag(uint16_t id);
// DefineFont2 without glyphs.
Bytes FontTag(uint16_t id);
// DefineBitsJPEG2 holding an empty JPEG.
Bytes BitmapTag(uint16_t id);

// Crafted movies. `doublings` sprites (or buttons), each placing the one before twice, over one shape: their
// placements are linear in the file, the paths through them exponential.
Bytes DoublingSpritesMovie(uint16_t doublings);
Bytes DoublingButtonsMovie(uint16_t doublings);
// `placements` objects placed in the first frame, then `frames` frames that change nothing (or, with
// `moveEachFrame`, move one object each); on the main timeline, or in a sprite when `inSprite`.
Bytes StillFramesMovie(uint32_t placements, uint32_t frames, bool inSprite, bool moveEachFrame = false);
// A chain of `depth` sprites, each placing the one before it once.
Bytes NestedSpritesMovie(uint16_t depth);

}  // namespace testing_support

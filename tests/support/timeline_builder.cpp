/*
 * Builds timeline and character tags for tests. Placements, moves, removals, sounds, labels and
 * bitmaps are written byte by byte or through the bitstream. Buttons, shapes, texts, fonts and
 * sounds are filled in as engine records and encoded by the engine's tag writers through
 * RecordTag. The movie builders at the end put these together. Some make a small movie grow large:
 * sprites or buttons that each show the character before them twice, long runs of frames over many
 * placements, and sprites nested to a chosen depth.
 */
#include "tests/support/timeline_builder.h"

#include <cstring>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codecs.h"

namespace testing_support {

// One static default-constructed document serves every call as the writers' context. Code 39
// (DefineSprite) is always given the long header.
Bytes RecordTag(const TagRecord& record) {
  static CInputScript scratch;
  const uint16_t code = record.Code();
  return Tag(code, Body([&](CBitstream& out) { FindTagCodec(code).Write(scratch, record, out); }), code == 39);
}

namespace {

StraightEdgeRecord Line(int32_t dx, int32_t dy) {
  StraightEdgeRecord edge;
  edge.m_nNumBits = 14;
  // The flags follow the deltas: (100, 0) is horizontal, (0, 100) vertical, and only an edge with
  // both deltas non-zero is a general line.
  edge.m_bGeneralLine = dx != 0 && dy != 0;
  edge.m_bVertical = dx == 0;
  edge.m_nDeltaX = dx;
  edge.m_nDeltaY = dy;
  return edge;
}

FillStyleRecord BitmapFill(uint16_t bitmap) {
  FillStyleRecord fill;
  fill.m_nType = FillClippedBitmap;
  fill.m_nBitmapID = bitmap;
  return fill;
}

}  // namespace

MatrixRecord Translation(int32_t x, int32_t y) {
  MatrixRecord m;
  m.m_nTranslateX = x;
  m.m_nTranslateY = y;
  return m;
}

Bytes PlaceTag(uint16_t id, uint16_t depth, const MatrixRecord& matrix, uint16_t code) {
  return Tag(code, Body([&](CBitstream& out) {
               out.PutByte(0x06);  // HasCharacter, HasMatrix
               // For PlaceObject3 (70) a second flags byte, all clear, follows the first; depth
               // then comes before the id in both forms.
               if (code == 70) out.PutByte(0);
               out.PutWord(depth);
               out.PutWord(id);
               WriteMatrix(out, matrix);
             }));
}

Bytes MoveTag(uint16_t depth, const MatrixRecord& matrix) {
  return Tag(26, Body([&](CBitstream& out) {
               // With Move set and no character, the object already at `depth` gets the new
               // matrix.
               out.PutByte(0x05);  // Move, HasMatrix
               out.PutWord(depth);
               WriteMatrix(out, matrix);
             }));
}

Bytes RemoveTag(uint16_t id, uint16_t depth) {
  // Both values are little-endian: id 0x0102 becomes 0x02, 0x01.
  return Tag(5, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(depth),
                 static_cast<uint8_t>(depth >> 8)});
}

Bytes Remove2Tag(uint16_t depth) { return Tag(28, {static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8)}); }

Bytes StartSoundTag(uint16_t sound) {
  // The last byte is a SOUNDINFO whose flags are all clear, so nothing follows it.
  return Tag(15, {static_cast<uint8_t>(sound), static_cast<uint8_t>(sound >> 8), 0});
}

// The body is a single zero byte, an action list with nothing before its end marker.
Bytes DoActionTag() { return Tag(12, {0}); }

Bytes LabelTag(const char* name) { return Tag(43, Body([&](CBitstream& out) { out.WriteString(name); })); }

Bytes SpriteTag(uint16_t id, const std::vector<Bytes>& tags, uint16_t frames) {
  // The sprite body is the id and frame count, each little-endian, then the given tags as they
  // are; the caller supplies ShowFrame and End.
  Bytes body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(frames),
                static_cast<uint8_t>(frames >> 8)};
  for (const Bytes& tag : tags) body.insert(body.end(), tag.begin(), tag.end());
  return Tag(39, body, true);
}

Bytes ButtonTag(uint16_t id, const std::vector<ButtonPart>& parts, bool first) {
  auto fill = [&](auto& button, uint16_t code) {
    button.m_Header.m_nTagCode = code;
    button.m_nCharacterID = id;
    for (const ButtonPart& part : parts) {
      ButtonRecord& record = button.m_vecRecords.emplace_back();
      // `states` bits are 1 up, 2 over, 4 down and 8 hit test, so 0x09 gives up and hit test;
      // every record sits at depth 1.
      record.m_bStateUp = part.states & 1;
      record.m_bStateOver = (part.states >> 1) & 1;
      record.m_bStateDown = (part.states >> 2) & 1;
      record.m_bStateHitTest = (part.states >> 3) & 1;
      record.m_nCharacterID = part.id;
      record.m_nDepth = 1;
      record.m_Matrix = part.matrix;
    }
    return RecordTag(button);
  };
  // `first` chooses DefineButton (7); otherwise DefineButton2 (34) is written.
  if (first) {
    DefineButtonTag button;
    return fill(button, 7);
  }
  DefineButton2Tag button;
  return fill(button, 34);
}

Bytes ButtonSoundTag(uint16_t button, const std::array<uint16_t, 4>& sounds) {
  DefineButtonSoundTag tag;
  tag.m_Header.m_nTagCode = 17;
  tag.m_nButtonID = button;
  for (size_t i = 0; i < 4; ++i) tag.m_aSounds[i].m_nSoundID = sounds[i];
  return RecordTag(tag);
}

Bytes BitmapShapeTag(uint16_t id, const std::vector<uint16_t>& bitmaps, uint16_t newStyleBitmap) {
  DefineShapeTag shape;
  // A new-style bitmap needs a style change with new styles, so the tag is DefineShape2 (22);
  // otherwise it is DefineShape3 (32).
  shape.m_Header.m_nTagCode = newStyleBitmap ? 22 : 32;
  shape.m_nCharacterID = id;
  shape.m_Bounds = Rect(0, 200, 0, 200);
  for (uint16_t bitmap : bitmaps) shape.m_Shape.m_vecFillStyles.push_back(BitmapFill(bitmap));
  // Four fill bits hold indexes up to 15 bitmaps; one line bit is kept although there are no line
  // styles.
  shape.m_Shape.m_nFillBits = 4;
  shape.m_Shape.m_nLineBits = 1;
  StyleChangeRecord start;
  start.m_bStateMoveTo = 1;
  // Ten signed bits hold the move to (100, 50).
  start.m_nMoveBits = 10;
  start.m_nMoveDeltaX = 100;
  start.m_nMoveDeltaY = 50;
  start.m_bStateFillStyle1 = 1;
  // With no bitmaps there is no style 1, so fill 1 is 0.
  start.m_nFillStyle1 = bitmaps.empty() ? 0 : 1;
  shape.m_Shape.m_vecRecords.push_back(start);
  // The square is 100 twips a side, drawn from (100, 50) back to where it started.
  for (auto [dx, dy] : {std::pair{100, 0}, {0, 100}, {-100, 0}, {0, -100}}) {
    shape.m_Shape.m_vecRecords.push_back(Line(dx, dy));
  }
  if (newStyleBitmap) {
    StyleChangeRecord change;
    // The new style list replaces the old one, so fill 0 index 1 names the new bitmap; 2 fill bits
    // hold that index and no line bits are needed.
    change.m_bStateNewStyles = 1;
    change.m_bStateFillStyle0 = 1;
    change.m_nFillStyle0 = 1;
    change.m_vecFillStyles.push_back(BitmapFill(newStyleBitmap));
    change.m_nNewFillBits = 2;
    change.m_nNewLineBits = 0;
    shape.m_Shape.m_vecRecords.push_back(change);
    // One diagonal edge is drawn with the new bitmap fill.
    shape.m_Shape.m_vecRecords.push_back(Line(50, 50));
  }
  return RecordTag(shape);
}

Bytes TextTag(uint16_t id, const std::vector<uint16_t>& fonts) {
  DefineTextTag text;
  text.m_Header.m_nTagCode = 11;
  text.m_nCharacterID = id;
  text.m_Bounds = Rect(0, 100, 0, 100);
  text.m_nGlyphBits = 8;
  text.m_nAdvanceBits = 8;
  // Each font gets its own style record at a height of 240 twips, with no glyph entries.
  for (uint16_t font : fonts) {
    TextRecord& record = text.m_vecRecords.emplace_back();
    record.m_nFlags = 0x80 | 0x08;  // a style record with a font
    record.m_nFontID = font;
    record.m_nTextHeight = 240;
  }
  return RecordTag(text);
}

Bytes EditTextTag(uint16_t id, uint16_t font) {
  DefineEditTextTag text;
  text.m_Header.m_nTagCode = 37;
  text.m_nCharacterID = id;
  text.m_Bounds = Rect(0, 100, 0, 100);
  text.m_bHasFont = 1;
  text.m_nFontID = font;
  text.m_nFontHeight = 240;
  return RecordTag(text);
}

Bytes SoundTag(uint16_t id) {
  DefineSoundTag sound;
  sound.m_Header.m_nTagCode = 14;
  sound.m_nCharacterID = id;
  sound.m_vecData = {1, 2, 3, 4};
  return RecordTag(sound);
}

Bytes FontTag(uint16_t id) {
  DefineFont2Tag font;
  font.m_Header.m_nTagCode = 48;
  font.m_nCharacterID = id;
  font.m_strName = "Sans";
  return RecordTag(font);
}

Bytes BitmapTag(uint16_t id) {
  // A DefineBits body: the id, then a JPEG start-of-image and end-of-image marker with nothing
  // between.
  return Tag(21, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0xFF, 0xD8, 0xFF, 0xD9});
}

// Sprite i+2 places sprite i+1 twice, so placing sprite doublings+1 reaches shape 1 through
// 2^doublings paths; 3 doublings give 8 instances.
Bytes DoublingSpritesMovie(uint16_t doublings) {
  std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 100, 0, 100))};
  for (uint16_t i = 0; i < doublings; ++i) {
    const auto id = static_cast<uint16_t>(i + 2);
    const auto inner = static_cast<uint16_t>(i + 1);
    tags.push_back(SpriteTag(id, {PlaceTag(inner, 1), PlaceTag(inner, 2, Translation(10, 0)), kShowFrameTag, kEndTag}));
  }
  tags.push_back(PlaceTag(static_cast<uint16_t>(doublings + 1), 1));
  tags.push_back(kShowFrameTag);
  tags.push_back(kEndTag);
  return Movie(tags);
}

Bytes DoublingButtonsMovie(uint16_t doublings) {
  std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 100, 0, 100))};
  for (uint16_t i = 0; i < doublings; ++i) {
    // Button i+2 shows button i+1 twice in its up state, the same doubling as the sprites.
    const auto inner = static_cast<uint16_t>(i + 1);
    // Up-state records do not end the measurement: both are measured.
    tags.push_back(ButtonTag(static_cast<uint16_t>(i + 2), {{0x01, inner, {}}, {0x01, inner, Translation(10, 0)}}));
  }
  tags.push_back(PlaceTag(static_cast<uint16_t>(doublings + 1), 1));
  tags.push_back(kShowFrameTag);
  tags.push_back(kEndTag);
  return Movie(tags);
}

Bytes StillFramesMovie(uint32_t placements, uint32_t frames, bool inSprite, bool moveEachFrame) {
  std::vector<Bytes> timeline;
  // Room for every placement, a move and a ShowFrame per frame, and the End tag.
  timeline.reserve(placements + 2 * frames + 1);
  for (uint32_t i = 0; i < placements; ++i) {
    // Each placement is of shape 1 at its own depth from 1 up, shifted one twip further right than
    // the one before.
    timeline.push_back(PlaceTag(1, static_cast<uint16_t>(i + 1), Translation(static_cast<int32_t>(i), 0)));
  }
  for (uint32_t f = 0; f < frames; ++f) {
    if (moveEachFrame && f > 0 && placements > 0) {
      // From frame 1 on one depth is moved per frame, cycling through the placed depths: with 3
      // placements frame 4 moves depth 2.
      timeline.push_back(MoveTag(static_cast<uint16_t>(f % placements + 1), Translation(0, static_cast<int32_t>(f))));
    }
    timeline.push_back(kShowFrameTag);
  }
  timeline.push_back(kEndTag);
  std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 100, 0, 100))};
  if (inSprite) {
    tags.push_back(SpriteTag(2, timeline, static_cast<uint16_t>(frames)));
    tags.push_back(PlaceTag(2, 1));
    tags.push_back(kShowFrameTag);
    tags.push_back(kEndTag);
  } else {
    tags.insert(tags.end(), timeline.begin(), timeline.end());
  }
  // In a sprite the frames belong to the sprite, and the movie itself has a single frame.
  return Movie(tags, 10, static_cast<uint16_t>(inSprite ? 1 : frames));
}

Bytes NestedSpritesMovie(uint16_t depth) {
  std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 100, 0, 100))};
  // Sprite i+2 places sprite i+1 with a (1, 1) translation, so the top placement reaches shape 1
  // through `depth` levels of sprites.
  for (uint16_t i = 0; i < depth; ++i) {
    tags.push_back(SpriteTag(static_cast<uint16_t>(i + 2),
                             {PlaceTag(static_cast<uint16_t>(i + 1), 1, Translation(1, 1)), kShowFrameTag, kEndTag}));
  }
  tags.push_back(PlaceTag(static_cast<uint16_t>(depth + 1), 1));
  tags.push_back(kShowFrameTag);
  tags.push_back(kEndTag);
  return Movie(tags);
}

}  // namespace testing_support

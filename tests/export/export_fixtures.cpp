/*
 * Builds SWF tag bytes and loaded documents for the export tests. Simple tags are written by hand
 * from little-endian words joined into bodies that are handed to Tag, while shapes, morphs, fonts
 * and texts are filled in as record structs and passed through Encoded. Load and LoadedHandle both
 * put tag 9 with three colour bytes ahead of the given tags and wrap them in a Movie: Load parses
 * the bytes straight into a CInputScript, while LoadedHandle writes them to a file in its own temp
 * folder, makes a document handle for it, parses it only on request and frees it in its
 * destructor. ReadWritten reads an exported file back, and Written lists its tags.
 */
#include "tests/export/export_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/document/bitstream.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codecs.h"
#include "engine/export/document_handle.h"
#include "tests/actionscript/as3_fixture.h"

namespace export_fixtures {

using namespace testing_support;

namespace {

// The low byte comes first; for example, 0x1234 gives {0x34, 0x12}.
Bytes Word(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace

Bytes ShowFrame() { return Tag(1, {}); }
Bytes End() { return Tag(0, {}); }

// Flag 0x02 marks a character id, which follows the depth, as in a PlaceObject2 body.
Bytes Place(uint16_t id, uint16_t depth) { return Tag(26, Join({{0x02}, Word(depth), Word(id)})); }

// A zero info byte after the sound id sets no playback options.
Bytes StartSound(uint16_t id) { return Tag(15, Join({Word(id), {0x00}})); }

// The id is followed by a frame count of 0, which is patched once the ShowFrame tags have been
// counted.
Bytes Sprite(uint16_t id, const std::vector<Bytes>& tags) {
  uint16_t frames = 0;
  Bytes body = Join({Word(id), Word(0)});
  for (const Bytes& tag : tags) {
    // The first two bytes hold code<<6 plus the length, so an empty ShowFrame tag gives 0x0040,
    // and 0x40>>6 is 1.
    if (tag.size() >= 2 && (tag[0] | (tag[1] << 8)) >> 6 == 1) ++frames;
    body.insert(body.end(), tag.begin(), tag.end());
  }
  body[2] = static_cast<uint8_t>(frames);
  body[3] = static_cast<uint8_t>(frames >> 8);
  const Bytes end = End();
  body.insert(body.end(), end.begin(), end.end());
  // The sprite's own End tag is appended after the given tags.
  return Tag(39, body, true);
}

// Each child becomes an up-state record at its own depth, counting from 1; the final 0 ends the
// list of records.
Bytes Button(uint16_t id, const std::vector<uint16_t>& ids) {
  Bytes body = Join({Word(id), {0x00}, Word(0)});  // no menu, no actions
  uint16_t depth = 1;
  for (uint16_t child : ids) {
    body.push_back(0x01);  // up state
    const Bytes rest = Join({Word(child), Word(depth++), {0x00}, {0x00}});  // empty MATRIX, empty CXFORM
    body.insert(body.end(), rest.begin(), rest.end());
  }
  body.push_back(0);
  return Tag(34, body);
}

Bytes Lossless(uint16_t id, uint16_t width, uint16_t height) {
  // The pixels are width*height*4 zero bytes (format 5), zlib-compressed into a buffer sized by
  // compressBound and then trimmed to the real size.
  const Bytes pixels(size_t{width} * height * 4, 0);
  uLongf size = compressBound(static_cast<uLong>(pixels.size()));
  Bytes packed(size);
  compress(packed.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()));
  packed.resize(size);
  return Tag(20, Join({Word(id), {5}, Word(width), Word(height), packed}));
}

// The JPEG start and end markers wrap two data bytes; JpegTables holds its own marker pair around
// a table marker.
Bytes DefineBits(uint16_t id) { return Tag(6, Join({Word(id), {0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9}})); }
Bytes JpegTables() { return Tag(8, {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9}); }

Bytes BitmapShape(uint16_t id, const std::vector<uint16_t>& bitmaps, const RectRecord& bounds) {
  DefineShapeTag shape;
  shape.m_Header.m_nTagCode = 32;
  shape.m_nCharacterID = id;
  shape.m_Bounds = bounds;
  for (uint16_t bitmap : bitmaps) {
    FillStyleRecord fill;
    fill.m_nType = FillClippedBitmap;
    fill.m_nBitmapID = bitmap;
    shape.m_Shape.m_vecFillStyles.push_back(fill);
  }
  // With no bitmaps, one default fill is added so that fill style 1, which the style change
  // selects, still exists.
  if (bitmaps.empty()) shape.m_Shape.m_vecFillStyles.emplace_back();
  shape.m_Shape.m_nFillBits = 4;
  StyleChangeRecord start;
  start.m_bStateFillStyle1 = 1;
  start.m_nFillStyle1 = 1;
  shape.m_Shape.m_vecRecords.emplace_back(start);
  StraightEdgeRecord edge;
  edge.m_nNumBits = 10;
  // A single straight edge of 200 along x follows the style change.
  edge.m_nDeltaX = 200;
  shape.m_Shape.m_vecRecords.emplace_back(edge);
  return Encoded(shape);
}

Bytes Morph(uint16_t id) {
  DefineMorphShapeTag morph;
  morph.m_Header.m_nTagCode = 46;
  morph.m_nCharacterID = id;
  morph.m_StartBounds = Rect(0, 400, 0, 200);
  // The start and end bounds differ, so the morph changes both its position and its size.
  morph.m_EndBounds = Rect(-100, 300, 0, 600);
  morph.m_vecFillStyles.emplace_back();
  return Encoded(morph);
}

Bytes Font2(uint16_t id, uint32_t glyphs) {
  DefineFont2Tag font;
  font.m_Header.m_nTagCode = 48;
  font.m_nCharacterID = id;
  font.m_strName = "F";
  font.m_bWideCodes = 1;
  font.m_vecGlyphs.resize(glyphs);
  // Glyph i maps to code 0x41+i, so three glyphs map to A, B and C.
  for (uint32_t i = 0; i < glyphs; ++i) font.m_vecCodeTable.push_back(static_cast<uint16_t>(0x41 + i));
  return Encoded(font);
}

Bytes Text(uint16_t id, uint16_t font) {
  DefineTextTag text;
  text.m_Header.m_nTagCode = 11;
  text.m_nCharacterID = id;
  text.m_Bounds = Rect(10, 500, 20, 300);
  text.m_nGlyphBits = 8;
  text.m_nAdvanceBits = 8;
  TextRecord record;
  record.m_nFlags = 0x88;
  record.m_nFontID = font;
  record.m_nTextHeight = 240;
  // The single record uses the given font at height 240.
  record.m_vecGlyphs.push_back({1, 10});
  text.m_vecRecords.push_back(record);
  return Encoded(text);
}

Bytes EditText(uint16_t id, bool border) {
  DefineEditTextTag text;
  text.m_Header.m_nTagCode = 37;
  text.m_nCharacterID = id;
  text.m_Bounds = Rect(0, 2000, 0, 400);
  text.m_bBorder = border ? 1 : 0;
  return Encoded(text);
}

Bytes DefineSound(uint16_t id) { return Tag(14, Join({Word(id), {0x22}, {4, 0, 0, 0}, Bytes(16, 0)})); }
Bytes StreamHead() { return Tag(18, {0x02, 0x02, 0x40, 0x00}); }  // uncompressed 16-bit
Bytes StreamBlock() { return Tag(19, {0x40, 0x00, 0x00, 0x00, 0xFF, 0xF3}); }
Bytes VideoStream(uint16_t id) { return Tag(60, Join({Word(id), Word(1), Word(16), Word(16), {0, 2}})); }
Bytes VideoFrame(uint16_t id) { return Tag(61, Join({Word(id), Word(0), {0x00, 0x00, 0x84, 0x00}})); }

// The result is returned even when the load failed, after the expectation has recorded the
// failure.
std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags, uint8_t version) {
  std::vector<Bytes> all = {Tag(9, {0x10, 0x20, 0x30})};
  all.insert(all.end(), tags.begin(), tags.end());
  Loaded loaded = LoadBytes(Movie(all, version));
  EXPECT_EQ(loaded.result, LoadResult::Loaded);
  return std::move(loaded.doc);
}

std::vector<Bytes> TwoAbcBlocks() {
  as3_test::AbcFixture first;
  first.package = "pkg.one";
  first.privateClass = true;
  // The second block starts as a copy of the first and then changes only its package, its private
  // flag and its script slots.
  as3_test::AbcFixture second = first;
  second.package = "..\x01q/r";
  second.privateClass = false;  // its second item is a variable of the script
  second.scriptSlots = {{"counter"}};
  std::vector<Bytes> tags;
  for (const auto* block : {&first, &second}) {
    tags.push_back(Tag(82, as3_test::Cat({{1, 0, 0, 0}, as3_test::Payload(as3_test::BuildAbc(*block))}), true));
  }
  return tags;
}

// Parsing is optional, so a test can work with a handle that has not been parsed.
LoadedHandle::LoadedHandle(const std::vector<Bytes>& tags, bool parse) {
  std::vector<Bytes> all = {Tag(9, {0x10, 0x20, 0x30})};
  all.insert(all.end(), tags.begin(), tags.end());
  handle = CreateDocumentHandle(folder.Write("m.swf", Movie(all)).c_str(), OpenSwf);
  if (parse) {
    EXPECT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
  }
}

// The handle is freed when the fixture goes out of scope.
LoadedHandle::~LoadedHandle() { FreeDocumentHandle(handle); }

// The list is empty when the written file did not load.
std::vector<uint16_t> Written::Codes() const {
  std::vector<uint16_t> codes;
  if (doc) {
    for (const TagPtr& tag : doc->m_vecTags) codes.push_back(tag->Code());
  }
  return codes;
}

std::vector<const TagRecord*> Written::Records(uint16_t code) const {
  std::vector<const TagRecord*> records;
  if (doc) {
    for (const TagPtr& tag : doc->m_vecTags) {
      if (tag->Code() == code) records.push_back(tag.get());
    }
  }
  return records;
}

Written ReadWritten(const std::string& path) {
  Written written;
  written.bytes = ReadFile(path);
  // An empty or missing file leaves doc null; a file that fails to load keeps its bytes but has no
  // doc.
  if (written.bytes.empty()) return written;
  Loaded loaded = LoadBytes(written.bytes);
  if (loaded.result == LoadResult::Loaded) written.doc = std::move(loaded.doc);
  return written;
}

}  // namespace export_fixtures

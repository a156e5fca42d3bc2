// Small movies for the export tests: the tags exporters take apart, built as bytes, and a look at what an export
// wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/records/tag_record.h"
#include "engine/export/export_status.h"
#include "tests/support/movie_builder.h"
#include "tests/support/shape_builder.h"

class CDocumentHandle;

namespace export_fixtures {

using testing_support::Bytes;

using testing_support::Encoded;

// A bitmap the native export refuses: one it cannot make, or one whose data holds no row.
inline bool RefusesPicture(ExportStatus status) {
  return status == ExportStatus::NotExportable || status == ExportStatus::NothingToWrite;
}

Bytes ShowFrame();
Bytes End();
// PlaceObject2 placing `id` at `depth` (no matrix).
Bytes Place(uint16_t id, uint16_t depth);
Bytes StartSound(uint16_t id);
Bytes Sprite(uint16_t id, const std::vector<Bytes>& tags);
// DefineButton2 whose records place `ids` (up state, one depth each).
Bytes Button(uint16_t id, const std::vector<uint16_t>& ids);
// DefineBitsLossless of format 5 with width x height transparent pixels.
Bytes Lossless(uint16_t id, uint16_t width, uint16_t height);
// DefineBits with a few JPEG bytes, and the tables they need.
Bytes DefineBits(uint16_t id);
Bytes JpegTables();
// DefineShape3 of these bounds with one bitmap fill per id in `bitmaps` (a solid fill when empty).
Bytes BitmapShape(uint16_t id, const std::vector<uint16_t>& bitmaps, const RectRecord& bounds);
Bytes Morph(uint16_t id);
// DefineFont2 with `glyphs` empty glyphs.
Bytes Font2(uint16_t id, uint32_t glyphs);
// DefineText with one record in font `font`.
Bytes Text(uint16_t id, uint16_t font);
// DefineEditText of 2 000 x 400 twips, with or without a border.
Bytes EditText(uint16_t id, bool border);
Bytes DefineSound(uint16_t id);
Bytes StreamHead();
Bytes StreamBlock();
// DefineVideoStream of one 16 x 16 H.263 frame, and a VideoFrame of it (frame 0).
Bytes VideoStream(uint16_t id);
Bytes VideoFrame(uint16_t id);

// Two DoABC tags of two script items each: classes Main and Helper in package "pkg.one", and in the package
// "..\x01q/r" a class Main and a variable "counter".
std::vector<Bytes> TwoAbcBlocks();

// A movie of a background colour and these tags, loaded (the test fails when it does not load).
std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags, uint8_t version = 10);

// A document handle of a movie of a background colour and these tags, written into a folder of its own; parsed
// (the test fails when it does not load) unless `parse` is false.
struct LoadedHandle {
  explicit LoadedHandle(const std::vector<Bytes>& tags, bool parse = true);
  ~LoadedHandle();
  LoadedHandle(const LoadedHandle&) = delete;
  LoadedHandle& operator=(const LoadedHandle&) = delete;
  testing_support::CTempFolder folder;
  CDocumentHandle* handle = nullptr;
};

// What an export wrote: the file's bytes, loaded again.
struct Written {
  Bytes bytes;
  std::unique_ptr<CInputScript> doc;
  // Top-level tag codes, in order.
  std::vector<uint16_t> Codes() const;
  // Top-level records of a code, in order.
  std::vector<const TagRecord*> Records(uint16_t code) const;
  size_t Count(uint16_t code) const { return Records(code).size(); }
};
Written ReadWritten(const std::string& path);

}  // namespace export_fixtures

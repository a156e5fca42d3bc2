// Shapes built in memory: outlines of chosen fills and lines, written as DefineShape3 tags by the engine's own
// writer. The SVG tests and the SVG benchmark draw with them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/document/records/shapes.h"
#include "engine/document/records/tag_record.h"
#include "tests/support/movie_builder.h"

namespace testing_support {

// The bytes of a record made in memory, written by the engine's own writer for its tag code.
Bytes Encoded(const TagRecord& record, uint8_t version = 10);

// An outline from its first point through the others, in twips; the styles are 1-based indexes (0 none).
struct Outline {
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  std::vector<std::pair<int32_t, int32_t>> points;
  bool curved = false;  // each edge a curve with its control point beside the edge's middle
};

FillStyleRecord Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
LineStyleRecord Line(uint16_t width, uint8_t r, uint8_t g, uint8_t b);
// A DefineShape3 (or `code`, DefineShape4 among them) of these styles and outlines.
Bytes Shape(uint16_t id, const RectRecord& bounds, const std::vector<FillStyleRecord>& fills,
            const std::vector<LineStyleRecord>& lines, const std::vector<Outline>& outlines, uint16_t code = 32);
// A rectangle outline from (x0, y0) to (x1, y1), clockwise on screen.
Outline Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill0, uint32_t fill1 = 0, uint32_t line = 0);

}  // namespace testing_support

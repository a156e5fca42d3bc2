// Shapes for the SVG tests: outlines of chosen fills and lines, built as DefineShape3 tags, and the tools that read
// the files back (xmllint with the SVG 1.1 DTD from a local catalog, rsvg-convert, ImageMagick).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/records/shapes.h"
#include "tests/support/movie_builder.h"
#include "tests/support/shape_builder.h"

namespace svg_fixtures {

using testing_support::Bytes;

using testing_support::Box;
using testing_support::Line;
using testing_support::Outline;
using testing_support::Shape;
using testing_support::Solid;

// PlaceObject2 of a character at a depth with a translation, a scale (16.16) and, when `cx` is given, a colour
// transform.
Bytes PlaceAt(uint16_t id, uint16_t depth, int32_t tx = 0, int32_t ty = 0, const CxformRecord* cx = nullptr,
              bool move = false, int32_t scale = 65536);

// A 2 x 1 DefineBitsLossless2: red, then blue.
Bytes RedBlueBitmap(uint16_t id);

// What the checkers say of one SVG file: xmllint's output (well-formedness, then validity), rsvg-convert's
// exit status and errors.
struct SvgCheck {
  std::string wellFormed;  // stdout + stderr of xmllint --nonet --noout
  std::string valid;       // the same with --valid
  int validStatus = -1;
  int renderStatus = -1;
  std::string renderErr;
};
// The folder's catalog maps the DTD of the files to the copy of the installed w3c-sgml-lib.
std::string WriteCatalog(const std::string& folder);
// Checks many files at once (one shell run a checker); `png` names the rendering of each (empty: not rendered).
std::vector<SvgCheck> CheckSvgFiles(const std::vector<std::string>& svgs, const std::vector<std::string>& pngs,
                                    const std::string& catalog);

// Lines of a file's text (CR LF stripped) that contain `needle`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle);
std::string Text(const std::string& path);

}  // namespace svg_fixtures

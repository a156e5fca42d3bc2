/*
 * Builds tag bytes for the SVG export tests and runs the external checkers on the exported files.
 * PlaceAt and RedBlueBitmap return encoded tags to put into a test movie. WriteCatalog must run
 * before CheckSvgFiles, whose catalog argument it supplies. CheckSvgFiles writes one shell script,
 * runs it once, and reads each tool's output back from files beside each SVG, using Text.
 */
#include "tests/export/svg_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/document/records/display_list.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/tools.h"

namespace svg_fixtures {

using testing_support::Quoted;
using testing_support::RunTool;

Bytes PlaceAt(uint16_t id, uint16_t depth, int32_t tx, int32_t ty, const CxformRecord* cx, bool move, int32_t scale) {
  PlaceObject2Tag place;
  place.m_Header.m_nTagCode = 26;
  place.m_nDepth = depth;
  place.m_nMove = move ? PlaceObject2Tag::kMove : 0;
  place.m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  place.m_nCharacterID = id;
  place.m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
  // The translation is always written with a fixed 24-bit field width, whatever the values of tx
  // and ty.
  place.m_Matrix.m_nTranslateBits = 24;
  place.m_Matrix.m_nTranslateX = tx;
  place.m_Matrix.m_nTranslateY = ty;
  // 65536 is 1.0 in 16.16, so an unscaled placement carries no scale fields at all.
  if (scale != 65536) {
    place.m_Matrix.m_bHasScale = 1;
    place.m_Matrix.m_nScaleBits = 24;
    place.m_Matrix.m_nScaleX = place.m_Matrix.m_nScaleY = scale;
  }
  if (cx) {
    place.m_nHasColorTransform = PlaceObject2Tag::kHasColorTransform;
    place.m_ColorTransform = *cx;
  }
  return export_fixtures::Encoded(place);
}

Bytes RedBlueBitmap(uint16_t id) {
  const Bytes argb = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF};
  // compressBound gives the worst-case size, and the buffer is then trimmed to the length compress
  // actually wrote.
  uLongf size = compressBound(static_cast<uLong>(argb.size()));
  Bytes packed(size);
  compress(packed.data(), &size, argb.data(), static_cast<uLong>(argb.size()));
  packed.resize(size);
  // The body is a 7-byte header followed by the zlib data; body[4] and body[6] stay zero, so the
  // little-endian width and height read as 2 and 1.
  Bytes body(7 + packed.size());
  body[0] = static_cast<uint8_t>(id), body[1] = static_cast<uint8_t>(id >> 8);
  body[2] = 5, body[3] = 2, body[5] = 1;  // format 5, 2 x 1
  std::copy(packed.begin(), packed.end(), body.begin() + 7);
  return testing_support::Tag(36, body);
}

std::string WriteCatalog(const std::string& folder) {
  const std::string path = folder + "/svg-catalog.xml";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the path is returned.
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                         "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                         "  <system systemId=\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg11.dtd\"\n"
                         "          uri=\"file:///usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/"
                         "svg11.dtd\"/>\n"
                         "</catalog>\n";
  return path;
}

std::vector<SvgCheck> CheckSvgFiles(const std::vector<std::string>& svgs, const std::vector<std::string>& pngs,
                                    const std::string& catalog) {
  std::vector<SvgCheck> checks(svgs.size());
  // One shell run for all the files: each file's outputs go to files beside it.
  std::string script = "export XML_CATALOG_FILES=" + Quoted(catalog) + "\n";
  for (size_t i = 0; i < svgs.size(); ++i) {
    const std::string f = Quoted(svgs[i]);
    // Well-formedness output, including errors, goes to the ".wf" file; only the validity run
    // keeps its exit status, in ".validrc".
    script += "xmllint --nonet --noout " + f + " >" + Quoted(svgs[i] + ".wf") + " 2>&1\n";
    script += "xmllint --nonet --noout --valid " + f + " >" + Quoted(svgs[i] + ".valid") + " 2>&1; echo $? >" +
              Quoted(svgs[i] + ".validrc") + "\n";
    // A rendering is made only when pngs has a non-empty name at this index, so pngs may be
    // shorter than svgs.
    if (i < pngs.size() && !pngs[i].empty()) {
      script += "rsvg-convert " + f + " -o " + Quoted(pngs[i]) + " 2>" + Quoted(svgs[i] + ".rsvg") + "; echo $? >" +
                Quoted(svgs[i] + ".rsvgrc") + "\n";
    }
  }
  const std::string scriptPath = svgs.empty() ? std::string() : svgs[0] + ".checks.sh";
  // With no SVG files, no script is written or run, and the result is empty.
  if (svgs.empty()) return checks;
  // The stream closes before sh runs, so the script is complete on disk.
  std::ofstream(scriptPath) << script;
  RunTool("sh " + Quoted(scriptPath));
  for (size_t i = 0; i < svgs.size(); ++i) {
    checks[i].wellFormed = Text(svgs[i] + ".wf");
    checks[i].valid = Text(svgs[i] + ".valid");
    // The exit status echoed by the script is parsed from text, for example "0\n" gives 0.
    std::istringstream(Text(svgs[i] + ".validrc")) >> checks[i].validStatus;
    if (i < pngs.size() && !pngs[i].empty()) {
      std::istringstream(Text(svgs[i] + ".rsvgrc")) >> checks[i].renderStatus;
      checks[i].renderErr = Text(svgs[i] + ".rsvg");
    }
  }
  return checks;
}

std::string Text(const std::string& path) {
  const Bytes bytes = testing_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Strips a trailing CR so that files with CR LF line endings match in the same way as LF
    // files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace svg_fixtures

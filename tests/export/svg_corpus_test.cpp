// Every shape and main frame of a fixed sample of the corpus as SVG: xmllint finds each file well formed and valid
// against the SVG 1.1 DTD, rsvg-convert renders it (when its canvas has an area), every image it refers to is a PNG
// beside it, and every bitmap a shape's fills draw is there when the movie's data gives a picture (a repeating fill
// whose copies are less than a pixel across is drawn as the picture's mean colour instead). Long movies give a
// sample of their frames and shapes, spread over the movie, so that a shard stays short under the sanitizers.
//
// The frames that show shapes alone, against the player's screenshots of them in the corpus: each frame's SVG,
// rendered at the screenshot's size over the movie's background, has a pixel where the screenshot has it when no
// channel differs by more than 16. svg_screenshots.tsv lists these frames with the share of such pixels each had
// when it was written: a frame listed as matching (98 % or more) must go on matching, and at least 95 % of the
// frames must match.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/shape_geometry.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "engine/export/native_image.h"
#include "engine/export/svg_display_list.h"
#include "platform/imaging/image.h"
#include "tests/export/svg_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 6;
constexpr size_t kStride = 4;  // every fourth movie (every 16th under the sanitizers)
constexpr size_t kMaxShapes = 24;  // a movie
constexpr size_t kMaxFrames = 6;

// A canvas without area gives a file the renderer refuses ("has no dimensions"): there is nothing to draw.
bool HasArea(const RectRecord& canvas) { return canvas.m_nXMax > canvas.m_nXMin && canvas.m_nYMax > canvas.m_nYMin; }

// At most `cap` of 0 .. count-1, spread evenly, the first and the last included.
std::vector<size_t> Spread(size_t count, size_t cap) {
  std::vector<size_t> picked;
  if (count <= cap) {
    for (size_t i = 0; i < count; ++i) picked.push_back(i);
    return picked;
  }
  for (size_t i = 0; i < cap; ++i) picked.push_back(i * (count - 1) / (cap - 1));
  return picked;
}

// Names of the files a shell loop printed, one a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The pixel size of a bitmap's picture as the imaging kit decodes it; nothing when the movie's data gives no picture
// (damaged JPEG data, a lossless bitmap too large to hold).
std::optional<std::pair<uint32_t, uint32_t>> PictureSize(const CInputScript& doc, uint16_t id) {
  const TagRecord* record = id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
  if (!record || GetCharacterKind(doc, id) != 1) return std::nullopt;
  const auto* lossless = dynamic_cast<const DefineBitsLosslessTag*>(record);
  const std::vector<uint8_t> bytes = lossless ? LosslessBmpBytes(*lossless) : NativeJpegBytes(doc, *record);
  CImage picture;
  if (bytes.empty() || !picture.Decode(bytes.data(), bytes.size(), IMAGE_TYPE_UNKNOWN)) return std::nullopt;
  return std::make_pair(picture.GetWidth(), picture.GetHeight());
}

// The bitmaps (image characters of the movie) that the fills of a shape's edges draw as pictures: those that give
// one, less the repeating fills whose copies are less than a pixel across, drawn as their mean colour.
std::set<uint16_t> DrawnBitmaps(const CInputScript& doc, const TagRecord& shape) {
  std::set<uint16_t> drawn;
  const ShapeGeometry geometry = GetShapeGeometry(shape);
  for (size_t i = 0; i < geometry.m_vecFillStyles.size(); ++i) {
    const FillStyleRecord& fill = *geometry.m_vecFillStyles[i];
    if (fill.m_nType < FillRepeatingBitmap || fill.m_nType > FillClippedBitmapHard) continue;
    if (i + 1 >= geometry.m_vecFillEdges.size() || geometry.m_vecFillEdges[i + 1].empty()) continue;
    const auto size = PictureSize(doc, fill.m_nBitmapID);
    if (!size) continue;
    const MatrixRecord& m = fill.m_Matrix;
    // The shape's own drawing: a twip is a twentieth of a pixel.
    const bool belowAPixel = std::hypot(m.m_nScaleX, m.m_nRotateSkew0) / 65536 * size->first < 20 ||
                             std::hypot(m.m_nRotateSkew1, m.m_nScaleY) / 65536 * size->second < 20;
    if (fill.m_nType == FillRepeatingBitmap || fill.m_nType == FillRepeatingBitmapHard) {
      if (belowAPixel) continue;
    }
    drawn.insert(fill.m_nBitmapID);
  }
  return drawn;
}

class CorpusSvg : public ::testing::TestWithParam<int> {};

TEST_P(CorpusSvg, ShapesAndFramesPassXmllintAndRsvg) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const char* tool : {"xmllint", "rsvg-convert"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  CTempFolder folder;
  std::vector<std::string> files;  // relative to the folder
  std::string renderList;          // those with a canvas of some area, one a line
  std::map<std::string, std::string> what;
  std::map<std::string, std::vector<std::string>> bitmaps;  // the pictures of a file's bitmap fills
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.signature == "none") continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    const std::string sub = "m" + std::to_string(m) + "/";
    std::vector<uint32_t> shapes;
    for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
      const TagRecord* record = doc.m_vecDictionary[id];
      if (!record) continue;
      const uint16_t code = record->Code();
      if (code == TagDefineShape || code == TagDefineShape2 || code == TagDefineShape3 || code == TagDefineShape4) {
        shapes.push_back(id);
      }
    }
    for (const size_t i : Spread(shapes.size(), kMaxShapes)) {
      const std::string name = sub + "shape" + std::to_string(shapes[i]) + ".svg";
      doc.SetOutputPath((folder.Path() + "/" + name).c_str());
      doc.SetExportType(2, 1);
      const ExportStatus status = ExportCharacter(doc, shapes[i]);
      if (status == ExportStatus::Unreadable) continue;  // a shape kept as its bytes
      ASSERT_EQ(status, ExportStatus::Written) << movie.localPath << " shape " << shapes[i];
      files.push_back(name);
      what[name] = movie.localPath + " shape " + std::to_string(shapes[i]);
      for (const uint16_t bitmap : DrawnBitmaps(doc, *doc.m_vecDictionary[shapes[i]])) {
        bitmaps[name].push_back("shape" + std::to_string(shapes[i]) + "_image" + std::to_string(bitmap) + ".png");
      }
      RectRecord bounds;
      if (ReadCharacterRect(doc, *doc.m_vecDictionary[shapes[i]], bounds) && HasArea(bounds)) renderList += name + "\n";
    }
    const CTimelineModel* main = GetTimeline(doc, 0);
    ASSERT_NE(main, nullptr);
    for (const size_t f : Spread(main->FrameCount(), kMaxFrames)) {
      const std::string name = sub + "frame" + std::to_string(f + 1) + ".svg";
      doc.SetOutputPath((folder.Path() + "/" + name).c_str());
      doc.SetExportType(11, 1);
      ASSERT_EQ(ExportFrame(doc, 0, static_cast<uint32_t>(f + 1)), ExportStatus::Written)
          << movie.localPath << " frame " << f + 1;
      files.push_back(name);
      what[name] = movie.localPath + " frame " + std::to_string(f + 1);
      if (HasArea(doc.m_MovieHeader.m_FrameSize)) renderList += name + "\n";
    }
  }
  if (files.empty()) return;

  std::ofstream(folder.Path() + "/render") << renderList;
  std::ofstream(folder.Path() + "/list") << [&] {
    std::string list;
    for (const std::string& name : files) list += name + "\n";
    return list;
  }();
  const std::string catalog = svg_fixtures::WriteCatalog(folder.Path());
  const std::string cd = "cd " + Quoted(folder.Path()) + " && ";
  // xmllint names the file in every complaint.
  const ToolResult formed = RunTool(cd + "xargs -d '\\n' xmllint --nonet --noout <list 2>&1");
  EXPECT_EQ(formed.out, "");
  const ToolResult valid =
      RunTool(cd + "XML_CATALOG_FILES=" + Quoted(catalog) + " xargs -d '\\n' xmllint --nonet --noout --valid <list 2>&1");
  EXPECT_EQ(valid.out.substr(0, 4000), "");
  EXPECT_EQ(valid.status, 0);
  // Rendered small: the check is that the renderer takes the file, not the picture.
  const ToolResult render = RunTool(cd + "while IFS= read -r f; do rsvg-convert -a -w 64 -h 64 \"$f\" -o \"$f.png\" "
                                         "2>\"$f.err\" || echo \"$f\"; done <render");
  for (const std::string& failed : Lines(render.out)) {
    ADD_FAILURE() << what[failed] << ": rsvg-convert: " << svg_fixtures::Text(folder.Path() + "/" + failed + ".err");
  }

  static const std::regex kHref("xlink:href=\"([^\"]*)\"");
  size_t hrefs = 0;
  for (const std::string& name : files) {
    const std::string text = svg_fixtures::Text(folder.Path() + "/" + name);
    for (const std::string& picture : bitmaps[name]) {
      EXPECT_NE(text.find("xlink:href=\"" + picture + "\""), std::string::npos) << what[name] << ": no " << picture;
    }
    const std::string dir = folder.Path() + "/" + name.substr(0, name.rfind('/') + 1);
    for (std::sregex_iterator it(text.begin(), text.end(), kHref), end; it != end; ++it) {
      ++hrefs;
      const std::string target = PercentDecoded((*it)[1]);
      EXPECT_EQ(target.find('/'), std::string::npos) << what[name] << ": " << target;
      const Bytes png = ReadFile(dir + target);
      EXPECT_TRUE(png.size() > 8 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G')
          << what[name] << ": " << target << " is no PNG";
    }
  }
  std::printf("shard %d: %zu SVG files, %zu images referred to\n", GetParam(), files.size(), hrefs);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusSvg, ::testing::Range(0, kShards));

// A frame of the main timeline whose display list holds shapes alone: at least one, none of them a mask, and no
// PlaceObject3 up to it (its filters and blend modes are not drawn).
bool ShowsShapesAlone(const CInputScript& doc, uint32_t frame) {
  const CTimelineModel* main = GetTimeline(doc, 0);
  if (!main) return false;
  svg::DisplayList list;
  for (const FrameSpan& span : main->Frames()) {
    if (span.m_nIndex >= frame) break;
    for (const uint32_t event : span.m_vecEvents) {
      const PlacementFacts& facts = main->Events()[event].m_Facts;
      if (facts.m_nCode == TagPlaceObject3) return false;
      list.Place(facts);
      list.Remove(facts);
    }
  }
  size_t shapes = 0;
  for (PlacementFacts node; list.Next(node); ++shapes) {
    if (GetCharacterKind(doc, node.m_nCharacterID) != 2 || node.Has(DisplayEntry::kHasClipDepth)) return false;
  }
  return shapes > 0;
}

struct Screenshot {
  std::string picture;  // in the corpus
  uint32_t frame = 0;
  double recorded = 0;  // % of pixels within 16 when the list was written
  bool matches = false;
};

std::vector<Screenshot> ListedScreenshots() {
  std::vector<Screenshot> list;
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/tests/export/svg_screenshots.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Screenshot shot;
    std::string matches;
    std::getline(fields, shot.picture, '\t');
    fields >> shot.frame >> shot.recorded >> matches;
    shot.matches = matches == "yes";
    list.push_back(shot);
  }
  return list;
}

// The movie beside a screenshot: NAME.swf for NAME.swf.png, else test.swf in the screenshot's folder.
std::string MovieOf(const std::string& picture) {
  if (picture.size() > 8 && picture.compare(picture.size() - 8, 8, ".swf.png") == 0) {
    return picture.substr(0, picture.size() - 4);
  }
  return picture.substr(0, picture.rfind('/') + 1) + "test.swf";
}

TEST(CorpusSvgScreenshots, FramesOfShapesLookAsThePlayerDrawsThem) {
  if (CorpusMovies().empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const char* tool : {"rsvg-convert", "convert"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  const std::vector<Screenshot> shots = ListedScreenshots();
  ASSERT_FALSE(shots.empty());
  CTempFolder folder;
  std::string script;
  std::vector<MagickPicture> expected(shots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    const Screenshot& shot = shots[i];
    SCOPED_TRACE(shot.picture);
    CInputScript doc;
    const std::string movie = CorpusDir() + "/" + MovieOf(shot.picture);
    doc.ResetScript(nullptr, movie.c_str());
    ASSERT_EQ(doc.Load(OpenSwf), LoadResult::Loaded);
    EXPECT_TRUE(ShowsShapesAlone(doc, shot.frame)) << "frame " << shot.frame << " shows more than shapes";
    const std::string svg = folder.Path() + "/f" + std::to_string(i) + ".svg";
    doc.SetOutputPath(svg.c_str());
    doc.SetExportType(11, 1);
    ASSERT_EQ(ExportFrame(doc, 0, shot.frame), ExportStatus::Written);
    expected[i] = ReadWithMagick(CorpusDir() + "/" + shot.picture);
    ASSERT_GT(expected[i].width, 0u) << expected[i].err;
    // The stage shows the movie's background (white without one).
    const RgbaRecord background = doc.m_pBackground ? doc.m_pBackground->m_Color : RgbaRecord{255, 255, 255, 255};
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", background.m_nRed, background.m_nGreen, background.m_nBlue);
    script += "rsvg-convert -b '" + std::string(colour) + "' -w " + std::to_string(expected[i].width) + " -h " +
              std::to_string(expected[i].height) + " " + Quoted(svg) + " -o " + Quoted(svg + ".png") + " || echo " +
              std::to_string(i) + "\n";
  }
  std::ofstream(folder.Path() + "/render.sh") << script;
  const ToolResult render = RunTool("sh " + Quoted(folder.Path() + "/render.sh"));
  EXPECT_EQ(render.out, "") << render.err;

  size_t matching = 0;
  std::string figures;
  for (size_t i = 0; i < shots.size(); ++i) {
    const Screenshot& shot = shots[i];
    const MagickPicture drawn = ReadWithMagick(folder.Path() + "/f" + std::to_string(i) + ".svg.png");
    size_t within = 0;
    if (drawn.rgba.size() == expected[i].rgba.size()) {
      for (size_t p = 0; p < drawn.rgba.size(); p += 4) {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c) {
          largest = std::max(largest, std::abs(drawn.rgba[p + c] - expected[i].rgba[p + c]));
        }
        within += largest <= 16;
      }
    }
    const double share = 100.0 * static_cast<double>(within) / static_cast<double>(expected[i].rgba.size() / 4);
    matching += share >= 98;
    char row[64];
    std::snprintf(row, sizeof row, "%8.3f %% (%s %7.3f %%)  frame %u  ", share, shot.matches ? "matched" : "listed",
                  shot.recorded, shot.frame);
    figures += std::string(row) + shot.picture + "\n";
    if (shot.matches) {
      EXPECT_GE(share, 98.0) << shot.picture << " frame " << shot.frame << " no longer matches";
    }
  }
  std::printf("%s%zu of %zu frames match\n", figures.c_str(), matching, shots.size());
  EXPECT_GE(matching * 100, shots.size() * 95) << "fewer than 95 % of the frames match";
}

}  // namespace

// Every shape and main frame of a fixed sample of the corpus as SVG: xmllint finds each file well formed and valid against the SVG
// 1.1 DTD, rsvg-convert renders it (when its canvas has an area), and every image it refers to is a PNG beside it. Long movies give a sample of
// their frames and shapes, spread over the movie, so that a shard stays short under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "tests/export/svg_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 6;
constexpr size_t kStride = 4;  // every fourth movie (every twelfth under the sanitizers)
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

class CorpusSvg : public ::testing::TestWithParam<int> {};

TEST_P(CorpusSvg, ShapesAndFramesPassXmllintAndRsvg) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const char* tool : {"xmllint", "rsvg-convert"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  CTempFolder folder;
  std::vector<std::string> files;  // relative to the folder
  std::string renderList;          // those with a canvas of some area, one a line
  std::map<std::string, std::string> what;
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
      if (code == TagDefineShape || code == TagDefineShape2 || code == TagDefineShape3) shapes.push_back(id);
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

}  // namespace

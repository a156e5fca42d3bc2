// comprobe's item commands as client processes of the registered engine: item-export against swfprobe export of
// the same character and form over a sample of the corpus, the texts of dump --texts against the decompilers, the
// text exports and ImageMagick, and edit's replacements read back, saved and parsed again by an outside parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/com/dump_compare.h"
#include "tests/com/item_outputs.h"
#include "tests/platform/com/test_support.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"
#include "tests/support/tools.h"
#include "tools/quoted_text.h"

namespace {

using namespace testing_support;
using namespace item_outputs;
using dump_compare::Block;
using dump_compare::Only;
namespace fs = std::filesystem;

ProgramRun Comprobe(std::vector<std::string> args) {
  args.insert(args.end(), {"--quiet", "5"});
  return RunProgram(TARNWICK_COMPROBE, args, true, 300);
}

bool Has(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// The item blocks of a comprobe dump: what it prints between the parse and the close.
std::vector<Block> DumpBlocks(const std::string& output) {
  const size_t ready = output.find("\nisReady ");
  if (ready == std::string::npos) return {};
  const size_t from = output.find('\n', ready + 1) + 1;
  const size_t to = output.find("call CloseFile", from);
  return dump_compare::Blocks(output.substr(from, to == std::string::npos ? std::string::npos : to - from));
}

// A field printed by QuotedText, read back.
std::string Unquoted(const std::string& quoted) {
  std::string text;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 2 >= quoted.size()) {
      text += quoted[i];
    } else if (quoted[++i] == 'n') {
      text += '\n';
    } else if (quoted[i] == 'x' && i + 2 < quoted.size() - 1) {
      text += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += quoted[i];
    }
  }
  return text;
}

std::string IfExists(const std::string& path) { return fs::exists(path) ? path : ""; }

// One export member of one item, and the file swfprobe export wrote for the same character and form ("" when it
// wrote none: the member then answers S_FALSE and writes nothing).
struct ExportCase {
  std::string kind;
  size_t index;
  std::string member;
  std::string expected;
};

// The export members of the first and the last item of every kind (one comprobe run each), with what swfprobe
// wrote into `probe`.
std::vector<ExportCase> ExportCases(const std::vector<Block>& blocks, const std::string& path, const std::string& probe) {
  std::map<std::string, std::vector<const Block*>> byKind;
  for (const Block& block : blocks) {
    // A sprite's frames follow it; the frame collection holds the main timeline's.
    if (block.kind == "frame" && block.id != "0") continue;
    byKind[block.kind].push_back(&block);
  }
  const std::string swf = probe + "swf/";
  std::vector<ExportCase> cases;
  for (const auto& [kindName, items] : byKind) {
    const std::string& kind = kindName;  // a lambda below names it: clang 14 captures no structured binding
    std::vector<size_t> chosen{0};
    if (items.size() > 1) chosen.push_back(items.size() - 1);
    for (const size_t index : chosen) {
      const Block& b = *items[index];
      const std::string& id = b.id;
      auto add = [&](const char* member, const std::string& expected) {
        cases.push_back({kind, index, member, expected});
      };
      if (kind == "image") {
        add("ExportSWF", IfExists(swf + "image" + id + ".swf"));
        add("ExportImage", FileStartingWith(probe + "native", "image" + id + "."));
      } else if (kind == "sound") {
        const std::string code = Only(b, "tagCode");
        const bool stream = code == "18" || code == "19";
        add("ExportSWF", IfExists(stream ? probe + "stream-swf/soundstream" + id + ".swf" : swf + "sound" + id + ".swf"));
        add("ExportSound", stream ? FileStartingWith(probe + "stream", "soundstream" + id + ".")
                                  : FileStartingWith(probe + "native", "sound" + id + "."));
      } else if (kind == "video") {
        add("ExportSWF", IfExists(swf + "video" + id + ".swf"));
        add("ExportFLV", IfExists(probe + "flv/video" + id + ".flv"));
      } else if (kind == "text") {
        add("ExportSWF", IfExists(swf + "text" + id + ".swf"));
        add("ExportText", IfExists(probe + "txt/text" + id + ".txt"));
      } else if (kind == "shape") {
        add("ExportSWF", IfExists(swf + "shape" + id + ".swf"));
        add("ExportSVG", IfExists(probe + "svg/shape" + id + ".svg"));
      } else if (kind == "morph" || kind == "font" || kind == "button" || kind == "sprite") {
        add("ExportSWF", IfExists(swf + kind + id + ".swf"));
      } else if (kind == "frame") {
        const std::string number = Only(b, "frameNumber");
        const std::string file = probe + "frame0_" + number + ".swf";
        RunProgram(TARNWICK_SWFPROBE, {"frame", path, "0", number, file}, false);
        add("ExportSWF", IfExists(file));
      }
    }
  }
  return cases;
}

// Every case through comprobe item-export, written under the name swfprobe gave (an SVG names the bitmap files
// beside it after itself), against swfprobe's file.
void ExpectSameExports(const std::string& movie, const std::string& path, const std::vector<ExportCase>& cases,
                       const std::string& out) {
  int n = 0;
  for (const ExportCase& c : cases) {
    const std::string folder = out + std::to_string(n++) + "/";
    fs::create_directories(folder);
    const std::string file = folder + (c.expected.empty() ? "out" : fs::path(c.expected).filename().string());
    const ProgramRun run = Comprobe({"item-export", path, c.kind, std::to_string(c.index), c.member, file});
    const std::string where = movie + ": " + c.kind + " " + std::to_string(c.index) + " " + c.member;
    if (c.expected.empty()) {
      EXPECT_TRUE(Has(run.output, "call " + c.member + " S_FALSE")) << where << "\n" << run.output;
      EXPECT_FALSE(fs::exists(file)) << where;
      continue;
    }
    EXPECT_TRUE(Has(run.output, "call " + c.member + " S_OK")) << where << "\n" << run.output;
    EXPECT_TRUE(ReadFile(file) == ReadFile(c.expected)) << where << " differs from " << c.expected;
  }
}

// A static text's .txt export as UTF-8: UTF-16LE without its mark and line ends; empty for a file without the
// mark (a Shift-JIS text) or without the line ends that finish the last record (a text that stopped at a font the
// movie does not have, which the item shows as empty).
bool TxtText(const Bytes& file, std::string& text) {
  static const Bytes kEnding = {'\r', 0, '\n', 0, '\r', 0, '\n', 0};
  if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xFE) return false;
  const bool whole = file.size() >= kEnding.size() && std::equal(kEnding.begin(), kEnding.end(), file.end() - 8);
  std::u16string units;
  for (size_t i = 2; whole && i + 1 < file.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(file[i] | file[i + 1] << 8);
    if (unit != u'\r' && unit != u'\n') units.push_back(unit);
  }
  std::string utf8;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      utf8 += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  text = utf8;
  return true;
}

// The texts of dump --texts against what the decompilers and exporters print: every script's text against swfprobe
// as2 or as3 for its owner or class and its line count its line breaks + 1, every static text's characters against
// its .txt export, every JPEG, PNG or GIF image's bounds against ImageMagick's size of its native file x 20.
void ExpectSameTexts(const std::string& movie, const std::string& path, const std::vector<Block>& blocks,
                     const std::string& probe) {
  const auto as2 = As2Scripts(RunProgram(TARNWICK_SWFPROBE, {"as2", path}).output);
  const auto as3 = As3Classes(RunProgram(TARNWICK_SWFPROBE, {"as3", path}).output);
  std::map<std::string, int> owners;  // how many scripts show each as2 heading
  auto headingOf = [](const Block& b) {
    const std::string type = Only(b, "ownerType");
    if (b.id == "0") return std::string("timeline 0");
    return (type == "8" ? "button " : "sprite ") + b.id;
  };
  for (const Block& b : blocks) {
    if (b.kind == "script" && Only(b, "ownerType") != "13") ++owners[headingOf(b)];
  }
  // A sprite's class script (DoInitAction) prints with the main timeline's scripts, after them.
  const auto main = as2.find("timeline 0");
  const std::string mainText = main == as2.end() ? "" : main->second;
  bool classScripts = false;
  for (const Block& b : blocks) {
    if (b.kind == "script" && Only(b, "ownerType") != "13" && b.id != "0" && !as2.count(headingOf(b)) &&
        Only(b, "scriptText") != "\"\"") {
      classScripts = true;
    }
  }
  std::string pictures;
  std::map<std::string, const Block*> byFile;
  for (const Block& b : blocks) {
    const std::string where = movie + ": " + b.kind + " " + b.id;
    if (b.kind == "script") {
      const std::string shown = Only(b, "scriptText");
      const std::string lines = Only(b, "lineCount");
      std::string expected;
      if (Only(b, "ownerType") == "13") {
        const auto found = as3.find(Unquoted(Only(b, "scriptName")));
        expected = found == as3.end() ? "" : found->second;
      } else {
        // A sprite's class script and the main timeline of a movie that has such scripts print under other
        // headings; only a heading of one script compares.
        const std::string heading = headingOf(b);
        if (owners[heading] != 1) continue;
        const auto found = as2.find(heading);
        expected = found == as2.end() ? "" : found->second;
      }
      std::string ours = Unquoted(shown);
      EXPECT_EQ(lines, std::to_string(ours.empty() ? 0 : std::count(ours.begin(), ours.end(), '\n') + 1)) << where;
      if (Only(b, "ownerType") != "13" && !ours.empty() && ours.back() != '\n') ours += '\n';  // as2 ends them so
      if (Only(b, "ownerType") == "13" || !classScripts) {
        EXPECT_EQ(ours, expected) << where;
      } else if (b.id == "0") {
        EXPECT_EQ(mainText.rfind(ours, 0), 0u) << where << ": not the start of\n" << mainText;
      } else if (!as2.count(headingOf(b))) {
        EXPECT_NE(mainText.find(ours), std::string::npos) << where << ": not in\n" << mainText;
      } else {
        EXPECT_EQ(ours, expected) << where;
      }
    } else if (b.kind == "text" && Only(b, "tagCode") != "37") {
      std::string expected;
      if (!TxtText(ReadFile(probe + "txt/text" + b.id + ".txt"), expected)) continue;
      EXPECT_EQ(Only(b, "textString"), QuotedText(expected)) << where;
    } else if (b.kind == "image") {
      const std::string file = FileStartingWith(probe + "native", "image" + b.id + ".");
      const std::string ext = file.substr(file.rfind('.') + 1);
      if (file.empty() || (ext != "jpg" && ext != "png" && ext != "gif")) continue;
      pictures += " " + Quoted(file);
      byFile[fs::path(file).filename().string()] = &b;
    }
  }
  if (pictures.empty()) return;
  const ToolResult sizes = RunTool("identify -format '%f %w %h\\n'" + pictures + " 2>/dev/null");
  std::istringstream in(sizes.out);
  std::string name;
  long width = 0, height = 0;
  while (in >> name >> width >> height) {
    const auto found = byFile.find(name);
    if (found == byFile.end()) continue;  // a later frame of a GIF repeats its name
    std::istringstream bounds(Only(*found->second, "bounds"));
    long xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bounds >> xmin >> xmax >> ymin >> ymax;
    EXPECT_EQ(xmax, width * 20) << movie << ": " << name;
    EXPECT_EQ(ymax, height * 20) << movie << ": " << name;
    byFile.erase(found);
  }
}

// One movie: swfprobe's exports of every form, comprobe's dump with the texts, then the comparisons.
void CheckMovie(const std::string& movie, const std::string& path, const std::string& work) {
  const std::string probe = work + "probe/";
  for (const char* form : {"swf", "stream-swf", "native", "stream", "flv", "txt", "svg"}) {
    RunProgram(TARNWICK_SWFPROBE, {"export", path, form, "all", probe + form}, false);
  }
  const ProgramRun dump = Comprobe({"dump", path, "--texts"});
  if (dump.exitCode != 0 && Has(dump.output, "isReady 0")) return;  // one the engine refuses to parse
  ASSERT_EQ(dump.exitCode, 0) << movie << "\n" << dump.output;
  const std::vector<Block> blocks = DumpBlocks(dump.output);
  ASSERT_FALSE(blocks.empty()) << movie;
  ExpectSameExports(movie, path, ExportCases(blocks, path, probe), work + "ours/");
  ExpectSameTexts(movie, path, blocks, probe);
}

class ComprobeItems : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0); }
  comrt_test::ScratchRegistry m_registry;
  CTempFolder m_folder;
};

TEST_F(ComprobeItems, ItemExportAndTextsMatchSwfprobe) {
  const char* const kMovies[] = {
      "gnash/testsuite/movies.all/zoomhenge.swf",                        // images, sounds, sprites
      "ruffle/tests/tests/swfs/avm1/place_and_lookup/test.swf",          // morph shapes, videos, buttons
      "shumway/examples/racing/race.swf",                                // texts, fonts, scripts
      "ruffle/tests/tests/swfs/avm2/displayobject_early_init/test.swf",  // AS3 classes
  };
  for (const char* movie : kMovies) {
    CTempFolder work;
    CheckMovie(movie, CorpusDir() + "/" + movie, work.Path());
  }
}

// A sample of the corpus in shards: every 40th movie of the manifest, each shard every fourth of those.
constexpr int kShards = 4;
constexpr size_t kStride = 40;

class ComprobeItemsCorpus : public ComprobeItems, public ::testing::WithParamInterface<int> {};

TEST_P(ComprobeItemsCorpus, ItemExportAndTextsMatchSwfprobe) {
  const auto& movies = CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  size_t checked = 0;
  for (size_t m = static_cast<size_t>(GetParam()) * kStride + 3; m < movies.size(); m += kStride * kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.parseStatus != "ok" || (movie.signature != "FWS" && movie.signature != "CWS")) continue;
    CTempFolder work;
    CheckMovie(movie.localPath, movie.path, work.Path());
    ++checked;
  }
  EXPECT_GT(checked, 3u);
}

INSTANTIATE_TEST_SUITE_P(Shards, ComprobeItemsCorpus, ::testing::Range(0, kShards));

TEST_F(ComprobeItems, EmptyPathsAndMissingFolders) {
  const std::string movie = CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf";
  const ProgramRun empty = Comprobe({"item-export", movie, "sprite", "0", "ExportSWF", ""});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_TRUE(Has(empty.output, "call ExportSWF S_FALSE")) << empty.output;
  EXPECT_EQ(empty.output.find("event error"), std::string::npos) << empty.output;
  const std::string missing = m_folder.Path() + "no/such/s.swf";
  const ProgramRun refused = Comprobe({"item-export", movie, "sprite", "0", "ExportSWF", missing});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Has(refused.output, "call ExportSWF S_FALSE")) << refused.output;
  EXPECT_TRUE(Has(refused.output, "event error 13 main")) << refused.output;
  EXPECT_FALSE(fs::exists(missing));
}

// A frame's timeline from there on: a movie of the frames left, the frame's own first.
TEST_F(ComprobeItems, FrameFromThereIsAMovieOfTheFramesLeft) {
  const std::string movie = CorpusDir() + "/gnash/testsuite/samples/test_colour_tweening.swf";  // 20 frames
  if (!fs::exists(movie)) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const auto& [index, frames] : {std::pair{0, 20}, std::pair{4, 16}, std::pair{19, 1}}) {
    const std::string file = m_folder.Path() + "from" + std::to_string(index) + ".swf";
    const ProgramRun run = Comprobe({"item-export", movie, "frame", std::to_string(index), "ExportSWFFrom", file});
    EXPECT_TRUE(Has(run.output, "call ExportSWFFrom S_OK")) << index << "\n" << run.output;
    const ProgramRun info = RunProgram(TARNWICK_SWFPROBE, {"info", file});
    EXPECT_TRUE(Has(info.output, "frame_count=" + std::to_string(frames))) << index << "\n" << info.output;
  }
}

TEST_F(ComprobeItems, ReplaceTextReadsBackSurvivesSaveAsAndParses) {
  ASSERT_TRUE(HaveTool("swfparser")) << "swfparser (python3-yaswfp) is not installed";
  const struct {
    const char* text;
    const char* rgb;
    const char* alpha;
    const char* color;        // as the item reads it back
    const char* initialText;  // swfparser's InitialText, "?" for none
    const char* textColor;    // swfparser's TextColor
  } cases[] = {
      {"Hello", "FF0000", "255", "255 0 0 255", "'Hello'", "[255, 0, 0, 255]"},
      {"Grüße ✓", "336699", "128", "51 102 153 128", "'Grüße ✓'", "[51, 102, 153, 128]"},
      {"", "FFFFFF", "0", "255 255 255 0", "?", "[255, 255, 255, 0]"},
      {"ab", "010203", "4", "1 2 3 4", "'ab'", "[1, 2, 3, 4]"},                       // shorter than MaxLength 5
      {"abcdefghij", "000000", "255", "0 0 0 255", "'abcdefghij'", "[0, 0, 0, 255]"},  // longer
  };
  const std::string source = m_folder.Write("edit.swf", EditTextMovie());
  for (const auto& c : cases) {
    const std::string saved = m_folder.Path() + "saved.swf";
    fs::remove(saved);
    const ProgramRun run = Comprobe({"edit", source, "replace-text", "0", c.text, c.rgb, c.alpha, "--save-as", saved});
    ASSERT_EQ(run.exitCode, 0) << c.text << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, "TextString " + QuotedText(c.text))) << run.output;
    EXPECT_TRUE(Has(run.output, std::string("color ") + c.color)) << run.output;
    const ToolResult parsed = RunTool("swfparser -e " + Quoted(saved));
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(EditTextField(parsed.out, "InitialText"), c.initialText) << c.text;
    EXPECT_EQ(EditTextField(parsed.out, "TextColor"), c.textColor) << c.text;
    const std::vector<Block> reread = DumpBlocks(Comprobe({"dump", saved, "--texts"}).output);
    ASSERT_EQ(reread.size(), 2u) << c.text;  // the text and the one frame
    EXPECT_EQ(Only(reread[0], "textString"), QuotedText(c.text));
    EXPECT_EQ(Only(reread[0], "color"), c.color);
  }

  // A static text stays as it was, and nothing is saved.
  const std::string race = CorpusDir() + "/shumway/examples/racing/race.swf";
  std::string before;
  for (const Block& b : DumpBlocks(Comprobe({"dump", race, "--texts"}).output)) {
    if (b.kind == "text" && before.empty()) before = Only(b, "textString");
  }
  const std::string notSaved = m_folder.Path() + "static.swf";
  const ProgramRun staticText =
      Comprobe({"edit", race, "replace-text", "0", "x", "000000", "255", "--save-as", notSaved});
  EXPECT_EQ(staticText.exitCode, 1);
  EXPECT_TRUE(Has(staticText.output, "call ReplaceText S_FALSE")) << staticText.output;
  EXPECT_TRUE(Has(staticText.output, "TextString " + before)) << staticText.output;
  EXPECT_EQ(staticText.output.find("event error"), std::string::npos) << staticText.output;
  EXPECT_FALSE(fs::exists(notSaved));
}

TEST_F(ComprobeItems, ReplaceImageKeepsThePictureAtItsSize) {
  ASSERT_TRUE(HaveTool("convert")) << "ImageMagick is not installed";
  const std::string movie = CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf";
  const std::vector<Block> original = DumpBlocks(Comprobe({"dump", movie}).output);
  ASSERT_FALSE(original.empty());
  ASSERT_EQ(original[0].kind, "image");
  // A JPEG goes in as a JPEG, any other picture losslessly; none is shrunk to the stage.
  const struct {
    const char* file;
    int width, height;
    const char* code;
    const char* format;
  } cases[] = {{"p.png", 40, 30, "20", "0"}, {"p.jpg", 64, 16, "21", "1"}, {"p.bmp", 3000, 2000, "20", "0"},
               {"p.gif", 25, 50, "20", "0"}};
  for (const auto& c : cases) {
    const std::string picture = m_folder.Path() + c.file;
    ASSERT_EQ(RunTool("convert -size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      " xc:#3366cc " + Quoted(picture))
                  .status,
              0);
    const std::string saved = m_folder.Path() + "saved.swf";
    fs::remove(saved);
    const ProgramRun run = Comprobe({"edit", movie, "replace-image", "0", picture, "--save-as", saved});
    ASSERT_EQ(run.exitCode, 0) << c.file << "\n" << run.output;
    const std::vector<Block> blocks = DumpBlocks(Comprobe({"dump", saved}).output);
    ASSERT_FALSE(blocks.empty()) << c.file;
    const Block& image = blocks[0];
    EXPECT_EQ(image.id, original[0].id) << c.file;
    EXPECT_EQ(Only(image, "tagCode"), c.code) << c.file;
    EXPECT_EQ(Only(image, "format"), c.format) << c.file;
    const std::string native = m_folder.Path() + (std::string(c.format) == "1" ? "native.jpg" : "native.bmp");
    ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"export", saved, "native", image.id, native}).exitCode, 0);
    const ToolResult size = RunTool("identify -format '%w %h' " + Quoted(native));
    std::istringstream in(size.out);
    long width = 0, height = 0;
    in >> width >> height;
    EXPECT_EQ(width, c.width) << c.file;
    EXPECT_EQ(height, c.height) << c.file;
  }
  const std::string text = m_folder.Write("picture.txt", Bytes{'n', 'o', 'n', 'e'});
  const std::string notSaved = m_folder.Path() + "not.swf";
  const ProgramRun refused = Comprobe({"edit", movie, "replace-image", "0", text, "--save-as", notSaved});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Has(refused.output, "call ReplaceImage S_FALSE")) << refused.output;
  EXPECT_TRUE(Has(refused.output, "event error 20 main")) << refused.output;
  EXPECT_FALSE(fs::exists(notSaved));
}

}  // namespace

// The FLA rebuild as swfprobe runs it on the rebuild thread: folders, template, parts, command script, assets,
// linkage and the failures that end in error 22.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/export/fla_export.h"
#include "engine/export/library_items.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/fla_model_run.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

Bytes Word(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

std::string Text(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool Has(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// An error event as swfprobe prints it: "error N: meaning".
bool HasError(const std::string& output, int code) {
  return ("\n" + output).find("\nerror " + std::to_string(code) + ":") != std::string::npos;
}

// Every file under a folder with its bytes, by path relative to the folder.
std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
  }
  return files;
}

Bytes ExportAssetsTag(uint16_t id, const std::string& name) {
  Bytes body = Word(1);
  const Bytes idBytes = Word(id);
  body.insert(body.end(), idBytes.begin(), idBytes.end());
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  return Tag(56, body, true);
}

// ADPCM (format 1), 22 kHz, 16-bit mono.
Bytes AdpcmSoundTag(uint16_t id) {
  Bytes body = Word(id);
  body.push_back(0x1A);
  for (uint8_t b : {100, 0, 0, 0}) body.push_back(b);
  body.resize(body.size() + 64, 0);
  return Tag(14, body);
}

// A shape (3), an ADPCM sound (7), a morph kept as its bytes (5), a button (6) over the shape, a sprite (9) of
// two frames placing the shape and one (10) without frames; the stage places the sprite and the button.
Bytes LibraryMovie(const std::vector<Bytes>& extra = {}) {
  std::vector<Bytes> tags = {ShapeTag(3, Rect(0, 200, 0, 200)), AdpcmSoundTag(7), Tag(46, {5, 0, 1}),
                             ButtonTag(6, {{0x0F, 3, {}}}),
                             SpriteTag(9, {PlaceTag(3, 1), kShowFrameTag, kShowFrameTag, kEndTag}, 2),
                             SpriteTag(10, {kEndTag}, 0)};
  tags.insert(tags.end(), extra.begin(), extra.end());
  for (const Bytes& tag : {PlaceTag(9, 1), PlaceTag(6, 2), kShowFrameTag, kEndTag}) tags.push_back(tag);
  return Movie(tags, 8);
}

// The rebuild in `out` runs in the model of the tool's object model without a fault, to a library that holds
// `items` (and maybe more).
void ExpectRunsInTheModel(const std::string& out, const std::set<std::string>& items) {
  std::string error;
  const auto results = export_fixtures::RunFlaModel({out}, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(results.count(out), 1u);
  const export_fixtures::FlaModelResult& result = results.at(out);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.faultCount, 0u);
  for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
  for (const std::string& problem : result.problems) ADD_FAILURE() << problem;
  for (const std::string& item : items) EXPECT_EQ(result.items.count(item), 1u) << item;
}

ProgramRun Fla(const std::string& movie, const std::string& out, std::vector<std::string> more = {},
               const std::string& program = TARNWICK_SWFPROBE) {
  std::vector<std::string> args{"fla", movie, out, "--progress"};
  args.insert(args.end(), more.begin(), more.end());
  return RunProgram(program, args);
}

TEST(FlaRebuild, TemplateByVersionAndFileAttributes) {
  const struct {
    uint8_t version;
    int attributes;  // -1 none, else the flags byte
    const char* name;
  } cases[] = {{9, 0x08, "astemp93.dat"}, {9, 0x00, "astemp92.dat"}, {10, 0x01, "astemp92.dat"},
               {9, -1, "astemp82.dat"}, {8, 0x08, "astemp82.dat"}};
  for (const auto& c : cases) {
    std::vector<Bytes> tags;
    if (c.attributes >= 0) tags.push_back(Tag(69, {static_cast<uint8_t>(c.attributes), 0, 0, 0}));
    tags.push_back(ShapeTag(1, Rect(0, 20, 0, 20)));
    tags.push_back(kShowFrameTag);
    tags.push_back(kEndTag);
    const Loaded loaded = LoadBytes(Movie(tags, c.version));
    ASSERT_EQ(loaded.result, LoadResult::Loaded);
    EXPECT_STREQ(FlaTemplateName(*loaded.doc), c.name) << int(c.version) << " " << c.attributes;
  }
}

TEST(FlaRebuild, FrameRateIsTruncatedButNeverBelowOne) {
  const std::pair<uint16_t, int> cases[] = {{0x0C80, 12}, {0x0080, 1}, {0, 1}, {0x1800, 24}, {0xFFFF, 255}};
  for (const auto& [rate, expected] : cases) EXPECT_EQ(FlaFrameRate(rate), expected) << rate;
}

TEST(FlaRebuild, SoundFilesAreNamedByFormat) {
  // PCM and ADPCM become WAV files and MP3 stays MP3; the tool imports no other coding.
  const std::pair<uint8_t, const char*> cases[] = {{0, "sound7.wav"}, {1, "sound7.wav"}, {2, "sound7.mp3"},
                                                   {3, "sound7.wav"}, {4, ""},           {6, ""},
                                                   {8, ""},           {11, ""}};
  for (const auto& [format, name] : cases) EXPECT_EQ(LibrarySoundFileName(7, format), name) << int(format);
}

TEST(FlaRebuild, PartsAssetsAndCommandScript) {
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const ProgramRun run = Fla(folder.Write("movie.swf", LibraryMovie()), out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "export 100")) << run.output;
  EXPECT_EQ(run.output.find("error "), std::string::npos) << run.output;
  EXPECT_TRUE(Has(run.output, "log missing morph5: morph/morph5.swf unreadable")) << run.output;

  // No ExportAssets: parts 1, 2 and the stage as 3.
  // Every address is made from the running script's own: the command script stands in the output folder, the
  // others in its jsfl folder.
  EXPECT_EQ(Text(out + "/rebuildcommand.jsfl"),
            "var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf(\"/\")+1);\r\n"
            "fl.runScript(folderURI+\"jsfl/import.jsfl\");\r\nfl.runScript(folderURI+\"jsfl/rebuildpart1.jsfl\");\r\n"
            "fl.runScript(folderURI+\"jsfl/rebuildpart2.jsfl\");\r\n"
            "fl.runScript(folderURI+\"jsfl/rebuildpart3.jsfl\");\r\n"
            "fl.saveDocument(fl.getDocumentDOM(),folderURI+\"movie_flash_done.fla\");\r\n");
  EXPECT_FALSE(fs::exists(out + "/jsfl/rebuildpart4.jsfl"));
  EXPECT_EQ(Text(out + "/jsfl/import.jsfl"),
            "var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf(\"/jsfl/\")+1);\n"
            "fl.createDocument(\"timeline\");\n"
            "fl.getDocumentDOM().importFile(folderURI+\"shape/shape3.swf\", true);\n"
            "fl.getDocumentDOM().importFile(folderURI+\"sound/sound7.wav\", true);\n");
  EXPECT_TRUE(fs::is_regular_file(out + "/shape/shape3.swf"));
  EXPECT_TRUE(fs::is_regular_file(out + "/sound/sound7.wav"));
  EXPECT_FALSE(fs::exists(out + "/morph/morph5.swf"));

  const std::vector<std::string> settings = ScriptLines(Text(out + "/jsfl/rebuildpart1.jsfl"));
  EXPECT_TRUE(InOrder(settings, {"fl.outputPanel.clear();", "doc.width=550;", "doc.height=400;",
                                 "doc.frameRate=24;", "doc.backgroundColor=\"#000000\";"}));
  const std::string library = Text(out + "/jsfl/rebuildpart2.jsfl");
  const std::vector<std::string> lines = ScriptLines(library);
  EXPECT_TRUE(InOrder(lines, {"si=lib.findItemIndex(\"shape3.swf\");", "lib.items[si].name=\"shape3\";",
                              "lib.items[si].symbolType=\"graphic\";", "si=lib.findItemIndex(\"sound7.wav\");",
                              "lib.items[si].name=\"sound7\";", "lib.addNewItem(\"button\",\"button6\");",
                              "lib.addItemToDocument({x:0, y:0},\"shape3\");", "doc.exitEditMode();"}))
      << library;
  EXPECT_EQ(library.find("morph5"), std::string::npos);  // no statements for an asset that was not written
  EXPECT_NE(library.find("lib.addNewItem('movie clip','sprite9');"), std::string::npos);
  EXPECT_GT(library.find("lib.addNewItem('movie clip','sprite9');"), library.find("button6"));
  EXPECT_EQ(library.find("symbolType=\"sound\""), std::string::npos);  // a sound item has no symbol type
  // A sprite without frames is an empty symbol of one empty frame.
  EXPECT_TRUE(InOrder(lines, {"lib.addNewItem('movie clip','sprite10');", "lib.editItem('sprite10');",
                              "tl.insertFrames(0);", "doc.exitEditMode();"}))
      << library;
  EXPECT_FALSE(Has(run.output, "log missing sprite10")) << run.output;
  const std::string stage = Text(out + "/jsfl/rebuildpart3.jsfl");
  EXPECT_NE(stage.find("'sprite9'"), std::string::npos) << stage;
  EXPECT_NE(stage.find("\r\n"), std::string::npos);

  const JsflCheck check = CheckJsfl({out + "/jsfl/import.jsfl", out + "/jsfl/rebuildpart1.jsfl",
                                     out + "/jsfl/rebuildpart2.jsfl", out + "/jsfl/rebuildpart3.jsfl",
                                     out + "/rebuildcommand.jsfl"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.parsed, 5u);
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
  ExpectRunsInTheModel(out, {"shape3", "sound7", "button6", "sprite9"});
}

// A DefineSound of `format` (rate 22 kHz, 16-bit mono) with 32 bytes of data.
Bytes CodedSoundTag(uint16_t id, uint8_t format) {
  Bytes body = Word(id);
  body.push_back(static_cast<uint8_t>(format << 4 | 0x0A));
  for (uint8_t b : {16, 0, 0, 0}) body.push_back(b);
  body.resize(body.size() + 32, 0x10);
  return Tag(14, body);
}

TEST(FlaRebuild, WhatTheToolCannotHoldIsLeftOutLoggedAndTheRebuildEnds) {
  // Sprite 11 places itself, shape 3 twice at one depth and sprite 12, defined after it; the stage places
  // shape 3 at depth 0 and the button twice at one depth, and plays a PCM and a Nellymoser sound.
  const std::vector<Bytes> extra = {
      CodedSoundTag(13, 3), CodedSoundTag(14, 6),
      SpriteTag(11, {PlaceTag(11, 1), PlaceTag(3, 2), MoveTag(2, Translation(20, 0)), PlaceTag(12, 3),
                     kShowFrameTag, kEndTag}, 1),
      PlaceTag(3, 0), PlaceTag(11, 6), PlaceTag(6, 7), MoveTag(7, Translation(40, 40)),
      StartSoundTag(13), StartSoundTag(14), kShowFrameTag,
      SpriteTag(12, {PlaceTag(3, 1), kShowFrameTag, kEndTag}, 1), PlaceTag(12, 8)};
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const ProgramRun run = Fla(folder.Write("m.swf", LibraryMovie(extra)), out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "export 100")) << run.output;
  for (const char* line : {"log missing sound14: a Nellymoser sound, which the tool does not import",
                           "log sprite11: left out sprite11 placed inside itself at depth 1 in frame 0",
                           "log sprite11: 2 placements at depth 2 in frame 0 written as one",
                           "log stage: 2 placements at depth 7 in frame 0 written as one",
                           "log missing sound14: stage plays it"}) {
    EXPECT_TRUE(Has(run.output, line)) << line << "\n" << run.output;
  }
  EXPECT_FALSE(Has(run.output, "depth 0")) << run.output;  // depth 0 has the stage's bottom layer
  // Sprite 11 waits for sprite 12, defined after it, and places it.
  EXPECT_FALSE(Has(run.output, "log missing sprite12")) << run.output;
  const std::string library = Text(out + "/jsfl/rebuildpart2.jsfl");
  ASSERT_NE(library.find("lib.addNewItem('movie clip','sprite12');"), std::string::npos) << library;
  EXPECT_LT(library.find("lib.addNewItem('movie clip','sprite12');"),
            library.find("lib.addNewItem('movie clip','sprite11');"));
  EXPECT_NE(library.find("'sprite12');", library.find("lib.editItem('sprite11');")), std::string::npos);
  // The PCM sound as a WAV file: the header, then its samples.
  const Bytes wav = ReadFile(out + "/sound/sound13.wav");
  ASSERT_EQ(wav.size(), 44u + 32u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[22], 1);   // mono
  EXPECT_EQ(wav[34], 16);  // 16-bit
  EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), Bytes(32, 0x10));
  EXPECT_FALSE(fs::exists(out + "/sound/sound14.NEL"));
  EXPECT_EQ(Text(out + "/jsfl/import.jsfl").find("sound14"), std::string::npos);
  ExpectRunsInTheModel(out, {"shape3", "sound13", "button6", "sprite9", "sprite11", "sprite12"});
}

TEST(FlaRebuild, LinkageNamesRoundTrip) {
  // A long export name with a quote and a line feed; an export of a font, which makes no library item.
  std::string name(2000, 'x');
  name[10] = '"';
  name[1500] = '\n';
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const ProgramRun run = Fla(folder.Write("m.swf", LibraryMovie({FontTag(12), ExportAssetsTag(9, name),
                                                                  ExportAssetsTag(12, "font")})),
                             out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "log no linkage for font12: no library item")) << run.output;
  const std::string command = Text(out + "/rebuildcommand.jsfl");
  EXPECT_NE(command.find("rebuildpart4.jsfl"), std::string::npos) << command;
  const std::string linkage = out + "/jsfl/rebuildpart3.jsfl";
  EXPECT_NE(Text(linkage).find("li=lib.items[lib.findItemIndex(\"sprite9\")];"), std::string::npos);
  EXPECT_EQ(Text(linkage).find("font12"), std::string::npos);
  const JsflCheck check = CheckJsfl({linkage});
  ASSERT_EQ(check.status, 0) << check.err;
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
  ASSERT_EQ(check.texts.size(), 1u);
  EXPECT_EQ(check.texts[0].property, "linkageIdentifier");
  EXPECT_EQ(check.texts[0].value, std::u16string(name.begin(), name.end()));
}

// Every regular file under `root` ending in ".as", relative to it.
std::set<std::string> ClassFilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".as") files.insert(fs::relative(entry.path(), root));
  }
  return files;
}

TEST(FlaRebuild, ClassFilesOfPackagesAndAbcBlocks) {
  // Sprite 9 exported as a class path with a class script of its own ("stop();"), and two ABC blocks.
  std::vector<Bytes> extra = {Tag(59, {9, 0, 0x07, 0x00}), ExportAssetsTag(9, "__Packages.ui.widgets.Box")};
  for (const Bytes& abc : export_fixtures::TwoAbcBlocks()) extra.push_back(abc);
  CTempFolder folder;
  const std::string movie = folder.Write("m.swf", LibraryMovie(extra));
  const std::string out = folder.Path() + "out", batch = folder.Path() + "batch";
  fs::create_directory(out);
  const ProgramRun run = Fla(movie, out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(RunProgram(TARNWICK_SWFPROBE, {"export-group", movie, "as3", batch}).exitCode, 0);

  // The AS3 classes where the batch puts them under its actions folder, with the same text; the package class.
  const std::set<std::string> as3 = ClassFilesUnder(batch + "/actions");
  ASSERT_EQ(as3.size(), 4u);
  std::set<std::string> expected = as3;
  expected.insert("ui/widgets/Box.as");
  EXPECT_EQ(ClassFilesUnder(out), expected);
  for (const std::string& file : as3) EXPECT_EQ(ReadFile(out + "/" + file), ReadFile(batch + "/actions/" + file)) << file;
  EXPECT_NE(Text(out + "/ui/widgets/Box.as").find("stop();"), std::string::npos);

  // The linkage names the sprite by its class path.
  const std::string linkage = out + "/jsfl/rebuildpart3.jsfl";
  EXPECT_NE(Text(linkage).find("li=lib.items[lib.findItemIndex(\"sprite9\")];"), std::string::npos);
  const JsflCheck check = CheckJsfl({linkage});
  ASSERT_EQ(check.status, 0) << check.err;
  ASSERT_EQ(check.texts.size(), 1u);
  EXPECT_EQ(check.texts[0].property, "linkageIdentifier");
  EXPECT_EQ(check.texts[0].value, u"__Packages.ui.widgets.Box");
}

TEST(FlaRebuild, VideoStreamsNoTimelineShowsAreEmptyVideoItems) {
  // Stream 20 plays on the stage, stream 21 inside sprite 22, stream 23 nowhere (its FLV would hold no frame: a
  // video object a script feeds, an empty video item).
  auto stream = [](uint16_t id) {
    Bytes body = Word(id);
    for (const Bytes& part : {Word(1), Word(16), Word(16)}) body.insert(body.end(), part.begin(), part.end());
    body.insert(body.end(), {0, 2});  // flags, Sorenson H.263
    return Tag(60, body);
  };
  auto frame = [](uint16_t id) {
    Bytes body = Word(id);
    for (uint8_t b : {0, 0, 0x00, 0x00, 0x84, 0x00}) body.push_back(b);
    return Tag(61, body);
  };
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const std::vector<Bytes> extra = {stream(20), stream(21), stream(23),
                                    SpriteTag(22, {PlaceTag(21, 1), frame(21), kShowFrameTag, kEndTag}, 1),
                                    PlaceTag(20, 3), PlaceTag(22, 4), frame(20)};
  const ProgramRun run = Fla(folder.Write("m.swf", LibraryMovie(extra)), out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(out + "/video/video20.flv"));
  EXPECT_GT(fs::file_size(out + "/video/video21.flv"), 13u);  // the frames of the sprite that plays it
  EXPECT_FALSE(fs::exists(out + "/video/video23.flv"));
  EXPECT_FALSE(Has(run.output, "log missing video23")) << run.output;
  const std::string import = Text(out + "/jsfl/import.jsfl");
  EXPECT_NE(import.find("importFile(folderURI+\"video/video20.flv\", true);"), std::string::npos) << import;
  EXPECT_NE(import.find("importFile(folderURI+\"video/video21.flv\", true);"), std::string::npos) << import;
  EXPECT_EQ(import.find("video23"), std::string::npos) << import;
  const std::string library = Text(out + "/jsfl/rebuildpart2.jsfl");
  EXPECT_EQ(library.find("video23.flv"), std::string::npos);
  EXPECT_NE(library.find("lib.addNewItem(\"video\",\"video23\");"), std::string::npos) << library;
}

TEST(FlaRebuild, PicturesATimelinePlacesByThemselvesAreItemsOfTheirOwn) {
  // Picture 30 stands on the stage 10 px in, picture 31 only in the dictionary (a fill's, say): no item.
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const std::vector<Bytes> extra = {export_fixtures::Lossless(30, 10, 4), export_fixtures::Lossless(31, 8, 8),
                                    PlaceTag(30, 3, Translation(200, 200))};
  const ProgramRun run = Fla(folder.Write("m.swf", LibraryMovie(extra)), out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(out + "/image/image30.swf"));
  EXPECT_FALSE(fs::exists(out + "/image/image31.swf"));
  const std::string import = Text(out + "/jsfl/import.jsfl");
  EXPECT_NE(import.find("importFile(folderURI+\"image/image30.swf\", true);"), std::string::npos) << import;
  EXPECT_EQ(import.find("image31"), std::string::npos) << import;
  // Its centre lands on the point, then moves by the placement and half its size.
  const std::string stage = Text(out + "/jsfl/rebuildpart3.jsfl");
  EXPECT_NE(stage.find("lib.addItemToDocument({x:0,y:0}, 'image30');"), std::string::npos) << stage;
  EXPECT_NE(stage.find("doc.moveSelectionBy({x:15,y:12});"), std::string::npos) << stage;
  ExpectRunsInTheModel(out, {"shape3", "image30"});
}

TEST(FlaRebuild, TemplateIsCopiedOnceAndRerunsRewriteTheSameScripts) {
  CTempFolder bin, work;
  fs::copy_file(TARNWICK_SWFPROBE, bin.Path() + "swfprobe");
  bin.Write("astemp82.dat", Bytes(300, 0x46));
  const std::string movie = work.Write("movie.swf", LibraryMovie());
  const std::string out = work.Path() + "out";
  fs::create_directory(out);
  const ProgramRun first = Fla(movie, out, {}, bin.Path() + "swfprobe");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(ReadFile(out + "/movie_flash.fla"), Bytes(300, 0x46));
  EXPECT_NE(Text(out + "/jsfl/import.jsfl").find("\nfl.openDocument(folderURI+\"movie_flash.fla\");\n"),
            std::string::npos);

  // The copy made first stays; every script is rewritten as it was.
  work.Write("out/movie_flash.fla", Bytes(10, 1));
  std::map<std::string, Bytes> before = Snapshot(out);
  const ProgramRun second = Fla(movie, out, {}, bin.Path() + "swfprobe");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(Snapshot(out), before);
}

TEST(FlaRebuild, ScriptsThatCannotBeWrittenEndInError22) {
  // Enough shapes that the library part passes 4 096 bytes.
  std::vector<Bytes> tags;
  for (uint16_t id = 1; id <= 60; ++id) tags.push_back(ShapeTag(id, Rect(0, 20, 0, 20)));
  tags.push_back(kShowFrameTag);
  tags.push_back(kEndTag);
  CTempFolder folder;
  const std::string out = folder.Path() + "out";
  fs::create_directory(out);
  const std::string movie = folder.Write("m.swf", Movie(tags));
  ASSERT_EQ(Fla(movie, out).exitCode, 0);
  ASSERT_TRUE(fs::exists(out + "/rebuildcommand.jsfl"));
  const ProgramRun run = Fla(movie, out, {"--fsize-limit", "4096"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(HasError(run.output, 22)) << run.output;
  EXPECT_FALSE(Has(run.output, "export 100")) << run.output;
  EXPECT_NE(run.output.find("log cannot write " + out + "/jsfl/rebuildpart2.jsfl"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(out + "/rebuildcommand.jsfl"));  // not even the one of the run before

  const ProgramRun missing = Fla(movie, folder.Path() + "no/such/folder");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(HasError(missing.output, 22)) << missing.output;
}

// PlaceObject2 at `depth`: of character `id` (a move where 0), at (tx, ty) twips, with a ratio where `ratio` is
// not negative and a clip depth where `clip` is not 0.
Bytes Place2(uint16_t id, uint16_t depth, int32_t tx, int32_t ty, int ratio = -1, uint16_t clip = 0) {
  return Tag(26, Body([&](CBitstream& out) {
               out.PutByte(static_cast<uint8_t>((id ? 0x02 : 0x01) | 0x04 | (ratio >= 0 ? 0x10 : 0) |
                                                (clip ? 0x40 : 0)));
               out.PutWord(depth);
               if (id) out.PutWord(id);
               WriteMatrix(out, Translation(tx, ty));
               if (ratio >= 0) out.PutWord(static_cast<uint16_t>(ratio));
               if (clip) out.PutWord(clip);
             }));
}

struct RebuiltCase {
  const char* name;
  std::vector<Bytes> tags;  // the stage's, after the shapes 1 to 4 and sprite 9 (of shape 1) are defined
  uint16_t frames;
  const char* absent;       // a statement the rebuild must not write; null for none
};

// Movies of masks and of ratios the rebuild must give back frame for frame: run in the model of the tool's object
// model, the rebuilt document equals the movie in every frame of every timeline.
TEST(FlaRebuild, MasksAndRatiosAreRebuiltFrameForFrame) {
  const Bytes show = kShowFrameTag;
  const RebuiltCase cases[] = {
      // Shape 1 masks depths 2 to 4; shape 3 at depth 2, a mask itself, masks 3 to 5: each depth is masked by the
      // innermost mask that reaches it.
      {"a mask nested in another",
       {Place2(1, 1, 0, 0, -1, 4), Place2(3, 2, 0, 0, -1, 5), Place2(2, 3, 20, 0), Place2(4, 4, 40, 0),
        Place2(2, 5, 60, 0), show},
       1, nullptr},
      // Two masks of the same clip depth, the second inside the first.
      {"two masks of one clip depth",
       {Place2(1, 1, 0, 0, -1, 4), Place2(2, 2, 20, 0), Place2(3, 3, 0, 0, -1, 4), Place2(4, 4, 40, 0), show},
       1, nullptr},
      // A mask moved, then taken away with what it masks, and its depth given a shape that masks nothing.
      {"a mask that ends, and the next placement at its depth",
       {Place2(1, 1, 0, 0, -1, 2), Place2(2, 2, 20, 0), show, Place2(0, 1, 40, 0), show, Tag(28, {1, 0}),
        Tag(28, {2, 0}), Place2(3, 1, 0, 0), show},
       3, nullptr},
      // What a mask reaches stands unmasked until the mask comes, and again once it is taken away; it moves
      // while masked and while not.
      {"a mask that comes later",
       {Place2(2, 2, 20, 0), show, Place2(1, 1, 0, 0, -1, 2), show, Place2(0, 2, 40, 0), show},
       3, nullptr},
      {"what a mask would reach, taken away before the mask comes",
       {Place2(2, 2, 20, 0), show, Tag(28, {2, 0}), show, Place2(1, 1, 0, 0, -1, 2), show},
       3, nullptr},
      {"a mask taken away before what it masks",
       {Place2(1, 1, 0, 0, -1, 3), Place2(2, 2, 20, 0), Place2(4, 3, 0, 20), show, Tag(28, {1, 0}), show,
        Place2(0, 2, 40, 0), show, Place2(3, 1, 0, 0, -1, 3), show},
       4, nullptr},
      // A sprite placed with a ratio and moved with ratios, then replaced by a shape: no morph, no shape tween.
      {"a sprite with a ratio is no morph",
       {Place2(9, 1, 0, 0, 0), show, Place2(0, 1, 100, 0, 100), show, Tag(28, {1, 0}), Place2(2, 1, 0, 0), show},
       3, "doc.breakApart();doc.breakApart();"},
  };
  CTempFolder folder;
  std::vector<std::string> outs, movies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 400, 0, 400)), ShapeTag(2, Rect(0, 200, 0, 200)),
                               ShapeTag(3, Rect(0, 300, 0, 100)), ShapeTag(4, Rect(0, 100, 0, 300)),
                               SpriteTag(9, {PlaceTag(1, 1), kShowFrameTag, kEndTag})};
    tags.insert(tags.end(), cases[i].tags.begin(), cases[i].tags.end());
    tags.push_back(kEndTag);
    const std::string out = folder.Path() + "out" + std::to_string(i);
    fs::create_directory(out);
    const std::string movie = folder.Write("m" + std::to_string(i) + ".swf", Movie(tags, 8, cases[i].frames));
    const ProgramRun run = Fla(movie, out);
    ASSERT_EQ(run.exitCode, 0) << cases[i].name << ": " << run.output;
    outs.push_back(out);
    movies.push_back(movie);
  }
  std::string error;
  const auto results = export_fixtures::RunFlaModel(outs, error, movies);
  ASSERT_EQ(error, "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RebuiltCase& c = cases[i];
    ASSERT_EQ(results.count(outs[i]), 1u) << c.name;
    const export_fixtures::FlaModelResult& result = results.at(outs[i]);
    EXPECT_EQ(result.faultCount, 0u) << c.name << ": " << (result.faults.empty() ? "" : result.faults.front());
    ASSERT_TRUE(result.compared) << c.name;
    EXPECT_TRUE(result.equal) << c.name << ": " << result.firstMismatch;
    if (c.absent) {
      std::string scripts;
      for (const auto& [path, bytes] : FilesUnder(outs[i])) scripts += std::string(bytes.begin(), bytes.end());
      EXPECT_EQ(scripts.find(c.absent), std::string::npos) << c.name;
    }
  }
}

}  // namespace

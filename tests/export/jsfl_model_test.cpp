// The model of the authoring tool's object model that the FLA rebuild tests run the scripts in: a script that
// keeps to the reference runs without a fault, each kind of fault the model knows is found where it is, and the
// document a script builds holds what the tool would make of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/export/fla_model_run.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// One fault case: a script fragment appended after a fixed preamble, and the first fault the model
// should report for it.
struct Case {
  const char* name;
  const char* script;  // after the document is made; doc, tl and lib name it
  const char* fault;   // what the first fault says; null for none
  int line = 4;        // the line of the command script it is found on; 0 at the script's end
};

// The first case is the only one with no fault. It imports 's%20a.swf' and looks up 's a.swf', so
// the encoded space must resolve to the file of that name written below. It also runs part.jsfl,
// which makes the two scripts the check expects.
const Case kCases[] = {
    {"a script that keeps to the reference",
     "lib.addNewItem('graphic','g');lib.editItem('g');doc.exitEditMode();\n"
     "lib.addItemToDocument({x:0,y:0},'g');doc.selection=[tl.layers[0].frames[0].elements[0]];\n"
     "doc.moveSelectionBy({x:1,y:1});tl.insertFrames(3);tl.convertToKeyframes(2);\n"
     "tl.layers[0].frames[2].name='x';tl.layers[0].frames[2].labelType='name';\n"
     "doc.importFile(folderURI+'shape/s%20a.swf',true);lib.findItemIndex('s a.swf');\n"
     "fl.runScript(folderURI+'jsfl/part.jsfl');\n",
     nullptr},
    {"an unknown member", "doc.frobnicate=1;\n", "unknown member document.frobnicate set"},
    {"too few arguments", "tl.setSelectedLayers();\n", "timeline.setSelectedLayers() takes 1 to 2 arguments, not 0"},
    {"an argument of the wrong kind", "tl.convertToBlankKeyframes('3');\n",
     "timeline.convertToBlankKeyframes() argument startFrameIndex is \"3\", not an integer from 0 up"},
    {"a value outside its set", "tl.layers[0].frames[0].labelType='label';\n",
     "frame.labelType is \"label\", not one of \"none\", \"name\", \"comment\", \"anchor\""},
    {"an item that does not exist", "lib.addItemToDocument({x:0,y:0},'nothing');\n",
     "library.addItemToDocument() names \"nothing\", which the library does not hold"},
    {"a file that does not exist", "doc.importFile(folderURI+'shape/none.swf',true);\n", "no such file"},
    {"an element of an empty frame", "doc.selection=[tl.layers[0].frames[0].elements[0]];\n",
     "document.selection is given undefined for an element (an element taken from an empty frame?)"},
    {"a selection that is empty", "doc.moveSelectionBy({x:1,y:1});\n",
     "document.moveSelectionBy() with nothing selected"},
    {"an exception", "tl.layers[5].name='x';\n", "exception: Cannot set properties of undefined (setting 'name')"},
    {"an address as a literal", "fl.runScript('file:///jsfl/part.jsfl');\n", "an address written as a literal"},
    {"a frame property of a frame that is no keyframe", "tl.insertFrames(3);tl.layers[0].frames[2].name='x';\n",
     "frame 2 of layer Layer 1 is not a keyframe: its name would be set on the keyframe at 0"},
    {"a shape tween of an instance",
     "lib.addNewItem('graphic','g');lib.addItemToDocument({x:0,y:0},'g');\n"
     "tl.layers[0].frames[0].tweenType='shape';\n",
     "frame.tweenType 'shape' on a keyframe that holds an instance (break it apart first)", 5},
    {"a filter value out of range",
     "lib.addNewItem('movie clip','m');lib.addItemToDocument({x:0,y:0},'m');doc.addFilter('glowFilter');\n"
     "var fs=doc.getFilters();fs[0].strength=1.5;\n",
     "glowFilter.strength is 1.5, not an integer from 0 to 25500", 5},
    {"an item type with no symbol type", "doc.importFile(folderURI+'sound/a.wav',true);\n"
     "lib.items[lib.findItemIndex('a.wav')].symbolType='graphic';\n",
     "unknown member SoundItem.symbolType set", 5},
    {"an edit mode left open", "lib.addNewItem('movie clip','m');lib.editItem('m');\n",
     "the script ends with a symbol's edit mode still open (m)", 0},
    {"an empty frame range", "tl.setSelectedFrames([0,2,2],true);\n",
     "timeline.setSelectedFrames() of the empty range 2 to 2"},
};

// All cases go to the model in one run, and each case's result is found again by its folder path.
TEST(JsflModel, FindsEachFaultWhereItIs) {
  // The test stops before writing any folder when the node tool is not available.
  ASSERT_TRUE(HaveTool("node"));
  CTempFolder folder;
  std::vector<std::string> folders;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    // Each case gets its own folder, c0, c1, …, so files and results from one case cannot mix with
    // another's.
    const std::string out = folder.Path() + "c" + std::to_string(i);
    fs::create_directories(out + "/jsfl");
    fs::create_directories(out + "/shape");
    fs::create_directories(out + "/sound");
    // folderURI keeps the script's address up to and including its last '/'. That makes
    // folderURI+'shape/…' point into this case's folder.
    const std::string script = std::string("var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf('/')+1);\n"
                                           "fl.createDocument('timeline');\n"
                                           "var doc=fl.getDocumentDOM(),tl=doc.getTimeline(),lib=doc.library;\n") +
                               kCases[i].script;
    folder.Write("c" + std::to_string(i) + "/rebuildcommand.jsfl", Bytes(script.begin(), script.end()));
    // The script that the first case runs through fl.runScript. It counts as the second script the
    // model runs.
    const std::string part = "fl.getDocumentDOM().library.itemExists('g');\n";
    folder.Write("c" + std::to_string(i) + "/jsfl/part.jsfl", Bytes(part.begin(), part.end()));
    // Every folder holds the asset and sound files that any case names. Their contents are only a
    // few signature bytes.
    folder.Write("c" + std::to_string(i) + "/shape/s a.swf", Bytes{'F', 'W', 'S'});
    folder.Write("c" + std::to_string(i) + "/sound/a.wav", Bytes{'R', 'I', 'F', 'F'});
    folders.push_back(out);
  }
  std::string error;
  // A non-empty error means the run as a whole failed, so no per-case result is checked.
  const std::map<std::string, export_fixtures::FlaModelResult> results = export_fixtures::RunFlaModel(folders, error);
  ASSERT_EQ(error, "");
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const auto found = results.find(folders[i]);
    ASSERT_NE(found, results.end()) << c.name;
    const export_fixtures::FlaModelResult& result = found->second;
    EXPECT_TRUE(result.finished) << c.name;
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // there is at least one problem.
    EXPECT_TRUE(result.problems.empty()) << c.name << ": " << result.problems.front();
    if (!c.fault) {
      EXPECT_EQ(result.faultCount, 0u) << c.name << ": " << result.faults.front();
      // Two scripts: the command script and part.jsfl. The items are the graphic 'g' and the
      // imported asset under its decoded name.
      EXPECT_EQ(result.scripts, 2u) << c.name;
      EXPECT_EQ(result.items, (std::set<std::string>{"g", "s a.swf"})) << c.name;
      continue;
    }
    ASSERT_FALSE(result.faults.empty()) << c.name;
    // The first fault, at its line of the command script (the cases' lines follow the three above).
    const std::string where = "rebuildcommand.jsfl:" + (c.line ? std::to_string(c.line) : std::string("end"));
    // A fault begins with "file:line: ". Cutting at the first ": " leaves the place where it was
    // found, e.g. "rebuildcommand.jsfl:4".
    EXPECT_EQ(result.faults.front().substr(0, result.faults.front().find(": ")), where) << c.name;
    EXPECT_NE(result.faults.front().find(c.fault), std::string::npos) << c.name << ": " << result.faults.front();
  }
}

// An asset movie as the rebuild writes one: DefineShape 1 of bounds (0,0)-(40,20) px, placed at (1,2) px.
Bytes AssetMovie() {
  // The asset's shape sits 1 px right and 2 px down of its origin. Its bounds therefore run
  // (1,2)-(41,22) px with centre (21,12), a point the document cases below rely on.
  const Bytes place = {0x06, 0x01, 0x00, 0x01, 0x00, 0x0E, 0x51, 0x40};  // PlaceObject2: id 1, depth 1, (20,40) twips
  // Tag 1 shows the frame and tag 0 ends the movie.
  return Movie({ShapeTag(1, Rect(0, 800, 0, 400)), Tag(26, place), Tag(1, {}), Tag(0, {})});
}

// The same shape in an asset of two frames, moved 2 px right in the second.
Bytes TwoFrameAssetMovie() {
  const Bytes place = {0x06, 0x01, 0x00, 0x01, 0x00, 0x0E, 0x51, 0x40};  // at (20,40) twips
  const Bytes move = {0x05, 0x01, 0x00, 0x0E, 0xF1, 0x40};               // to (60,40) twips
  return Movie({ShapeTag(1, Rect(0, 800, 0, 400)), Tag(26, place), Tag(1, {}), Tag(26, move), Tag(1, {}), Tag(0, {})},
               10, 2);
}

// One document case: a script, the frame it inspects, and that frame's expected display list.
struct DocumentCase {
  const char* name;
  const char* script;  // after the asset shape7.swf is imported; doc, tl, lib name it, sel(f) selects frame f's element
  const char* frame;   // "TIMELINE FRAME"
  const char* shows;   // the frame's display list, bottom first, translations in pixels
};

// Worked from the centre (21,12): placing at (100,50) gives 100-21+1=80 and 50-12+2=40. At (21,12)
// the element sits at 0 and the shape shows at (1,2). Moving by (10,5) and scaling by 2 about the
// registration point gives 10+2·1=12 and 5+2·2=9. Scaling about the centre instead puts the
// element at 21-42=-21, so the shape shows at -21+2=-19 and -12+4=-8.
const DocumentCase kDocumentCases[] = {
    {"an item's centre lands on the point: the asset's bounds through its own placement",
     "lib.addItemToDocument({x:100,y:50},'shape7.swf');", "main 0", "7 [1,0,0,1,80,40]"},
    {"a move, then a transformation about the registration point",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');sel(0);doc.moveSelectionBy({x:10,y:5});"
     "doc.setTransformationPoint({x:0,y:0});doc.transformSelection(2,0,0,2);",
     "main 0", "7 [2,0,0,2,12,9]"},
    {"a transformation about the element's centre where no point was set",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');sel(0);doc.transformSelection(2,0,0,2);", "main 0",
     "7 [2,0,0,2,-19,-8]"},
    {"a keyframe made inside a span copies the keyframe before it",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.insertFrames(3);tl.convertToKeyframes(2);sel(2);"
     "doc.moveSelectionBy({x:10,y:0});", "main 1", "7 [1,0,0,1,1,2]"},
    {"the copy moves on its own", "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.insertFrames(3);"
     "tl.convertToKeyframes(2);sel(2);doc.moveSelectionBy({x:10,y:0});", "main 3", "7 [1,0,0,1,11,2]"},
    {"a blank keyframe holds nothing",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.insertFrames(3);tl.convertToBlankKeyframes(2);", "main 2",
     ""},
    {"a mask layer's content comes before the layers it masks",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.addNewLayer();"
     "lib.addItemToDocument({x:31,y:12},'shape7.swf');tl.layers[0].layerType='mask';"
     "tl.layers[1].parentLayer=tl.layers[0];tl.layers[1].layerType='masked';",
     "main 0", "7 [1,0,0,1,11,2] mask | 7 [1,0,0,1,1,2] masked by 0"},
    {"what a mask that shows nothing masks shows nothing",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.addNewLayer();tl.layers[0].layerType='mask';"
     "tl.layers[1].parentLayer=tl.layers[0];tl.layers[1].layerType='masked';", "main 0", ""},
    {"a motion tween interpolates between its keyframes",
     "lib.addItemToDocument({x:21,y:12},'shape7.swf');tl.insertFrames(4);tl.convertToKeyframes(4);sel(4);"
     "doc.moveSelectionBy({x:40,y:0});doc.setTransformationPoint({x:0,y:0});doc.transformSelection(3,0,0,3);"
     "tl.layers[0].frames[0].tweenType='motion';", "main 2", "7 [2,0,0,2,22,4]"},
    {"a graphic symbol plays along with the timeline that holds it",
     "doc.importFile(folderURI+'shape/shape8.swf',true);lib.addItemToDocument({x:21,y:12},'shape8.swf');"
     "tl.insertFrames(1);", "main 1", "8 [1,0,0,1,3,2]"},
    {"a graphic symbol held on one frame",
     "doc.importFile(folderURI+'shape/shape8.swf',true);lib.addItemToDocument({x:21,y:12},'shape8.swf');"
     "tl.insertFrames(1);sel(0);doc.selection[0].loop='single frame';", "main 1", "8 [1,0,0,1,1,2]"},
    {"a symbol's bounds are its first frame's content",
     "lib.addNewItem('movie clip','sprite9');lib.editItem('sprite9');"
     "lib.addItemToDocument({x:0,y:0},'shape7.swf');doc.exitEditMode();"
     "lib.addItemToDocument({x:100,y:100},'sprite9');", "main 0", "9 [1,0,0,1,100,100]"},
};

// The second and third assets are written into every folder, even for cases that never import
// them.
TEST(JsflModel, BuildsTheDocumentTheToolWould) {
  ASSERT_TRUE(HaveTool("node"));
  CTempFolder folder;
  std::vector<std::string> folders;
  const Bytes asset = AssetMovie(), twoFrames = TwoFrameAssetMovie();
  for (size_t i = 0; i < std::size(kDocumentCases); ++i) {
    const std::string name = "d" + std::to_string(i);
    fs::create_directories(folder.Path() + name + "/shape");
    // sel(f) clears the selection first, so it holds just the first element of frame f. Every
    // script ends with selectNone.
    const std::string script =
        std::string("var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf('/')+1);\n"
                    "fl.createDocument('timeline');\n"
                    "var doc=fl.getDocumentDOM(),tl=doc.getTimeline(),lib=doc.library;\n"
                    "function sel(f){doc.selectNone();doc.selection=[tl.layers[0].frames[f].elements[0]];}\n"
                    "doc.importFile(folderURI+'shape/shape7.swf',true);\n") +
        kDocumentCases[i].script + "\ndoc.selectNone();\n";
    folder.Write(name + "/rebuildcommand.jsfl", Bytes(script.begin(), script.end()));
    folder.Write(name + "/shape/shape7.swf", asset);
    folder.Write(name + "/shape/shape8.swf", twoFrames);
    folders.push_back(folder.Path() + name);
  }
  std::string error;
  const std::map<std::string, export_fixtures::FlaModelResult> results =
      export_fixtures::RunFlaModel(folders, error, {}, true);
  ASSERT_EQ(error, "");
  for (size_t i = 0; i < std::size(kDocumentCases); ++i) {
    const DocumentCase& c = kDocumentCases[i];
    const auto found = results.find(folders[i]);
    ASSERT_NE(found, results.end()) << c.name;
    EXPECT_EQ(found->second.faultCount, 0u) << c.name << ": " << found->second.faults.front();
    // Frames are looked up by keys such as "main 0". A case whose frame is missing fails instead
    // of comparing an empty list.
    const auto frame = found->second.document.find(c.frame);
    ASSERT_NE(frame, found->second.document.end()) << c.name << ": no " << c.frame;
    EXPECT_EQ(frame->second, c.shows) << c.name;
  }
}

// PlaceObject2 of character `id` at `depth`, moved by (tx, ty) twips; `clipDepth` makes it a mask.
Bytes PlaceAt(uint16_t id, uint16_t depth, int32_t tx, int32_t ty, uint16_t clipDepth = 0) {
  // Bits of the flag byte differ only when clipDepth is non-zero, and only then is the clip depth
  // word written, after the matrix.
  return Tag(26, Body([&](CBitstream& out) {
               out.PutByte(clipDepth ? 0x46 : 0x06);
               out.PutWord(depth);
               out.PutWord(id);
               MatrixRecord matrix;
               // With 16 bits for each translation, any value from -32768 to 32767 twips fits,
               // which covers every offset used here.
               matrix.m_nTranslateBits = 16;
               matrix.m_nTranslateX = tx;
               matrix.m_nTranslateY = ty;
               WriteMatrix(out, matrix);
               if (clipDepth) out.PutWord(clipDepth);
             }));
}

// The text followed by a zero byte, the form these tags take for names and labels.
Bytes Bytes0(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Two verdicts are compared: exact equality and equality within a pixel. Frame counts are checked
// too, along with the prefix of the first mismatch message.
struct CompareCase {
  const char* name;
  const char* script;           // after shape1.swf (shape 1 of the movie, centre (21,12) px) is imported
  std::vector<Bytes> tags;      // the movie's, before its End tag
  bool equal, equal1px;
  size_t frames, framesEqual;
  const char* first;            // what the first mismatch says; empty for none
};

// Every case imports the same asset as shape1.swf. Its centre (21,12) is what turns a placement at
// (31,17) into an element at (10,5) and a shape at (11,7).
TEST(JsflModel, ComparesTheDocumentWithTheMovieFrameByFrame) {
  ASSERT_TRUE(HaveTool("node"));
  const Bytes shape = ShapeTag(1, Rect(0, 800, 0, 400));
  const Bytes show = Tag(1, {});
  // The item's centre at (31,17) px puts the shape at (11,7) px: (220,140) twips.
  const char* place = "lib.addItemToDocument({x:31,y:17},'shape1.swf');";
  // The extra frame lets the rebuild keep the shape in frame 1. In the removal case the movie does
  // not, so 2 frames are compared and 1 is equal.
  const std::string placeTwoFrames = std::string(place) + "tl.insertFrames(1);";
  Bytes imports = Bytes0("other.swf");
  // Byte layout as the comment states: count 1, then id 5, followed by the name below.
  for (uint8_t b : {1, 0, 5, 0}) imports.push_back(b);  // one character, id 5
  const Bytes importedName = Bytes0("x");
  imports.insert(imports.end(), importedName.begin(), importedName.end());
  // An edit text of box (-2,-2)-(20,10) px saying `text` (none for null), read-only, of font 3 at 12 px where
  // `font` is set; and the script that rebuilds it at (10,10) px.
  const auto editText = [](const char* text, bool font = false) {
    return Tag(37, Body([&](CBitstream& out) {
                 // Character 2, the id the edit text cases then place with PlaceAt(2, …).
                 out.PutWord(2);
                 // In twips, 20 to the pixel, so (-40,400,-40,200) is the (-2,-2)-(20,10) px box
                 // the rebuild scripts pass to addNewText.
                 WriteRect(out, Rect(-40, 400, -40, 200));
                 out.PutByte(static_cast<uint8_t>((text ? 0x80 : 0) | 0x08 | (font ? 0x01 : 0)));
                 out.PutByte(0x00);
                 if (font) {
                   out.PutWord(3);
                   // 240 twips, or 12 px, the size the emptied script sets through textAttrs.
                   out.PutWord(240);
                 }
                 out.PutByte(0);  // no variable
                 for (const char* c = text; c && *c; ++c) out.PutByte(static_cast<uint8_t>(*c));
                 // A closing zero follows the text only when there is one. With no text, no string
                 // is written at all.
                 if (text) out.PutByte(0);
               }));
  };
  // The later move by (10,10) px matches the movie's placement at (200,200) twips.
  const char* field = "doc.addNewText({left:-2,top:-2,right:20,bottom:10});doc.setTextString('Hi');"
                      "doc.selection[0].textType='dynamic';doc.moveSelectionBy({x:10,y:10});";
  // A field emptied after its format is set keeps the format.
  const char* emptied = "doc.addNewText({left:-2,top:-2,right:20,bottom:10});doc.setTextString('_');"
                        "doc.selection[0].textType='dynamic';doc.selection[0].textRuns[0].textAttrs.size=12;"
                        "doc.setTextString('');doc.moveSelectionBy({x:10,y:10});";
  // The half-pixel case is 10 twips off: unequal exactly, equal within a pixel. The two-pixel case
  // is 40 twips off and fails both. The imported character 5 at depth 2 is left out of the
  // comparison, so that movie still equals the rebuild.
  const CompareCase cases[] = {
      {"an edit text rebuilt as a text field", field, {editText("Hi"), PlaceAt(2, 1, 200, 200), show}, true, true, 1,
       1, ""},
      {"an empty edit text keeps its format", emptied, {editText(nullptr, true), PlaceAt(2, 1, 200, 200), show}, true,
       true, 1, 1, ""},
      {"an edit text whose text differs", field, {editText("Hi there"), PlaceAt(2, 1, 200, 200), show}, false, false,
       1, 0, "main frame 0: entry 0 text: \"Hi there\" in the movie, \"Hi\" rebuilt"},
      {"a rebuild that equals the movie", place, {shape, PlaceAt(1, 1, 220, 140), show}, true, true, 1, 1, ""},
      {"a placement off by half a pixel", place, {shape, PlaceAt(1, 1, 230, 140), show}, false, true, 1, 0,
       "main frame 0: entry 0 placement within a pixel: [1,0,0,1,230,140] in the movie, [1,0,0,1,220,140] rebuilt"},
      {"a placement off by two pixels", place, {shape, PlaceAt(1, 1, 260, 140), show}, false, false, 1, 0,
       "main frame 0: entry 0 placement: [1,0,0,1,260,140]"},
      {"a removal the rebuild does not make", placeTwoFrames.c_str(),
       {shape, PlaceAt(1, 1, 220, 140), show, Tag(28, {1, 0}), show}, false, false, 2, 1,
       "main frame 1: entry 0: none in the movie, 1 (graphic) rebuilt"},
      {"a label the rebuild leaves out", place, {shape, PlaceAt(1, 1, 220, 140), Tag(43, Bytes0("go")), show}, false,
       false, 1, 0, "main frame 0: label: \"go\" in the movie, null rebuilt"},
      {"a mask the rebuild draws", place, {shape, PlaceAt(1, 1, 220, 140, 3), show}, false, false, 1, 0,
       "main frame 0: entry 0 mask: a mask in the movie, unmasked rebuilt"},
      {"a character imported from another movie is left out", place,
       {Tag(57, imports), shape, PlaceAt(1, 1, 220, 140), PlaceAt(5, 2, 0, 0), show}, true, true, 1, 1, ""},
  };
  CTempFolder folder;
  std::vector<std::string> folders, movies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "c" + std::to_string(i);
    fs::create_directories(folder.Path() + name + "/shape");
    const std::string script =
        std::string("var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf('/')+1);\n"
                    "fl.createDocument('timeline');\n"
                    "var doc=fl.getDocumentDOM(),tl=doc.getTimeline(),lib=doc.library;\n"
                    "doc.importFile(folderURI+'shape/shape1.swf',true);\n") +
        cases[i].script + "\ndoc.selectNone();\n";
    folder.Write(name + "/rebuildcommand.jsfl", Bytes(script.begin(), script.end()));
    folder.Write(name + "/shape/shape1.swf", AssetMovie());
    // The shared tags get their End tag here, so the cases list only the tags that differ.
    std::vector<Bytes> tags = cases[i].tags;
    tags.push_back(Tag(0, {}));
    folder.Write(name + ".swf", Movie(tags, 10, 1));
    folders.push_back(folder.Path() + name);
    movies.push_back(folder.Path() + name + ".swf");
  }
  std::string error;
  const std::map<std::string, export_fixtures::FlaModelResult> results =
      export_fixtures::RunFlaModel(folders, error, movies);
  ASSERT_EQ(error, "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CompareCase& c = cases[i];
    const auto found = results.find(folders[i]);
    ASSERT_NE(found, results.end()) << c.name;
    const export_fixtures::FlaModelResult& result = found->second;
    EXPECT_EQ(result.faultCount, 0u) << c.name << ": " << result.faults.front();
    ASSERT_TRUE(result.compared) << c.name;
    EXPECT_EQ(result.equal, c.equal) << c.name;
    EXPECT_EQ(result.equal1px, c.equal1px) << c.name;
    EXPECT_EQ(result.frames, c.frames) << c.name;
    EXPECT_EQ(result.framesEqual, c.framesEqual) << c.name;
    // rfind(first, 0) returning 0 means the mismatch message starts with the expected text. An
    // empty expectation matches at 0 whatever the message is, including none.
    EXPECT_EQ(result.firstMismatch.rfind(c.first, 0), 0u) << c.name << ": " << result.firstMismatch;
  }
}

}  // namespace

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

struct Case {
  const char* name;
  const char* script;  // after the document is made; doc, tl and lib name it
  const char* fault;   // what the first fault says; null for none
  int line = 4;        // the line of the command script it is found on; 0 at the script's end
};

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

TEST(JsflModel, FindsEachFaultWhereItIs) {
  ASSERT_TRUE(HaveTool("node"));
  CTempFolder folder;
  std::vector<std::string> folders;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const std::string out = folder.Path() + "c" + std::to_string(i);
    fs::create_directories(out + "/jsfl");
    fs::create_directories(out + "/shape");
    fs::create_directories(out + "/sound");
    const std::string script = std::string("var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf('/')+1);\n"
                                           "fl.createDocument('timeline');\n"
                                           "var doc=fl.getDocumentDOM(),tl=doc.getTimeline(),lib=doc.library;\n") +
                               kCases[i].script;
    folder.Write("c" + std::to_string(i) + "/rebuildcommand.jsfl", Bytes(script.begin(), script.end()));
    const std::string part = "fl.getDocumentDOM().library.itemExists('g');\n";
    folder.Write("c" + std::to_string(i) + "/jsfl/part.jsfl", Bytes(part.begin(), part.end()));
    folder.Write("c" + std::to_string(i) + "/shape/s a.swf", Bytes{'F', 'W', 'S'});
    folder.Write("c" + std::to_string(i) + "/sound/a.wav", Bytes{'R', 'I', 'F', 'F'});
    folders.push_back(out);
  }
  std::string error;
  const std::map<std::string, export_fixtures::FlaModelResult> results = export_fixtures::RunFlaModel(folders, error);
  ASSERT_EQ(error, "");
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const auto found = results.find(folders[i]);
    ASSERT_NE(found, results.end()) << c.name;
    const export_fixtures::FlaModelResult& result = found->second;
    EXPECT_TRUE(result.finished) << c.name;
    EXPECT_TRUE(result.problems.empty()) << c.name << ": " << result.problems.front();
    if (!c.fault) {
      EXPECT_EQ(result.faultCount, 0u) << c.name << ": " << result.faults.front();
      EXPECT_EQ(result.scripts, 2u) << c.name;
      EXPECT_EQ(result.items, (std::set<std::string>{"g", "s a.swf"})) << c.name;
      continue;
    }
    ASSERT_FALSE(result.faults.empty()) << c.name;
    // The first fault, at its line of the command script (the cases' lines follow the three above).
    const std::string where = "rebuildcommand.jsfl:" + (c.line ? std::to_string(c.line) : std::string("end"));
    EXPECT_EQ(result.faults.front().substr(0, result.faults.front().find(": ")), where) << c.name;
    EXPECT_NE(result.faults.front().find(c.fault), std::string::npos) << c.name << ": " << result.faults.front();
  }
}

// An asset movie as the rebuild writes one: DefineShape 1 of bounds (0,0)-(40,20) px, placed at (1,2) px.
Bytes AssetMovie() {
  const Bytes place = {0x06, 0x01, 0x00, 0x01, 0x00, 0x0E, 0x51, 0x40};  // PlaceObject2: id 1, depth 1, (20,40) twips
  return Movie({ShapeTag(1, Rect(0, 800, 0, 400)), Tag(26, place), Tag(1, {}), Tag(0, {})});
}

struct DocumentCase {
  const char* name;
  const char* script;  // after the asset shape7.swf is imported; doc, tl, lib name it, sel(f) selects frame f's element
  const char* frame;   // "TIMELINE FRAME"
  const char* shows;   // the frame's display list, bottom first, translations in pixels
};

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
    {"a symbol's bounds are its first frame's content",
     "lib.addNewItem('movie clip','sprite9');lib.editItem('sprite9');"
     "lib.addItemToDocument({x:0,y:0},'shape7.swf');doc.exitEditMode();"
     "lib.addItemToDocument({x:100,y:100},'sprite9');", "main 0", "9 [1,0,0,1,100,100]"},
};

TEST(JsflModel, BuildsTheDocumentTheToolWould) {
  ASSERT_TRUE(HaveTool("node"));
  CTempFolder folder;
  std::vector<std::string> folders;
  const Bytes asset = AssetMovie();
  for (size_t i = 0; i < std::size(kDocumentCases); ++i) {
    const std::string name = "d" + std::to_string(i);
    fs::create_directories(folder.Path() + name + "/shape");
    const std::string script =
        std::string("var folderURI=fl.scriptURI.substring(0,fl.scriptURI.lastIndexOf('/')+1);\n"
                    "fl.createDocument('timeline');\n"
                    "var doc=fl.getDocumentDOM(),tl=doc.getTimeline(),lib=doc.library;\n"
                    "function sel(f){doc.selectNone();doc.selection=[tl.layers[0].frames[f].elements[0]];}\n"
                    "doc.importFile(folderURI+'shape/shape7.swf',true);\n") +
        kDocumentCases[i].script + "\ndoc.selectNone();\n";
    folder.Write(name + "/rebuildcommand.jsfl", Bytes(script.begin(), script.end()));
    folder.Write(name + "/shape/shape7.swf", asset);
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
    const auto frame = found->second.document.find(c.frame);
    ASSERT_NE(frame, found->second.document.end()) << c.name << ": no " << c.frame;
    EXPECT_EQ(frame->second, c.shows) << c.name;
  }
}

}  // namespace

// The scripts of FLA rebuilds run in the model of the authoring tool's object model (fla_check.js beside this
// file), many rebuild folders in one run of node.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

class CInputScript;

namespace export_fixtures {

struct FlaModelResult {
  std::vector<std::string> faults;    // "WHERE: MESSAGE", the first ones the model kept
  std::vector<std::string> problems;  // "FILE: MESSAGE" of the scripts jsfl_check.js finds fault with
  std::set<std::string> items;        // the library items of the rebuilt document
  size_t scripts = 0;                 // the scripts run, the command script first
  size_t faultCount = 0;              // every fault, also those not kept
  bool finished = false;              // the model reported the folder's end
  // With the movie given: the rebuilt document compared with the movie's display lists, frame by frame.
  bool compared = false;
  bool equal = false;                 // every frame of every timeline equal
  bool equal1px = false;              // the same with translations up to a pixel forgiven
  size_t frames = 0;                  // the frames of the movie's timelines
  size_t framesEqual = 0;
  size_t framesEqual1px = 0;
  std::string firstMismatch;          // "TIMELINE frame N: WHAT", empty when equal
  std::string firstClass;             // the kind of the first mismatch ("placement", "text", ...)
  std::map<std::string, size_t> classes;  // kind of mismatch -> frames where it is the first difference
  // With `document` asked for: "TIMELINE FRAME" -> the frame's display list as fla_compare.js describes it.
  std::map<std::string, std::string> document;
};

// The result of each folder (by the folder as given); `error` holds why node did not run, else stays empty.
// `movies`, when given, names the movie each folder was rebuilt from (in the folders' order), and the rebuilt
// document is compared with it.
std::map<std::string, FlaModelResult> RunFlaModel(const std::vector<std::string>& folders, std::string& error,
                                                  const std::vector<std::string>& movies = {},
                                                  bool document = false);

// The library items the rebuild makes of a movie's characters, by their item names: shapes, morphs, sounds,
// videos, static texts, buttons and sprites, and the stream sound of every timeline that has one. Each is in the
// rebuilt library or named in the rebuild's log as left out.
std::set<std::string> LibraryCharacters(const CInputScript& doc);

}  // namespace export_fixtures

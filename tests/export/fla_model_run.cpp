/*
 * Writes a list of rebuild folders to a temporary file, runs fla_check.js on it under node, and
 * turns what the script prints into one FlaModelResult per folder. Each folder may carry the movie
 * it was rebuilt from after a tab, which asks the script to compare frames. The script answers
 * with tab-separated lines, each naming a kind and then a folder, and the parser fills that
 * folder's result by kind. LibraryCharacters works from the loaded movie instead, listing the item
 * names the rebuild should produce for its characters and stream sounds.
 */
#include "tests/export/fla_model_run.h"

#include <fstream>
#include <sstream>

#include "engine/document/tag_codes.h"
#include "engine/export/character_facts.h"
#include "engine/export/sound_export.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace export_fixtures {

namespace {

// Consecutive tabs give empty fields. A line ending in a tab gets no empty last field, because
// getline fails at the end of input.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

}  // namespace

std::map<std::string, FlaModelResult> RunFlaModel(const std::vector<std::string>& folders, std::string& error,
                                                  const std::vector<std::string>& movies, bool document) {
  using testing_support::Quoted;
  std::map<std::string, FlaModelResult> results;
  error.clear();
  testing_support::CTempFolder temp;
  const std::string list = temp.Path() + "folders.txt";
  {
    std::ofstream file(list);
    for (size_t i = 0; i < folders.size(); ++i) {
      file << folders[i];
      // The movies list may be shorter than the folder list. A missing or empty entry leaves the
      // folder alone on its line, so that folder is not compared.
      if (i < movies.size() && !movies[i].empty()) file << "\t" << movies[i];
      file << "\n";
    }
  }
  const std::string checker = std::string(TARNWICK_SOURCE_DIR) + "/tests/export/fla_check.js";
  const testing_support::ToolResult run =
      testing_support::RunTool("node " + Quoted(checker) + " " + Quoted(list) + (document ? " --document" : ""));
  // When node fails, the map comes back empty and only the error explains why.
  if (run.status != 0) {
    error = "fla_check.js ended with " + std::to_string(run.status) + ": " + run.err;
    return results;
  }
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> f = Fields(line);
    // A malformed line sets the error but parsing goes on, so the error holds only the last such
    // line.
    if (f.size() < 2) {
      error = "fla_check.js printed " + line;
      continue;
    }
    // The second field is the folder. operator[] creates the entry on its first mention, so any
    // line with two fields makes a result, even one whose kind is not recognized below.
    FlaModelResult& result = results[f[1]];
    if (f[0] == "fault" && f.size() >= 4) {
      result.faults.push_back(f[2] + ": " + f[3]);
    } else if (f[0] == "problem" && f.size() >= 4) {
      result.problems.push_back(f[2] + ": " + f[3]);
    } else if (f[0] == "items") {
      // Items from the third field on go into a set, so duplicates collapse, and an items line
      // with only two fields adds nothing.
      result.items.insert(f.begin() + 2, f.end());
    } else if (f[0] == "frames" && f.size() >= 8) {
      result.compared = true;
      result.equal = f[2] == "equal";
      result.equal1px = f[3] == "equal";
      result.frames = std::stoul(f[4]);
      result.framesEqual = std::stoul(f[5]);
      result.framesEqual1px = std::stoul(f[6]);
      // "-" marks the absence of a mismatch.
      result.firstMismatch = f[7] == "-" ? "" : f[7];
    } else if (f[0] == "document" && f.size() >= 4) {
      // The key joins timeline and frame with a space. A missing fifth field maps the frame to an
      // empty list.
      result.document[f[2] + " " + f[3]] = f.size() >= 5 ? f[4] : "";
    } else if (f[0] == "classes" && f.size() >= 3) {
      result.firstClass = f[2] == "-" ? "" : f[2];
      for (size_t i = 3; i < f.size(); ++i) {
        // The split is at the last '=', so "text=3" adds 3 to classes["text"]. A kind seen twice
        // accumulates, and a field without '=' is skipped.
        const size_t eq = f[i].rfind('=');
        if (eq != std::string::npos) result.classes[f[i].substr(0, eq)] += std::stoul(f[i].substr(eq + 1));
      }
    } else if (f[0] == "ok" && f.size() >= 4) {
      result.scripts = std::stoul(f[2]);
      result.faultCount = std::stoul(f[3]);
      // Only an ok line with at least four fields marks the folder as finished.
      result.finished = true;
    } else {
      // An unknown kind, or a known kind with too few fields, lands here and overwrites the error.
      error = "fla_check.js printed " + line;
    }
  }
  return results;
}

std::set<std::string> LibraryCharacters(const CInputScript& doc) {
  std::set<std::string> names;
  // Id 0 stands for the main timeline, whose stream sound is named soundstream0.
  if (!StreamSoundExtension(doc, 0).empty()) names.insert("soundstream0");
  // The dictionary is indexed by character id, so the loop starts at 1 and skips empty slots.
  for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
    const TagRecord* record = doc.m_vecDictionary[id];
    if (!record) continue;
    switch (record->Code()) {
      case TagDefineSprite:
        // A sprite has its own timeline and may carry a stream sound. It then falls through to be
        // named as a character too.
        if (!StreamSoundExtension(doc, id).empty()) names.insert("soundstream" + std::to_string(id));
        [[fallthrough]];
      case TagDefineShape:
      case TagDefineShape2:
      case TagDefineShape3:
      case TagDefineShape4:
      case TagDefineMorphShape:
      case TagDefineMorphShape2:
      case TagDefineSound:
      case TagDefineVideoStream:
      case TagDefineText:
      case TagDefineText2:
      case TagDefineButton:
      case TagDefineButton2: {
        std::string name;
        CharacterItemName(doc, id, name);
        // An unnamed character falls back to "character N", for example "character 7".
        names.insert(name.empty() ? "character " + std::to_string(id) : name);
        break;
      }
      default:
        break;
    }
  }
  return names;
}

}  // namespace export_fixtures

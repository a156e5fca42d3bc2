/*
 * Writes each fuzz input to a file in a folder made once per process, loads that file as a movie,
 * and runs the AS1/2 and AS3 text generators over the loaded movie's scripts. ScratchPath gives
 * every file its place in that one folder. LoadMovieBytes writes the input first because the
 * loader reads only from the file.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <map>
#include <string>

#include "engine/actionscript/as1/script_file.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/document/items/items.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "tests/support/movie_builder.h"

namespace fuzz_support {

namespace {

const testing_support::CTempFolder& Folder() {
  // A function-local static is made on the first call and lives until the process ends, so every
  // scratch path shares one folder.
  static const testing_support::CTempFolder folder;
  return folder;
}

void Placements(const CTimelineModel* timeline) {
  if (!timeline) return;
  for (const DepthEvent& event : timeline->Events()) {
    const auto* place = dynamic_cast<const PlaceObject2Tag*>(event.m_pRecord);
    if (place && place->m_nHasClipActions) ClipEventsText(place->m_ClipActions);
  }
}

}  // namespace

const std::string& ScratchPath(const char* name) {
  static std::map<std::string, std::string> paths;
  // operator[] adds an empty entry for a new name, which is then filled once; map nodes never
  // move, so the returned reference stays valid. For example, "saved.swf" becomes the folder's
  // path plus "/saved.swf".
  std::string& path = paths[name];
  if (path.empty()) path = Folder().Path() + "/" + name;
  return path;
}

bool WriteMovieFile(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(ScratchPath("input.swf").c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  // fclose is checked too, because buffered bytes can still fail to reach the file when it closes.
  return std::fclose(file) == 0 && written;
}

std::unique_ptr<CInputScript> LoadMovieBytes(const uint8_t* data, size_t size) {
  if (!WriteMovieFile(data, size)) return nullptr;
  auto doc = std::make_unique<CInputScript>();
  doc->ResetScript(nullptr, ScratchPath("input.swf").c_str());
  if (doc->Load(OpenSwf) != LoadResult::Loaded) return nullptr;
  return doc;
}

void DecompileAs2(const CInputScript& doc) {
  ScriptText(doc, 0, 0);
  Placements(GetTimeline(doc, 0));
  // Dictionary ids start at 1, and empty slots are skipped.
  for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
    const TagRecord* entry = doc.m_vecDictionary[id];
    if (!entry) continue;
    if (entry->Code() == TagDefineSprite) {
      ScriptText(doc, id, 0);
      ScriptText(doc, id, kClassScript);
      Placements(GetSpriteTimeline(doc, *entry));
    } else if (entry->Code() == TagDefineButton || entry->Code() == TagDefineButton2) {
      ScriptText(doc, id, 0);
    }
  }
}

void DecompileAs3(const CInputScript& doc) {
  for (const auto& script : doc.m_Items.m_vecScripts) {
    // Only scripts of owner type 13 that carry both an ABC model and an action record are turned
    // into text.
    if (script->m_nOwnerType != 13 || !script->m_pAbcModel || !script->m_pActionRecord) continue;
    As3ScriptText(*script->m_pAbcModel, *static_cast<const AbcTrait*>(script->m_pActionRecord));
  }
}

}  // namespace fuzz_support

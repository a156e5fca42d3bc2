// Every ActionScript 1/2 script of a loaded movie, as its script files hold it, and the action bytes they come
// from. Header only: the benchmark uses it too.
#pragma once

#include <string>
#include <vector>

#include "engine/actionscript/as1/script_file.h"
#include "engine/document/document.h"
#include "engine/document/records/actions.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codes.h"

namespace as_test {

struct MovieScript {
  std::string name;
  std::string text;
};

inline void AddPlacements(const TagTable& tags, const std::string& owner, std::vector<MovieScript>& out) {
  for (const TagPtr& tag : tags) {
    const auto* place = dynamic_cast<const PlaceObject2Tag*>(tag.get());
    if (place && place->m_nHasClipActions) {
      out.push_back({owner + " placement depth " + std::to_string(place->m_nDepth), ClipEventsText(place->m_ClipActions)});
    }
  }
}

// The timeline, every sprite and button, and every placement with clip actions.
inline std::vector<MovieScript> AllAs2Scripts(const CInputScript& doc) {
  std::vector<MovieScript> out;
  out.push_back({"timeline 0", ScriptText(doc, 0, 0)});
  AddPlacements(doc.m_vecTags, "timeline 0", out);
  for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
    const TagRecord* entry = doc.m_vecDictionary[id];
    if (!entry) continue;
    if (entry->Code() == TagDefineSprite) {
      out.push_back({"sprite " + std::to_string(id), ScriptText(doc, id, 0)});
      if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(entry))
        AddPlacements(sprite->m_vecTags, "sprite " + std::to_string(id), out);
    } else if (entry->Code() == TagDefineButton || entry->Code() == TagDefineButton2) {
      out.push_back({"button " + std::to_string(id), ScriptText(doc, id, 0)});
    }
  }
  return out;
}

inline size_t ListBytes(const ActionList& list) {
  size_t n = 1;
  for (const ActionRecord& record : list.m_vecActions) n += record.m_nActionCode >= 0x80 ? 3 + record.m_vecData.size() : 1;
  return n;
}

inline size_t TimelineActionBytes(const TagTable& tags) {
  size_t n = 0;
  for (const TagPtr& tag : tags) {
    if (const auto* action = dynamic_cast<const DoActionTag*>(tag.get())) n += ListBytes(action->m_Actions);
    if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(tag.get())) {
      for (const ClipActionRecord& record : place->m_ClipActions.m_vecRecords) n += ListBytes(record.m_Actions);
    }
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) n += TimelineActionBytes(sprite->m_vecTags);
    if (const auto* button = dynamic_cast<const DefineButtonTag*>(tag.get())) n += ListBytes(button->m_Actions);
    if (const auto* button = dynamic_cast<const DefineButton2Tag*>(tag.get())) {
      for (const ButtonCondAction& condition : button->m_vecConditions) n += ListBytes(condition.m_Actions);
    }
  }
  return n;
}

// The bytes of every action list of the movie.
inline size_t ActionBytes(const CInputScript& doc) { return TimelineActionBytes(doc.m_vecTags); }

}  // namespace as_test

// Every ActionScript 1/2 script of a loaded movie, as its script files hold it, and the action bytes they come
// from. Header only: the benchmark uses it too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/actionscript/as1/action_decode.h"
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

// Calls visit with every action list of a timeline: frame actions, clip actions, and those of the sprites and
// buttons defined there.
template <typename Visit>
void ForEachActionList(const TagTable& tags, Visit&& visit) {
  for (const TagPtr& tag : tags) {
    if (const auto* action = dynamic_cast<const DoActionTag*>(tag.get())) visit(action->m_Actions);
    if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(tag.get())) {
      for (const ClipActionRecord& record : place->m_ClipActions.m_vecRecords) visit(record.m_Actions);
    }
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) ForEachActionList(sprite->m_vecTags, visit);
    if (const auto* button = dynamic_cast<const DefineButtonTag*>(tag.get())) visit(button->m_Actions);
    if (const auto* button = dynamic_cast<const DefineButton2Tag*>(tag.get())) {
      for (const ButtonCondAction& condition : button->m_vecConditions) visit(condition.m_Actions);
    }
  }
}

inline size_t TimelineActionBytes(const TagTable& tags) {
  size_t n = 0;
  ForEachActionList(tags, [&](const ActionList& list) { n += ListBytes(list); });
  return n;
}

// The bytes of every action list of the movie.
inline size_t ActionBytes(const CInputScript& doc) { return TimelineActionBytes(doc.m_vecTags); }


// The Ifs of the movie that branch over nothing: the empty blocks of its source.
inline size_t EmptyBranches(const CInputScript& doc) {
  size_t n = 0;
  ForEachActionList(doc.m_vecTags, [&](const ActionList& list) {
    const CActionProgram program = DecodeActionList(list);
    for (size_t i = 0; i < program.m_vecActions.size(); ++i) {
      const CAction& action = program.m_vecActions[i];
      // an If over nothing, or over a Jump alone (an empty block before an else if)
      const bool overJump = i + 1 < program.m_vecActions.size() && program.m_vecActions[i + 1].m_nCode == 0x99;
      if (action.m_nCode == 0x9D && (action.m_nTarget == static_cast<int32_t>(i + 1) || overJump)) ++n;
    }
  });
  return n;
}

// The if blocks of a decompiled text with nothing inside: "if(...)", "{", blank lines, "} // end if".
inline size_t EmptyIfBlocks(const std::string& text) {
  size_t n = 0;
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  auto trimmed = [](std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
  };
  for (size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string_view head = trimmed(lines[k]);
    if (head.substr(0, 3) != "if(" || trimmed(lines[k + 1]) != "{") continue;
    size_t e = k + 2;
    while (e < lines.size() && trimmed(lines[e]).empty()) ++e;
    if (e < lines.size() && trimmed(lines[e]) == "} // end if") ++n;
  }
  return n;
}

}  // namespace as_test

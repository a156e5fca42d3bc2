// swfprobe as2: the ActionScript 1/2 text of every timeline, button and placement of a movie, as their script
// files hold it. Each script starts with a line "=== KIND ID" (and the depth and frame of a placement).
#include <cstdio>
#include <string>

#include "engine/actionscript/as1/script_file.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "tools/swfprobe/probe.h"

namespace {

void PrintScript(const std::string& heading, const std::string& text) {
  if (text.empty()) return;
  std::printf("=== %s\n", heading.c_str());
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.back() != '\n') std::printf("\n");
}

// Every placement with clip actions on a timeline, as the single-placement script holds it.
void PrintPlacements(const CTimelineModel& timeline) {
  for (const DepthEvent& event : timeline.Events()) {
    const auto* place = dynamic_cast<const PlaceObject2Tag*>(event.m_pRecord);
    if (!place || !place->m_nHasClipActions) continue;
    PrintScript("placement " + std::to_string(timeline.Id()) + " depth " + std::to_string(place->m_nDepth) +
                    " frame " + std::to_string(event.m_nFrame + 1),
                ClipEventsText(place->m_ClipActions));
  }
}

}  // namespace

int CmdAs2(const ProbeArgs& args) {
  auto doc = LoadMovie(args);
  if (!doc) return 1;
  PrintScript("timeline 0", ScriptText(*doc, 0, 0));
  PrintPlacements(*GetTimeline(*doc, 0));
  for (uint32_t id = 1; id < doc->m_vecDictionary.size(); ++id) {
    const TagRecord* entry = doc->m_vecDictionary[id];
    if (!entry) continue;
    if (entry->Code() == TagDefineSprite) {
      PrintScript("sprite " + std::to_string(id), ScriptText(*doc, id, 0));
      if (const CTimelineModel* timeline = GetSpriteTimeline(*doc, *entry)) PrintPlacements(*timeline);
    } else if (entry->Code() == TagDefineButton || entry->Code() == TagDefineButton2) {
      PrintScript("button " + std::to_string(id), ScriptText(*doc, id, 0));
    }
  }
  return 0;
}

// swfprobe as2: the ActionScript 1/2 text of every timeline, button and placement of a movie, as their script
// files hold it. Each script starts with a line "=== KIND ID" (and the depth and frame of a placement).
#include <cstdio>
#include <optional>
#include <string>

#include "engine/actionscript/as1/script_file.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/actionscript/print/text_forms.h"
#include "tools/swfprobe/probe.h"

namespace {

bool g_bFailed = false;

void PrintScript(const std::string& heading, const std::string& text, EngineFailure failure) {
  if (!ReportFailure("decompiling " + heading, failure)) g_bFailed = true;
  if (text.empty()) return;
  std::printf("=== %s\n", heading.c_str());
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.back() != '\n') std::printf("\n");
}

void PrintScriptOf(const CInputScript& doc, const std::string& heading, uint32_t index) {
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = ScriptText(doc, index, 0, &failure);
  PrintScript(heading, text, failure);
}

// Every placement with clip actions on a timeline, as the single-placement script holds it.
void PrintPlacements(const CTimelineModel& timeline) {
  for (const DepthEvent& event : timeline.Events()) {
    const auto* place = dynamic_cast<const PlaceObject2Tag*>(event.m_pRecord);
    if (!place || !place->m_nHasClipActions) continue;
    EngineFailure failure = EngineFailure::kNone;
    const std::string text = ClipEventsText(place->m_ClipActions, &failure);
    PrintScript("placement " + std::to_string(timeline.Id()) + " depth " + std::to_string(place->m_nDepth) +
                    " frame " + std::to_string(event.m_nFrame + 1),
                text, failure);
  }
}

}  // namespace

int CmdAs2(const ProbeArgs& args) {
  std::optional<flow::CRawForms> raw;
  if (args.raw) raw.emplace();
  auto doc = LoadMovie(args);
  if (!doc) return 1;
  PrintScriptOf(*doc, "timeline 0", 0);
  PrintPlacements(*GetTimeline(*doc, 0));
  for (uint32_t id = 1; id < doc->m_vecDictionary.size(); ++id) {
    const TagRecord* entry = doc->m_vecDictionary[id];
    if (!entry) continue;
    if (entry->Code() == TagDefineSprite) {
      PrintScriptOf(*doc, "sprite " + std::to_string(id), id);
      if (const CTimelineModel* timeline = GetSpriteTimeline(*doc, *entry)) PrintPlacements(*timeline);
    } else if (entry->Code() == TagDefineButton || entry->Code() == TagDefineButton2) {
      PrintScriptOf(*doc, "button " + std::to_string(id), id);
    }
  }
  return g_bFailed ? 1 : 0;
}

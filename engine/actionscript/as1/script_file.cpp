#include "engine/actionscript/as1/script_file.h"

#include <span>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/print/text_budget.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/actions.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "platform/sys/file_io.h"

namespace {

// Event flags that belong to the pointer and the keyboard: a clip writes them as on(...) like a button.
bool ButtonStyleOnly(const ClipEventFlags& f) {
  // Any flag listed here forces onClipEvent. A record holding only pointer-style flags such as
  // press, release, rollOver, dragOut or keyPress is written as on(...). A record with no flags
  // set at all also returns true here.
  const bool clip = f.m_bKeyUp || f.m_bKeyDown || f.m_bMouseUp || f.m_bMouseDown || f.m_bMouseMove || f.m_bUnload ||
                    f.m_bEnterFrame || f.m_bLoad || f.m_bInitialize || f.m_bData || f.m_bConstruct;
  return !clip;
}

void AppendClipRecord(std::string& out, const ClipActionRecord& record, CTextBudget& budget) {
  const std::string names = ClipEventNames(record.m_Events, record.m_nKeyCode);
  out += ButtonStyleOnly(record.m_Events) ? "\non(" : "\nonClipEvent(";
  out += names;
  out += ")\n{\n";
  // The body is indented one level inside the braces, and it draws on the same budget as every
  // other block of this script.
  out += DecompileActions(record.m_Actions, 1, &budget);
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += "}\n";
}

void AppendClipEvents(std::string& out, const ClipActions& actions, CTextBudget& budget) {
  for (const ClipActionRecord& record : actions.m_vecRecords) AppendClipRecord(out, record, budget);
}

void AppendFrameScript(std::string& out, const DoActionTag& tag, unsigned frame, CTextBudget& budget) {
  // Frame numbers in the comment count from 1. Any code other than TagDoAction is labelled
  // DOINITACTION.
  out += "\n// frame " + std::to_string(frame) + (tag.Code() == TagDoAction ? " (DOACTION)\n" : " (DOINITACTION)\n");
  out += DecompileActions(tag.m_Actions, 0, &budget);
  if (!out.empty() && out.back() != '\n') out += '\n';
}

// The walk over a timeline, frame by frame. `index` is the class-script sprite. Its scripts share one budget.
std::string TimelineText(const CTimelineModel& timeline, uint32_t index, int type) {
  std::string out;
  // One budget serves every frame script and clip block of the timeline, not one budget per block.
  CTextBudget budget;
  for (const FrameSpan& frame : timeline.Frames()) {
    for (const TagPtr& tag : timeline.TagsOf(frame.m_nIndex)) {
      const uint16_t code = tag->Code();
      if (code == TagDoAction || code == TagDoInitAction) {
        const auto* action = dynamic_cast<const DoActionTag*>(tag.get());
        // A tag with a matching code that is not a DoActionTag object is skipped.
        if (!action) continue;
        // In the class-script form, only tags whose m_nSpriteID equals index are written; with
        // index 0 these are the tags whose sprite id is 0.
        if (type == kClassScript && action->m_nSpriteID != index) continue;
        AppendFrameScript(out, *action, frame.m_nIndex + 1, budget);
        // A sprite's class script is only its first matching tag: the walk ends here, so later
        // matches and all clip actions are left out. With index 0 the walk continues.
        if (type == kClassScript && index != 0) return out;
        continue;
      }
      if (code == TagPlaceObject2 || code == TagPlaceObject3) {
        const auto* place = dynamic_cast<const PlaceObject2Tag*>(tag.get());
        // Only placements flagged as carrying clip actions add text.
        if (!place || !place->m_nHasClipActions) continue;
        // The class-script form of a sprite leaves out placement clip actions.
        if (type == kClassScript && index != 0) continue;
        AppendClipEvents(out, place->m_ClipActions, budget);
      }
    }
  }
  return out;
}

int WriteText(CInputScript& doc, const std::string& text, const char* mode) {
  // Every export writes to the one name built from "script", 0 and "txt". An empty path is
  // reported as an I/O error before anything is written.
  const std::string path = doc.MakeOutputFileName("script", 0, "txt");
  if (path.empty()) return kScriptIoError;
  // The append modes ("a", "a+") add to the file the export began; the others write it anew.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // A null mode, or any mode not starting with 'a', takes the rewrite branch. The append call
  // reports success as 1.
  const bool written =
      mode && mode[0] == 'a' ? sys::AppendExportFile(path, bytes) == 1 : sys::WriteExportFile(path, bytes);
  if (!written) return kScriptIoError;
  // The path is recorded only after a successful write.
  doc.m_strLastOutputFile = path;
  return kScriptWritten;
}

}  // namespace

std::string KeyName(uint8_t code) {
  // Codes in the table have names; for example, 13 gives "enter" and 32 gives "spacebar".
  switch (code) {
    case 1: return "leftarrow";
    case 2: return "rightarrow";
    case 3: return "home";
    case 4: return "end";
    case 5: return "insert";
    case 6: return "delete";
    case 8: return "backspace";
    case 13: return "enter";
    case 14: return "uparrow";
    case 15: return "downarrow";
    case 16: return "pageup";
    case 17: return "pagedown";
    case 18: return "tab";
    case 19: return "escape";
    case 32: return "spacebar";
    default: break;
  }
  // other codes are the character itself; control characters and quotes are escaped
  const std::string quoted = QuoteString(std::string(1, static_cast<char>(code)));
  // This drops the first and last character of the quoted form, its surrounding quotes, and keeps
  // the escaped character. For example, code 65 gives A.
  return quoted.substr(1, quoted.size() - 2);
}

std::string ClipEventNames(const ClipEventFlags& f, uint8_t keyCode) {
  // The table of member pointers fixes the output order, which differs from the order of the flag
  // bits.
  struct Name { uint8_t ClipEventFlags::*flag; const char* name; };
  static const Name kNames[] = {
      {&ClipEventFlags::m_bKeyUp, "keyUp"},
      {&ClipEventFlags::m_bKeyDown, "keyDown"},
      {&ClipEventFlags::m_bMouseUp, "mouseUp"},
      {&ClipEventFlags::m_bMouseDown, "mouseDown"},
      {&ClipEventFlags::m_bMouseMove, "mouseMove"},
      {&ClipEventFlags::m_bUnload, "unload"},
      {&ClipEventFlags::m_bEnterFrame, "enterFrame"},
      {&ClipEventFlags::m_bLoad, "load"},
      {&ClipEventFlags::m_bDragOver, "dragOver"},
      {&ClipEventFlags::m_bRollOut, "rollOut"},
      {&ClipEventFlags::m_bRollOver, "rollOver"},
      {&ClipEventFlags::m_bReleaseOutside, "releaseOutside"},
      {&ClipEventFlags::m_bRelease, "release"},
      {&ClipEventFlags::m_bPress, "press"},
      {&ClipEventFlags::m_bInitialize, "initialize"},
      {&ClipEventFlags::m_bData, "data"},
      {&ClipEventFlags::m_bConstruct, "construct"},
      {&ClipEventFlags::m_bKeyPress, "keyPress"},
      {&ClipEventFlags::m_bDragOut, "dragOut"},
  };
  std::string out;
  for (const Name& name : kNames) {
    if (!(f.*name.flag)) continue;
    // Names are joined by commas with no spaces and follow table order. For example, a record with
    // load and enterFrame set gives "enterFrame,load".
    if (!out.empty()) out += ',';
    out += name.name;
    // The key follows keyPress in quotes; for example, key code 13 gives keyPress "enter".
    if (name.flag == &ClipEventFlags::m_bKeyPress) out += " \"" + KeyName(keyCode) + "\"";
  }
  return out;
}

std::string ButtonConditionWords(const ButtonCondAction& c) {
  std::string out;
  auto word = [&](bool on, const std::string& text) {
    if (!on) return;
    if (!out.empty()) out += ',';
    out += text;
  };
  word(c.m_bOverDownToOverUp, "release");
  word(c.m_bOutDownToIdle, "releaseOutside");
  word(c.m_bOverUpToOverDown, "press");
  // Two transitions map to one word, so dragOver is written once even when both are set; dragOut
  // below works the same way.
  word(c.m_bIdleToOverDown || c.m_bOutDownToOverDown, "dragOver");
  word(c.m_bOverDownToOutDown || c.m_bOverDownToIdle, "dragOut");
  word(c.m_bIdleToOverUp, "rollOver");
  word(c.m_bOverUpToIdle, "rollOut");
  // A key code of 0 means there is no key condition. Code 18 gives keyPress "tab".
  word(c.m_nKeyCode != 0, "keyPress \"" + KeyName(c.m_nKeyCode) + "\"");
  return out;
}

std::string ClipEventsText(const ClipActions& actions, EngineFailure* failure) {
  return GuardedText(
      [&] {
        std::string out;
        // Each call gets a fresh budget.
        CTextBudget budget;
        AppendClipEvents(out, actions, budget);
        return out;
      },
      failure);
}

namespace {

std::string MakeScriptText(const CInputScript& doc, uint32_t index, int type) {
  // A class script's DoInitAction tags sit in the main timeline carrying their sprite id, which
  // TimelineText filters on; for that reason index 0 and the class-script form both walk the main
  // timeline.
  if (index == 0 || type == kClassScript) {
    // The main timeline's script is also the clip actions of its placements, with no DoAction among its tags.
    if (index != 0 && !HasScripts(doc, 0)) return {};
    const CTimelineModel* main = GetTimeline(doc, 0);
    // A document without a main timeline gives empty text.
    return main ? TimelineText(*main, index, type) : std::string();
  }
  if (const auto* sprite = FindCharacter<DefineSpriteTag>(doc, index)) {
    if (!HasScripts(doc, index)) return {};
    return TimelineText(*GetSpriteTimeline(doc, *sprite), index, type);
  }
  if (const auto* button = FindCharacter<DefineButtonTag>(doc, index)) {
    // A DefineButton has one action list. It is written bare at indent 0, with no on() wrapper and
    // no budget.
    if (button->m_Actions.m_vecActions.empty()) return {};
    return DecompileActions(button->m_Actions, 0);
  }
  if (const auto* button = FindCharacter<DefineButton2Tag>(doc, index)) {
    // A DefineButton2 gives one on block per condition, and all of them share one budget.
    if (button->m_vecConditions.empty()) return {};
    std::string out;
    CTextBudget budget;
    for (const ButtonCondAction& condition : button->m_vecConditions) {
      out += "\non(" + ButtonConditionWords(condition) + ")\n{\n";
      out += DecompileActions(condition.m_Actions, 1, &budget);
      if (out.back() != '\n') out += '\n';
      out += "}\n";
    }
    return out;
  }
  return {};
}

}  // namespace

std::string ScriptText(const CInputScript& doc, uint32_t index, int type, EngineFailure* failure) {
  return GuardedText([&] { return MakeScriptText(doc, index, type); }, failure);
}

int ExportActions(CInputScript& doc, uint32_t index, int type, const char* mode) {
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = ScriptText(doc, index, type, &failure);
  // A failed build is reported before any file is opened, and it is kept apart from an empty text
  // that was built successfully (kScriptNothing).
  if (failure != EngineFailure::kNone) return kScriptNoText;
  if (text.empty()) return kScriptNothing;
  // Only the main-timeline walk and the class-script walk honour the caller's mode. For a sprite
  // or button index, an "a" mode still rewrites the file.
  return WriteText(doc, text, index == 0 || type == kClassScript ? mode : "w+");
}

int ExportActionsToFile(CInputScript& doc, uint32_t index, int type) { return ExportActions(doc, index, type, "w+"); }

// Type 0 selects the plain form: every script of the timeline, not the class script.
int ExportActionsOf(CInputScript& doc, uint32_t index) { return ExportActionsToFile(doc, index, 0); }

int WriteClipEvents(CInputScript& doc, const ClipActions* actions) {
  // A null block returns without touching any file.
  if (!actions) return kScriptNothing;
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = ClipEventsText(*actions, &failure);
  if (failure != EngineFailure::kNone) return kScriptNoText;
  // There is no empty-text check here, so a block with no records still writes a file.
  return WriteText(doc, text, "w");
}

int WriteActionList(CInputScript& doc, const ActionList* list) {
  if (!list) return kScriptNothing;
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = GuardedText([&] { return DecompileActions(*list, 0); }, &failure);
  if (failure != EngineFailure::kNone) return kScriptNoText;
  return WriteText(doc, text, "w+");
}

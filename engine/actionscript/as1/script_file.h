// The ActionScript 1/2 text of a whole timeline, a button or one placement, laid out as its script file holds
// it: a frame comment above every DoAction and DoInitAction, onClipEvent / on blocks for the clip actions of
// placed clips and on blocks for button conditions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document/engine_failure.h"

class CInputScript;
struct ActionList;
struct ClipActions;
struct ClipEventFlags;
struct ButtonCondAction;

// The class-script form: only the DoInitAction of the given sprite.
inline constexpr int kClassScript = 10;

// What a writer did.
enum ScriptWriteResult : int {
  kScriptNoText = -2,   // the text could not be made (memory ran out); no file is touched
  kScriptIoError = -1,  // the output file could not be opened or written
  kScriptNothing = 0,   // nothing to write (no such character, no scripts); no file is touched
  kScriptWritten = 1,
};

// The text ExportActions writes for a timeline (0 or a sprite id) or a button; empty when there is nothing
// to write. `type` kClassScript selects the class-script form. Empty too when the text could not be made, and
// then `failure` (when given) says why.
std::string ScriptText(const CInputScript& doc, uint32_t index, int type, EngineFailure* failure = nullptr);
// The "onClipEvent" / "on" blocks of one placement's clip actions; "" and `failure` as ScriptText.
std::string ClipEventsText(const ClipActions& actions, EngineFailure* failure = nullptr);
// The event names of a clip-action record, joined by ",".
std::string ClipEventNames(const ClipEventFlags& flags, uint8_t keyCode);
// The condition words of a button condition, joined by ",".
std::string ButtonConditionWords(const ButtonCondAction& condition);
// The name a key code has in a keyPress condition.
std::string KeyName(uint8_t code);

// Writers to the document's output path (SetOutputPath). mode is the fopen mode of the main-timeline walk;
// sprite and button files are always opened "w+".
int ExportActions(CInputScript& doc, uint32_t index, int type, const char* mode);
int ExportActionsToFile(CInputScript& doc, uint32_t index, int type);
int ExportActionsOf(CInputScript& doc, uint32_t index);
int WriteClipEvents(CInputScript& doc, const ClipActions* actions);
int WriteActionList(CInputScript& doc, const ActionList* list);

// Timelines built as the frame records their writer is handed, for the tests of CTimeline; and the checker of
// the scripts it writes (acorn through tests/export/jsfl_check.js).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/records/control_tags.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/sound_info.h"
#include "engine/export/timeline_records.h"
#include "engine/export/timeline_writer.h"

namespace testing_support {

// Frames with their placements, labels, actions and sounds, and the removals of one timeline. The records the
// copies point at (labels, sound information, edit texts, filters) live in the object too.
class CFrameSet {
 public:
  explicit CFrameSet(size_t frames);

  // A new symbol: character `id` named "<item><id>" at a depth, with bounds in pixels and a translation in
  // twips (HasCharacter, HasMatrix).
  PlacementCopy& Place(size_t frame, uint16_t depth, uint16_t id, const char* item = "shape",
                       const CharacterBounds& bounds = {}, int32_t tx = 0, int32_t ty = 0);
  // A move of what stands at the depth (Move, HasMatrix with the translation).
  PlacementCopy& Move(size_t frame, uint16_t depth, int32_t tx = 0, int32_t ty = 0);
  // An edit text "text<id>" placed at a depth, with the field's record to fill.
  PlacementCopy& PlaceText(size_t frame, uint16_t depth, uint16_t id, DefineEditTextTag** field);
  FrameLabelTag& Label(size_t frame, const std::string& text, uint8_t anchor = 0);
  void Action(size_t frame, const std::string& text);
  SoundCopy& Sound(size_t frame, uint16_t id, bool stream = false);
  SoundInfo& NewSoundInfo();
  FilterList& NewFilters();
  RemovalCopy& Remove(size_t frame, uint16_t depth, uint16_t id = 0);

  std::vector<std::unique_ptr<TimelineFrame>>& Frames() { return m_vecFrames; }
  std::vector<std::unique_ptr<RemovalCopy>>& Removals() { return m_vecRemovals; }

 private:
  std::vector<std::unique_ptr<TimelineFrame>> m_vecFrames;
  std::vector<std::unique_ptr<RemovalCopy>> m_vecRemovals;
  std::deque<FrameLabelTag> m_Labels;
  std::deque<SoundInfo> m_SoundInfos;
  std::deque<DefineEditTextTag> m_EditTexts;
  std::deque<FilterList> m_Filters;
};

// The script of a timeline (0 the stage, else a sprite id) through a fresh writer: its code, script lines
// (without their CR LF), the failure text, the notes and the progress posted.
struct WrittenTimeline {
  int code = -1;
  std::string script;
  std::vector<std::string> lines;
  std::string failure;
  std::vector<std::string> notes;  // what the writer left out or merged
  std::vector<uint32_t> progress;
};
WrittenTimeline WriteTimeline(CFrameSet& frames, int type = 0);
WrittenTimeline WriteTimeline(CTimeline& writer, CFrameSet& frames, int type);

// The lines of a script whose statements end with CR LF or LF (an unterminated rest becomes a last line).
std::vector<std::string> ScriptLines(const std::string& script);
// How often a line occurs, and whether `expected` occurs in `lines` in this order (other lines between).
size_t CountLine(const std::vector<std::string>& lines, const std::string& line);
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

// What the acorn checker said about a set of scripts.
struct JsflCheck {
  int status = -1;
  std::string err;
  std::vector<std::string> problems;  // error, nonascii and free lines
  size_t parsed = 0;                  // ok lines
  struct Text {
    std::string file, layer, frame, target, property;
    std::u16string value;
  };
  std::vector<Text> texts;
};
// Runs the checker over the files (NODE must have /usr/share/nodejs/acorn, Debian's node-acorn).
JsflCheck CheckJsfl(const std::vector<std::string>& files);
// A script that follows a library script's header, as a sprite's timeline does in a part file.
std::string WithLibraryHeader(const std::string& script);

}  // namespace testing_support

/*
 * Builds in memory the frame records and removals that CTimeline is handed, passes them to a
 * writer, and splits the script it writes into lines for assertions; it also runs the acorn
 * checker over written script files. CFrameSet owns every record. Placements and sounds sit in
 * unique_ptrs inside their frame, while labels, sound information, edit texts and filters sit in
 * deques, so the raw pointers the copies hold stay valid as more records are added. WriteTimeline
 * resets the writer with the set's frames and removals, runs PerformFrames and keeps only the
 * script text that run added.
 */
#include "tests/support/timeline_frames.h"

#include <algorithm>
#include <sstream>

#include "engine/export/jsfl_script.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace testing_support {

// Each frame records its zero-based index; Label stores its own one-based frame number separately.
CFrameSet::CFrameSet(size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    m_vecFrames.push_back(std::make_unique<TimelineFrame>());
    m_vecFrames.back()->m_nFrameIndex = static_cast<uint32_t>(i);
  }
}

PlacementCopy& CFrameSet::Place(size_t frame, uint16_t depth, uint16_t id, const char* item,
                                const CharacterBounds& bounds, int32_t tx, int32_t ty) {
  auto placement = std::make_unique<PlacementCopy>();
  // Both flags are set, so the placement carries a character and a translation; the name joins
  // item and id, e.g. "shape" and 12 give "shape12".
  placement->m_bHasCharacter = placement->m_bHasMatrix = 1;
  placement->m_nDepth = depth;
  placement->m_nCharacterID = id;
  placement->m_Matrix.m_nTranslateX = tx;
  placement->m_Matrix.m_nTranslateY = ty;
  placement->m_Bounds = bounds;
  placement->m_strCharacterName = std::string(item) + std::to_string(id);
  // at() throws std::out_of_range when `frame` is not below the count given to the constructor.
  TimelineFrame& target = *m_vecFrames.at(frame);
  target.m_bHasPlacements = 1;
  target.m_vecPlacements.push_back(std::move(placement));
  // The returned reference survives later pushes because the vector holds unique_ptrs, so only the
  // pointers move.
  return *target.m_vecPlacements.back();
}

PlacementCopy& CFrameSet::Move(size_t frame, uint16_t depth, int32_t tx, int32_t ty) {
  // A move carries no character id or name, only the depth and the new translation.
  auto placement = std::make_unique<PlacementCopy>();
  placement->m_bMove = placement->m_bHasMatrix = 1;
  placement->m_nDepth = depth;
  placement->m_Matrix.m_nTranslateX = tx;
  placement->m_Matrix.m_nTranslateY = ty;
  TimelineFrame& target = *m_vecFrames.at(frame);
  target.m_bHasPlacements = 1;
  target.m_vecPlacements.push_back(std::move(placement));
  return *target.m_vecPlacements.back();
}

PlacementCopy& CFrameSet::PlaceText(size_t frame, uint16_t depth, uint16_t id, DefineEditTextTag** field) {
  PlacementCopy& placement = Place(frame, depth, id, "text");
  // Place set HasMatrix; clearing it leaves the edit text without a translation.
  placement.m_bHasMatrix = 0;
  placement.m_bIsEditText = 1;
  // emplace_back on a deque keeps earlier elements in place, so both the EditTextInfo pointer and
  // `*field` stay valid as more texts are added; `field` must not be null.
  m_EditTexts.emplace_back();
  placement.m_pEditText = std::make_unique<EditTextInfo>();
  placement.m_pEditText->m_pEditText = &m_EditTexts.back();
  *field = &m_EditTexts.back();
  return placement;
}

FrameLabelTag& CFrameSet::Label(size_t frame, const std::string& text, uint8_t anchor) {
  m_Labels.emplace_back();
  FrameLabelTag& label = m_Labels.back();
  label.m_strName = text;
  // Frame numbers in labels are one-based: frame 0 gives 1.
  label.m_nFrame = static_cast<uint16_t>(frame + 1);
  label.m_nNamedAnchor = anchor;
  TimelineFrame& target = *m_vecFrames.at(frame);
  target.m_bHasLabel = 1;
  target.m_vecLabels.push_back(&label);
  return label;
}

void CFrameSet::Action(size_t frame, const std::string& text) {
  TimelineFrame& target = *m_vecFrames.at(frame);
  target.m_bHasAction = 1;
  // A second call on the same frame replaces the earlier text instead of adding to it.
  target.m_strAction = text;
}

SoundCopy& CFrameSet::Sound(size_t frame, uint16_t id, bool stream) {
  auto sound = std::make_unique<SoundCopy>();
  sound->m_nSoundID = id;
  // A stream sound 7 is named "soundstream7" and is not an event; an event sound 7 is "sound7".
  sound->m_strName = (stream ? "soundstream" : "sound") + std::to_string(id);
  sound->m_bEvent = stream ? 0 : 1;
  TimelineFrame& target = *m_vecFrames.at(frame);
  target.m_bHasSounds = 1;
  target.m_vecSounds.push_back(std::move(sound));
  return *target.m_vecSounds.back();
}

// These records are only stored here; the caller links them to the copies that use them.
SoundInfo& CFrameSet::NewSoundInfo() { return m_SoundInfos.emplace_back(); }

FilterList& CFrameSet::NewFilters() { return m_Filters.emplace_back(); }

RemovalCopy& CFrameSet::Remove(size_t frame, uint16_t depth, uint16_t id) {
  auto removal = std::make_unique<RemovalCopy>();
  removal->m_nCharacterID = id;
  removal->m_nDepth = depth;
  // Removals go into their own list with a zero-based frame, not into the frame's records.
  removal->m_nFrame = static_cast<uint32_t>(frame);
  m_vecRemovals.push_back(std::move(removal));
  return *m_vecRemovals.back();
}

WrittenTimeline WriteTimeline(CFrameSet& frames, int type) {
  CTimeline writer;
  return WriteTimeline(writer, frames, type);
}

WrittenTimeline WriteTimeline(CTimeline& writer, CFrameSet& frames, int type) {
  WrittenTimeline out;
  // The sink captures `out` by reference, so it is cleared again before `out` is returned.
  writer.SetProgressSink([&out](uint32_t percent) { out.progress.push_back(percent); });
  writer.ResetAnalysisDeep(0);
  writer.ResetFrames(frames.Frames());
  writer.ResetRemoveObject(frames.Removals());
  writer.ResetType(type);
  const size_t before = writer.Script().size();  // the script of an earlier timeline stays until a flush
  out.code = writer.PerformFrames();
  // Only the text this run appended is kept, so a reused writer does not repeat earlier timelines.
  out.script = writer.Script().substr(before);
  out.lines = ScriptLines(out.script);
  out.failure = writer.FailureText();
  out.notes = writer.Notes();
  writer.SetProgressSink(nullptr);
  return out;
}

std::vector<std::string> ScriptLines(const std::string& script) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < script.size()) {
    // find gives npos when no LF follows; clamping to the size makes an unterminated rest the last
    // line.
    const size_t end = std::min(script.find('\n', start), script.size());
    // One CR before the LF is dropped: "a\r\nb" gives "a" and "b"; "a\n\nb" keeps an empty middle
    // line, and a final LF adds no empty line because the loop ends once start reaches the size.
    const size_t stop = end > start && script[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(script.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

size_t CountLine(const std::vector<std::string>& lines, const std::string& line) {
  size_t count = 0;
  // Each exact match adds one through the bool's conversion.
  for (const std::string& l : lines) count += l == line;
  return count;
}

bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t next = 0;
  for (const std::string& line : lines) {
    // Greedy: each expected line takes the first later match, so lines a, b, a satisfy expected a,
    // a; an empty `expected` always holds.
    if (next < expected.size() && line == expected[next]) ++next;
  }
  return next == expected.size();
}

JsflCheck CheckJsfl(const std::vector<std::string>& files) {
  JsflCheck check;
  CTempFolder folder;
  std::string list;
  for (const std::string& file : files) list += file + "\n";
  const std::string listPath = folder.Write("files.txt", Bytes(list.begin(), list.end()));
  const std::string here = __FILE__;
  // The checker script is found next to this source file, cutting its path at the last
  // "/support/".
  const std::string checker = here.substr(0, here.rfind("/support/")) + "/export/jsfl_check.js";
  const ToolResult run = RunTool("node " + Quoted(checker) + " " + Quoted(listPath));
  check.status = run.status;
  check.err = run.err;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    // fields always has at least one entry, since the rest after the last tab is always pushed.
    if (fields[0] == "ok") {
      ++check.parsed;
    } else if (fields[0] == "text" && fields.size() == 7) {
      JsflCheck::Text text{fields[1], fields[2], fields[3], fields[4], fields[5], {}};
      // The seventh field holds UTF-16 code units as four hex digits each: "00410042" gives u"AB";
      // a trailing group shorter than four digits is skipped.
      for (size_t i = 0; i + 4 <= fields[6].size(); i += 4) {
        text.value += static_cast<char16_t>(std::stoul(fields[6].substr(i, 4), nullptr, 16));
      }
      check.texts.push_back(std::move(text));
    } else {
      // Any other line, including a text line with another field count, is kept whole.
      check.problems.push_back(line);
    }
  }
  return check;
}

std::string WithLibraryHeader(const std::string& script) {
  CJsflScript header;
  header.BeginLibraryScript(kJsflScriptCapacity);
  return header.Text() + script;
}

}  // namespace testing_support

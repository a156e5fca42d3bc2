/*
 * Walks a timeline model once, span by span, and builds a CollectedTimeline from it. For each
 * span, CFrameCollector turns depth events into placement and removal copies and start sounds and
 * the first stream block into sound copies, and it gathers labels and DoAction texts; EndFrame
 * then moves what is pending into a TimelineFrame, but only for shown spans or spans within the
 * header's frame count. Character details are looked up once per ID and cached. A list of live
 * placements with a per-depth queue lets a removal drop the oldest live placement at its depth,
 * while removals keyed by depth and character wait for the frame of the next matching placement.
 * The free functions fill edit-text font details and put a sprite's init-action scripts before its
 * first collected frame's script.
 */
#include "engine/export/timeline_collect.h"

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <unordered_map>

#include "engine/document/catalogue.h"
#include "engine/document/character_lookup.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/character_facts.h"

namespace {

// The item kind that TakeCharacter treats as a button, reading the character's button actions for
// it.
constexpr int kButtonKind = 8;

// What every placement of one character shares; a character placed many times is looked up once.
struct CharacterDetails {
  // When set, every other field keeps its default: an imported character is not looked up further.
  bool m_bImported = false;
  // -1 until CharacterItemName has been asked.
  int m_nKind = -1;
  std::string m_strName;
  CharacterBounds m_Bounds;
  ItemBox m_Box;
  // Set once the button actions have been read, so an empty result is not read again for each
  // placement.
  bool m_bButtonActionsRead = false;
  std::string m_strButtonActions;
  std::unique_ptr<EditTextInfo> m_pEditText;  // a model for the copies of an edit text's placements
};

// Run moves its result out, so one collector gives one result.
class CFrameCollector {
 public:
  CFrameCollector(const CInputScript& doc, const CTimelineModel& timeline, CItemBoxes& boxes, uint32_t headerFrames)
      : m_doc(doc), m_timeline(timeline), m_boxes(boxes), m_nHeaderFrames(headerFrames) {}

  // Within a span the order is events, sounds, labels, actions, then the end of the frame; what is
  // pending for a span that is neither shown nor within headerFrames stays pending for a later
  // ended frame, or is dropped when Run returns.
  CollectedTimeline Run() {
    for (const FrameSpan& frame : m_timeline.Frames()) {
      for (uint32_t event : frame.m_vecEvents) TakeEvent(m_timeline.Events()[event], frame.m_nIndex);
      TakeSounds(frame);
      for (uint32_t position : frame.m_vecLabels) TakeLabel(m_timeline.Tag(position));
      for (uint32_t position : frame.m_vecActions) TakeAction(m_timeline.Tag(position));
      if (frame.m_bShown || frame.m_nIndex < m_nHeaderFrames) EndFrame(frame.m_nIndex);
    }
    // The list keeps placement order, so the survivors come out in the order they were placed.
    for (const LivePlacement& live : m_listLive) m_out.m_vecLivePlacements.push_back(live);
    return std::move(m_out);
  }

 private:
  using LiveList = std::list<LivePlacement>;

  // try_emplace fills an entry only the first time an ID is seen; later calls return the cached
  // details.
  CharacterDetails& Details(uint16_t id) {
    auto [entry, added] = m_mapCharacters.try_emplace(id);
    CharacterDetails& details = entry->second;
    if (!added) return details;
    details.m_bImported = IsImportedCharacter(m_doc, id) != 0;
    if (details.m_bImported) return details;
    details.m_nKind = CharacterItemName(m_doc, id, details.m_strName);
    CharacterPixelBounds(m_doc, id, details.m_Bounds);
    details.m_Box = m_boxes.Of(id);
    details.m_pEditText = EditTextDetails(m_doc, id);
    return details;
  }

  void TakeEvent(const DepthEvent& event, uint32_t frame) {
    const PlacementFacts& facts = event.m_Facts;
    // A removal ends the oldest live placement at its depth and is stored at once, so removals
    // after the last shown frame are kept.
    if (event.m_nKind == DepthEventKind::Remove) {
      auto removal = std::make_unique<RemovalCopy>();
      // Only RemoveObject names a character; a RemoveObject2 removal keeps ID 0 and is queued
      // under it.
      removal->m_nCharacterID = facts.m_nCode == TagRemoveObject ? facts.m_nCharacterID : 0;
      removal->m_nDepth = facts.m_nDepth;
      removal->m_nFrame = frame;
      if (auto live = m_mapLiveAt.find(facts.m_nDepth); live != m_mapLiveAt.end() && !live->second.empty()) {
        m_listLive.erase(live->second.front());
        live->second.pop_front();
      }
      m_mapOpenRemovals[{removal->m_nDepth, removal->m_nCharacterID}].push_back(removal.get());
      m_out.m_vecRemovals.push_back(std::move(removal));
      return;
    }

    auto copy = std::make_unique<PlacementCopy>();
    copy->m_nDepth = facts.m_nDepth;
    // A PlaceObject always carries a character and a matrix; its colour transform is copied only
    // when present.
    if (facts.m_nCode == TagPlaceObject) {
      copy->m_bHasColorTransform = copy->m_bHasMatrix = copy->m_bHasCharacter = 1;
      copy->m_nCharacterID = facts.m_nCharacterID;
      copy->m_Matrix = facts.m_Matrix;
      if (facts.Has(DisplayEntry::kHasColorTransform)) copy->m_ColorTransform = facts.m_ColorTransform;
    } else {
      copy->m_bHasClipActions = facts.Has(DisplayEntry::kHasClipActions);
      // A clip depth of 0 masks nothing: the entry shows as any other does.
      copy->m_bHasClipDepth = facts.Has(DisplayEntry::kHasClipDepth) && facts.m_nClipDepth != 0;
      copy->m_bHasName = facts.Has(DisplayEntry::kHasName);
      copy->m_bHasRatio = facts.Has(DisplayEntry::kHasRatio);
      copy->m_bHasColorTransform = facts.Has(DisplayEntry::kHasColorTransform);
      copy->m_bHasMatrix = facts.Has(DisplayEntry::kHasMatrix);
      copy->m_bHasCharacter = facts.Has(DisplayEntry::kHasCharacter);
      copy->m_bMove = facts.Has(DisplayEntry::kMove);
      if (copy->m_bHasCharacter) copy->m_nCharacterID = facts.m_nCharacterID;
      if (copy->m_bHasMatrix) copy->m_Matrix = facts.m_Matrix;
      if (copy->m_bHasColorTransform) copy->m_ColorTransform = facts.m_ColorTransform;
      if (copy->m_bHasRatio) copy->m_nRatio = facts.m_nRatio;
      if (copy->m_bHasName) copy->m_strName = facts.m_strName;
      if (copy->m_bHasClipDepth) copy->m_nClipDepth = facts.m_nClipDepth;
      // Clip actions are kept as the record's script text.
      if (copy->m_bHasClipActions) copy->m_strClipActions = RecordScriptText(m_doc, 0, event.m_pRecord);
      if (const auto* place3 = dynamic_cast<const PlaceObject3Tag*>(event.m_pRecord)) {
        copy->m_bHasFilterList = place3->m_nHasFilterList ? 1 : 0;
        copy->m_bHasBlendMode = place3->m_nHasBlendMode ? 1 : 0;
        copy->m_bHasCacheAsBitmap = place3->m_nHasCacheAsBitmap ? 1 : 0;
        if (copy->m_bHasFilterList) {
          // The copy points into the PlaceObject3 record's filter list, so the document must
          // outlive it; the count is capped at 255 to fit its byte.
          copy->m_pFilters = &place3->m_vecFilters;
          copy->m_nFilterCount = static_cast<uint8_t>(std::min<size_t>(place3->m_vecFilters.size(), 255));
        }
        if (copy->m_bHasBlendMode) copy->m_nBlendMode = place3->m_nBlendMode;
      }
    }
    // Only placements that name a character get details and join the live list; a plain move does
    // not.
    if (copy->m_bHasCharacter) TakeCharacter(*copy, facts.m_nCode, frame);
    m_vecPlacements.push_back(std::move(copy));
  }

  void TakeCharacter(PlacementCopy& copy, uint16_t code, uint32_t frame) {
    const uint16_t id = copy.m_nCharacterID;
    CharacterDetails& details = Details(id);
    if (details.m_bImported) return;  // an imported character has no details here
    // Imported characters never become live nor close an open removal; the new placement goes to
    // the back of its depth's queue, behind older ones.
    auto live = m_listLive.insert(m_listLive.end(), LivePlacement{id, copy.m_nDepth});
    m_mapLiveAt[copy.m_nDepth].push_back(live);
    // The first earlier removal of this character at this depth still without a next placement gets this frame.
    if (auto open = m_mapOpenRemovals.find({copy.m_nDepth, id}); open != m_mapOpenRemovals.end() && !open->second.empty()) {
      // Example: character 5 removed from depth 3 in frame 2 and placed there again in frame 7
      // gives that removal next placement 7 and closes it.
      open->second.front()->m_nNextPlacement = frame;
      if (frame != 0) open->second.pop_front();  // frame 0 reads as none, so the removal stays open
    }
    copy.m_strCharacterName = details.m_strName;
    // Button details come only for PlaceObject2 and later placements; a button with no action text
    // is not marked as a button.
    if (code != TagPlaceObject && details.m_nKind == kButtonKind) {
      if (!details.m_bButtonActionsRead) {
        details.m_strButtonActions = RecordScriptText(m_doc, id, nullptr);
        details.m_bButtonActionsRead = true;
      }
      copy.m_strButtonActions = details.m_strButtonActions;
      copy.m_bIsButton = copy.m_strButtonActions.empty() ? 0 : 1;
    } else if (details.m_pEditText) {
      copy.m_bIsEditText = 1;
      // Each placement gets its own copy of the cached edit-text model.
      copy.m_pEditText = std::make_unique<EditTextInfo>(*details.m_pEditText);
    }
    copy.m_Bounds = details.m_Bounds;
    copy.m_Box = details.m_Box;
  }

  void TakeSounds(const FrameSpan& frame) {
    // Start sounds and the stream's first block, in tag order.
    auto start = frame.m_vecStartSounds.begin();
    auto block = frame.m_vecStreamBlocks.begin();
    // The two position lists are merged by comparing positions, taking the smaller each time.
    while (start != frame.m_vecStartSounds.end() || block != frame.m_vecStreamBlocks.end()) {
      if (block == frame.m_vecStreamBlocks.end() || (start != frame.m_vecStartSounds.end() && *start < *block)) {
        TakeStartSound(m_timeline.Tag(*start++));
        continue;
      }
      ++block;
      if (m_bStreamTaken) continue;  // one stream sound a timeline
      m_bStreamTaken = true;
      auto sound = std::make_unique<SoundCopy>();
      // The stream sound takes the timeline's ID as its sound ID and in its name: sprite 12 gives
      // soundstream12, the main timeline soundstream0.
      sound->m_nSoundID = static_cast<uint16_t>(m_timeline.Id());
      sound->m_strName = "soundstream" + std::to_string(m_timeline.Id());
      m_vecSounds.push_back(std::move(sound));
    }
  }

  void TakeStartSound(const TagRecord& record) {
    const auto* start = dynamic_cast<const StartSoundTag*>(&record);
    // StartSound2 records are skipped; the copy points at the record's sound info, so the document
    // must outlive it.
    if (!start || record.Code() != TagStartSound) return;
    auto sound = std::make_unique<SoundCopy>();
    sound->m_nSoundID = start->m_nSoundID;
    CharacterItemName(m_doc, start->m_nSoundID, sound->m_strName);
    sound->m_bEvent = 1;
    sound->m_pInfo = &start->m_Info;
    m_vecSounds.push_back(std::move(sound));
  }

  void TakeLabel(const TagRecord& record) {
    const auto* label = dynamic_cast<const FrameLabelTag*>(&record);
    if (!label) return;
    // A label joins the pending list only when the previous label had a name and the same frame;
    // otherwise the list restarts with it, dropping labels still pending.
    if (m_pPreviousLabel && !m_pPreviousLabel->m_strName.empty() && label->m_nFrame == m_pPreviousLabel->m_nFrame) {
      m_vecLabels.push_back(label);  // a further label of the same frame
    } else {
      m_vecLabels.assign(1, label);
    }
    m_pPreviousLabel = label;
  }

  void TakeAction(const TagRecord& record) {
    // A DoInitAction belongs to the sprite it initialises, not to this frame.
    if (record.Code() == TagDoInitAction) return;
    // The frame's script is the texts of its DoActions, one after another.
    const std::string text = RecordScriptText(m_doc, 0, &record);
    if (text.empty()) return;
    // Texts are separated by one newline, added only when the script so far does not end in one.
    if (m_bPendingAction && !m_strAction.empty() && m_strAction.back() != '\n') m_strAction += '\n';
    m_strAction += text;
    m_bPendingAction = true;
  }

  void EndFrame(uint32_t index) {
    auto frame = std::make_unique<TimelineFrame>();
    frame->m_nFrameIndex = index;
    frame->m_bHasPlacements = m_vecPlacements.empty() ? 0 : 1;
    frame->m_vecPlacements = std::move(m_vecPlacements);
    frame->m_bHasSounds = m_vecSounds.empty() ? 0 : 1;
    frame->m_vecSounds = std::move(m_vecSounds);
    frame->m_bHasLabel = m_vecLabels.empty() ? 0 : 1;
    frame->m_vecLabels = std::move(m_vecLabels);
    frame->m_bHasAction = m_bPendingAction ? 1 : 0;
    if (m_bPendingAction) frame->m_strAction = std::move(m_strAction);
    m_out.m_vecFrames.push_back(std::move(frame));
    // The moved-from containers are cleared so the next frame starts empty whatever the move left
    // in them.
    m_vecPlacements.clear();
    m_vecSounds.clear();
    m_vecLabels.clear();
    m_bPendingAction = false;
    m_strAction.clear();
  }

  const CInputScript& m_doc;
  const CTimelineModel& m_timeline;
  CItemBoxes& m_boxes;
  uint32_t m_nHeaderFrames = 0;
  CollectedTimeline m_out;
  std::unordered_map<uint16_t, CharacterDetails> m_mapCharacters;
  LiveList m_listLive;
  // The deque keeps the oldest live placement of a depth at its front.
  std::unordered_map<uint16_t, std::deque<LiveList::iterator>> m_mapLiveAt;  // depth -> its live placements
  // std::map takes the pair key without a custom hash.
  std::map<std::pair<uint16_t, uint16_t>, std::deque<RemovalCopy*>> m_mapOpenRemovals;  // (depth, id)
  // Kept across frames, so labels are grouped by the frame number they store, not by span.
  const FrameLabelTag* m_pPreviousLabel = nullptr;
  bool m_bStreamTaken = false;
  // The frame being collected.
  std::vector<std::unique_ptr<PlacementCopy>> m_vecPlacements;
  std::vector<std::unique_ptr<SoundCopy>> m_vecSounds;
  std::vector<const FrameLabelTag*> m_vecLabels;
  bool m_bPendingAction = false;
  std::string m_strAction;
};

}  // namespace

std::unique_ptr<EditTextInfo> EditTextDetails(const CInputScript& doc, uint16_t id) {
  const auto* edit = FindCharacter<DefineEditTextTag>(doc, id);
  // Only a DefineEditText tag gives details; any other tag code yields null.
  if (!edit || edit->Code() != TagDefineEditText) return nullptr;
  auto info = std::make_unique<EditTextInfo>();
  info->m_pEditText = edit;
  info->m_bHasFont = edit->m_bHasFont ? 1 : 0;
  // Font style and name come only when the text has a font and that font is found as a DefineFont2
  // record.
  if (const auto* font = edit->m_bHasFont ? FindCharacter<DefineFont2Tag>(doc, edit->m_nFontID) : nullptr) {
    info->m_bItalic = font->m_bItalic ? 1 : 0;
    info->m_bBold = font->m_bBold ? 1 : 0;
    info->m_strFontName = font->m_strName.substr(0, font->m_strName.find('\0'));  // a stored NUL ends it
  }
  return info;
}

CollectedTimeline CollectTimelineFrames(const CInputScript& doc, const CTimelineModel& timeline,
                                        CItemBoxes* boxes, uint32_t headerFrames) {
  // Without boxes, a measure is built for this call alone and dropped when it returns.
  if (boxes) return CFrameCollector(doc, timeline, *boxes, headerFrames).Run();
  CItemBoxes own(doc);
  return CFrameCollector(doc, timeline, own, headerFrames).Run();
}

std::map<uint16_t, std::vector<std::string>> SpriteInitActions(const CInputScript& doc) {
  std::map<uint16_t, std::vector<std::string>> texts;
  const CTimelineModel* main = GetTimeline(doc, 0);
  if (!main) return texts;
  for (const FrameSpan& frame : main->Frames()) {
    for (uint32_t position : frame.m_vecActions) {
      const TagRecord& record = main->Tag(position);
      uint16_t sprite = 0;
      // DoInitActions whose sprite cannot be read are skipped, and so are empty texts.
      if (record.Code() != TagDoInitAction || !ReadInitActionSprite(doc, record, sprite)) continue;
      std::string text = RecordScriptText(doc, 0, &record);
      if (!text.empty()) texts[sprite].push_back(std::move(text));
    }
  }
  return texts;
}

void TakeInitActions(CollectedTimeline& timeline, const std::vector<std::string>& texts) {
  // Nothing happens without texts or without a collected frame to carry them.
  if (texts.empty() || timeline.m_vecFrames.empty()) return;
  TimelineFrame& first = *timeline.m_vecFrames.front();
  std::string script;
  for (const std::string& text : texts) {
    // Example: the text "a()" becomes "#initclip", "a()" and "#endinitclip" on three lines, a
    // newline being added when the text lacks one.
    script += "#initclip\n" + text;
    if (!text.empty() && text.back() != '\n') script += "\n";
    script += "#endinitclip\n";
  }
  first.m_strAction = script + first.m_strAction;
  // The frame is marked as having a script even when it had none of its own.
  first.m_bHasAction = 1;
}

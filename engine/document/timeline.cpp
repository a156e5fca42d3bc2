/*
 * Splits a timeline's tag table into frames and records, per depth, what each placement or removal
 * did, while feeding the same placements to a shared display history. Extend is incremental. It
 * resumes at m_nTagCount, so it can be called again after more tags are appended, and the frame
 * list, event list and depth map grow in step. The query methods only read what Extend built.
 */
#include "engine/document/timeline.h"

#include <algorithm>

#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_codes.h"

CTimelineModel::CTimelineModel(uint32_t id, const TagTable& tags, int32_t stageX, int32_t stageY,
                               std::shared_ptr<const CCharacterKindLog> kinds)
    : m_nId(id), m_pTags(&tags), m_pDisplay(std::make_shared<CDisplayHistory>(stageX, stageY, std::move(kinds))) {}

CTimelineModel::~CTimelineModel() = default;

// A new frame starts only when there is none yet or the last one was closed by a ShowFrame;
// otherwise the open, unshown frame keeps collecting tags.
FrameSpan& CTimelineModel::OpenFrame(uint32_t position) {
  if (m_vecFrames.empty() || m_vecFrames.back().m_bShown) {
    FrameSpan frame;
    frame.m_nIndex = static_cast<uint32_t>(m_vecFrames.size());
    frame.m_nFirst = frame.m_nEnd = position;
    m_vecFrames.push_back(std::move(frame));
  }
  return m_vecFrames.back();
}

void CTimelineModel::Extend(const CInputScript& doc) {
  const uint32_t size = static_cast<uint32_t>(m_pTags->size());
  // Starting at m_nTagCount keeps tags already taken in from being counted twice; the count moves
  // to the table size only after the loop.
  for (uint32_t position = m_nTagCount; position < size; ++position) {
    const TagRecord& record = *(*m_pTags)[position];
    const uint16_t code = record.Code();
    if (code == TagEnd) continue;  // the End of the table belongs to no frame
    FrameSpan& frame = OpenFrame(position);
    frame.m_nEnd = position + 1;
    switch (code) {
      case TagShowFrame:
        // The ShowFrame is left out of [m_nFirst, m_nEnd), so m_nEnd points at it. Ending the
        // display frame here keeps the display history in step with m_nShownFrames.
        frame.m_nEnd = position;
        frame.m_bShown = true;
        ++m_nShownFrames;
        m_pDisplay->EndFrame();
        break;
      case TagFrameLabel:
        frame.m_vecLabels.push_back(position);
        break;
      case TagDoAction:
      case TagDoInitAction:
        frame.m_vecActions.push_back(position);
        break;
      case TagStartSound:
      case TagStartSound2:
        frame.m_vecStartSounds.push_back(position);
        break;
      case TagSoundStreamHead:
      case TagSoundStreamHead2:
        frame.m_vecStreamHeads.push_back(position);
        break;
      case TagSoundStreamBlock:
        frame.m_vecStreamBlocks.push_back(position);
        break;
      case TagPlaceObject: case TagPlaceObject2: case TagPlaceObject3: case TagRemoveObject:
      case TagRemoveObject2: {
        DepthEvent event;
        if (!ReadPlacementFacts(doc, record, event.m_Facts)) break;  // a placement that cannot be read does nothing
        event.m_nFrame = frame.m_nIndex;
        event.m_nPosition = position;
        event.m_pRecord = &record;
        // The kind stays Place unless the tag is a removal, or a PlaceObject2/3 whose flags carry
        // kMove; a plain PlaceObject is always Place.
        if (code == TagRemoveObject || code == TagRemoveObject2) {
          event.m_nKind = DepthEventKind::Remove;
        } else if (code != TagPlaceObject && (event.m_Facts.m_nFlags & DisplayEntry::kMove)) {
          event.m_nKind = DepthEventKind::Move;
        }
        m_pDisplay->Apply(event.m_Facts);
        // The index is taken before the push, so the depth map and the frame both refer to the
        // slot the event is about to fill.
        const uint32_t index = static_cast<uint32_t>(m_vecEvents.size());
        m_mapDepths[event.m_Facts.m_nDepth].push_back(index);
        frame.m_vecEvents.push_back(index);
        m_vecEvents.push_back(std::move(event));
        break;
      }
      default:
        break;
    }
  }
  m_nTagCount = size;
}

std::span<const TagPtr> CTimelineModel::TagsOf(uint32_t frame) const {
  if (frame >= m_vecFrames.size()) return {};
  const FrameSpan& span = m_vecFrames[frame];
  return std::span<const TagPtr>(m_pTags->data() + span.m_nFirst, span.m_nEnd - span.m_nFirst);
}

uint32_t CTimelineModel::FrameOf(uint32_t position) const {
  // The shown frames whose ShowFrame comes before the tag.
  auto shownEnd = m_vecFrames.begin() + m_nShownFrames;
  // Searches only the shown frames for the first whose ShowFrame position is not before the tag.
  // With ShowFrames at 2 and 5, a tag at 3 gives 1, the ShowFrame at 2 gives 0, and a tag at 7
  // gives 2, the unshown frame.
  auto it = std::lower_bound(m_vecFrames.begin(), shownEnd, position,
                             [](const FrameSpan& f, uint32_t p) { return f.m_nEnd < p; });
  return static_cast<uint32_t>(it - m_vecFrames.begin());
}

const SoundStreamHeadTag* CTimelineModel::StreamHead() const {
  for (const FrameSpan& frame : m_vecFrames) {
    for (uint32_t position : frame.m_vecStreamHeads) {
      if (const auto* head = dynamic_cast<const SoundStreamHeadTag*>(&Tag(position))) return head;
    }
  }
  return nullptr;
}

bool CTimelineModel::HasStreamBlocks() const {
  return std::any_of(m_vecFrames.begin(), m_vecFrames.end(),
                     [](const FrameSpan& frame) { return !frame.m_vecStreamBlocks.empty(); });
}

const std::vector<uint32_t>& CTimelineModel::DepthHistory(uint16_t depth) const {
  // A function-local static lets a depth that nothing reached return a reference that stays valid.
  static const std::vector<uint32_t> kNone;
  auto it = m_mapDepths.find(depth);
  return it == m_mapDepths.end() ? kNone : it->second;
}

const CTimelineModel* GetTimeline(const CInputScript& doc, uint32_t id) {
  if (id == 0) return &doc.Models().MainTimeline(doc);
  // Ids above 0xFFFF are turned away before the dictionary is indexed; a null dictionary slot also
  // gives null.
  if (id > 0xFFFF) return nullptr;
  const TagRecord* entry = doc.m_vecDictionary[id];
  return entry ? GetSpriteTimeline(doc, *entry) : nullptr;
}

const CTimelineModel* GetSpriteTimeline(const CInputScript& doc, const TagRecord& sprite) {
  return doc.Models().SpriteTimeline(doc, sprite);
}

/*
 * Keeps the models that sit beside a document's records: the character-kind log, the timeline
 * models and the bounds memo. Timelines are built on first request and extended under one mutex
 * whenever their tag table has grown. Defined logs a character's kind at the current tag number
 * and can void the bounds memo.
 */
#include "engine/document/document_model.h"

#include "engine/document/display_history.h"
#include "engine/document/document.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/timeline.h"

CDocumentModel::CDocumentModel() : m_pKinds(std::make_shared<CCharacterKindLog>()) {}

CDocumentModel::~CDocumentModel() = default;

void CDocumentModel::Defined(const CInputScript& doc, uint16_t id) {
  m_pKinds->Define(id, m_nSequence, GetCharacterKind(doc, id));
  std::lock_guard<std::mutex> lock(m_BoundsMutex);
  // Only a slot some measurement already looked at matters; then the whole memo is dropped. If
  // sprite 5 was measured by looking up id 9, defining 9 clears every entry.
  if (id < m_Bounds.m_vecLookedUp.size() && m_Bounds.m_vecLookedUp[id]) {
    m_Bounds.m_mapMeasured.clear();
    m_Bounds.m_vecLookedUp.assign(m_Bounds.m_vecLookedUp.size(), false);
  }
}

void CDocumentModel::Imported(uint16_t id) { m_pKinds->Import(id, m_nSequence); }

std::shared_ptr<const CCharacterKindLog> CDocumentModel::Kinds() const { return m_pKinds; }

std::unique_ptr<CTimelineModel> CDocumentModel::NewTimeline(const CInputScript& doc, uint32_t id,
                                                            const TagTable& tags) const {
  const RectRecord& stage = doc.m_MovieHeader.m_FrameSize;
  // Each timeline gets the stage's minimum corner and shares the one kind log.
  return std::make_unique<CTimelineModel>(id, tags, stage.m_nXMin, stage.m_nYMin, m_pKinds);
}

void CDocumentModel::Extend(const CInputScript& doc, CTimelineModel& timeline) {
  std::lock_guard<std::mutex> lock(m_TimelineMutex);
  // A model is extended only when its table holds more tags than it has taken in.
  if (timeline.TagCount() < timeline.Tags().size()) timeline.Extend(doc);
}

CTimelineModel& CDocumentModel::MainTimeline(const CInputScript& doc) {
  std::lock_guard<std::mutex> lock(m_TimelineMutex);
  // The main timeline is built once, with id 0, then caught up to the current table on every call.
  if (!m_pMain) m_pMain = NewTimeline(doc, 0, doc.m_vecTags);
  if (m_pMain->TagCount() < doc.m_vecTags.size()) m_pMain->Extend(doc);
  return *m_pMain;
}

const CTimelineModel* CDocumentModel::SpriteTimeline(const CInputScript& doc, const TagRecord& record) {
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(&record);
  if (!sprite) return nullptr;
  std::lock_guard<std::mutex> lock(m_TimelineMutex);
  // The model the tag loop attached wins. Otherwise one is kept per record address in
  // m_mapSprites, so repeated calls reuse it.
  CTimelineModel* model = sprite->m_pTimeline.get();
  if (!model) {
    std::unique_ptr<CTimelineModel>& made = m_mapSprites[&record];
    if (!made) made = NewTimeline(doc, sprite->m_nCharacterID, sprite->m_vecTags);
    model = made.get();
  }
  if (model->TagCount() < sprite->m_vecTags.size()) model->Extend(doc);
  return model;
}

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
  if (id < m_Bounds.m_vecLookedUp.size() && m_Bounds.m_vecLookedUp[id]) {
    m_Bounds.m_mapMeasured.clear();
    m_Bounds.m_vecLookedUp.assign(m_Bounds.m_vecLookedUp.size(), false);
  }
}

void CDocumentModel::Imported(uint16_t id) { m_pKinds->Import(id, m_nSequence); }

std::shared_ptr<const CCharacterKindLog> CDocumentModel::Kinds() const { return m_pKinds; }

CTimelineModel& CDocumentModel::MainTimeline(const CInputScript& doc) {
  std::lock_guard<std::mutex> lock(m_TimelineMutex);
  if (!m_pMain) {
    const RectRecord& stage = doc.m_MovieHeader.m_FrameSize;
    m_pMain = std::make_unique<CTimelineModel>(0, doc.m_vecTags, stage.m_nXMin, stage.m_nYMin, m_pKinds);
  }
  if (m_pMain->TagCount() < doc.m_vecTags.size()) m_pMain->Extend(doc);
  return *m_pMain;
}

const CTimelineModel* CDocumentModel::SpriteTimeline(const CInputScript& doc, const TagRecord& record) {
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(&record);
  if (!sprite) return nullptr;
  std::lock_guard<std::mutex> lock(m_TimelineMutex);
  std::unique_ptr<CTimelineModel>& model = m_mapSprites[&record];
  if (!model) {
    const RectRecord& stage = doc.m_MovieHeader.m_FrameSize;
    model = std::make_unique<CTimelineModel>(sprite->m_nCharacterID, sprite->m_vecTags, stage.m_nXMin, stage.m_nYMin,
                                             m_pKinds);
  }
  if (model->TagCount() < sprite->m_vecTags.size()) model->Extend(doc);
  return model.get();
}

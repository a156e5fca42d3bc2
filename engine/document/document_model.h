// The models a document keeps beside its records: the timelines, what kind each character had at each point of
// the load, and the bounds measured so far. They describe the records as loaded; the document drops them with
// its records.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

class CInputScript;
class CTimelineModel;
class CCharacterKindLog;

// Bounds of buttons and sprites measured so far (bounds.cpp fills and reads it).
struct BoundsMemo {
  struct Entry {
    const TagRecord* m_pRecord = nullptr;  // the definition measured
    RectRecord m_Rect;
  };
  std::unordered_map<uint16_t, Entry> m_mapMeasured;
  // Dictionary slots a measurement looked at: a definition that lands in one of them may change what was
  // measured, so the memo starts again.
  std::vector<bool> m_vecLookedUp;
};

class CDocumentModel {
 public:
  CDocumentModel();
  ~CDocumentModel();
  CDocumentModel(const CDocumentModel&) = delete;
  CDocumentModel& operator=(const CDocumentModel&) = delete;

  // The tag loop numbers every tag it reads (a sprite's tags before the sprite): this starts the next number.
  void BeginTag() { ++m_nSequence; }
  // The number of the tag being read (0 before the first).
  uint32_t Sequence() const { return m_nSequence; }
  // A definition took the dictionary slot `id`.
  void Defined(const CInputScript& doc, uint16_t id);
  // An ImportAssets item now names `id`.
  void Imported(uint16_t id);
  std::shared_ptr<const CCharacterKindLog> Kinds() const;

  // The main timeline, extended to every tag of the document's table.
  CTimelineModel& MainTimeline(const CInputScript& doc);
  // The timeline of a DefineSprite record (the one the tag loop made with it, or one made now for a record
  // that has none); null for any other record.
  const CTimelineModel* SpriteTimeline(const CInputScript& doc, const TagRecord& sprite);
  // A new, empty model of a table of this document.
  std::unique_ptr<CTimelineModel> NewTimeline(const CInputScript& doc, uint32_t id, const TagTable& tags) const;
  // Takes the table's new tags into a model.
  void Extend(const CInputScript& doc, CTimelineModel& timeline);

  // Held while the memo is read or changed.
  std::mutex& BoundsMutex() { return m_BoundsMutex; }
  BoundsMemo& Bounds() { return m_Bounds; }

 private:
  uint32_t m_nSequence = 0;
  std::shared_ptr<CCharacterKindLog> m_pKinds;
  std::mutex m_TimelineMutex;
  std::unique_ptr<CTimelineModel> m_pMain;
  // Models of sprite records that came without one (records made in memory).
  std::unordered_map<const TagRecord*, std::unique_ptr<CTimelineModel>> m_mapSprites;
  std::mutex m_BoundsMutex;
  BoundsMemo m_Bounds;
};

#include "engine/document/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"

namespace {

// Buttons and sprites may place each other, and a crafted movie may make them place themselves: the ids on the
// path being measured are kept, a character met again contributes nothing, and the nesting is limited.
constexpr size_t kMaxNesting = 64;

// One measurement. Every button and sprite measured on the way goes into the document's memo, so each is
// measured once however many placements name it; the character asked for is measured afresh (what a cycle
// cut short on the way to it stays in the memo only for the characters inside the cycle).
struct BoundsWalk {
  const CInputScript& doc;
  BoundsMemo& memo;
  std::vector<uint16_t> path;

  const TagRecord* Look(uint16_t id) {
    if (memo.m_vecLookedUp.empty()) memo.m_vecLookedUp.resize(65536);
    memo.m_vecLookedUp[id] = true;
    return doc.m_vecDictionary[id];
  }
  bool Enter(uint16_t id) {
    if (path.size() >= kMaxNesting) return false;
    if (std::find(path.begin(), path.end(), id) != path.end()) return false;
    path.push_back(id);
    return true;
  }
  void Leave() { path.pop_back(); }
  bool Recall(uint16_t id, const TagRecord& record, RectRecord& rect) const {
    auto it = memo.m_mapMeasured.find(id);
    if (it == memo.m_mapMeasured.end() || it->second.m_pRecord != &record) return false;
    rect = it->second.m_Rect;
    return true;
  }
  void Keep(uint16_t id, const TagRecord& record, const RectRecord& rect) { memo.m_mapMeasured[id] = {&record, rect}; }
};

int ButtonBounds(BoundsWalk& walk, const TagRecord& button, RectRecord& out);
int SpriteBounds(BoundsWalk& walk, const TagRecord& sprite, RectRecord& out, uint16_t start);

// Truncates toward zero, saturating at the ends of the range (not a number gives 0).
int32_t ToTwips(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double ClampedAsin(double value) { return std::asin(std::clamp(value, -1.0, 1.0)); }

// Sets `rect` from the character's definition. False when the character contributes nothing: no definition,
// or a button or sprite already being measured.
bool CharacterRect(BoundsWalk& walk, uint16_t id, RectRecord& rect) {
  const TagRecord* entry = walk.Look(id);
  if (!entry) return false;
  switch (entry->Code()) {
    case TagDefineShape: case TagDefineText: case TagDefineShape2: case TagDefineShape3: case TagDefineText2:
    case TagDefineEditText: case TagDefineMorphShape: case TagDefineShape4: case TagDefineMorphShape2: {
      RectRecord own;
      if (ReadCharacterRect(walk.doc, *entry, own)) rect = own;
      return true;
    }
    case TagDefineButton:
    case TagDefineButton2:
    case TagDefineSprite:
      if (walk.Recall(id, *entry, rect)) return true;
      if (!walk.Enter(id)) return false;
      if (entry->Code() == TagDefineSprite) {
        SpriteBounds(walk, *entry, rect, 0);
      } else {
        ButtonBounds(walk, *entry, rect);
      }
      walk.Leave();
      walk.Keep(id, *entry, rect);
      return true;
    default:
      return true;  // the rectangle keeps what it held
  }
}

void Unite(RectRecord& out, const RectRecord& rect) {
  out.m_nXMin = std::min(out.m_nXMin, rect.m_nXMin);
  out.m_nXMax = std::max(out.m_nXMax, rect.m_nXMax);
  out.m_nYMin = std::min(out.m_nYMin, rect.m_nYMin);
  out.m_nYMax = std::max(out.m_nYMax, rect.m_nYMax);
}

void SetEmpty(RectRecord& rect) {
  rect.m_nXMin = rect.m_nYMin = kEmptyBoundsMin;
  rect.m_nXMax = rect.m_nYMax = kEmptyBoundsMax;
}

int ButtonBounds(BoundsWalk& walk, const TagRecord& button, RectRecord& out) {
  SetEmpty(out);
  std::vector<ButtonRecordFacts> records;
  bool hasActions = false;
  ReadButtonFacts(walk.doc, button, records, hasActions);
  RectRecord rect;  // kept from record to record
  int state = 0;
  for (const ButtonRecordFacts& record : records) {
    if (!CharacterRect(walk, record.m_nCharacterID, rect)) continue;
    const MatrixRecord matrix = record.m_Matrix;
    if (record.m_nStates & 0x01) {
      // an up-state record adds nothing
    } else if (record.m_nStates & 0x02) {
      state += 1;
    } else if (record.m_nStates & 0x04) {
      state += 2;
    } else if (record.m_nStates & 0x08) {
      state += 3;
    } else {
      state += 4;
      continue;
    }
    TransformBounds(&rect, &matrix);
    Unite(out, rect);
    if (state != 0) break;
  }
  return 1;
}

int SpriteBounds(BoundsWalk& walk, const TagRecord& record, RectRecord& out, uint16_t start) {
  SetEmpty(out);
  // With start 0 the placements of the first two frames count, otherwise those of the first.
  const uint32_t frames = start == 0 ? 2 : 1;
  if (const CTimelineModel* timeline = GetSpriteTimeline(walk.doc, record)) {
    for (const DepthEvent& event : timeline->Events()) {
      if (event.m_nFrame >= frames) break;
      if (event.m_nKind == DepthEventKind::Remove) continue;
      const uint16_t id = event.m_Facts.m_nCharacterID;
      if (id == 0 || !walk.Look(id)) continue;
      RectRecord rect;
      if (!CharacterRect(walk, id, rect)) continue;
      MatrixRecord matrix = event.m_Facts.m_Matrix;
      TransformBounds(&rect, &matrix);
      Unite(out, rect);
    }
  }
  if (out.m_nXMin == kEmptyBoundsMin) out.m_nXMin = 0;
  if (out.m_nXMax == kEmptyBoundsMax) out.m_nXMax = 0;
  if (out.m_nYMin == kEmptyBoundsMin) out.m_nYMin = 0;
  if (out.m_nYMax == kEmptyBoundsMax) out.m_nYMax = 0;
  return 1;
}

}  // namespace

void DecomposeMatrix(const MatrixRecord* matrix, double& scaleX, double& scaleY, double& rotate0, double& rotate1) {
  if (!matrix) return;
  const double a = matrix->m_bHasScale ? static_cast<double>(FixedToFloat(matrix->m_nScaleX)) : 1.0;
  const double d = matrix->m_bHasScale ? static_cast<double>(FixedToFloat(matrix->m_nScaleY)) : 1.0;
  const double b = matrix->m_bHasRotate ? static_cast<double>(FixedToFloat(matrix->m_nRotateSkew0)) : 0.0;
  const double c = matrix->m_bHasRotate ? static_cast<double>(FixedToFloat(matrix->m_nRotateSkew1)) : 0.0;
  constexpr double kPi = static_cast<double>(3.1415927f);
  constexpr double kDegrees = 180.0 / kPi;
  scaleX = std::sqrt(a * a + b * b);
  scaleY = std::sqrt(d * d + c * c);
  // A scale of 0 (a hidden instance) has no angle.
  if (scaleX == 0) {
    rotate0 = 0;
  } else if (a >= 0) {
    rotate0 = ClampedAsin(b / scaleX) * kDegrees;
  } else {
    rotate0 = ClampedAsin(-b / scaleX) * kDegrees + (b >= 0 ? 180.0 : -180.0);
  }
  if (scaleY == 0) {
    rotate1 = 0;
  } else if (d >= 0) {
    rotate1 = ClampedAsin(-c / scaleY) * kDegrees;
  } else {
    rotate1 = ClampedAsin(c / scaleY) * kDegrees + (c > 0 ? -180.0 : 180.0);
  }
}

int TransformBounds(RectRecord* rect, const MatrixRecord* matrix) {
  if (!rect) return 0;
  if (!matrix) return 1;
  double scaleX = 1, scaleY = 1, rotate0 = 0, rotate1 = 0;
  DecomposeMatrix(matrix, scaleX, scaleY, rotate0, rotate1);
  const double t0 = rotate0 * 3.1415926 / 180;
  const double t1 = rotate1 * 3.1415926 / 180;
  const double cx = (static_cast<double>(rect->m_nXMin) + rect->m_nXMax) * 0.5;
  const double cy = (static_cast<double>(rect->m_nYMin) + rect->m_nYMax) * 0.5;
  const double w = static_cast<double>(rect->m_nXMax) - rect->m_nXMin;
  const double h = static_cast<double>(rect->m_nYMax) - rect->m_nYMin;
  const double x = scaleX * (cx * std::cos(t0) - cy * std::sin(t1)) + matrix->m_nTranslateX;
  const double y = scaleY * (cx * std::sin(t0) + cy * std::cos(t1)) + matrix->m_nTranslateY;
  const double width = scaleX * (w * std::fabs(std::cos(t0)) + h * std::fabs(std::sin(t1)));
  const double height = scaleY * (w * std::fabs(std::sin(t0)) + h * std::fabs(std::cos(t1)));
  rect->m_nXMin = ToTwips(x - width / 2);
  rect->m_nXMax = ToTwips(x + width / 2);
  rect->m_nYMin = ToTwips(y - height / 2);
  rect->m_nYMax = ToTwips(y + height / 2);
  return 1;
}

int GetButtonBounds(const CInputScript& doc, const TagRecord* button, RectRecord* out) {
  if (!button || !out) return 0;
  std::lock_guard<std::mutex> lock(doc.Models().BoundsMutex());
  BoundsWalk walk{doc, doc.Models().Bounds(), {button->m_nCharacterID}};
  ButtonBounds(walk, *button, *out);
  walk.Keep(button->m_nCharacterID, *button, *out);
  return 1;
}

int GetSpriteBounds(const CInputScript& doc, const TagRecord* sprite, RectRecord* out, uint16_t start) {
  if (!out) return 0;
  if (!sprite) {
    *out = RectRecord{};
    return 0;
  }
  std::lock_guard<std::mutex> lock(doc.Models().BoundsMutex());
  BoundsWalk walk{doc, doc.Models().Bounds(), {sprite->m_nCharacterID}};
  SpriteBounds(walk, *sprite, *out, start);
  // Nested sprites are measured over their first two frames: only that measure is kept.
  if (start == 0) walk.Keep(sprite->m_nCharacterID, *sprite, *out);
  return 1;
}

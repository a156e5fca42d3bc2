/*
 * Measures the pixel bounding boxes of library characters so exported elements can be placed.
 * Shapes, texts and morphs use their stored rectangle. Pictures use their pixel size. Buttons
 * unite their up-state records and sprites unite what stands on their first frame. Each child's
 * box is carried through its placement matrix by Unite. Of memoizes results and tracks the
 * characters being measured, so nested sprites and buttons recurse safely.
 */
#include "engine/export/item_box.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/document/catalogue.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/native_image.h"
#include "platform/imaging/image.h"

namespace {

// Of stops nesting once this many characters are being measured at once, and then returns an empty
// box.
constexpr size_t kDeepest = 64;
// Where the morph asset file places its morph, and the image asset file its picture (twips).
constexpr double kMorphAssetOffset = 20;
constexpr double kImageAssetOffset = 1;

// A picture's size in pixels: a lossless one says it, a JPEG one as its picture data holds it.
bool PictureSize(const CInputScript& doc, const TagRecord& picture, uint32_t& width, uint32_t& height) {
  if (picture.Code() == TagDefineBitsLossless || picture.Code() == TagDefineBitsLossless2) {
    uint16_t w = 0, h = 0;
    if (!ReadPixelSize(doc, picture, w, h)) return false;
    width = w, height = h;
    return true;
  }
  // A JPEG's size comes from its native bytes, so empty or unmeasurable data gives false.
  const std::vector<uint8_t> data = NativeJpegBytes(doc, picture);
  return !data.empty() && MeasureImage(data.data(), data.size(), width, height);
}

// Twips to pixels: an xmin of 40 twips becomes 2.0. The origin keeps ItemBox's default.
ItemBox PixelBox(const RectRecord& rect) {
  ItemBox box;
  box.m_bSet = true;
  box.m_fXMin = rect.m_nXMin / 20.0;
  box.m_fXMax = rect.m_nXMax / 20.0;
  box.m_fYMin = rect.m_nYMin / 20.0;
  box.m_fYMax = rect.m_nYMax / 20.0;
  return box;
}

}  // namespace

// Only flagged terms are set from the 16.16 fixed values (98304 gives 1.5). The rest keep
// MatrixTerms' defaults.
MatrixTerms TermsOf(const MatrixRecord& matrix) {
  MatrixTerms terms;
  if (matrix.m_bHasScale) {
    terms.a = matrix.m_nScaleX / 65536.0;
    terms.d = matrix.m_nScaleY / 65536.0;
  }
  if (matrix.m_bHasRotate) {
    terms.b = matrix.m_nRotateSkew0 / 65536.0;
    terms.c = matrix.m_nRotateSkew1 / 65536.0;
  }
  return terms;
}

void ItemBox::Unite(const ItemBox& other, const MatrixRecord& matrix) {
  if (!other.m_bSet) return;
  const MatrixTerms m = TermsOf(matrix);
  const double tx = matrix.m_nTranslateX / 20.0, ty = matrix.m_nTranslateY / 20.0;
  for (const double x : {other.m_fXMin, other.m_fXMax}) {
    for (const double y : {other.m_fYMin, other.m_fYMax}) {
      const double px = m.a * x + m.c * y + tx, py = m.b * x + m.d * y + ty;
      // The first corner seeds an unset box, so an empty box never pulls the result toward 0,0.
      if (!m_bSet) {
        m_bSet = true;
        m_fXMin = m_fXMax = px;
        m_fYMin = m_fYMax = py;
        continue;
      }
      m_fXMin = std::min(m_fXMin, px);
      m_fXMax = std::max(m_fXMax, px);
      m_fYMin = std::min(m_fYMin, py);
      m_fYMax = std::max(m_fYMax, py);
    }
  }
}

// Translation in pixels minus the matrix's linear part applied to the origin. A morph (origin 1
// px) at scale 1 with translation 100 twips gives x = 5 - 1 = 4.
void ElementTranslation(const ItemBox& box, const MatrixRecord& matrix, double& x, double& y) {
  const MatrixTerms m = TermsOf(matrix);
  x = matrix.m_nTranslateX / 20.0 - (m.a * box.m_fOriginX + m.c * box.m_fOriginY);
  y = matrix.m_nTranslateY / 20.0 - (m.b * box.m_fOriginX + m.d * box.m_fOriginY);
}

const ItemBox& CItemBoxes::Of(uint16_t id) {
  if (auto found = m_mapBoxes.find(id); found != m_mapBoxes.end()) return found->second;
  ItemBox box;
  // On the path being measured (a cycle) or too deep: nothing, and nothing kept for it.
  if (m_setOnPath.count(id) != 0 || m_setOnPath.size() >= kDeepest) {
    // This shared empty box is not cached, so a later call made outside the cycle measures the
    // character again.
    static const ItemBox kNothing;
    return kNothing;
  }
  m_setOnPath.insert(id);
  box = Measure(id);
  // Marks results that were really measured, unlike the shared empty box.
  box.m_bMeasured = true;
  m_setOnPath.erase(id);
  return m_mapBoxes.emplace(id, box).first->second;
}

ItemBox CItemBoxes::Measure(uint16_t id) {
  // Absent, out-of-range or imported characters measure as empty.
  if (id >= m_doc.m_vecDictionary.size() || !m_doc.m_vecDictionary[id] || IsImportedCharacter(m_doc, id) != 0) {
    return {};
  }
  const TagRecord& entry = *m_doc.m_vecDictionary[id];
  RectRecord rect;
  switch (GetCharacterKind(m_doc, id)) {
    case 2:  // shapes
    case 7:  // texts
      return ReadCharacterRect(m_doc, entry, rect) ? PixelBox(rect) : ItemBox{};
    case 3: {  // morphs: the asset's first frame shows the start shape
      if (!ReadCharacterRect(m_doc, entry, rect)) return {};
      ItemBox box = PixelBox(rect);
      // 20 twips over 20 gives an origin of 1 pixel.
      box.m_fOriginX = box.m_fOriginY = kMorphAssetOffset / 20;
      return box;
    }
    case 1: {  // a picture placed by itself: the asset's shape of its size
      uint32_t width = 0, height = 0;
      if (!PictureSize(m_doc, entry, width, height)) return {};
      ItemBox box;
      box.m_bSet = true;
      box.m_fXMax = width;
      box.m_fYMax = height;
      // The image asset's 1-twip offset is 0.05 pixels.
      box.m_fOriginX = box.m_fOriginY = kImageAssetOffset / 20;
      return box;
    }
    case 8: return UpStateOfButton(id);
    case 9: return FirstFrameOfSprite(id);
    default: return {};
  }
}

ItemBox CItemBoxes::FirstFrameOfSprite(uint16_t id) {
  ItemBox box;
  const CTimelineModel* timeline = GetTimeline(m_doc, id);
  if (!timeline) return box;
  // A sprite that counts no frame and shows none shows nothing, whatever its tags place.
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(m_doc.m_vecDictionary[id]);
  const bool shown = !timeline->Frames().empty() && timeline->Frames().front().m_bShown;
  if (sprite && sprite->m_nStoredFrameCount == 0 && !shown) return box;
  // What stands at each depth when the first frame is shown.
  std::map<uint16_t, std::pair<uint16_t, MatrixRecord>> standing;
  for (const DepthEvent& event : timeline->Events()) {
    // Events are taken in order until the first one of a later frame. Only frame-0 changes before
    // that point build the standing set.
    if (event.m_nFrame != 0) break;
    const PlacementFacts& facts = event.m_Facts;
    if (event.m_nKind == DepthEventKind::Remove) {
      standing.erase(facts.m_nDepth);
      continue;
    }
    auto at = standing.find(facts.m_nDepth);
    if (event.m_nKind == DepthEventKind::Place) {
      if (at != standing.end() || !facts.Has(DisplayEntry::kHasCharacter)) continue;  // the player keeps the first
      standing[facts.m_nDepth] = {facts.m_nCharacterID,
                                  facts.Has(DisplayEntry::kHasMatrix) ? facts.m_Matrix : MatrixRecord{}};
      continue;
    }
    // A modify at an empty depth changes nothing.
    if (at == standing.end()) continue;
    if (facts.Has(DisplayEntry::kHasCharacter)) at->second.first = facts.m_nCharacterID;
    if (facts.Has(DisplayEntry::kHasMatrix)) at->second.second = facts.m_Matrix;
  }
  for (const auto& [depth, placed] : standing) {
    // When a filter m_Held is set, only characters it accepts add to the box.
    if (!m_Held || m_Held(placed.first)) box.Unite(Of(placed.first), placed.second);
  }
  return box;
}

ItemBox CItemBoxes::UpStateOfButton(uint16_t id) {
  ItemBox box;
  std::vector<ButtonRecordFacts> records;
  bool hasActions = false;
  if (!ReadButtonFacts(m_doc, *m_doc.m_vecDictionary[id], records, hasActions)) return box;
  for (const ButtonRecordFacts& record : records) {
    // Bit 0x01 of the record's states selects the up state. Other records are skipped.
    if ((record.m_nStates & 0x01) == 0 || (m_Held && !m_Held(record.m_nCharacterID))) continue;
    box.Unite(Of(record.m_nCharacterID), record.m_Matrix);
  }
  return box;
}

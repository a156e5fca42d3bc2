/*
 * Resets item records to their empty values, ties a frame item to a display history and rebuilds
 * its placements from it, and lets the document release its items. Each CFlashItem subclass's
 * InitRecord first calls CFlashItem::InitRecord for the shared fields, and the constructors in
 * items.h call InitRecord, so a new item starts from these values. ItemLists::Free clears the
 * document and record pointers of the items before dropping the lists' references, so an item a
 * client still holds points at nothing the document frees.
 */
#include "engine/document/items/items.h"

#include <cstdio>
#include <cstring>

#include "engine/document/catalogue.h"
#include "engine/document/display_history.h"

void CFlashItem::InitRecord() {
  m_pDocument = nullptr;
  m_nCharacterID = 0;
  m_pszTagName = "";
  m_nTagCode = 0;
  m_nDataOffset = m_nDataSize = 0;
  m_nXmin = m_nXmax = m_nYmin = m_nYmax = 0;
}

void CFlashImage::InitRecord() {
  CFlashItem::InitRecord();
  m_nDefinedInFrame = 0;
  m_nFormat = 0;
}

void CFlashSound::InitRecord() {
  CFlashItem::InitRecord();
  m_nFormat = m_nSampleRate = m_nSampleSize = m_nSampleType = 0;
  m_nSampleCount = 0;
  m_bStreamSound = 0;
  m_nDefinedInFrame = 0;
}

void CFlashDefinedItem::InitRecord() {
  CFlashItem::InitRecord();
  m_nDefinedInFrame = 0;
}

void CFlashFont::InitRecord() {
  CFlashItem::InitRecord();
  m_nFontID = 0;
  m_pszFontName.clear();
  m_nEncoding = m_nLanguageCode = m_bItalic = m_bBold = 0;
  m_pszCodeTable.clear();
  m_nDefinedInFrame = 0;
}

void CFlashText::InitRecord() {
  CFlashItem::InitRecord();
  m_pszTagName = nullptr;  // a text's tag name stays unset until the catalogue sets it
  m_pszFontName.clear();
  m_nFontID = 0;
  m_pszText.clear();
  m_nColorR = m_nColorG = m_nColorB = m_nColorA = 0;
  m_nDefinedInFrame = 0;
}

void CFlashFrame::Reset() {
  m_pDocument = nullptr;
  m_nFrameIndex = m_nItemCount = 0;
  m_nFrameNumber = 0;
  m_nOwnerSpriteID = 0;
  m_pHistory.reset();
  m_nHistoryFrame = m_nSequence = 0;
}

// The object count is read from the history once, here; with no history the frame reports 0
// objects and Placements returns an empty list.
void CFlashFrame::Bind(std::shared_ptr<const CDisplayHistory> history, uint32_t frame, uint32_t sequence) {
  m_pHistory = std::move(history);
  m_nHistoryFrame = frame;
  m_nSequence = sequence;
  m_nItemCount = m_pHistory ? m_pHistory->ObjectCount(frame) : 0;
}

std::vector<FramePlacement> CFlashFrame::Placements() const {
  std::vector<FramePlacement> placements;
  if (!m_pHistory) return placements;
  // ListAt returns the list by value, and each entry becomes a FramePlacement against the same
  // history and m_nSequence.
  const DisplayList list = m_pHistory->ListAt(m_nHistoryFrame);
  placements.reserve(list.size());
  for (const DisplayEntry& entry : list) {
    placements.push_back(MakeFramePlacement(entry, *m_pHistory, m_nSequence));
  }
  return placements;
}

void CFlashSprite::InitRecord() {
  CFlashItem::InitRecord();
  m_vecSubFrames.clear();
  m_nFrameCount = 0;
  m_nDefinedInFrame = 0;
}

void CFlashOther::InitRecord() {
  CFlashItem::InitRecord();
  m_pTagRecord = nullptr;
  m_pszAssetName.reset();
}

void CFlashScript::InitRecord() {
  m_pDocument = nullptr;
  m_nOwnerType = 0;
  m_nOwnerID = m_nLineCount = m_nActionOwnerID = 0;
  m_pszText.reset();
  m_pszMadeAhead.reset();
  m_bTextAsked = false;
  m_pAbcModel = nullptr;
  m_pActionRecord = nullptr;
  // Zeroing the whole buffer makes the name read as an empty string.
  std::memset(m_szName, 0, sizeof m_szName);
}

void CFlashScript::SetName(const char* name) {
  std::memset(m_szName, 0, sizeof m_szName);
  // snprintf with the buffer size cuts a longer name and always ends it with a zero: a
  // 2000-character name keeps its first 1023 characters. A null name leaves the field empty.
  if (name) std::snprintf(m_szName, sizeof m_szName, "%s", name);
}

void CFlashLabel::InitRecord() {
  m_nFrameIndex = 0;
  m_nLabelType = 0;
  m_pszLabelText.clear();
  m_nOwnerID = 0;
}

namespace {

// Each entry is dereferenced, so a list must hold no null pointer; only the back pointer is
// cleared, and the references go when the lists are replaced.
template <class T>
void DetachAll(std::vector<CItemPtr<T>>& list) {
  for (auto& item : list) item->m_pDocument = nullptr;
}

}  // namespace

void ItemLists::Free() {
  DetachAll(m_vecImages);
  DetachAll(m_vecSounds);
  DetachAll(m_vecShapes);
  DetachAll(m_vecMorphs);
  DetachAll(m_vecFonts);
  DetachAll(m_vecTexts);
  DetachAll(m_vecButtons);
  DetachAll(m_vecVideos);
  DetachAll(m_vecScripts);
  DetachAll(m_vecFrames);
  DetachAll(m_vecOthers);
  // Sub-frames are held by their sprite, not by m_vecFrames, so they are detached here.
  for (auto& sprite : m_vecSprites) {
    sprite->m_pDocument = nullptr;
    DetachAll(sprite->m_vecSubFrames);
  }
  // These point into the document's tags and ABC models.
  for (auto& other : m_vecOthers) other->m_pTagRecord = nullptr;
  for (auto& script : m_vecScripts) {
    script->m_pAbcModel = nullptr;
    script->m_pActionRecord = nullptr;
  }
  *this = ItemLists{};
}

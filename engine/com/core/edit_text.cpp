/*
 * Rewrites a DefineEditText character in place with a new colour and initial text. It then shifts
 * each stored length that depends on the text by the change in text length: the file length in
 * header bytes 4 to 7, the tag's body length, its max length and its short header word.
 */
#include "engine/com/core/edit_text.h"

#include <algorithm>
#include <string>

#include "engine/document/character_lookup.h"
#include "engine/document/records/edit_text.h"
#include "engine/export/document_handle.h"

namespace {

// Adds a signed change and clamps the result to 0..limit; a value of 10 with a change of -15 gives
// 0.
uint32_t Moved(uint64_t value, int64_t delta, uint64_t limit) {
  const int64_t moved = static_cast<int64_t>(value) + delta;
  return static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, static_cast<int64_t>(limit)));
}

}  // namespace

bool SetEditText(CDocumentHandle* handle, std::string_view text, uint32_t id, uint32_t /*fontId*/,
                 uint32_t packedColor) {
  CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc || id == 0) return false;
  auto* tag = FindCharacter<DefineEditTextTag>(*doc, id);
  if (!tag) return false;

  tag->m_bHasTextColor = 1;
  // The packed colour is read low byte first, as red, green, blue, then alpha.
  tag->m_TextColor.m_nRed = static_cast<uint8_t>(packedColor);
  tag->m_TextColor.m_nGreen = static_cast<uint8_t>(packedColor >> 8);
  tag->m_TextColor.m_nBlue = static_cast<uint8_t>(packedColor >> 16);
  tag->m_TextColor.m_nAlpha = static_cast<uint8_t>(packedColor >> 24);

  const std::string_view stored = text.substr(0, text.find('\0'));  // the file's strings end at a NUL
  // Without the has-text flag the old text counts as empty, so the whole new text counts as
  // growth.
  const int64_t oldLength = tag->m_bHasText ? static_cast<int64_t>(tag->m_strInitialText.size()) : 0;
  tag->m_strInitialText.assign(stored);
  tag->m_bHasText = stored.empty() ? 0 : 1;
  const int64_t delta = static_cast<int64_t>(stored.size()) - oldLength;

  const uint32_t fileLength = Moved(doc->FileLength(), delta, UINT32_MAX);
  // Written little-endian, with the low byte at header offset 4.
  for (int i = 0; i < 4; ++i) doc->m_FileHeader[4 + i] = static_cast<uint8_t>(fileLength >> (8 * i));
  tag->m_Header.m_nBodyLength = Moved(tag->m_Header.m_nBodyLength, delta, UINT32_MAX);
  if (tag->m_bHasMaxLength) tag->m_nMaxLength = static_cast<uint16_t>(Moved(tag->m_nMaxLength, delta, 65535));
  if (doc->m_FileHeader[3] >= 6 && delta > 0) {
    tag->m_bAutoSize = 1;
    tag->m_bMultiline = 1;
  }
  const uint32_t length = tag->m_Header.m_nBodyLength;
  // Lengths of 63 or more are stored as 63; a length of 40 gives the code times 64, plus 40.
  tag->m_Header.m_nRawWord = static_cast<uint16_t>(tag->Code() * 64 + (length < 63 ? length : 63));
  handle->m_bModified = 1;  // the writer measures the body again when the movie is saved
  return true;
}

// DefineEditText: a text field with its initial text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

// The flags in the first block hold 0 or 1 as read; each field after them is filled only when its
// flag is set.
struct DefineEditTextTag : TagRecord {
  RectRecord m_Bounds;
  uint8_t m_bHasText = 0, m_bWordWrap = 0, m_bMultiline = 0, m_bPassword = 0;
  uint8_t m_bReadOnly = 0, m_bHasTextColor = 0, m_bHasMaxLength = 0, m_bHasFont = 0;
  uint8_t m_bHasFontClass = 0, m_bAutoSize = 0, m_bHasLayout = 0, m_bNoSelect = 0;
  uint8_t m_bBorder = 0, m_bWasStatic = 0, m_bHTML = 0, m_bUseOutlines = 0;
  // m_bHasFont gates both the font id and m_nFontHeight, and the font class is read between them.
  uint16_t m_nFontID = 0;
  std::string m_strFontClass;
  uint16_t m_nFontHeight = 0;
  RgbaRecord m_TextColor;
  uint16_t m_nMaxLength = 0;
  uint8_t m_nAlign = 0;
  uint16_t m_nLeftMargin = 0;
  uint16_t m_nRightMargin = 0;
  uint16_t m_nIndent = 0;
  // Signed; it is stored in the file as a 16-bit word and cast back.
  int16_t m_nLeading = 0;
  std::string m_strVariableName;
  std::string m_strInitialText;  // written when HasText is set
};

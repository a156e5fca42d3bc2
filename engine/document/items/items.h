// The item records of a parsed movie: one class per kind of character or element, filled by the catalogue while
// the tag loop runs and read by clients afterwards.
//
// Every item is reference counted (item_ref.h). Texts an item shows are copies it owns, so an item that a client
// keeps after its document was freed never points into freed records; the document clears an item's document and
// record pointers when it lets the item go.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/document/items/item_ref.h"

class CDocumentHandle;
class CAbcModel;
class CDisplayHistory;
struct TagRecord;

// The fields every character item begins with.
class CFlashItem : public CItemRefCount {
 public:
  CFlashItem() { InitRecord(); }
  void InitRecord();

  CDocumentHandle* m_pDocument;  // not owned
  uint32_t m_nCharacterID;       // for a stream sound: the id of its timeline (0 the main timeline)
  const char* m_pszTagName;      // static text: the tag-name table entry, or "SoundStreamHead"
  uint16_t m_nTagCode;
  uint32_t m_nDataOffset;  // the defining tag's header in the uncompressed file
  uint32_t m_nDataSize;    // header and body
  int32_t m_nXmin, m_nXmax, m_nYmin, m_nYmax;  // twips
};

class CFlashImage : public CFlashItem {
 public:
  CFlashImage() { InitRecord(); }
  void InitRecord();

  uint32_t m_nDefinedInFrame;
  uint8_t m_nFormat;  // what the native export writes: 0 BMP, 1 JPEG, 2 PNG, 3 PCX
};

class CFlashSound : public CFlashItem {
 public:
  CFlashSound() { InitRecord(); }
  void InitRecord();

  uint8_t m_nFormat;      // 4 bits
  uint8_t m_nSampleRate;  // 2 bits
  uint8_t m_nSampleSize;  // 1 bit
  uint8_t m_nSampleType;  // 1 bit
  uint32_t m_nSampleCount;
  uint8_t m_bStreamSound;
  uint32_t m_nDefinedInFrame;
};

// Shapes, morph shapes, buttons and videos add only the frame they are defined in.
class CFlashDefinedItem : public CFlashItem {
 public:
  CFlashDefinedItem() { InitRecord(); }
  void InitRecord();

  uint32_t m_nDefinedInFrame;
};
class CFlashShape : public CFlashDefinedItem {};
class CFlashMorph : public CFlashDefinedItem {};
class CFlashButton : public CFlashDefinedItem {};
class CFlashVideo : public CFlashDefinedItem {};

class CFlashFont : public CFlashItem {
 public:
  CFlashFont() { InitRecord(); }
  void InitRecord();

  uint16_t m_nFontID;        // DefineFont2 and DefineFont3; 0 for DefineFont
  std::string m_pszFontName;  // the name in the font tag
  uint8_t m_nEncoding;       // 1 ANSI, 2 Shift-JIS, 0 neither
  uint8_t m_nLanguageCode;   // 0 none, 1 Latin, 2 Japanese, 3 Korean, 4 Simplified Chinese, 5 Traditional Chinese
  uint8_t m_bItalic;
  uint8_t m_bBold;
  std::string m_pszCodeTable;
  uint32_t m_nDefinedInFrame;
};

class CFlashText : public CFlashItem {
 public:
  CFlashText() { InitRecord(); }
  void InitRecord();

  std::string m_pszFontName;  // edit texts: the name of the font item with the edit text's font id
  uint32_t m_nFontID;
  std::string m_pszText;      // edit texts: the initial text; static texts: filled when decoded
  uint8_t m_nColorR, m_nColorG, m_nColorB, m_nColorA;
  uint32_t m_nDefinedInFrame;
};

// One object on a frame item's display list.
struct FramePlacement {
  uint16_t m_nDepth = 0;
  uint8_t m_nCharacterType = 0;   // resource kind; 12 for an imported character
  uint32_t m_nCharacterID = 0;
  std::string m_strCharacterName;  // the instance name, or empty
  int32_t m_nTranslateX = 0;       // twips from the left edge of the movie's frame
  int32_t m_nTranslateY = 0;       // twips from the top edge
  float m_fScaleX = 1, m_fScaleY = 1;
  float m_fRotateSkew0 = 0, m_fRotateSkew1 = 0;
  std::string m_strColorTransform;  // the colour transform as text, or empty
};

// One frame of a timeline with the objects on its display list. The objects are not copied into the item: it
// shares its timeline's display history (display_history.h), which keeps only what changed from frame to
// frame, and rebuilds its list when asked. The history is the item's own, so the list stays readable after the
// document is gone.
class CFlashFrame : public CItemRefCount {
 public:
  CFlashFrame() { Reset(); }
  void Reset();

  // Shows frame `frame` of the history, with the character kinds as they were at tag number `sequence`.
  void Bind(std::shared_ptr<const CDisplayHistory> history, uint32_t frame, uint32_t sequence);
  // The objects on the display list, in the order they were placed (m_nItemCount of them). Built on each
  // call: a caller that reads one object at a time keeps the list.
  std::vector<FramePlacement> Placements() const;

  CDocumentHandle* m_pDocument;
  uint32_t m_nFrameIndex;  // 0-based within its timeline
  uint32_t m_nItemCount;   // the objects on the display list
  uint32_t m_nFrameNumber;    // 1-based
  uint16_t m_nOwnerSpriteID;  // 0 for the main timeline

 private:
  std::shared_ptr<const CDisplayHistory> m_pHistory;
  uint32_t m_nHistoryFrame = 0;
  uint32_t m_nSequence = 0;
};

class CFlashSprite : public CFlashItem {
 public:
  CFlashSprite() { InitRecord(); }
  void InitRecord();
  uint32_t GetDefinedInFrame() const { return m_nDefinedInFrame; }

  uint32_t m_nFrameCount;  // the ShowFrame tags of the sprite
  std::vector<CItemPtr<CFlashFrame>> m_vecSubFrames;
  uint32_t m_nDefinedInFrame;
};

class CFlashOther : public CFlashItem {
 public:
  CFlashOther() { InitRecord(); }
  void InitRecord();

  const TagRecord* m_pTagRecord;  // not owned; cleared when the document lets the item go
  std::optional<std::string> m_pszAssetName;  // the name of the first entry of an ExportAssets or ImportAssets
};

// The script of a timeline, a button or a sprite, or an AS3 class.
class CFlashScript : public CItemRefCount {
 public:
  static constexpr size_t kNameSize = 1024;

  CFlashScript() { InitRecord(); }
  void InitRecord();
  // Stores a class name, cut to fit the name field.
  void SetName(const char* name);

  CDocumentHandle* m_pDocument;
  uint8_t m_nOwnerType;  // 8 button, 9 sprite, 13 AS3 class; for the main timeline the code of the tag that made it
  uint32_t m_nOwnerID;   // button or sprite id, 0 the main timeline; an AS3 class: its index in its ABC block
  uint32_t m_nLineCount;
  std::optional<std::string> m_pszText;  // the decompiled text, made on first request
  // Under the document's lock only: a text made together with another script's, until this item takes it, and
  // whether the item has asked for its text (then none is made for it with another's).
  std::optional<std::string> m_pszMadeAhead;
  bool m_bTextAsked;
  uint32_t m_nActionOwnerID;
  CAbcModel* m_pAbcModel;  // not owned
  // The DoAction/DoInitAction record, or the class record of an ABC model; not owned; may be null.
  const void* m_pActionRecord;
  char m_szName[kNameSize];
};

class CFlashLabel : public CItemRefCount {
 public:
  CFlashLabel() { InitRecord(); }
  void InitRecord();

  uint32_t m_nFrameIndex;  // the 1-based frame the FrameLabel record carries
  uint8_t m_nLabelType;    // 1 for a named anchor
  std::string m_pszLabelText;
  uint32_t m_nOwnerID;  // the sprite whose timeline holds the label, 0 the main timeline
};

// The document's thirteen item lists, each holding one reference to each of its items, in filing order.
struct ItemLists {
  std::vector<CItemPtr<CFlashImage>> m_vecImages;
  std::vector<CItemPtr<CFlashSound>> m_vecSounds;
  std::vector<CItemPtr<CFlashShape>> m_vecShapes;
  std::vector<CItemPtr<CFlashMorph>> m_vecMorphs;
  std::vector<CItemPtr<CFlashFont>> m_vecFonts;
  std::vector<CItemPtr<CFlashText>> m_vecTexts;
  std::vector<CItemPtr<CFlashButton>> m_vecButtons;
  std::vector<CItemPtr<CFlashSprite>> m_vecSprites;
  std::vector<CItemPtr<CFlashLabel>> m_vecLabels;
  std::vector<CItemPtr<CFlashVideo>> m_vecVideos;
  std::vector<CItemPtr<CFlashScript>> m_vecScripts;
  std::vector<CItemPtr<CFlashFrame>> m_vecFrames;
  std::vector<CItemPtr<CFlashOther>> m_vecOthers;

  // Detaches every item from the document (document and record pointers cleared) and drops the references.
  void Free();
};

// Control-tag records: background, labels, file attributes, protection, assets, symbol classes, scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

// SetBackgroundColor (code 9): an RGB colour (alpha 255).
struct SetBackgroundColorTag : TagRecord {
  RgbaRecord m_Color;
};

// Protect (code 24). The body is kept as read (the password with its NUL, or whatever a broken movie holds)
// and written back unchanged; empty for an empty body.
struct ProtectTag : TagRecord {
  std::vector<uint8_t> m_vecPassword;
  // The password text: the body up to its first NUL.
  std::string Password() const;
};

// FrameLabel (code 43).
struct FrameLabelTag : TagRecord {
  std::string m_strName;
  uint16_t m_nFrame = 0;         // the 1-based frame the label belongs to, set by the tag loop
  uint8_t m_nNamedAnchor = 0;    // the byte after the name (SWF 6 and later), 0 when there is none
  uint8_t m_bHasAnchorByte = 0;  // the body held that byte (also when it is 0), so it is written back
  FrameLabelTag* m_pNextLabel = nullptr;  // the next label of the same frame; not owned
};

// FileAttributes (code 69). The flags word is kept whole, so render-mode and reserved bits survive a save;
// the modelled flags are views of it, and the writer applies them to it.
struct FileAttributesTag : TagRecord {
  uint32_t m_nFlags = 0;  // the four bytes as a little-endian word: the first byte's bits are the low byte
  uint8_t m_bHasMetadata = 0;
  uint8_t m_bActionScript3 = 0;
  uint8_t m_bUseNetwork = 0;

  static constexpr uint32_t kUseNetwork = 0x01;
  static constexpr uint32_t kActionScript3 = 0x08;
  static constexpr uint32_t kHasMetadata = 0x10;
  static constexpr uint32_t kUseGpu = 0x20;
  static constexpr uint32_t kUseDirectBlit = 0x40;
};

// A character id and a name (exported name, imported name or class name).
struct AssetPair {
  uint16_t m_nCharacterID = 0;
  std::string m_strName;
};

// ExportAssets (code 56) and SymbolClass (code 76).
struct ExportAssetsTag : TagRecord {
  std::vector<AssetPair> m_vecAssets;
};
struct SymbolClassTag : TagRecord {
  std::vector<AssetPair> m_vecSymbols;
};

// ImportAssets (code 57).
struct ImportAssetsTag : TagRecord {
  std::string m_strURL;
  std::vector<AssetPair> m_vecAssets;
};

// DefineSceneAndFrameLabelData (code 86).
struct SceneRecord {
  uint32_t m_nFrameOffset = 0;
  std::string m_strName;
};
struct SceneFrameLabelRecord {
  uint32_t m_nFrame = 0;
  std::string m_strName;
};
struct SceneAndFrameLabelDataTag : TagRecord {
  std::vector<SceneRecord> m_vecScenes;
  std::vector<SceneFrameLabelRecord> m_vecFrameLabels;
};

// One object on a timeline's display list as the catalogue tracks it: the fields of a placement, merged over the
// placements and moves that reached its depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"

struct DisplayEntry {
  // The placement flags, as PlaceObject2 numbers them.
  static constexpr uint8_t kMove = 0x01;
  static constexpr uint8_t kHasCharacter = 0x02;
  static constexpr uint8_t kHasMatrix = 0x04;
  static constexpr uint8_t kHasColorTransform = 0x08;
  static constexpr uint8_t kHasRatio = 0x10;
  static constexpr uint8_t kHasName = 0x20;
  static constexpr uint8_t kHasClipDepth = 0x40;
  static constexpr uint8_t kHasClipActions = 0x80;

  uint8_t m_nFlags = 0;
  uint16_t m_nDepth = 0;
  uint16_t m_nCharacterID = 0;
  MatrixRecord m_Matrix;
  CxformRecord m_ColorTransform;
  uint16_t m_nRatio = 0;
  std::string m_strName;
  uint16_t m_nClipDepth = 0;

  bool Has(uint8_t flag) const { return (m_nFlags & flag) != 0; }
};

// The objects of a timeline in the order they were placed (not sorted by depth).
using DisplayList = std::vector<DisplayEntry>;

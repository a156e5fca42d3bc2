// Control-tag records: background, labels, file attributes, protection, assets, symbol classes, scenes.
#pragma once

#include <cstdint>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

// SetBackgroundColor (code 9).
struct SetBackgroundColorTag : TagRecord {
  RgbaRecord m_Color;
};

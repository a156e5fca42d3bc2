// A generated movie of many frames for the timeline benchmarks: symbols moving on 10 depths in every frame, a label
// every 10 frames and an action in each.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/movie_builder.h"
#include "tests/support/timeline_builder.h"

namespace bench_support {

inline constexpr uint16_t kMovingDepths = 10;

// Shape 1 on every depth; with `withSprite`, sprite 2 (two frames of the shape) on the even depths instead.
inline testing_support::Bytes MovingSymbolsMovie(uint32_t frames, bool withSprite) {
  using namespace testing_support;
  std::vector<Bytes> tags{ShapeTag(1, Rect(0, 200, 0, 200))};
  if (withSprite) tags.push_back(SpriteTag(2, {PlaceTag(1, 1), kShowFrameTag, kShowFrameTag, kEndTag}, 2));
  for (uint16_t depth = 1; depth <= kMovingDepths; ++depth) {
    tags.push_back(PlaceTag(withSprite && depth % 2 == 0 ? 2 : 1, depth, Translation(0, 0)));
  }
  for (uint32_t frame = 0; frame < frames; ++frame) {
    if (frame > 0) {
      for (uint16_t depth = 1; depth <= kMovingDepths; ++depth) {
        tags.push_back(MoveTag(depth, Translation(static_cast<int32_t>(20 * frame), 40 * depth)));
      }
    }
    if (frame % 10 == 0) tags.push_back(LabelTag(("scene" + std::to_string(frame)).c_str()));
    tags.push_back(Tag(12, {0x06, 0x00}));  // play()
    tags.push_back(kShowFrameTag);
  }
  tags.push_back(kEndTag);
  return Movie(tags, 10, static_cast<uint16_t>(std::min<uint32_t>(frames, 0xFFFF)));
}

}  // namespace bench_support

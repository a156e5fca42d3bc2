// An independent walk over a movie's tags, for the tests that check exported files: which ids its control tags
// name (placements, started sounds, button sounds) before any tag defines them, and whether its top level ends
// with an End tag at the end of the file. Sprites' own tags are walked too.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace testing_support {

class CTagWalk {
 public:
  explicit CTagWalk(std::span<const uint8_t> movie);
  bool EndsWithEnd() const { return m_bEndsWithEnd; }
  // True when a tag names `id` before any tag defines it (or none does).
  bool UsedEarly(uint16_t id) const { return m_UsedEarly[id]; }
  // Those ids, in the order the walk met them.
  const std::vector<uint16_t>& Early() const { return m_vecEarly; }
  bool Defines(uint16_t id) const { return m_Defined[id]; }

 private:
  // Returns where the walk stopped: after an End tag, or where the tags ran out or broke off (SIZE_MAX).
  size_t Walk(std::span<const uint8_t> data, size_t pos, size_t end);
  void Tag(uint16_t code, std::span<const uint8_t> data, size_t body, size_t end);
  void Used(uint16_t id);

  std::vector<bool> m_Defined = std::vector<bool>(65536);
  std::vector<bool> m_UsedEarly = std::vector<bool>(65536);
  std::vector<uint16_t> m_vecEarly;
  bool m_bEndsWithEnd = false;
};

}  // namespace testing_support

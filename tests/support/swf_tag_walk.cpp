#include "tests/support/swf_tag_walk.h"

#include "engine/document/tag_class.h"

namespace testing_support {

namespace {

uint16_t U16(std::span<const uint8_t> data, size_t at) {
  return at + 1 < data.size() ? static_cast<uint16_t>(data[at] | (data[at + 1] << 8)) : 0;
}

// Where a SOUNDINFO record that starts at `at` ends.
size_t SkipSoundInfo(std::span<const uint8_t> data, size_t at, size_t end) {
  if (at >= end) return end;
  const uint8_t flags = data[at++];
  if (flags & 0x01) at += 4;  // in point
  if (flags & 0x02) at += 4;  // out point
  if (flags & 0x04) at += 2;  // loop count
  if ((flags & 0x08) && at < end) at += 1 + size_t{data[at]} * 8;  // envelope points
  return at;
}

}  // namespace

CTagWalk::CTagWalk(std::span<const uint8_t> movie) {
  if (movie.size() < 9) return;
  // The movie header: a RECT of 5 + 4 n bits, the rate and the frame count.
  const size_t rectBits = 5 + 4 * size_t{static_cast<uint8_t>(movie[8] >> 3)};
  const size_t first = 8 + (rectBits + 7) / 8 + 4;
  m_bEndsWithEnd = Walk(movie, first, movie.size()) == movie.size();
}

size_t CTagWalk::Walk(std::span<const uint8_t> data, size_t pos, size_t end) {
  while (pos + 2 <= end) {
    const uint16_t word = U16(data, pos);
    const uint16_t code = word >> 6;
    size_t length = word & 0x3F, body = pos + 2;
    if (length == 0x3F) {
      length = U16(data, body) | (size_t{U16(data, body + 2)} << 16);
      body += 4;
    }
    if (body + length > end) return SIZE_MAX;
    Tag(code, data, body, body + length);
    pos = body + length;
    if (code == 0) return pos;
  }
  return pos == end ? SIZE_MAX - 1 : SIZE_MAX;
}

void CTagWalk::Tag(uint16_t code, std::span<const uint8_t> data, size_t body, size_t end) {
  if (IsDefiningTag(code) && end - body >= 2) m_Defined[U16(data, body)] = true;
  switch (code) {
    case 4:   // PlaceObject
    case 15:  // StartSound
      Used(U16(data, body));
      break;
    case 17: {  // DefineButtonSound: the button, then four sounds, each with its SOUNDINFO when it is not 0
      if (end - body < 2) break;
      Used(U16(data, body));
      size_t at = body + 2;
      for (int state = 0; state < 4 && at + 2 <= end; ++state) {
        const uint16_t sound = U16(data, at);
        at += 2;
        if (sound == 0) continue;
        Used(sound);
        at = SkipSoundInfo(data, at, end);
      }
      break;
    }
    case 26:  // PlaceObject2
      if (end - body >= 5 && (data[body] & 0x02)) Used(U16(data, body + 3));
      break;
    case 70: {  // PlaceObject3: a class name may stand before the id
      if (end - body < 4) break;
      const uint8_t flags = data[body], flags2 = data[body + 1];
      size_t at = body + 4;
      if ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))) {
        while (at < end && data[at] != 0) ++at;
        ++at;
      }
      if ((flags & 0x02) && at + 2 <= end) Used(U16(data, at));
      break;
    }
    case 57:    // ImportAssets: URL, (ImportAssets2: two bytes,) count, then id and name pairs
    case 71: {
      size_t at = body;
      while (at < end && data[at] != 0) ++at;
      at += code == 71 ? 3 : 1;
      const uint16_t count = U16(data, at);
      at += 2;
      for (uint16_t i = 0; i < count && at + 2 <= end; ++i) {
        m_Defined[U16(data, at)] = true;
        at += 2;
        while (at < end && data[at] != 0) ++at;
        ++at;
      }
      break;
    }
    case 39:  // DefineSprite: its own tags
      Walk(data, body + 4, end);
      break;
    default:
      break;
  }
}

void CTagWalk::Used(uint16_t id) {
  if (m_Defined[id] || m_UsedEarly[id]) return;
  m_UsedEarly[id] = true;
  m_vecEarly.push_back(id);
}

}  // namespace testing_support

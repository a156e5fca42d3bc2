// The offsets and sizes the button and placement writers recompute, checked on saved corpus movies by a walk
// of the saved bytes that shares nothing with the engine's readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/document/document.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Just enough of a bit reader to step over the fields before the offsets.
struct Walker {
  const Bytes& data;
  size_t end;
  uint64_t bit;
  bool ok = true;

  uint32_t Bits(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
      const size_t at = bit / 8;
      if (at >= end) {
        ok = false;
        return 0;
      }
      v = (v << 1) | ((data[at] >> (7 - bit % 8)) & 1);
      ++bit;
    }
    return v;
  }
  void Align() { bit = (bit + 7) & ~uint64_t{7}; }
  size_t Pos() const { return static_cast<size_t>(bit / 8); }
  uint32_t U(unsigned bytes) {
    Align();
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= Bits(8) << (8 * i);
    return v;
  }
  void SkipMatrix() {
    Align();
    if (Bits(1)) Bits(Bits(5) * 2);
    if (Bits(1)) Bits(Bits(5) * 2);
    Bits(Bits(5) * 2);
    Align();
  }
  void SkipCxformAlpha() {
    Align();
    const bool add = Bits(1), mult = Bits(1);
    const unsigned n = Bits(4);
    if (mult) Bits(4 * n);
    if (add) Bits(4 * n);
    Align();
  }
  void SkipString() {
    Align();
    while (ok && U(1) != 0) {
    }
  }
};

// DefineButton2: the action offset lands on the first condition action, each size on the next, the last is 0
// and ends inside the body.
std::string CheckButton2(const Bytes& file, size_t body, size_t length) {
  Walker w{file, body + length, body * 8};
  w.U(3);
  const size_t offsetAt = w.Pos();
  const uint32_t offset = w.U(2);
  // Step over the button records to their end byte.
  while (w.ok && w.Pos() < w.end && file[w.Pos()] != 0) {
    const uint8_t flags = static_cast<uint8_t>(w.U(1));
    w.U(4);
    w.SkipMatrix();
    w.SkipCxformAlpha();
    if (flags & 0x10) return "";  // filters: not walked here
    if (flags & 0x20) w.U(1);
  }
  w.U(1);
  if (!w.ok) return "button records run past the body";
  if (offset == 0) return "";
  if (offsetAt + offset != w.Pos()) return "action offset misses the condition actions";
  size_t at = w.Pos();
  for (;;) {
    if (at + 4 > w.end) return "condition action past the body";
    const size_t size = file[at] | (file[at + 1] << 8);
    if (size == 0) return "";
    at += size;
  }
}

// PlaceObject2 with clip actions: the record sizes step from record to record onto the end mark inside the body.
std::string CheckClipActions(const Bytes& file, size_t body, size_t length, uint8_t version) {
  Walker w{file, body + length, body * 8};
  const uint8_t flags = static_cast<uint8_t>(w.U(1));
  if (!(flags & 0x80)) return "";
  w.U(2);
  if (flags & 0x02) w.U(2);
  if (flags & 0x04) w.SkipMatrix();
  if (flags & 0x08) w.SkipCxformAlpha();
  if (flags & 0x10) w.U(2);
  if (flags & 0x20) w.SkipString();
  if (flags & 0x40) w.U(2);
  const unsigned eventBytes = version > 5 ? 4 : 2;
  w.U(2);
  w.U(eventBytes);
  for (;;) {
    const uint32_t events = w.U(eventBytes);
    if (!w.ok) return "clip actions run past the body";
    if (events == 0) return "";  // bytes after the end mark are the tag's own, kept as they were
    const uint32_t size = w.U(4);
    w.bit += uint64_t{size} * 8;
  }
}

TEST(SavedOffsets, PointAtTheRightBytesInSavedCorpusMovies) {
  const std::vector<CorpusMovie> movies = CorpusSample(1);  // every fourth under the sanitizers
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  int checked = 0;
  for (const CorpusMovie& movie : movies) {
    if (movie.signature != "FWS" && movie.signature != "CWS") continue;
    const Bytes plain = Uncompressed(ReadFile(movie.path));
    bool wanted = false;
    for (const WalkedTag& tag : WalkTags(plain)) {
      if (tag.bodyOffset + tag.bodyLength > plain.size()) break;
      wanted |= tag.code == 34 || (tag.code == 26 && tag.bodyLength > 0 && (plain[tag.bodyOffset] & 0x80));
    }
    if (!wanted) continue;
    SCOPED_TRACE(movie.path);
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    const Bytes saved = doc.BuildSwf();
    const auto tags = WalkTags(saved);
    for (size_t i = 0; i < tags.size() && i < doc.m_vecTags.size(); ++i) {
      const WalkedTag& tag = tags[i];
      if (dynamic_cast<const UnknownTag*>(doc.m_vecTags[i].get())) continue;  // written back as it was read
      if (tag.code == 34) {
        ++checked;
        EXPECT_EQ(CheckButton2(saved, tag.bodyOffset, tag.bodyLength), "") << "tag at " << tag.bodyOffset;
      } else if (tag.code == 26) {
        ++checked;
        EXPECT_EQ(CheckClipActions(saved, tag.bodyOffset, tag.bodyLength, saved[3]), "") << "tag at " << tag.bodyOffset;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

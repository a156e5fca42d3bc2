// Over the whole corpus: the offsets that the font and morph-shape writers compute point at the right bytes of
// the saved file. Checked by hand on the saved bytes, against the bytes the original offsets point at.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

using Span = std::pair<const uint8_t*, size_t>;  // a tag body

// Little-endian value of `width` bytes starting at `at`; bytes past the body's end count as zero,
// so a short body cannot be read past.
uint32_t Le(const Span& b, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width && at + i < b.second; ++i) value |= uint32_t{b.first[at + i]} << (8 * i);
  return value;
}

// The size of the RECT at `at`.
size_t RectSize(const Span& b, size_t at) {
  // A position past the end counts as one byte, so the walk moves forward without reading.
  if (at >= b.second) return 1;
  const size_t bits = 5 + 4 * size_t{static_cast<uint8_t>(b.first[at] >> 3)};
  // The top five bits give the bits per field, so the RECT holds 5 + 4 × n bits rounded up to
  // bytes. For example, n = 15 gives 65 bits, or 9 bytes.
  return (bits + 7) / 8;
}

// The two range checks come first, so std::equal never reads past either body.
bool SameBytes(const Span& a, size_t aFrom, const Span& b, size_t bFrom, size_t length) {
  return aFrom + length <= a.second && bFrom + length <= b.second &&
         std::equal(a.first + aFrom, a.first + aFrom + length, b.first + bFrom);
}

// Glyph i of the saved table runs to the next saved offset (or `savedEnd`); the original offset must point at
// the same bytes.
std::string CheckGlyphTable(const Span& original, const Span& saved, size_t table, size_t width, size_t count,
                            size_t savedEnd) {
  // Glyph offsets count from the table's start. The saved offsets bound each glyph, and the
  // original offset must point at the same run of bytes in the original body.
  for (size_t i = 0; i < count; ++i) {
    const size_t from = table + Le(saved, table + i * width, width);
    const size_t to = i + 1 < count ? table + Le(saved, table + (i + 1) * width, width) : savedEnd;
    const size_t originalFrom = table + Le(original, table + i * width, static_cast<size_t>(width));
    if (to < from || !SameBytes(saved, from, original, originalFrom, to - from)) {
      return "glyph " + std::to_string(i) + " is not where its offset points";
    }
  }
  return "";
}

std::string CheckFont(const Span& original, const Span& saved) {
  if (saved.second < 4) return "";
  // The first offset is the table's size, and each entry is two bytes wide, so half of it is the
  // glyph count.
  const size_t count = Le(saved, 2, 2) / 2;
  if (count != Le(original, 2, 2) / 2) return "glyph count changed";
  return CheckGlyphTable(original, saved, 2, 2, count, saved.second);
}

std::string CheckFont2(uint16_t code, const Span& original, const Span& saved) {
  if (saved.second < 7) return "";
  const uint8_t flags = saved.first[2];
  // Id (2), flags, language and name length (1 each), then the name, then the two-byte glyph count
  // that ends at `table`.
  const size_t table = 5 + saved.first[4] + 2;
  const size_t count = Le(saved, table - 2, 2);
  if (count == 0) return "";
  // Flag bit 0x08 selects four-byte offsets. If the saved width differs from the original, the
  // offsets cannot be compared entry by entry.
  const size_t width = (flags & 0x08) ? 4 : 2;
  const size_t originalWidth = (original.first[2] & 0x08) ? 4 : 2;
  if (width != originalWidth) return "";  // offsets widened: nothing to compare them with
  // The entry after the last glyph offset points at the code table.
  const size_t codes = table + Le(saved, table + count * width, width);
  const size_t originalCodes = table + Le(original, table + count * width, width);
  const std::string glyphs = CheckGlyphTable(original, saved, table, width, count, codes);
  if (!glyphs.empty()) return glyphs;
  // Code 75 always has two-byte codes; otherwise flag bit 0x04 chooses two bytes over one.
  const size_t codeBytes = count * ((code == 75 || (flags & 0x04)) ? 2 : 1);
  if (!SameBytes(saved, codes, original, originalCodes, codeBytes)) return "the code-table offset is wrong";
  return "";
}

std::string CheckMorph(uint16_t code, const Span& original, const Span& saved) {
  // After the id come two RECTs, or four for code 84 along with one extra byte. Then the four-byte
  // offset to the end edges, counted from just after that field.
  auto offsetField = [code](const Span& b) {
    size_t at = 2;
    for (int i = 0; i < (code == 84 ? 4 : 2); ++i) at += RectSize(b, at);
    return at + (code == 84 ? 1 : 0);
  };
  const size_t at = offsetField(saved), originalAt = offsetField(original);
  const size_t edges = at + 4 + Le(saved, at, 4);
  const size_t originalEdges = originalAt + 4 + Le(original, originalAt, 4);
  // Everything from the end edges to the end of the body must be identical in length and content
  // in both files; min keeps an offset past the original body from making the length wrap.
  if (edges > saved.second || saved.second - edges != original.second - std::min(original.second, originalEdges) ||
      !SameBytes(saved, edges, original, originalEdges, saved.second - edges)) {
    return "the end-edge offset is wrong";
  }
  return "";
}

TEST(FontMorphOffsets, FontTablesAndMorphOffsetsPointAtTheirBytes) {
  const std::vector<CorpusMovie> movies = CorpusSample(1);  // every fourth under the sanitizers
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  int checked = 0;
  for (const CorpusMovie& movie : movies) {
    // Only uncompressed and zlib-compressed movies are checked; other signatures are skipped.
    if (movie.signature != "FWS" && movie.signature != "CWS") continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    const bool interesting = std::any_of(doc.m_vecTags.begin(), doc.m_vecTags.end(), [](const TagPtr& t) {
      const uint16_t code = t->Code();
      return code == 10 || code == 48 || code == 75 || code == 46 || code == 84;
    });
    if (!interesting) continue;
    // The offsets in the original are checked against this uncompressed copy, so compressed movies
    // compare at the same positions as the rebuilt file.
    const Bytes plain(doc.m_vecFileCopy.begin(), doc.m_vecFileCopy.end());  // the header and the uncompressed body as loaded
    const auto before = WalkTags(plain);
    const Bytes saved = doc.BuildSwf();
    const auto after = WalkTags(saved);
    // Tags are paired by position, so the walk stops at the shortest of the three lists.
    for (size_t i = 0; i < before.size() && i < after.size() && i < doc.m_vecTags.size(); ++i) {
      const uint16_t code = before[i].code;
      // Tags kept as raw bytes are written unchanged and have no computed offsets, so they are
      // skipped, as are positions whose code changed.
      if (dynamic_cast<const UnknownTag*>(doc.m_vecTags[i].get()) || after[i].code != code) continue;
      if (before[i].bodyOffset + before[i].bodyLength > plain.size()) continue;
      if (before[i].bodyLength > 0x10000) continue;  // keeps the walk quick; the unit tests cover wide tables
      const Span original{plain.data() + before[i].bodyOffset, before[i].bodyLength};
      const Span written{saved.data() + after[i].bodyOffset, after[i].bodyLength};
      std::string problem;
      if (code == 10) {
        problem = CheckFont(original, written);
      } else if (code == 48 || code == 75) {
        problem = CheckFont2(code, original, written);
      } else if (code == 46 || code == 84) {
        problem = CheckMorph(code, original, written);
      } else {
        continue;
      }
      ++checked;
      EXPECT_EQ(problem, "") << movie.localPath << " tag " << i << " (code " << code << ")";
    }
  }
  // At least one tag must have been checked, or the corpus held nothing this test covers.
  EXPECT_GT(checked, 0);
  std::cout << "checked " << checked << " font and morph tags\n";
}

}  // namespace

// Helpers of the shape and font/text record tests: the sample tags of the shared corpus, reading one tag
// through its codec, and loading a movie of given tags.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/document_dump.h"
#include "engine/document/record_dump.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_loop.h"
#include "tests/document/json_lite.h"
#include "tests/document/sample_files.h"
#include "tests/support/movie_builder.h"

namespace record_samples {

using testing_support::Bytes;
namespace fs = std::filesystem;

using sample_files::BodyCase;
using sample_files::DumpOf;
using sample_files::kEnd;
using sample_files::kPad;
using sample_files::ReadJson;
using sample_files::ReadText;
using sample_files::SampleFolders;

// One tag (header and body) split up.
struct SplitTag {
  TagHeader header;
  Bytes body;
};

inline SplitTag Split(const Bytes& tag) {
  SplitTag out;
  CBitstream in(tag.size(), tag.data());
  const size_t size = ReadTagHeader(in, out.header);
  out.header.m_nHeaderSize = static_cast<uint8_t>(size);
  const size_t end = std::min(tag.size(), size + out.header.m_nBodyLength);
  out.body.assign(tag.begin() + static_cast<long>(size), tag.begin() + static_cast<long>(end));
  return out;
}

// Reads a body with the reader of `code` as the tag loop does; null when the reader refused it or ran past
// its end (the loop then keeps the tag raw).
inline std::unique_ptr<TagRecord> ReadBody(CInputScript& doc, uint16_t code, const Bytes& body) {
  CBitstream in(body.size(), body.data());
  TagHeader header;
  header.m_nTagCode = code;
  header.m_nBodyLength = static_cast<uint32_t>(body.size());
  const TagCodec& codec = FindTagCodec(code);
  if (!codec.Read) return nullptr;
  std::unique_ptr<TagRecord> record = codec.Read(doc, in, header);
  if (!record || in.Overrun()) return nullptr;
  EXPECT_LE(in.BytePosition(), body.size());
  record->m_Header = header;
  const size_t consumed = std::min(in.BytePosition(), body.size());
  record->m_vecTrailing.assign(body.begin() + static_cast<long>(consumed), body.end());
  return record;
}

// The body a record writes, trailing bytes included.
inline Bytes WriteBody(CInputScript& doc, const TagRecord& record) {
  CBitstream out;
  FindTagCodec(record.Code()).Write(doc, record, out);
  out.WriteBytes(record.m_vecTrailing);
  return Bytes(out.Written().begin(), out.Written().end());
}

// Enters a record in the document's dictionary, as the tag loop does for defining tags.
inline void Define(CInputScript& doc, TagRecord& record) { doc.m_vecDictionary[record.m_nCharacterID] = &record; }

// Loads a movie made of these tags (plus padding and End), saves it, and checks what every save must give:
// the movie loads again with the same values, and a second save is byte-identical. Returns the first save.
inline Bytes SaveTwice(const std::vector<Bytes>& tags, std::string* problem = nullptr) {
  std::vector<Bytes> all = tags;
  all.push_back(kPad);
  all.push_back(kEnd);
  testing_support::Loaded loaded = testing_support::LoadBytes(testing_support::Movie(all));
  if (loaded.result != LoadResult::Loaded) {
    if (problem) *problem = "does not load";
    return {};
  }
  const Bytes saved = loaded.doc->BuildSwf();
  testing_support::Loaded again = testing_support::LoadBytes(saved);
  if (again.result != LoadResult::Loaded) {
    if (problem) *problem = "the save does not load";
  } else if (DumpDocument(*again.doc) != DumpDocument(*loaded.doc)) {
    if (problem) *problem = "values changed by a save";
  } else if (again.doc->BuildSwf() != saved) {
    if (problem) *problem = "a second save differs";
  }
  return saved;
}

// The tag bytes of a saved movie between its 21-byte header and the padding and End tags added by SaveTwice.
inline Bytes SavedTagBytes(const Bytes& saved) {
  const size_t tail = kPad.size() + kEnd.size();
  if (saved.size() < 21 + tail) return {};
  return Bytes(saved.begin() + 21, saved.end() - static_cast<long>(tail));
}

// Damaged copies of a tag: cut short at several lengths (the header's length following the cut) and with
// single bytes changed (the header kept). Deterministic.
inline std::vector<Bytes> Damaged(const Bytes& tag, int mutations) {
  const SplitTag split = Split(tag);
  std::vector<Bytes> out;
  const size_t n = split.body.size();
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, n / 4, n / 3, n / 2, n - std::min<size_t>(n, 3),
                     n - std::min<size_t>(n, 1)}) {
    if (cut >= n) continue;
    out.push_back(testing_support::Tag(split.header.m_nTagCode, Bytes(split.body.begin(), split.body.begin() +
                                                                                              static_cast<long>(cut))));
  }
  std::mt19937 random(static_cast<uint32_t>(n * 2654435761u));
  for (int i = 0; i < mutations && n > 0; ++i) {
    Bytes body = split.body;
    const size_t at = random() % n;
    body[at] = static_cast<uint8_t>(random() % 2 ? 0xFF : random());
    out.push_back(testing_support::Tag(split.header.m_nTagCode, body));
  }
  return out;
}

// The body reads as the case says, its dump holds the case's lines, the writer gives the case's body, and a
// movie of the tag saves stably to that body (a body kept as its bytes to itself).
inline void ExpectReadAndWrittenBack(const BodyCase& c) {
  CInputScript doc;
  doc.m_FileHeader[3] = 10;
  std::unique_ptr<TagRecord> record = ReadBody(doc, c.code, c.body);
  ASSERT_EQ(record != nullptr, c.kept);
  std::string problem;
  const Bytes saved = SavedTagBytes(SaveTwice({testing_support::Tag(c.code, c.body)}, &problem));
  EXPECT_EQ(problem, "");
  if (!record) {
    EXPECT_EQ(saved, testing_support::Tag(c.code, c.body));  // kept as its bytes
    return;
  }
  const std::string dump = DumpOf(*record);
  for (const std::string& line : c.dumpHas) EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  const Bytes& expected = c.written.empty() ? c.body : c.written;
  EXPECT_EQ(WriteBody(doc, *record), expected);
  EXPECT_EQ(saved, testing_support::Tag(c.code, expected));
}

// Cut-short and damaged copies of the samples of these kinds: no read outside the body, and the movie saves
// stably (a tag that no longer parses is written back unchanged).
inline void ExpectDamagedSamplesSaveStably(const std::vector<std::string>& kinds) {
  const auto folders = SampleFolders(kinds);
  if (folders.empty()) GTEST_SKIP() << "no sample tags";
  for (const fs::path& folder : folders) {
    const Bytes input = testing_support::ReadFile((folder / "input.bytes").string());
    for (const Bytes& damaged : Damaged(input, 60)) {
      SCOPED_TRACE(folder.string());
      const SplitTag tag = Split(damaged);
      CInputScript doc;
      std::unique_ptr<TagRecord> record = ReadBody(doc, tag.header.m_nTagCode, tag.body);
      std::string problem;
      const Bytes saved = SavedTagBytes(SaveTwice({damaged}, &problem));
      EXPECT_EQ(problem, "");
      if (!record) {
        EXPECT_EQ(saved, testing_support::Tag(tag.header.m_nTagCode, tag.body));
      }
    }
  }
}

}  // namespace record_samples

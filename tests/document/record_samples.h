// Helpers of the shape and font/text record tests: the sample tags of the shared corpus, reading one tag
// through its codec, and loading a movie of given tags.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/document_dump.h"
#include "engine/document/record_dump.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_loop.h"
#include "tests/document/json_lite.h"
#include "tests/support/movie_builder.h"

namespace record_samples {

using testing_support::Bytes;
namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline json_lite::Value ReadJson(const fs::path& path) { return json_lite::Parse(ReadText(path)); }

// The sample folders of these kinds (ofdb-tags/KIND/NAME with an input.bytes), sorted.
inline std::vector<fs::path> SampleFolders(const std::vector<std::string>& kinds) {
  std::vector<fs::path> folders;
  const fs::path root = fs::path(TARNWICK_CORPUS_DIR) / "ofdb-tags";
  for (const std::string& kind : kinds) {
    if (!fs::is_directory(root / kind)) continue;
    for (const auto& entry : fs::directory_iterator(root / kind)) {
      if (fs::exists(entry.path() / "input.bytes")) folders.push_back(entry.path());
    }
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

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

inline std::string DumpOf(const TagRecord& record) {
  CRecordDump dump;
  FindTagCodec(record.Code()).Dump(record, dump);
  return dump.Text();
}

// Enters a record in the document's dictionary, as the tag loop does for defining tags.
inline void Define(CInputScript& doc, TagRecord& record) { doc.m_vecDictionary[record.m_nCharacterID] = &record; }

const Bytes kEnd = testing_support::Tag(0, {});
const Bytes kPad = testing_support::Tag(77, Bytes(6, 0xEE));  // movies need a body of at least 21 bytes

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

}  // namespace record_samples

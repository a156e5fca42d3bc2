// The shared single-tag samples: finding them, decoding one with its tag's reader, re-encoding it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/document_dump.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/basic.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_loop.h"
#include "tests/document/json_lite.h"
#include "tests/support/movie_builder.h"

namespace tag_samples {

namespace fs = std::filesystem;
using testing_support::Bytes;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline json_lite::Value ReadJson(const fs::path& path) { return json_lite::Parse(ReadText(path)); }

// The sample folders of these kinds (sub-folders of ofdb-tags holding an input.bytes), sorted.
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

struct DecodedSample {
  std::unique_ptr<TagRecord> record;  // null when the reader refused the body or ran past it
  TagHeader header;
  Bytes body;
  size_t consumed = 0;  // body bytes the reader consumed
};

// Decodes one tag (header and body) with its reader, the stream's limit at the body end.
inline DecodedSample DecodeSample(CInputScript& doc, const Bytes& bytes) {
  DecodedSample out;
  CBitstream in(bytes.size(), bytes.data());
  const size_t headerSize = ReadTagHeader(in, out.header);
  EXPECT_NE(headerSize, 0u);
  const size_t end = std::min(headerSize + out.header.m_nBodyLength, bytes.size());
  out.body.assign(bytes.begin() + static_cast<long>(headerSize), bytes.begin() + static_cast<long>(end));
  in.SetReadLimit(end);
  const TagCodec& codec = FindTagCodec(out.header.m_nTagCode);
  if (!codec.Read) return out;
  out.record = codec.Read(doc, in, out.header);
  if (in.Overrun()) {
    out.record.reset();  // refused: the tag loop keeps such a tag as its bytes
    return out;
  }
  EXPECT_LE(in.BytePosition(), end) << "the reader moved past the body";
  out.consumed = std::min(in.BytePosition(), end) - headerSize;
  if (out.record) out.record->m_Header = out.header;
  return out;
}

// The body the record's writer gives, with the bytes its reader left unread after it.
inline Bytes WriteBody(CInputScript& doc, const DecodedSample& sample) {
  CBitstream out;
  FindTagCodec(sample.header.m_nTagCode).Write(doc, *sample.record, out);
  Bytes body(out.Written().begin(), out.Written().end());
  body.insert(body.end(), sample.body.begin() + static_cast<long>(sample.consumed), sample.body.end());
  return body;
}

inline std::string DumpOf(const TagRecord& record) {
  CRecordDump dump;
  FindTagCodec(record.Code()).Dump(record, dump);
  return dump.Text();
}

inline std::string Hex(const Bytes& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// The body of a tag given with its header.
inline Bytes BodyOf(const Bytes& tag) {
  CBitstream in(tag.size(), tag.data());
  TagHeader header;
  const size_t size = ReadTagHeader(in, header);
  return Bytes(tag.begin() + static_cast<long>(size), tag.end());
}

}  // namespace tag_samples

namespace tag_samples {

// A matrix and a colour transform against the sample's names.
inline void CheckMatrix(const json_lite::Value& expected, const MatrixRecord& m) {
  EXPECT_EQ(expected["scale_x"].integer, m.m_nScaleX);
  EXPECT_EQ(expected["scale_y"].integer, m.m_nScaleY);
  EXPECT_EQ(expected["rotate_skew0"].integer, m.m_nRotateSkew0);
  EXPECT_EQ(expected["rotate_skew1"].integer, m.m_nRotateSkew1);
  EXPECT_EQ(expected["translate_x"].integer, m.m_nTranslateX);
  EXPECT_EQ(expected["translate_y"].integer, m.m_nTranslateY);
}

inline void CheckCxform(const json_lite::Value& expected, const CxformRecord& c) {
  EXPECT_EQ(expected["red_mult"].integer, c.m_nRedMult);
  EXPECT_EQ(expected["green_mult"].integer, c.m_nGreenMult);
  EXPECT_EQ(expected["blue_mult"].integer, c.m_nBlueMult);
  EXPECT_EQ(expected["alpha_mult"].integer, c.m_nAlphaMult);
  EXPECT_EQ(expected["red_add"].integer, c.m_nRedAdd);
  EXPECT_EQ(expected["green_add"].integer, c.m_nGreenAdd);
  EXPECT_EQ(expected["blue_add"].integer, c.m_nBlueAdd);
  EXPECT_EQ(expected["alpha_add"].integer, c.m_nAlphaAdd);
}

// Bytes of bit fields (value, width), most significant bit first, padded to a byte: fixtures with chosen
// bit counts.
inline Bytes BitFields(std::initializer_list<std::pair<int64_t, unsigned>> fields) {
  CBitstream out;
  for (const auto& [value, width] : fields) out.WriteUBits(static_cast<uint32_t>(value) & ((1u << width) - 1), width);
  out.Align();
  return Bytes(out.Written().begin(), out.Written().end());
}

// A movie of one tag (with filler and End) saves its tags back byte for byte and reloads with the same values.
inline void ExpectSavedUnchanged(CInputScript& doc, const Bytes& tags) {
  const Bytes saved = doc.BuildSwf();
  EXPECT_EQ(Bytes(saved.begin() + 21, saved.end()), tags);
  testing_support::CTempFolder folder;
  CInputScript again;
  again.ResetScript(nullptr, folder.Write("saved.swf", saved).c_str());
  ASSERT_EQ(again.Load(OpenSwf), LoadResult::Loaded);
  EXPECT_EQ(DumpDocument(again), DumpDocument(doc));
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One tag of a version-`version` movie, loaded and saved: the record as loaded and the saved tag bytes.
struct RoundTrip {
  testing_support::Loaded loaded;
  const TagRecord* record = nullptr;
  Bytes saved;  // the tags after the movie header
};

inline RoundTrip LoadAndSave(const std::vector<Bytes>& tags, uint8_t version) {
  RoundTrip trip;
  trip.loaded = testing_support::LoadBytes(testing_support::Movie(tags, version));
  EXPECT_EQ(trip.loaded.result, LoadResult::Loaded);
  if (trip.loaded.result != LoadResult::Loaded) return trip;
  trip.record = trip.loaded.doc->m_vecTags[0].get();
  const Bytes file = trip.loaded.doc->BuildSwf();
  trip.saved.assign(file.begin() + 21, file.end());
  return trip;
}

}  // namespace tag_samples

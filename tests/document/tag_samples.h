// The shared single-tag samples: finding them, decoding one with its tag's reader, re-encoding it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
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
#include "tests/document/sample_files.h"
#include "tests/support/movie_builder.h"

namespace tag_samples {

namespace fs = std::filesystem;
using testing_support::Bytes;

using sample_files::BodyCase;
using sample_files::BodyOf;
using sample_files::Cat;
using sample_files::CheckCxform;
using sample_files::CheckMatrix;
using sample_files::DumpOf;
using sample_files::ExpectRefusedSamplesSavedUnchanged;
using sample_files::kEnd;
using sample_files::kPad;
using sample_files::ReadJson;
using sample_files::ReadText;
using sample_files::SampleFolders;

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

// Decodes each sample of these kinds with its tag's reader, in a document of version 10 (or the version
// `versionOf` gives the folder), and hands it to `check` with the sample's values. A sample its reader refuses
// fails the test; no samples at all skip it.
template <typename Check>
void ForEachDecodedSample(const std::vector<std::string>& kinds, Check check,
                          const std::function<uint8_t(const fs::path&)>& versionOf = {}) {
  const auto folders = SampleFolders(kinds);
  if (folders.empty()) GTEST_SKIP() << "no sample tags";
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    CInputScript doc;
    doc.m_FileHeader[3] = versionOf ? versionOf(folder) : 10;
    const DecodedSample sample = DecodeSample(doc, testing_support::ReadFile((folder / "input.bytes").string()));
    ASSERT_NE(sample.record, nullptr);
    check(folder, doc, sample, ReadJson(folder / "value.json"));
  }
}

// The body the record's writer gives, with the bytes its reader left unread after it.
inline Bytes WriteBody(CInputScript& doc, const DecodedSample& sample) {
  CBitstream out;
  FindTagCodec(sample.header.m_nTagCode).Write(doc, *sample.record, out);
  Bytes body(out.Written().begin(), out.Written().end());
  body.insert(body.end(), sample.body.begin() + static_cast<long>(sample.consumed), sample.body.end());
  return body;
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

// A tag body and what loading it in a movie must give.
struct LoadCase {
  const char* name;
  uint16_t code;
  Bytes body;
  bool kept;                       // read into a record of its kind
  std::vector<std::string> lines;  // lines its dump must begin with
};

// A movie of this one tag (with filler and End) loads it under its code as a record of its kind (or, not
// `kept`, as its bytes) whose dump holds these lines, each at the start of one of its lines, and saves it back
// unchanged.
inline void ExpectLoadsAndSavesUnchanged(uint16_t code, const Bytes& body, bool kept,
                                         const std::vector<std::string>& lines) {
  const Bytes tags = Cat({testing_support::Tag(code, body), kPad, kEnd});
  testing_support::Loaded loaded = testing_support::LoadBytes(testing_support::Movie({tags}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const TagRecord& record = *loaded.doc->m_vecTags.at(0);
  EXPECT_EQ(record.Code(), code);
  EXPECT_EQ(dynamic_cast<const UnknownTag*>(&record) == nullptr, kept);
  if (kept) {
    const std::string dump = "\n" + DumpOf(record);
    for (const std::string& line : lines) EXPECT_NE(dump.find("\n" + line), std::string::npos) << line << dump;
  }
  ExpectSavedUnchanged(*loaded.doc, tags);
}

// A version-`version` movie of this tag loads it under its code as a record of its kind that reads its whole
// body and whose dump holds these lines (or, not `kept`, as its bytes). The save writes the tag with `written`
// as its body (empty: the body itself), and that body loads again to the same values.
inline void ExpectLoadsAndSavesBack(uint16_t code, uint8_t version, const Bytes& body, bool kept,
                                    const std::vector<std::string>& dumpHas, const Bytes& written) {
  const Bytes tag = testing_support::Tag(code, body);
  RoundTrip trip = LoadAndSave({tag, kPad, kEnd}, version);
  ASSERT_NE(trip.record, nullptr);
  EXPECT_EQ(trip.record->Code(), code);
  const bool raw = dynamic_cast<const UnknownTag*>(trip.record) != nullptr;
  ASSERT_EQ(raw, !kept);
  if (kept) {
    const std::string dump = DumpOf(*trip.record);
    for (const std::string& line : dumpHas) {
      EXPECT_NE(dump.find(line + "\n"), std::string::npos) << line << "\n" << dump;
    }
    EXPECT_TRUE(trip.record->m_vecTrailing.empty());
  }
  EXPECT_EQ(trip.saved, Cat({written.empty() ? tag : testing_support::Tag(code, written), kPad, kEnd}));
  RoundTrip again = LoadAndSave({testing_support::Tag(code, written.empty() ? body : written), kPad, kEnd}, version);
  ASSERT_NE(again.record, nullptr);
  if (kept) {
    EXPECT_EQ(DumpOf(*again.record), DumpOf(*trip.record));
  }
}

}  // namespace tag_samples

// What the record and tag sample helpers share: the sample files of the shared corpus, a record's dump, the
// filler and End tags of a test movie, the save check of the refused-body samples, the row of a body case, and
// checks of the basic records against the samples' names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/basic.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_loop.h"
#include "tests/document/json_lite.h"
#include "tests/support/movie_builder.h"

namespace sample_files {

namespace fs = std::filesystem;
using testing_support::Bytes;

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

inline std::string DumpOf(const TagRecord& record) {
  CRecordDump dump;
  FindTagCodec(record.Code()).Dump(record, dump);
  return dump.Text();
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kEnd = testing_support::Tag(0, {});
const Bytes kPad = testing_support::Tag(77, Bytes(6, 0xEE));  // movies need a body of at least 21 bytes

// The body of a tag given with its header.
inline Bytes BodyOf(const Bytes& tag) {
  CBitstream in(tag.size(), tag.data());
  TagHeader header;
  const size_t size = ReadTagHeader(in, header);
  return Bytes(tag.begin() + static_cast<long>(size), tag.end());
}

// The raw-body samples (bodies another parser refused) of these tag codes load in a movie and are saved back
// unchanged. `decode`, when given, first reads each one with its tag's reader in a version-10 document and
// checks what that reader does with it.
inline void ExpectRefusedSamplesSavedUnchanged(std::initializer_list<uint16_t> codes,
                                               const std::function<void(CInputScript&, const Bytes&)>& decode = {}) {
  int seen = 0;
  for (const fs::path& folder : SampleFolders({"raw-body"})) {
    const Bytes bytes = testing_support::ReadFile((folder / "input.bytes").string());
    if (bytes.size() < 2) continue;
    const uint16_t code = static_cast<uint16_t>((bytes[0] | (bytes[1] << 8)) >> 6);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
    SCOPED_TRACE(folder.string());
    ++seen;
    if (decode) {
      CInputScript doc;
      doc.m_FileHeader[3] = 10;
      decode(doc, bytes);
    }
    const testing_support::Loaded loaded = testing_support::LoadBytes(testing_support::Movie({bytes, kPad, kEnd}));
    ASSERT_EQ(loaded.result, LoadResult::Loaded);
    const Bytes saved = loaded.doc->BuildSwf();
    EXPECT_EQ(Bytes(saved.begin() + 21, saved.end()), Cat({testing_support::Tag(code, BodyOf(bytes)), kPad, kEnd}));
  }
  if (seen == 0) GTEST_SKIP() << "no refused samples of these tag codes";
}

// A tag body and what reading and saving it must give.
struct BodyCase {
  const char* name;
  uint16_t code;
  Bytes body;
  bool kept;                         // read into a record of its kind (false: kept as its bytes)
  std::vector<std::string> dumpHas;  // lines the record's dump holds
  Bytes written;                     // the body a save writes; empty: the body itself
};

inline void CheckRect(const json_lite::Value& v, const RectRecord& r) {
  EXPECT_EQ(v["x_min"].integer, r.m_nXMin);
  EXPECT_EQ(v["x_max"].integer, r.m_nXMax);
  EXPECT_EQ(v["y_min"].integer, r.m_nYMin);
  EXPECT_EQ(v["y_max"].integer, r.m_nYMax);
}

inline void CheckMatrix(const json_lite::Value& v, const MatrixRecord& m) {
  EXPECT_EQ(v["scale_x"].integer, m.m_nScaleX);
  EXPECT_EQ(v["scale_y"].integer, m.m_nScaleY);
  EXPECT_EQ(v["rotate_skew0"].integer, m.m_nRotateSkew0);
  EXPECT_EQ(v["rotate_skew1"].integer, m.m_nRotateSkew1);
  EXPECT_EQ(v["translate_x"].integer, m.m_nTranslateX);
  EXPECT_EQ(v["translate_y"].integer, m.m_nTranslateY);
}

inline void CheckCxform(const json_lite::Value& v, const CxformRecord& c) {
  EXPECT_EQ(v["red_mult"].integer, c.m_nRedMult);
  EXPECT_EQ(v["green_mult"].integer, c.m_nGreenMult);
  EXPECT_EQ(v["blue_mult"].integer, c.m_nBlueMult);
  EXPECT_EQ(v["alpha_mult"].integer, c.m_nAlphaMult);
  EXPECT_EQ(v["red_add"].integer, c.m_nRedAdd);
  EXPECT_EQ(v["green_add"].integer, c.m_nGreenAdd);
  EXPECT_EQ(v["blue_add"].integer, c.m_nBlueAdd);
  EXPECT_EQ(v["alpha_add"].integer, c.m_nAlphaAdd);
}

}  // namespace sample_files

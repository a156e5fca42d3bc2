// The shared primitive samples (RECT, MATRIX, colour transform with alpha, EncodedU32, file and movie header)
// read through the basic record readers, compared with their values, and written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/document/bitstream.h"
#include "engine/document/records/basic.h"
#include "tests/document/json_lite.h"
#include "tests/document/sample_files.h"
#include "tests/support/movie_builder.h"

namespace {

using sample_files::CheckCxform;
using sample_files::CheckMatrix;
using sample_files::CheckRect;
using sample_files::ReadText;
using testing_support::Bytes;
namespace fs = std::filesystem;

// Copies what a writing CBitstream has produced so far into Bytes, for comparison.
Bytes Written(const CBitstream& out) { return Bytes(out.Written().begin(), out.Written().end()); }

struct Sample {
  fs::path folder;
  Bytes input;
  Bytes canonical;  // output.bytes when there is one, else the input
  json_lite::Value value;
};

// Collects each folder under ofdb-various/<kind> in the corpus that holds an input.bytes, and
// skips the others. A missing kind folder gives an empty list, which CheckKind turns into a skip.
// The list is sorted by folder because directory_iterator gives no order, so failures appear in a
// fixed sequence.
std::vector<Sample> Samples(const char* kind) {
  std::vector<Sample> samples;
  const fs::path root = fs::path(TARNWICK_CORPUS_DIR) / "ofdb-various" / kind;
  if (!fs::is_directory(root)) return samples;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!fs::exists(entry.path() / "input.bytes")) continue;
    Sample s;
    s.folder = entry.path();
    s.input = testing_support::ReadFile((entry.path() / "input.bytes").string());
    // Without an output.bytes the input is taken as already canonical, so the writer must give it
    // back no longer than it was.
    s.canonical = fs::exists(entry.path() / "output.bytes")
                      ? testing_support::ReadFile((entry.path() / "output.bytes").string())
                      : s.input;
    // Every sample folder is expected to hold a value.json next to its input.
    s.value = json_lite::Parse(ReadText(entry.path() / "value.json"));
    samples.push_back(std::move(s));
  }
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.folder < b.folder; });
  return samples;
}

// Reads every sample of a kind, checks its values, and checks that what the writer makes of them reads back to
// the same values and is no longer than the canonical encoding.
template <typename Record>
void CheckKind(const char* kind, const std::function<void(CBitstream&, Record&)>& read,
               const std::function<void(CBitstream&, const Record&)>& write,
               const std::function<void(const json_lite::Value&, const Record&)>& check) {
  const auto samples = Samples(kind);
  if (samples.empty()) GTEST_SKIP() << "no samples of " << kind;
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.folder.string());
    CBitstream in(s.input.size(), s.input.data());
    // Value-initialised, so fields a reader leaves unset start at zero, as they also do for the
    // reread record.
    Record record{};
    read(in, record);
    EXPECT_FALSE(in.Overrun());
    // The reader must consume the whole input: stopping early would leave bytes, and reading too
    // far would set Overrun.
    EXPECT_EQ(in.BytePosition(), s.input.size());
    check(s.value, record);

    CBitstream out;
    write(out, record);
    const Bytes written = Written(out);
    // The writer may be shorter than canonical but never longer. For rect, uint32-leb128 and
    // matrix, the exact bytes are checked in CanonicalEncodingsAreWrittenByteForByte.
    EXPECT_LE(written.size(), s.canonical.size());
    // Reading the written bytes back and checking the same JSON values shows that the values
    // survived the round trip, not only the length.
    CBitstream again(written.size(), written.data());
    Record reread{};
    read(again, reread);
    EXPECT_FALSE(again.Overrun());
    check(s.value, reread);
  }
}

TEST(BasicRecordSamples, Rect) {
  CheckKind<RectRecord>("rect", ReadRect, WriteRect, CheckRect);
}

TEST(BasicRecordSamples, Matrix) {
  CheckKind<MatrixRecord>("matrix", ReadMatrix, WriteMatrix, CheckMatrix);
}

TEST(BasicRecordSamples, ColorTransformWithAlpha) {
  CheckKind<CxformRecord>(
      "color-transform-with-alpha", [](CBitstream& in, CxformRecord& c) { ReadCxform(in, c, true); },
      [](CBitstream& out, const CxformRecord& c) { WriteCxform(out, c, true); }, CheckCxform);
}

TEST(BasicRecordSamples, EncodedU32) {
  // EncodedU32 has no record reader of its own, so the lambdas adapt the stream's ReadEncodedU32
  // and WriteEncodedU32 to CheckKind's shape.
  CheckKind<uint32_t>(
      "uint32-leb128", [](CBitstream& in, uint32_t& value) { value = in.ReadEncodedU32(); },
      [](CBitstream& out, const uint32_t& value) { out.WriteEncodedU32(value); },
      [](const json_lite::Value& v, const uint32_t& value) { EXPECT_EQ(value, v.integer); });
}

// The movie header after the file header: frame RECT, 8.8 frame rate, frame count.
struct MovieHeaderValues {
  RectRecord frame;
  uint16_t rate = 0;
  uint16_t count = 0;
};

// The 8.8 frame rate is read and compared as its raw 16-bit word, with no conversion to a
// fraction.
TEST(BasicRecordSamples, MovieHeader) {
  CheckKind<MovieHeaderValues>(
      "header",
      [](CBitstream& in, MovieHeaderValues& h) {
        ReadRect(in, h.frame);
        h.rate = in.ReadU16();
        h.count = in.ReadU16();
      },
      [](CBitstream& out, const MovieHeaderValues& h) {
        WriteRect(out, h.frame);
        out.PutWord(h.rate);
        out.PutWord(h.count);
      },
      [](const json_lite::Value& v, const MovieHeaderValues& h) {
        CheckRect(v["frame_size"], h.frame);
        EXPECT_EQ(h.rate, v["frame_rate"].integer);
        EXPECT_EQ(h.count, v["frame_count"].integer);
      });
}

// Only the first three bytes of the signature are compared, so a non-terminated array is enough.
TEST(BasicRecordSamples, FileHeader) {
  struct FileHeader {
    uint8_t signature[3];
    uint8_t version;
    uint32_t length;
  };
  CheckKind<FileHeader>(
      "swf-signature",
      [](CBitstream& in, FileHeader& h) {
        in.ReadBytes(h.signature, 3);
        h.version = in.ReadU8();
        h.length = in.ReadU32();
      },
      [](CBitstream& out, const FileHeader& h) {
        out.WriteBytes(h.signature, 3);
        out.PutByte(h.version);
        out.PutDWord(h.length);
      },
      [](const json_lite::Value& v, const FileHeader& h) {
        // Any compression method other than "None" is expected to show the CWS signature.
        const char* expected = v["compression_method"].text == "None" ? "FWS" : "CWS";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.signature), 3), expected);
        EXPECT_EQ(h.version, v["swf_version"].integer);
        EXPECT_EQ(h.length, v["uncompressed_file_length"].integer);
      });
}

// Minimal encodings come back byte for byte; so do the canonical forms of the overlong ones.
TEST(BasicRecordSamples, CanonicalEncodingsAreWrittenByteForByte) {
  // Each kind is dispatched by name to its own reader and writer pair. A kind without samples
  // simply gives the inner loop nothing to do.
  for (const char* kind : {"rect", "uint32-leb128", "matrix"}) {
    for (const Sample& s : Samples(kind)) {
      SCOPED_TRACE(s.folder.string());
      CBitstream in(s.input.size(), s.input.data());
      CBitstream out;
      if (std::string(kind) == "rect") {
        RectRecord r;
        ReadRect(in, r);
        WriteRect(out, r);
      } else if (std::string(kind) == "matrix") {
        MatrixRecord m;
        ReadMatrix(in, m);
        WriteMatrix(out, m);
      } else {
        out.WriteEncodedU32(in.ReadEncodedU32());
      }
      // An overlong input has an output.bytes, so the writer must produce that minimal form. A
      // minimal input must come back unchanged.
      EXPECT_EQ(Written(out), s.canonical);
    }
  }
}

}  // namespace

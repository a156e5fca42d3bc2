// Every bitmap of a fixed sample of the corpus exported natively. JPEG kinds: ImageMagick reads each file with the
// size the imaging kit measures, djpeg decodes each JPEG without a warning unless it says the same of the movie's
// own JPEG data (and a picture the kit finds damaged, 0 x 0, is one djpeg cannot decode), PNG and GIF payloads come
// out as the bytes the movie holds. Lossless kinds, as BMP, PCX and PNG: pngcheck passes the PNGs and ImageMagick
// reads all three with the pixels of a decode of the movie's own bytes made here with zlib alone, the colours of
// Lossless2 divided by alpha again: within 1 in every pixel that is not fully transparent (PCX, without alpha, in
// its opaque pixels), and the alpha itself in the PNGs and the 32-bit BMPs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/dib_image.h"
#include "engine/export/native_image.h"
#include "platform/imaging/image.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;

constexpr int kShards = 4;
constexpr size_t kStride = 2;  // every other movie (every eighth under the sanitizers)

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Inflates as much of the data as inflates, up to `limit` bytes.
Bytes InflateSome(const uint8_t* data, size_t length, size_t limit) {
  Bytes out(limit);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  while (stream.avail_out > 0 && inflate(&stream, Z_NO_FLUSH) == Z_OK) {
  }
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return out;
}

// A lossless bitmap decoded from its tag body: RGBA with straight colour (Lossless2 stores it multiplied by
// alpha), white where the data runs out.
struct Decoded {
  uint32_t width = 0, height = 0;
  Bytes rgba;
};
// An RGBA pixel's colour divided by its alpha (rounded; a fully transparent pixel is left as it is).
void Unpremultiply(uint8_t* rgba) {
  const unsigned a = rgba[3];
  if (a == 0 || a == 255) return;
  for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>(std::min(255u, (rgba[c] * 255u + a / 2) / a));
}

Decoded DecodeLossless(uint16_t code, const uint8_t* body, size_t length) {
  Decoded d;
  if (length < 7) return d;
  const unsigned format = body[2];
  d.width = U16(body + 3);
  d.height = U16(body + 5);
  const bool alpha = code == 36;
  const size_t table = format == 3 && length > 7 ? body[7] + 1u : 0;
  const size_t start = format == 3 ? 8 : 7;
  if (length < start) return d;
  const size_t pixelBytes = format == 3 ? 1 : format == 4 ? 2 : 4;
  const size_t rowBytes = (d.width * pixelBytes + 3) / 4 * 4;
  const size_t entry = alpha ? 4 : 3;
  const Bytes data = InflateSome(body + start, length - start, table * entry + rowBytes * d.height);
  d.rgba.assign(size_t{d.width} * d.height * 4, 255);
  const size_t pixelsAt = table * entry;
  for (uint32_t y = 0; y < d.height; ++y) {
    for (uint32_t x = 0; x < d.width; ++x) {
      const size_t at = pixelsAt + y * rowBytes + x * pixelBytes;
      if (at + pixelBytes > data.size()) continue;
      uint8_t* out = d.rgba.data() + (size_t{y} * d.width + x) * 4;
      if (format == 3) {
        const size_t index = data[at];
        if (index >= table || index * entry + entry > data.size()) continue;
        const uint8_t* e = data.data() + index * entry;
        out[0] = e[0], out[1] = e[1], out[2] = e[2], out[3] = alpha ? e[3] : 255;
        Unpremultiply(out);
      } else if (format == 4) {
        const unsigned v = (data[at] << 8) | data[at + 1];
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[0] = uint8_t((r << 3) | (r >> 2)), out[1] = uint8_t((g << 3) | (g >> 2)), out[2] = uint8_t((b << 3) | (b >> 2));
      } else {
        out[0] = data[at + 1], out[1] = data[at + 2], out[2] = data[at + 3], out[3] = alpha ? data[at] : 255;
        Unpremultiply(out);
      }
    }
  }
  return d;
}

// What a file must show.
struct Expected {
  std::string what;              // movie and tag, for messages
  uint32_t width = 0, height = 0;  // 0 x 0: the kit finds the picture damaged
  Bytes exactBytes;              // PNG and GIF payloads: the file's bytes
  Bytes rgba;                    // lossless: the pixels
  bool alphaKept = false;        // the file keeps the alpha (PNG, 32-bit BMP)
  std::string ownJpeg;           // a JPEG2/3: the file holding the movie's JPEG data as it stands
};

class CorpusImages : public ::testing::TestWithParam<int> {};

TEST_P(CorpusImages, ExportedFilesPassTheirCheckers) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const char* tool : {"identify", "mogrify", "djpeg", "pngcheck"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  CTempFolder folder;
  std::map<std::string, Expected> files;  // file name -> what it must show
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.signature != "FWS" && movie.signature != "CWS") continue;
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    const Bytes plain = Uncompressed(ReadFile(movie.path));
    for (size_t t = 0; t < doc.m_vecTags.size(); ++t) {
      const TagRecord& rec = *doc.m_vecTags[t];
      const uint16_t code = rec.Code();
      if (code != 6 && code != 21 && code != 35 && code != 20 && code != 36) continue;
      const size_t bodyAt = rec.DataOffset() + rec.m_Header.m_nHeaderSize;
      if (bodyAt + rec.m_Header.m_nBodyLength > plain.size()) continue;  // a tag cut short by the file's end
      const uint8_t* body = plain.data() + bodyAt;
      const size_t length = rec.m_Header.m_nBodyLength;
      const std::string stem = "m" + std::to_string(m) + "_t" + std::to_string(t);
      const std::string what = movie.localPath + " tag " + std::to_string(t) + " (code " + std::to_string(code) + ")";
      if (code == 20 || code == 36) {
        const auto* lossless = dynamic_cast<const DefineBitsLosslessTag*>(&rec);
        if (lossless == nullptr) continue;  // kept as raw bytes: nothing to export
        const uint64_t pixelBytes = uint64_t{lossless->m_nWidth} * lossless->m_nHeight * 4;
        if (pixelBytes > kMaxDibImageSize) {  // more than the engine holds (a movie made to crash players)
          doc.SetOutputPath((folder.Path() + stem + ".png").c_str());
          EXPECT_TRUE(export_fixtures::RefusesPicture(ExportLosslessImage(doc, *lossless, "png"))) << what;
          EXPECT_FALSE(std::filesystem::exists(folder.Path() + stem + ".png")) << what;
          continue;
        }
        const Decoded decoded = DecodeLossless(code, body, length);
        for (const char* extension : {"bmp", "pcx", "png"}) {
          const std::string name = stem + "_" + extension + "." + extension;
          doc.SetOutputPath((folder.Path() + name).c_str());
          const ExportStatus status = ExportLosslessImage(doc, *lossless, extension);
          if (lossless->m_nFormat < 3 || lossless->m_nFormat > 5 || lossless->m_nWidth == 0 || lossless->m_nHeight == 0) {
            EXPECT_TRUE(export_fixtures::RefusesPicture(status)) << what;
            continue;
          }
          ASSERT_EQ(status, ExportStatus::Written) << what;
          const bool alphaKept = std::strcmp(extension, "png") == 0 ||
                                 (std::strcmp(extension, "bmp") == 0 && code == 36 && lossless->m_nFormat == 5);
          files[name] = {what, decoded.width, decoded.height, {}, decoded.rgba, alphaKept, {}};
        }
        continue;
      }
      doc.m_nImageExport = 0;
      const std::string extension = NativeImageExtension(doc, rec);
      const std::string name = stem + "." + extension;
      doc.SetOutputPath((folder.Path() + name).c_str());
      const ExportStatus status = code == 6 ? ExportJpegWithTables(doc, static_cast<const DefineBitsTag&>(rec))
                                            : ExportJpeg(doc, rec);
      if (status == ExportStatus::Unreadable) continue;
      ASSERT_EQ(status, ExportStatus::Written) << what;
      const Bytes written = ReadFile(folder.Path() + name);
      CImage image;
      image.Decode(written.data(), written.size(), IMAGE_TYPE_UNKNOWN);
      Expected expected{what, image.GetWidth(), image.GetHeight(), {}, {}, false, {}};
      const size_t from = code == 35 ? 6 : 2;
      const size_t jpegLength = length >= 6 ? body[2] | (body[3] << 8) | (body[4] << 16) | (size_t{body[5]} << 24) : 0;
      const size_t to = code == 35 && length >= 6 ? std::min(length, from + jpegLength) : length;
      if (extension != "jpg") {
        expected.exactBytes.assign(body + from, body + to);
      } else if (code != 6 && to > from) {
        expected.ownJpeg = stem + ".own";
        std::ofstream(folder.Path() + expected.ownJpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(body + from), static_cast<std::streamsize>(to - from));
      }
      files[name] = expected;
    }
  }
  if (files.empty()) return;

  // One run of each tool over all the files.
  std::string list;
  for (const auto& [name, expected] : files) list += " " + Quoted(folder.Path() + name + "[0]");
  const ToolResult sizes = RunTool("identify -format '%f %w %h\\n'" + list);
  std::map<std::string, std::pair<uint32_t, uint32_t>> measured;
  std::istringstream lines(sizes.out);
  for (std::string name; lines >> name;) {
    uint32_t w = 0, h = 0;
    lines >> w >> h;
    measured[name] = {w, h};
  }
  // djpeg's messages on each JPEG (and on the movie's own data), and whether it made a picture (exit 0 or 2).
  const ToolResult djpeg =
      RunTool("cd " + Quoted(folder.Path()) +
              " && for f in *.jpg *.own; do [ -e \"$f\" ] || continue; djpeg \"$f\" >/dev/null 2>\"$f.djpeg\"; "
              "s=$?; [ $s = 0 ] || [ $s = 2 ] && echo \"$f decodes\"; done");
  const ToolResult pngcheck = RunTool("cd " + Quoted(folder.Path()) + " && for f in *.png; do [ -e \"$f\" ] || continue; "
                                      "pngcheck -q \"$f\" >/dev/null && echo \"$f ok\"; done");
  std::filesystem::create_directory(folder.Path() + "rgba");
  std::string lossless;
  for (const auto& [name, expected] : files) {
    if (!expected.rgba.empty()) lossless += " " + Quoted(folder.Path() + name);
  }
  if (!lossless.empty()) {
    const ToolResult raw = RunTool("mogrify -path " + Quoted(folder.Path() + "rgba") + " -depth 8 -format rgba" + lossless);
    EXPECT_EQ(raw.status, 0) << raw.err;
  }

  int checked = 0;
  for (const auto& [name, expected] : files) {
    SCOPED_TRACE(expected.what + " as " + name);
    ++checked;
    const auto size = measured.find(name);
    const std::string extension = name.substr(name.rfind('.') + 1);
    const bool damaged = expected.width == 0;
    if (extension == "jpg") {
      const bool decodes = djpeg.out.find(name + " decodes") != std::string::npos;
      EXPECT_EQ(decodes, !damaged) << (decodes ? "djpeg decodes a picture the kit finds damaged"
                                               : "djpeg cannot decode it");
      const auto text = [&](const std::string& file) {
        const Bytes bytes = ReadFile(folder.Path() + file);
        return std::string(bytes.begin(), bytes.end());
      };
      const std::string said = text(name + ".djpeg");
      const std::string own = expected.ownJpeg.empty() ? std::string() : text(expected.ownJpeg + ".djpeg");
      if (!said.empty() && said != own) ADD_FAILURE() << "djpeg: " << said;
    }
    if (damaged) continue;
    if (extension == "png") {
      EXPECT_NE(pngcheck.out.find(name + " ok"), std::string::npos) << "pngcheck";
    }
    if (!expected.exactBytes.empty()) {
      EXPECT_EQ(ReadFile(folder.Path() + name), expected.exactBytes);
    }
    // ImageMagick's policy on this system refuses pictures wider or taller than 16 384 pixels.
    if (expected.width > 16384 || expected.height > 16384) continue;
    ASSERT_NE(size, measured.end()) << "ImageMagick cannot read it";
    EXPECT_EQ(size->second, std::make_pair(expected.width, expected.height));
    if (expected.rgba.empty()) continue;
    const Bytes read = ReadFile(folder.Path() + "rgba/" + name.substr(0, name.rfind('.')) + ".rgba");
    ASSERT_EQ(read.size(), expected.rgba.size());
    const bool pcx = extension == "pcx";
    size_t differing = 0, alphas = 0;
    for (size_t i = 0; i < read.size(); i += 4) {
      const uint8_t alpha = expected.rgba[i + 3];
      if (expected.alphaKept && read[i + 3] != alpha) ++alphas;
      if (alpha == 0 || (pcx && alpha != 255)) continue;
      for (size_t c = 0; c < 3; ++c) differing += std::abs(read[i + c] - expected.rgba[i + c]) > 1;
    }
    EXPECT_EQ(differing, 0u) << "colours differ";
    EXPECT_EQ(alphas, 0u) << "alphas differ";
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusImages, ::testing::Range(0, kShards));

}  // namespace

// Native media export speeds. PNG: every lossless bitmap of the corpus exported as PNG (decoding the colour data,
// filling the bitmap, un-premultiplying, compressing, writing the file) against libpng alone writing the same
// rows, palette and transparency with the same settings to a file; the export should cost at most 1.5 times as
// much. ADPCM: decoding should reach 20 million sample frames a second on one core.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/adpcm.h"
#include "engine/export/native_image.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using testing_support::Bytes;

// `docs` owns the loaded documents, and `bitmaps` points into them. A document is kept only when
// it contributed a bitmap, so every stored document pointer stays valid. Moving the unique_ptr
// into `docs` does not change `doc.get()`.
struct Bitmaps {
  std::vector<std::unique_ptr<CInputScript>> docs;
  std::vector<std::pair<CInputScript*, const DefineBitsLosslessTag*>> bitmaps;
};

// Built once on first use and shared by both PNG benchmarks. It is first called before each timed
// loop, so corpus loading is not timed.
const Bitmaps& CorpusBitmaps() {
  static const Bitmaps all = [] {
    Bitmaps b;
    for (const auto& movie : testing_support::CorpusMovies()) {
      if (movie.signature != "FWS" && movie.signature != "CWS") continue;
      auto doc = std::make_unique<CInputScript>();
      doc->ResetScript(nullptr, movie.path.c_str());
      if (doc->Load(OpenSwf) != LoadResult::Loaded) continue;
      bool any = false;
      for (const TagPtr& tag : doc->m_vecTags) {
        const auto* bits = dynamic_cast<const DefineBitsLosslessTag*>(tag.get());
        // Only formats 3 to 5 are kept; every other lossless tag is skipped.
        if (bits == nullptr || bits->m_nFormat < 3 || bits->m_nFormat > 5) continue;
        // The product is widened to 64 bits so it cannot overflow. At 4 bytes a pixel, 16384 ×
        // 16384 is exactly 2^30 and is kept; 16385 × 16384 is skipped, as are zero-sized bitmaps.
        if (uint64_t{bits->m_nWidth} * bits->m_nHeight * 4 > (1u << 30) || bits->m_nWidth == 0 || bits->m_nHeight == 0) continue;
        b.bitmaps.emplace_back(doc.get(), bits);
        any = true;
      }
      if (any) b.docs.push_back(std::move(doc));
    }
    return b;
  }();
  return all;
}

// The rows, palette and transparency of a PNG as libpng reads them without transforms.
struct RawPng {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  std::vector<std::vector<png_byte>> rows;
};

// setjmp returns 0 on the first pass. A libpng error jumps back with a non-zero value, skipping
// the rest, so `raw` comes back partly filled. Either way the structs are destroyed and the file
// is closed.
RawPng ReadRaw(const std::string& path) {
  RawPng raw;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return raw;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    raw.width = png_get_image_width(png, info);
    raw.height = png_get_image_height(png, info);
    raw.bitDepth = png_get_bit_depth(png, info);
    raw.colorType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count)) raw.palette.assign(palette, palette + count);
    png_bytep alphas = nullptr;
    // The alphas are kept only when libpng gives an alpha array.
    if (png_get_tRNS(png, info, &alphas, &count, nullptr) && alphas != nullptr) raw.alphas.assign(alphas, alphas + count);
    png_bytepp rows = png_get_rows(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The rows are copied because png_destroy_read_struct frees libpng's own row memory.
    for (png_uint_32 y = 0; y < raw.height; ++y) raw.rows.emplace_back(rows[y], rows[y] + rowBytes);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return raw;
}

void WriteWithLibpng(const RawPng& raw, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // The write uses no interlacing, with default compression and filtering.
    png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raw.palette.empty()) png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
    if (!raw.alphas.empty()) png_set_tRNS(png, info, raw.alphas.data(), static_cast<int>(raw.alphas.size()), nullptr);
    png_write_info(png, info);
    for (const auto& row : raw.rows) png_write_row(png, row.data());
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The folder is static and lasts for the whole program. Every export and write overwrites this one
// file.
std::string Scratch() {
  static testing_support::CTempFolder folder;
  return folder.Path() + "image.png";
}

void BM_ExportLosslessPng(benchmark::State& state) {
  const Bitmaps& all = CorpusBitmaps();
  const std::string path = Scratch();
  uint64_t pixels = 0;
  for (auto _ : state) {
    for (auto [doc, bits] : all.bitmaps) {
      doc->SetOutputPath(path.c_str());
      ExportLosslessImage(*doc, *bits, "png");
      // Width times height is added for each bitmap on every iteration; the kIsRate counter
      // divides the total by time.
      pixels += uint64_t{bits->m_nWidth} * bits->m_nHeight;
    }
  }
  state.counters["bitmaps"] = static_cast<double>(all.bitmaps.size());
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportLosslessPng)->Unit(benchmark::kMillisecond);

void BM_LibpngSameRows(benchmark::State& state) {
  const Bitmaps& all = CorpusBitmaps();
  const std::string path = Scratch();
  std::vector<RawPng> raws;
  // This setup is untimed: each bitmap is exported by the engine once and read back, so libpng
  // writes exactly the rows the export produced.
  for (auto [doc, bits] : all.bitmaps) {
    doc->SetOutputPath(path.c_str());
    ExportLosslessImage(*doc, *bits, "png");
    raws.push_back(ReadRaw(path));
  }
  uint64_t pixels = 0;
  for (auto _ : state) {
    for (const RawPng& raw : raws) {
      WriteWithLibpng(raw, path);
      pixels += uint64_t{raw.width} * raw.height;
    }
  }
  state.counters["bitmaps"] = static_cast<double>(raws.size());
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibpngSameRows)->Unit(benchmark::kMillisecond);

// ADPCM data of random codes (every bit pattern is valid), decoded whole: 4-bit mono and stereo.
void BM_AdpcmDecode(benchmark::State& state) {
  // Argument 1 runs mono and argument 2 runs stereo.
  const bool stereo = state.range(0) == 2;
  const uint64_t frames = 10'000'000;
  std::mt19937 random(7);
  // At 4 bits a sample, mono needs 10 000 000 / 2 = 5 000 000 bytes and stereo 10 000 000, each
  // with 4096 spare bytes.
  Bytes data(static_cast<size_t>(frames * (stereo ? 2 : 1) / 2 + 4096));
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  // This overwrites the first random byte after the fill.
  data[0] = 0x80;  // code width 4
  // One int16 per sample, so stereo needs 20 000 000 of them.
  std::vector<int16_t> out(static_cast<size_t>(frames * (stereo ? 2 : 1)));
  for (auto _ : state) {
    // A new decoder each iteration, so every run decodes the same data from the start.
    AdpcmDecoder decoder;
    decoder.Init(data.data(), data.size(), stereo);
    decoder.Decode(out.data(), static_cast<uint32_t>(frames));
    benchmark::DoNotOptimize(out.data());
  }
  // The total is frames times iterations, reported as a rate.
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdpcmDecode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// PNG files of a CDibImage through libpng: bit depth 8, no interlace, the library's default compression and
// filters. 24-bit images as RGB; 32-bit ones as RGBA; depths of 8 and below as a palette of 256 entries, with
// transparency when the palette carries alpha.
#include <png.h>

#include <csetjmp>

#include "engine/export/dib_image.h"
#include "platform/sys/file_io.h"

namespace {

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
void FlushMemory(png_structp) {}
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// A 32-bit row (blue, green, red, alpha) as RGBA.
void RgbaRow(const uint8_t* bgra, uint32_t width, uint8_t* rgba) {
  for (uint32_t x = 0; x < width; ++x, bgra += 4, rgba += 4) {
    rgba[0] = bgra[2], rgba[1] = bgra[1], rgba[2] = bgra[0], rgba[3] = bgra[3];
  }
}

}  // namespace

bool CDibImage::PngBytes(std::vector<uint8_t>& out) const {
  out.clear();
  if (Pixels().empty()) return false;
  // Everything that owns memory is made before the jump point: a jump skips no destructor.
  std::vector<uint8_t> row(Depth() == 32 ? size_t{Width()} * 4 : 0);
  png_color palette[256];
  png_byte alphas[256];
  int alphaCount = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  out.reserve(static_cast<size_t>(ImageSize() / 2));
  png_set_write_fn(png, &out, WriteToMemory, FlushMemory);
  const int colorType = Depth() == 24 ? PNG_COLOR_TYPE_RGB : Depth() == 32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(png, info, Width(), Height(), Depth() < 8 ? Depth() : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    const uint8_t* entries = Palette();
    for (int i = 0; i < 256; ++i) {
      palette[i] = {entries[i * 4 + 2], entries[i * 4 + 1], entries[i * 4]};
      alphas[i] = entries[i * 4 + 3];
      if (m_bPaletteAlpha && alphas[i] != 255) alphaCount = i + 1;
    }
    png_set_PLTE(png, info, palette, static_cast<int>(PaletteSize()));
    if (alphaCount > 0) png_set_tRNS(png, info, alphas, alphaCount, nullptr);
  }
  png_write_info(png, info);
  if (Depth() == 24) png_set_bgr(png);
  for (uint32_t y = 0; y < Height(); ++y) {
    const uint8_t* stored = Pixels().data() + PixelAddress(0, y);
    if (Depth() == 32) {
      RgbaRow(stored, Width(), row.data());
      png_write_row(png, row.data());
    } else {
      png_write_row(png, stored);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

int CDibImage::SavePng(const char* path) const {
  std::vector<uint8_t> bytes;
  if (path == nullptr || !PngBytes(bytes)) return 0;
  return sys::WriteExportFile(path, bytes) ? 1 : 0;
}

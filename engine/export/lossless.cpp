// Lossless bitmaps decoded into a CDibImage and written as BMP, PCX or PNG.
#include <strings.h>

#include <algorithm>

#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/dib_image.h"
#include "engine/export/export_file.h"
#include "engine/export/native_image.h"
#include "platform/sys/file_io.h"

namespace {

// A 15-bit channel widened to 8 bits: 31 becomes 255.
uint8_t Widen5(uint32_t value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }

// Bytes of a pixel in the colour data, and of a row of them padded to a multiple of 4.
size_t PixelBytes(const DefineBitsLosslessTag& bits) {
  return bits.m_nFormat == LosslessColorMapped ? 1 : bits.m_nFormat == Lossless15Bit ? 2 : 4;
}
size_t RowBytes(const DefineBitsLosslessTag& bits) { return (bits.m_nWidth * PixelBytes(bits) + 3) / 4 * 4; }

// Where the rows of the colour data begin: after the colour table of a colour-mapped bitmap.
size_t RowsStart(const DefineBitsLosslessTag& bits) {
  const size_t entry = bits.Code() == 36 ? 4 : 3;
  return bits.m_nFormat == LosslessColorMapped ? (bits.m_nColorTableSize + size_t{1}) * entry : 0;
}

// Sets the image's palette from the colour table of a colour-mapped bitmap.
void FillPalette(const DefineBitsLosslessTag& bits, CDibImage& image) {
  if (bits.m_nFormat != LosslessColorMapped) return;
  const bool alpha = bits.Code() == 36;
  const std::vector<uint8_t>& data = bits.Data();
  const size_t entry = alpha ? 4 : 3;
  size_t at = 0;
  for (uint32_t i = 0; i <= bits.m_nColorTableSize && data.size() - at >= entry; ++i, at += entry) {
    const uint32_t a = alpha ? data[at + 3] : 0;
    const uint32_t r = alpha ? Unpremultiplied(data[at], a) : data[at];
    const uint32_t g = alpha ? Unpremultiplied(data[at + 1], a) : data[at + 1];
    const uint32_t b = alpha ? Unpremultiplied(data[at + 2], a) : data[at + 2];
    image.SetPaletteEntry(i, r | (g << 8) | (b << 16) | (a << 24));
  }
}

// Fills row `row` of the image from row `y` of the record's colour data; pixels the data does not hold stay as
// they are.
void FillRow(const DefineBitsLosslessTag& bits, uint32_t y, CDibImage& image, uint32_t row) {
  const std::vector<uint8_t>& data = bits.Data();
  const size_t pixelBytes = PixelBytes(bits);
  const size_t at = RowsStart(bits) + size_t{y} * RowBytes(bits);
  if (at >= data.size()) return;
  const uint8_t* in = data.data() + at;
  const uint32_t whole = static_cast<uint32_t>(std::min<size_t>(bits.m_nWidth, (data.size() - at) / pixelBytes));
  const size_t outBytes = static_cast<size_t>(image.Depth() / 8);
  uint8_t* out = image.RowBits(row);
  if (bits.m_nFormat == LosslessColorMapped) {
    // Indexes beyond the colour table are left as they are (white).
    for (uint32_t x = 0; x < whole; ++x) image.SetPixelIndex(x, row, in[x]);
  } else if (bits.m_nFormat == Lossless15Bit) {
    // One padding bit, then 5 bits each of red, green and blue, most significant first.
    for (uint32_t x = 0; x < whole; ++x, in += 2, out += outBytes) {
      const uint32_t pixel = (uint32_t{in[0]} << 8) | in[1];
      out[0] = Widen5(pixel & 31), out[1] = Widen5((pixel >> 5) & 31), out[2] = Widen5((pixel >> 10) & 31);
      if (outBytes == 4) out[3] = 0xFF;
    }
  } else {
    // Lossless2: alpha, red, green, blue (premultiplied); Lossless: a reserved byte, red, green, blue.
    for (uint32_t x = 0; x < whole; ++x, in += 4, out += outBytes) {
      if (outBytes == 4) {
        out[0] = Unpremultiplied(in[3], in[0]), out[1] = Unpremultiplied(in[2], in[0]);
        out[2] = Unpremultiplied(in[1], in[0]), out[3] = in[0];
      } else {
        out[0] = in[3], out[1] = in[2], out[2] = in[1];
      }
    }
  }
}

// The depth of the image a bitmap of this format makes; 0 for a format that makes none.
int ImageDepth(const DefineBitsLosslessTag& bits) {
  switch (bits.m_nFormat) {
    case LosslessColorMapped: return 8;
    case Lossless15Bit:
    case Lossless32Bit: return bits.Code() == 36 ? 32 : 24;
    default: return 0;
  }
}

// Writes the bitmap as a BMP file one row at a time, bottom row first as the file stores them, so that no more
// than one row of the picture is held beside the colour data: a picture of any size the data holds is written.
ExportStatus StreamBmp(CInputScript& doc, const DefineBitsLosslessTag& bits, uint32_t width, uint32_t height) {
  CDibImage row;  // the palette and one row
  if (!row.Create(width, 1, ImageDepth(bits))) return ExportStatus::NotExportable;
  row.m_bPaletteAlpha = bits.Code() == 36;
  FillPalette(bits, row);
  if (doc.m_strOutputPath.empty()) return ExportStatus::NoPath;
  sys::CExportFile out(doc.MakeOutputFileName(nullptr, 0, nullptr));
  const std::vector<uint8_t> header = row.BmpHeader(height);
  bool written = !header.empty() && out.Write(header.data(), header.size());
  uint8_t* pixels = row.RowBits(0);
  for (uint32_t y = height; written && y-- > 0;) {
    std::fill(pixels, pixels + row.Stride(), uint8_t{0xFF});  // white where the data ends
    FillRow(bits, y, row, 0);
    written = out.Write(pixels, static_cast<size_t>(row.Stride()));
  }
  return written && out.Commit() ? ExportStatus::Written : ExportStatus::WriteFailed;
}

// The record as an image; false for a format or size that makes none, and for colour data that reaches no row.
bool MakeImage(const DefineBitsLosslessTag& bits, CDibImage& image) {
  uint32_t width = 0, height = 0;
  const int depth = ImageDepth(bits);
  if (depth == 0 || !LosslessImageSize(bits, width, height) || !image.Create(width, height, depth)) return false;
  image.m_bPaletteAlpha = bits.Code() == 36;
  FillPalette(bits, image);
  for (uint32_t y = 0; y < height; ++y) FillRow(bits, y, image, y);
  return true;
}

}  // namespace

bool LosslessImageSize(const DefineBitsLosslessTag& bits, uint32_t& width, uint32_t& height) {
  width = height = 0;
  if (bits.m_nWidth == 0 || bits.m_nHeight == 0) return false;
  const size_t table = RowsStart(bits);
  const size_t data = bits.Data().size();
  // A row is there when the data holds all its pixels (the padding of the last one may be missing); rows the
  // header announces beyond the data are not made up, so the picture is never larger than its data.
  const size_t pixels = bits.m_nWidth * PixelBytes(bits);
  if (data < table || data - table < pixels) return false;
  width = bits.m_nWidth;
  height = static_cast<uint32_t>(std::min<size_t>(bits.m_nHeight, 1 + (data - table - pixels) / RowBytes(bits)));
  return true;
}

std::vector<uint8_t> LosslessBmpBytes(const DefineBitsLosslessTag& bits) {
  CDibImage image;
  return MakeImage(bits, image) ? image.BmpBytes() : std::vector<uint8_t>();
}

ExportStatus ExportLosslessImage(CInputScript& doc, const DefineBitsLosslessTag& bits, const char* extension) {
  if (extension == nullptr) return ExportStatus::NotExportable;
  const bool bmp = strcasecmp(extension, "bmp") == 0;
  const bool pcx = strcasecmp(extension, "pcx") == 0;
  const bool png = strcasecmp(extension, "png") == 0;
  if (!bmp && !pcx && !png) return ExportStatus::NotExportable;
  uint32_t width = 0, height = 0;
  if (!LosslessImageSize(bits, width, height)) return ExportStatus::NothingToWrite;
  if (bmp) return StreamBmp(doc, bits, width, height);
  CDibImage image;
  if (!MakeImage(bits, image)) return ExportStatus::NotExportable;
  std::vector<uint8_t> bytes;
  if (pcx) bytes = image.PcxBytes();
  else if (!image.PngBytes(bytes)) return ExportStatus::WriteFailed;
  return WriteExportFile(doc, bytes);
}

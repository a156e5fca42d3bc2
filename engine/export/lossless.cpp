// Lossless bitmaps decoded into a CDibImage and written as BMP, PCX or PNG.
#include <strings.h>

#include "engine/document/records/bitmaps.h"
#include "engine/export/dib_image.h"
#include "engine/export/export_file.h"
#include "engine/export/native_image.h"

namespace {

// Reads the inflated colour data. The callers ask Has() first: pixels the data does not reach are left as they
// were made, white.
class CColourReader {
 public:
  explicit CColourReader(const std::vector<uint8_t>& data) : m_data(data) {}
  size_t Position() const { return m_nAt; }
  bool Has(size_t bytes) const { return m_nAt <= m_data.size() && m_data.size() - m_nAt >= bytes; }
  uint8_t Byte() { return m_nAt < m_data.size() ? m_data[m_nAt++] : 0; }
  void SkipTo(size_t position) { m_nAt = position; }

 private:
  const std::vector<uint8_t>& m_data;
  size_t m_nAt = 0;
};

// A 15-bit channel widened to 8 bits: 31 becomes 255.
uint32_t Widen5(uint32_t value) { return (value << 3) | (value >> 2); }

// Fills the image from the record's colour data. Rows stop where the data does.
void FillPixels(const DefineBitsLosslessTag& bits, CDibImage& image) {
  const bool alpha = bits.Code() == 36;
  CColourReader in(bits.Data());
  const uint32_t width = bits.m_nWidth;
  if (bits.m_nFormat == LosslessColorMapped) {
    const size_t entry = alpha ? 4 : 3;
    for (uint32_t i = 0; i <= bits.m_nColorTableSize && in.Has(entry); ++i) {
      const uint32_t red = in.Byte(), green = in.Byte(), blue = in.Byte();
      const uint32_t a = alpha ? in.Byte() : 0;
      image.SetPaletteEntry(i, red | (green << 8) | (blue << 16) | (a << 24));
    }
  }
  const size_t pixelBytes = bits.m_nFormat == LosslessColorMapped ? 1 : bits.m_nFormat == Lossless15Bit ? 2 : 4;
  for (uint32_t y = 0; y < bits.m_nHeight; ++y) {
    const size_t rowStart = in.Position();
    for (uint32_t x = 0; x < width; ++x) {
      if (!in.Has(pixelBytes)) return;
      if (bits.m_nFormat == LosslessColorMapped) {
        image.SetPixelIndex(x, y, in.Byte());
      } else if (bits.m_nFormat == Lossless15Bit) {
        // One padding bit, then 5 bits each of red, green and blue, most significant first.
        const uint32_t pixel = (uint32_t{in.Byte()} << 8) | in.Byte();
        image.SetPixelColor(x, y, Widen5((pixel >> 10) & 31) | (Widen5((pixel >> 5) & 31) << 8) |
                                      (Widen5(pixel & 31) << 16) | 0xFF000000u);
      } else {
        // Lossless2: alpha, red, green, blue; Lossless: a reserved byte, red, green, blue.
        const uint32_t first = in.Byte();
        const uint32_t red = in.Byte(), green = in.Byte(), blue = in.Byte();
        image.SetPixelColor(x, y, red | (green << 8) | (blue << 16) | ((alpha ? first : 0xFF) << 24));
      }
    }
    // Rows are padded to a multiple of 4 bytes.
    const size_t used = in.Position() - rowStart;
    in.SkipTo(rowStart + (used + 3) / 4 * 4);
  }
}

}  // namespace

ExportStatus ExportLosslessImage(CInputScript& doc, const DefineBitsLosslessTag& bits, const char* extension) {
  if (extension == nullptr) return ExportStatus::NotExportable;
  const bool bmp = strcasecmp(extension, "bmp") == 0;
  const bool pcx = strcasecmp(extension, "pcx") == 0;
  const bool png = strcasecmp(extension, "png") == 0;
  if (!bmp && !pcx && !png) return ExportStatus::NotExportable;
  int depth = 0;
  switch (bits.m_nFormat) {
    case LosslessColorMapped: depth = 8; break;
    case Lossless15Bit:
    case Lossless32Bit: depth = bits.Code() == 36 ? 32 : 24; break;
    default: return ExportStatus::NotExportable;
  }
  CDibImage image;
  if (!image.Create(bits.m_nWidth, bits.m_nHeight, depth)) return ExportStatus::NotExportable;
  image.m_bPaletteAlpha = bits.Code() == 36;
  FillPixels(bits, image);
  std::vector<uint8_t> bytes;
  if (bmp) bytes = image.BmpBytes();
  else if (pcx) bytes = image.PcxBytes();
  else if (!image.PngBytes(bytes)) return ExportStatus::WriteFailed;
  return WriteExportFile(doc, bytes);
}

// BMP files of a CDibImage: file header, info header, the palette below 16 bits, then the rows as stored.
#include "engine/export/dib_image.h"
#include "engine/export/little_endian.h"
#include "platform/sys/file_io.h"

std::vector<uint8_t> CDibImage::BmpBytes() const {
  std::vector<uint8_t> out;
  if (m_vecPixels.empty()) return out;
  const uint32_t offset = PixelDataOffset();
  out.reserve(static_cast<size_t>(offset + m_nImageSize));
  // BITMAPFILEHEADER
  PutU16(out, 0x4D42);
  PutU32(out, static_cast<uint32_t>(offset + m_nImageSize));
  PutU32(out, 0);
  PutU32(out, offset);
  // BITMAPINFOHEADER
  PutU32(out, 40);
  PutU32(out, m_nWidth);
  PutU32(out, m_nHeight);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(m_nDepth));
  PutU32(out, 0);  // no compression
  PutU32(out, static_cast<uint32_t>(m_nImageSize));
  for (int i = 0; i < 4; ++i) PutU32(out, 0);  // resolutions, colours used, colours important
  if (m_nDepth < 16) {
    // The palette's fourth byte is reserved in a BMP.
    for (uint32_t i = 0; i < (1u << m_nDepth); ++i) {
      out.insert(out.end(), {m_Palette[i * 4], m_Palette[i * 4 + 1], m_Palette[i * 4 + 2], 0});
    }
  }
  out.insert(out.end(), m_vecPixels.begin(), m_vecPixels.end());
  return out;
}

int CDibImage::SaveBmp(const char* path) const {
  if (path == nullptr || m_vecPixels.empty()) return 7;
  return sys::WriteExportFile(path, BmpBytes()) ? 0 : 7;
}

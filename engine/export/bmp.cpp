// BMP files of a CDibImage: file header, info header, the palette below 16 bits, then the rows as stored.
#include "engine/export/dib_image.h"
#include "engine/export/little_endian.h"
#include "platform/sys/file_io.h"

std::vector<uint8_t> CDibImage::BmpHeader(uint32_t height) const {
  std::vector<uint8_t> out;
  if (m_vecPixels.empty()) return out;
  const uint32_t offset = PixelDataOffset();
  const uint64_t imageSize = m_nStride * height;
  if (imageSize > UINT32_MAX - offset) return out;  // no size field holds it
  // BITMAPFILEHEADER
  PutU16(out, 0x4D42);
  PutU32(out, static_cast<uint32_t>(offset + imageSize));
  PutU32(out, 0);
  PutU32(out, offset);
  // BITMAPINFOHEADER
  PutU32(out, 40);
  PutU32(out, m_nWidth);
  PutU32(out, height);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(m_nDepth));
  PutU32(out, 0);  // no compression
  PutU32(out, static_cast<uint32_t>(imageSize));
  for (int i = 0; i < 4; ++i) PutU32(out, 0);  // resolutions, colours used, colours important
  if (m_nDepth < 16) {
    // The entries as they are: blue, green, red, then alpha (0 for the colour table of a DefineBitsLossless).
    out.insert(out.end(), m_Palette, m_Palette + (size_t{4} << m_nDepth));
  }
  return out;
}

std::vector<uint8_t> CDibImage::BmpBytes() const {
  std::vector<uint8_t> out = BmpHeader(m_nHeight);
  if (out.empty()) return out;
  out.reserve(out.size() + static_cast<size_t>(m_nImageSize));
  out.insert(out.end(), m_vecPixels.begin(), m_vecPixels.end());
  return out;
}

int CDibImage::SaveBmp(const char* path) const {
  if (path == nullptr || m_vecPixels.empty()) return 7;
  return sys::WriteExportFile(path, BmpBytes()) ? 0 : 7;
}

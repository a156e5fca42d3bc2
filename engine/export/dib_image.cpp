/*
 * Builds and edits a CDibImage. Create resets the image, then sizes 4-byte-aligned rows, fills the
 * palette and pixels with 0xFF bytes, and can copy caller pixels in. The setters turn top-based
 * coordinates into stored bottom-up positions through PixelAddress. They reorder a red-low colour
 * into blue, green, red and alpha bytes. Every setter checks depth and bounds first, so on an
 * image Create never made they change nothing.
 */
#include "engine/export/dib_image.h"

#include <cstring>

#include "platform/sys/allocation_size.h"

bool CDibImage::Create(uint32_t width, uint32_t height, int depth, const uint8_t* pixels, int copyMode) {
  *this = CDibImage();
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return false;
  if (width == 0 || height == 0) return false;
  // Bytes a row: whole bytes for depth x width bits, then up to a multiple of 4.
  const uint64_t stride = ((uint64_t{width} * static_cast<uint32_t>(depth) + 7) / 8 + 3) / 4 * 4;
  size_t bytes = 0;
  // The height times stride product is refused when it would pass kMaxDibImageSize. For example,
  // width 10 at depth 4 gives 40 bits, 5 bytes, a stride of 8, so height 3 takes 24 bytes.
  if (!sys::AllocationBytes(height, stride, kMaxDibImageSize, bytes)) return false;
  m_nWidth = width;
  m_nHeight = height;
  m_nDepth = depth;
  // Depths 1, 4 and 8 get 2, 16 and 256 entries; 24 and 32 bits get no palette.
  m_nPaletteSize = depth <= 8 ? 1u << depth : 0;
  m_nStride = stride;
  m_nImageSize = bytes;
  std::memset(m_Palette, 0xFF, sizeof m_Palette);
  m_vecPixels.assign(static_cast<size_t>(m_nImageSize), 0xFF);
  if (pixels != nullptr) {
    for (uint32_t row = 0; row < height; ++row) {
      // Copy mode 2 reads source rows in reverse, so with height 3, stored row 0 comes from source
      // row 2.
      const uint32_t from = copyMode == 2 ? height - 1 - row : row;
      // The source must hold height times stride bytes laid out with this same stride.
      std::memcpy(m_vecPixels.data() + row * stride, pixels + from * stride, static_cast<size_t>(stride));
    }
  }
  return true;
}

int64_t CDibImage::SetPaletteEntry(uint32_t index, uint32_t color) {
  if (m_nDepth > 8 || index >= m_nPaletteSize) return -1;
  uint8_t* entry = m_Palette + index * 4;
  // Stored blue 0x10, green 0x20, red 0x30 and alpha 0x40 return as 0x40102030. The int64 result
  // keeps -1 apart from every 32-bit colour.
  const int64_t previous = entry[2] | (entry[1] << 8) | (entry[0] << 16) | (uint32_t{entry[3]} << 24);
  entry[0] = static_cast<uint8_t>(color >> 16);
  entry[1] = static_cast<uint8_t>(color >> 8);
  entry[2] = static_cast<uint8_t>(color);
  entry[3] = static_cast<uint8_t>(color >> 24);
  return previous;
}

void CDibImage::SetPixelIndex(uint32_t x, uint32_t y, uint32_t index) {
  if (x >= m_nWidth || y >= m_nHeight || m_nDepth > 8 || index >= m_nPaletteSize) return;
  uint8_t& byte = m_vecPixels[static_cast<size_t>(PixelAddress(x, y))];
  if (m_nDepth == 8) {
    byte = static_cast<uint8_t>(index);
  } else if (m_nDepth == 4) {
    // At depth 4 an even x takes the high nibble and an odd x the low one; the other nibble is
    // kept.
    byte = x % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | (index << 4)) : static_cast<uint8_t>((byte & 0xF0) | index);
  } else {
    // At depth 1 the leftmost pixel of a byte is its top bit, and the index can only be 0 or 1
    // here.
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = index != 0 ? (byte | bit) : (byte & ~bit);
  }
}

void CDibImage::SetPixelColor(uint32_t x, uint32_t y, uint32_t color) {
  if (x >= m_nWidth || y >= m_nHeight || m_nDepth < 24) return;
  uint8_t* pixel = m_vecPixels.data() + PixelAddress(x, y);
  pixel[0] = static_cast<uint8_t>(color >> 16);
  pixel[1] = static_cast<uint8_t>(color >> 8);
  pixel[2] = static_cast<uint8_t>(color);
  // A 24-bit pixel has no alpha byte, so the colour's top byte is dropped.
  if (m_nDepth == 32) pixel[3] = static_cast<uint8_t>(color >> 24);
}

// CDibImage: the engine's own bitmap for lossless images, written as BMP, PCX or PNG.
//
// Pixels are kept as a BMP stores them: rows bottom-up (the first stored row is the bottom one), each row padded
// to a multiple of 4 bytes; 24-bit pixels as blue, green, red, 32-bit ones as blue, green, red, alpha with the
// colour not multiplied by alpha. Depths 1, 4 and 8 index a palette of blue, green, red, alpha entries.
#pragma once

#include <cstdint>
#include <vector>

// The largest pixel buffer a CDibImage holds.
inline constexpr uint64_t kMaxDibImageSize = uint64_t{1} << 30;

class CDibImage {
 public:
  // Makes the image with its headers, a palette of 0xFF bytes and white pixels (0xFF bytes). With `pixels` (image
  // size bytes), copies them: copy mode 2 row-reversed, any other mode as they are. False, and an empty image,
  // for a depth other than 1, 4, 8, 24 or 32, a side of 0, or pixels above kMaxDibImageSize.
  bool Create(uint32_t width, uint32_t height, int depth, const uint8_t* pixels = nullptr, int copyMode = 0);

  // Sets a palette entry from a colour with red in the low byte, then green, blue and alpha. Returns the previous
  // entry in the same layout; -1 (and nothing changed) for an index outside the palette or a depth above 8.
  int64_t SetPaletteEntry(uint32_t index, uint32_t color);
  // Sets a pixel's palette index; y = 0 is the top row. Outside the image, at a depth above 8, or with an index
  // beyond the palette: nothing.
  void SetPixelIndex(uint32_t x, uint32_t y, uint32_t index);
  // Sets a pixel's colour (red in the low byte, then green, blue, alpha); y = 0 is the top row. Outside the
  // image or at a depth below 24: nothing.
  void SetPixelColor(uint32_t x, uint32_t y, uint32_t color);

  // BMP: 0 written; 7 the file could not be written (nothing is left in its place).
  int SaveBmp(const char* path) const;
  // PCX (24- and 32-bit images as 3 planes, alpha left out): true when written.
  bool SavePcx(const char* path) const;
  // PNG: 1 written, 0 not. 24 bits as RGB; 32 bits as RGBA; 8 bits and below as a palette image, with the
  // palette's alpha as transparency when m_bPaletteAlpha is set.
  int SavePng(const char* path) const;

  // The headers and palette of a BMP file of this image's width, depth and palette whose rows, `height` of them,
  // follow (each Stride() bytes, bottom row first); empty for an empty image or rows no BMP size field holds.
  std::vector<uint8_t> BmpHeader(uint32_t height) const;
  // The whole files the savers write.
  std::vector<uint8_t> BmpBytes() const;
  std::vector<uint8_t> PcxBytes() const;
  bool PngBytes(std::vector<uint8_t>& out) const;

  uint32_t Width() const { return m_nWidth; }
  uint32_t Height() const { return m_nHeight; }
  int Depth() const { return m_nDepth; }
  uint32_t PaletteSize() const { return m_nPaletteSize; }
  uint64_t ImageSize() const { return m_nImageSize; }
  uint64_t Stride() const { return m_nStride; }
  // Offset of the pixel data in a BMP file: 54, plus the palette for depths below 16.
  uint32_t PixelDataOffset() const { return 54 + (m_nDepth < 16 ? 4u << m_nDepth : 0u); }
  const std::vector<uint8_t>& Pixels() const { return m_vecPixels; }
  // The stored bytes of row y (y = 0 the top row), Stride() of them; null outside the image.
  uint8_t* RowBits(uint32_t y) { return y < m_nHeight ? m_vecPixels.data() + PixelAddress(0, y) : nullptr; }
  // Palette entries as blue, green, red, alpha.
  const uint8_t* Palette() const { return m_Palette; }
  // Where pixel x, y (y = 0 the top row) starts in Pixels().
  uint64_t PixelAddress(uint32_t x, uint32_t y) const {
    return (uint64_t{m_nHeight} - y - 1) * m_nStride + uint64_t{static_cast<uint32_t>(m_nDepth)} * x / 8;
  }

  // The palette's fourth bytes are alpha (the colour table of a DefineBitsLossless2), not BMP's reserved byte.
  bool m_bPaletteAlpha = false;

 private:
  uint32_t m_nWidth = 0;
  uint32_t m_nHeight = 0;
  int m_nDepth = 0;
  uint32_t m_nPaletteSize = 0;
  uint64_t m_nImageSize = 0;
  uint64_t m_nStride = 0;
  std::vector<uint8_t> m_vecPixels;
  uint8_t m_Palette[256 * 4] = {};
};

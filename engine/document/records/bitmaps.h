// The bitmap records: JPEG tables, JPEG images with and without alpha, and zlib-compressed lossless images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/document/records/tag_record.h"

// JPEGTables (8): the encoding tables that DefineBits images share.
struct JpegTablesTag : TagRecord {
  std::vector<uint8_t> m_vecData;  // the whole body
};

// DefineBits (6, JPEG data without tables) and DefineBitsJPEG2 (21, complete JPEG data).
struct DefineBitsTag : TagRecord {
  std::vector<uint8_t> m_vecJpegData;
};

// DefineBitsJPEG3 (35): JPEG data followed by zlib-compressed alpha, kept compressed.
struct DefineBitsJpeg3Tag : TagRecord {
  std::vector<uint8_t> m_vecJpegData;
  std::vector<uint8_t> m_vecAlphaData;
  // The whole body of a tag whose alpha offset points past its end: the JPEG part is then the rest of the body
  // and the alpha is empty, and the tag is written back as it came.
  std::vector<uint8_t> m_vecRawBody;
};

// Bitmap formats of the lossless tags.
enum LosslessFormat : uint8_t { LosslessColorMapped = 3, Lossless15Bit = 4, Lossless32Bit = 5 };

// The largest inflated image the engine keeps.
inline constexpr uint64_t kMaxLosslessSize = uint64_t{1} << 30;

// DefineBitsLossless (20) and DefineBitsLossless2 (36).
struct DefineBitsLosslessTag : TagRecord {
  uint8_t m_nFormat = 0;
  uint16_t m_nWidth = 0;
  uint16_t m_nHeight = 0;
  uint8_t m_nColorTableSize = 0;  // entries minus 1 (format 3 only)
  uint64_t m_nExpectedSize = 0;   // what the header says the inflated data holds
  // The zlib data as the movie stored it; written back unchanged while the image is not replaced.
  std::vector<uint8_t> m_vecCompressed;
  bool m_bReplaced = false;  // the pixels were set anew: the writer compresses them

  // The inflated colour table and pixel rows, as far as they inflate: Data().size() is the real length, which
  // can fall short of the expected size in a damaged image. The data is inflated on first use, so loading a
  // movie costs no more than reading its tags.
  const std::vector<uint8_t>& Data() const;
  // The data inflated to exactly the expected size.
  bool Complete() const;

  // Sets new pixel data (colour table first for format 3); the next save compresses it.
  void ReplacePixels(std::vector<uint8_t> data) {
    m_vecPixels = std::move(data);
    m_nExpectedSize = m_vecPixels.size();
    m_bComplete = true;
    m_bInflated = true;
    m_bReplaced = true;
    m_vecCompressed.clear();
  }

 private:
  mutable std::vector<uint8_t> m_vecPixels;
  mutable bool m_bComplete = false;
  mutable bool m_bInflated = false;
};

// The inflated size a lossless image header announces (64-bit: 65535 x 65535 x 4 does not fit 32 bits).
uint64_t LosslessExpectedSize(uint16_t code, uint8_t format, uint16_t width, uint16_t height, uint8_t tableSize);

// Makes one JPEG stream of JPEG data made of several (tables, then the image): walking its markers from the
// first start of image, every further start-of-image marker and every end-of-image marker that more markers
// follow are taken out, the bytes after them moved up. Segments and scan data are kept as they are, and data
// that does not begin with a start of image is left alone. Returns the length kept. Meant for an exporter's copy
// of the data, never for a record's own bytes.
size_t RepairJpegMarkers(uint8_t* buffer, size_t length);

// The alpha of a DefineBitsJPEG3, one byte a pixel from the top row, inflated up to `pixels` bytes (fewer when the
// data gives fewer).
std::vector<uint8_t> InflateJpegAlpha(const DefineBitsJpeg3Tag& bits, uint64_t pixels);

// A colour channel that DefineBitsLossless2 and the JPEG of a DefineBitsJPEG3 store multiplied by the pixel's
// alpha, divided by it again (rounded, at most 255; 0 where the pixel is fully transparent).
inline uint8_t Unpremultiplied(uint32_t channel, uint32_t alpha) {
  if (alpha == 255) return static_cast<uint8_t>(channel);
  if (alpha == 0) return 0;
  const uint32_t straight = (channel * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(straight < 255 ? straight : 255);
}

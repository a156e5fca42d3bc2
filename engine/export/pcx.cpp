// PCX files of a CDibImage: version 5, run-length coded. 24-bit images (and 32-bit ones, whose alpha PCX cannot
// hold) are 3 planes of 8 bits, red first; other depths one plane of that depth, 8 bits with the 256-colour
// palette after the rows, fewer bits with 16 colours in the header.
#include <cstring>

#include "engine/export/dib_image.h"
#include "platform/sys/file_io.h"

namespace {

// A working object for one PCX write: the header, the palette and a top-down copy of the rows.
class CPcxEncoder {
 public:
  explicit CPcxEncoder(const CDibImage& image) {
    m_nWidth = image.Width();
    m_nHeight = image.Height();
    const bool colour = image.Depth() >= 24;
    m_nPlanes = colour ? 3 : 1;
    m_nBits = colour ? 8 : image.Depth();
    m_nStride = ((uint64_t{m_nPlanes} * m_nBits * m_nWidth + 7) / 8 + 3) / 4 * 4;
    m_nBytesPerLine = static_cast<uint32_t>(m_nStride / m_nPlanes);
    m_nTotalSize = m_nStride * m_nHeight;
    // Rows top-down; a 32-bit image's pixels lose their alpha byte on the way.
    m_vecRows.assign(static_cast<size_t>(m_nTotalSize), 0);
    const size_t pixelBytes = static_cast<size_t>(image.Depth() / 8);
    for (uint32_t y = 0; y < m_nHeight; ++y) {
      const uint8_t* in = image.Pixels().data() + image.PixelAddress(0, y);
      uint8_t* out = m_vecRows.data() + y * m_nStride;
      if (image.Depth() != 32) {
        std::memcpy(out, in, static_cast<size_t>(std::min(m_nStride, image.Stride())));
        continue;
      }
      for (uint32_t x = 0; x < m_nWidth; ++x) std::memcpy(out + x * 3, in + x * pixelBytes, 3);
    }
    const uint8_t* palette = image.Palette();
    for (int i = 0; i < 256; ++i) {
      m_Palette[i * 3] = palette[i * 4 + 2];
      m_Palette[i * 3 + 1] = palette[i * 4 + 1];
      m_Palette[i * 3 + 2] = palette[i * 4];
    }
    BuildHeader();
  }

  std::vector<uint8_t> Encode() const {
    std::vector<uint8_t> out(m_Header, m_Header + sizeof m_Header);
    out.reserve(static_cast<size_t>(m_nTotalSize) + 1024);
    for (uint32_t y = 0; y < m_nHeight; ++y) EncodeRow(m_vecRows.data() + y * m_nStride, out);
    if (m_nPlanes == 1 && m_nBits == 8) {
      out.push_back(0x0C);
      out.insert(out.end(), m_Palette, m_Palette + sizeof m_Palette);
    }
    return out;
  }

 private:
  void BuildHeader() {
    std::memset(m_Header, 0, sizeof m_Header);
    m_Header[0] = 10;  // manufacturer
    m_Header[1] = 5;   // version
    m_Header[2] = 1;   // run-length coded
    m_Header[3] = static_cast<uint8_t>(m_nBits);
    PutU16(8, m_nWidth - 1);
    PutU16(10, m_nHeight - 1);
    if (m_nBits < 8) std::memcpy(m_Header + 16, m_Palette, 48);
    m_Header[65] = static_cast<uint8_t>(m_nPlanes);
    PutU16(66, m_nBytesPerLine);
    PutU16(68, 1);  // palette type: colour
  }

  void PutU16(size_t at, uint32_t value) {
    m_Header[at] = static_cast<uint8_t>(value);
    m_Header[at + 1] = static_cast<uint8_t>(value >> 8);
  }

  // One row, plane after plane (the planes from the last colour byte of a pixel to the first), one run state
  // through the whole row: a run ends at a different byte, at 63 bytes and at the end of the row.
  void EncodeRow(const uint8_t* row, std::vector<uint8_t>& out) const {
    int runValue = -1;
    unsigned runLength = 0;
    auto flush = [&] {
      if (runLength == 0) return;
      if (runLength == 1 && runValue < 0xC0) {
        out.push_back(static_cast<uint8_t>(runValue));
      } else {
        out.push_back(static_cast<uint8_t>(0xC0 | runLength));
        out.push_back(static_cast<uint8_t>(runValue));
      }
      runLength = 0;
    };
    for (uint32_t plane = 0; plane < m_nPlanes; ++plane) {
      const uint32_t first = m_nPlanes - 1 - plane;
      for (uint32_t i = 0; i < m_nBytesPerLine; ++i) {
        const int value = row[first + uint64_t{i} * m_nPlanes];
        if (value != runValue || runLength == 63) {
          flush();
          runValue = value;
        }
        ++runLength;
      }
    }
    flush();
  }

  uint8_t m_Palette[768] = {};
  uint32_t m_nWidth = 0;
  uint32_t m_nHeight = 0;
  uint32_t m_nBits = 0;
  uint32_t m_nPlanes = 0;
  uint64_t m_nTotalSize = 0;
  uint64_t m_nStride = 0;
  uint32_t m_nBytesPerLine = 0;
  uint8_t m_Header[128] = {};
  std::vector<uint8_t> m_vecRows;
};

}  // namespace

std::vector<uint8_t> CDibImage::PcxBytes() const {
  if (Pixels().empty()) return {};
  return CPcxEncoder(*this).Encode();
}

bool CDibImage::SavePcx(const char* path) const {
  if (path == nullptr || Pixels().empty()) return false;
  return sys::WriteExportFile(path, PcxBytes());
}

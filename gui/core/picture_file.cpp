/*
 * Reads pictures. ReadPictureFile hands the file to Qt's image reader and, for BMP, puts back the
 * alpha bytes the reader drops. Files the reader rejects go to DecodePcx. That decoder checks the
 * header, expands the run-length rows into one buffer, and then builds 32-bit pixels either from
 * three or four byte planes or through a palette. Any failed check gives a null image.
 */
#include "gui/core/picture_file.h"

#include <QFile>
#include <QImageReader>

#include <cstdint>
#include <vector>

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr int kMaxPcxSide = 1 << 15;  // larger pictures are refused rather than allocated

// Both readers are little-endian. The caller must already have checked that the bytes up to at + 1
// (at + 3 for U32At) exist.
uint32_t U16At(const QByteArray& bytes, int at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

uint32_t U32At(const QByteArray& bytes, int at) { return U16At(bytes, at) | U16At(bytes, at + 2) << 16; }

// A 32-bit BMP without bit fields keeps each pixel's alpha in its fourth byte, which the image reader leaves out:
// the picture with those alphas, unless every one is 0 (a file that leaves the byte unused).
QImage WithBmpAlpha(const QByteArray& bytes, const QImage& picture) {
  constexpr int kHeaderEnd = 34;
  // Only an uncompressed 32-bit BMP is touched: the value at 28 must be 32 and the one at 30 must
  // be 0. Anything else is returned as Qt decoded it.
  if (bytes.size() < kHeaderEnd || bytes[0] != 'B' || bytes[1] != 'M' || U16At(bytes, 28) != 32 ||
      U32At(bytes, 30) != 0) {
    return picture;
  }
  const uint32_t offset = U32At(bytes, 10);
  const auto width = static_cast<int32_t>(U32At(bytes, 18));
  const auto height = static_cast<int32_t>(U32At(bytes, 22));
  if (width != picture.width() || (height != picture.height() && height != -picture.height())) return picture;
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * 4;
  // The 64-bit sum catches a pixel area that runs past the end of the file. For example, offset
  // 54, width 2 and height 2 need 54 + 16 = 70 bytes.
  const uint64_t end = uint64_t{offset} + rowBytes * static_cast<uint32_t>(picture.height());
  if (end > static_cast<uint64_t>(bytes.size())) return picture;
  QImage withAlpha = picture.convertToFormat(QImage::Format_ARGB32);
  bool anyAlpha = false;
  for (int row = 0; row < picture.height(); ++row) {
    const int y = height > 0 ? picture.height() - 1 - row : row;  // rows bottom up unless the height is negative
    auto* line = reinterpret_cast<QRgb*>(withAlpha.scanLine(y));
    const qsizetype from = static_cast<qsizetype>(offset) + static_cast<qsizetype>(row) * width * 4;
    for (int x = 0; x < width; ++x) {
      const int alpha = static_cast<uint8_t>(bytes[from + x * 4 + 3]);
      anyAlpha |= alpha != 0;
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
  }
  return anyAlpha ? withAlpha : picture;
}

}  // namespace

QImage DecodePcx(const QByteArray& bytes) {
  if (bytes.size() < kPcxHeaderSize || bytes[0] != 10 || bytes[2] != 1) return {};
  const int bits = static_cast<uint8_t>(bytes[3]);
  const int planes = static_cast<uint8_t>(bytes[65]);
  const uint32_t xMin = U16At(bytes, 4), yMin = U16At(bytes, 6), xMax = U16At(bytes, 8), yMax = U16At(bytes, 10);
  const uint32_t bytesPerLine = U16At(bytes, 66);
  // The bounds are inclusive, so xMin 0 and xMax 99 give a width of 100.
  if (xMax < xMin || yMax < yMin) return {};
  const int width = static_cast<int>(xMax - xMin + 1), height = static_cast<int>(yMax - yMin + 1);
  if (width > kMaxPcxSide || height > kMaxPcxSide) return {};
  const bool paletted = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
                        (bits == 1 && planes >= 2 && planes <= 4);
  const bool truecolour = bits == 8 && (planes == 3 || planes == 4);
  if (!paletted && !truecolour) return {};
  // Each plane's line must hold a whole row of bits. For example, 100 pixels of 4 bits in one
  // plane need at least 50 bytes per line. Lines of several planes hold one bit per pixel.
  if (bytesPerLine == 0 || uint64_t{bytesPerLine} * 8 < uint64_t{static_cast<uint32_t>(width)} * (planes == 1 ? bits : 1)) {
    return {};
  }

  // The rows, each plane after plane; a run may go on from one plane or row into the next.
  const size_t lineSize = size_t{bytesPerLine} * static_cast<size_t>(planes);
  std::vector<uint8_t> rows(lineSize * static_cast<size_t>(height));
  int at = kPcxHeaderSize;
  size_t out = 0;
  while (out < rows.size()) {
    if (at >= bytes.size()) return {};  // cut short
    uint8_t value = static_cast<uint8_t>(bytes[at++]);
    size_t count = 1;
    // A byte with both top bits set is a count in its low six bits, followed by the value to
    // repeat. So 0xC3 0x7F writes three 0x7F bytes, and a count of 0 writes nothing.
    if ((value & 0xC0) == 0xC0) {
      count = value & 0x3F;
      if (at >= bytes.size()) return {};
      value = static_cast<uint8_t>(bytes[at++]);
    }
    // A run longer than the space left is cut off at the end of the buffer.
    for (; count > 0 && out < rows.size(); --count) rows[out++] = value;
  }

  QImage image(width, height, planes == 4 && truecolour ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  if (truecolour) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* line = rows.data() + lineSize * static_cast<size_t>(y);
      auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width; ++x) {
        // The planes lie one after another in the line, each bytesPerLine long: red at 0, green at
        // bytesPerLine, blue at twice that and alpha at three times.
        const uint8_t alpha = planes == 4 ? line[3 * bytesPerLine + static_cast<size_t>(x)] : 0xFF;
        pixels[x] = qRgba(line[x], line[bytesPerLine + static_cast<size_t>(x)],
                          line[2 * bytesPerLine + static_cast<size_t>(x)], alpha);
      }
    }
    return image;
  }

  // Paletted: 256 colours after the rows (marked by 12) for 8 bits, else the 16 of the header.
  std::vector<QRgb> palette(256, qRgb(0, 0, 0));
  // For 8 bits the palette is the file's last 768 bytes when the byte just before them is 12. For
  // example, a 10000-byte file has that byte at 9231 and its colours from 9232 on. Otherwise the
  // 16 colours start at header byte 16.
  const bool tail = bits == 8 && bytes.size() >= kPcxHeaderSize + 769 && bytes[bytes.size() - 769] == 12;
  const int from = tail ? static_cast<int>(bytes.size()) - 768 : 16;
  const int colours = tail ? 256 : 16;
  for (int i = 0; i < colours; ++i) {
    palette[static_cast<size_t>(i)] = qRgb(static_cast<uint8_t>(bytes[from + 3 * i]),
                                           static_cast<uint8_t>(bytes[from + 3 * i + 1]),
                                           static_cast<uint8_t>(bytes[from + 3 * i + 2]));
  }
  if (bits == 1 && planes == 1 && U16At(bytes, 16) == 0 && U16At(bytes, 18) == 0 && U16At(bytes, 20) == 0) {
    palette[1] = qRgb(0xFF, 0xFF, 0xFF);  // no colours given: black and white
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = rows.data() + lineSize * static_cast<size_t>(y);
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      unsigned index = 0;
      if (planes == 1) {
        const unsigned bit = static_cast<unsigned>(x * bits);
        // Pixels are packed from the high bit down. With 4 bits, pixel 3 starts at bit 12, which
        // is in byte 1 with a shift of 0, so it is that byte's low four bits.
        index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      } else {
        for (int p = 0; p < planes; ++p) {
          const uint8_t byte = line[size_t{bytesPerLine} * static_cast<size_t>(p) + static_cast<size_t>(x / 8)];
          // Plane p supplies bit p of the index, taken from the pixel's bit in byte x / 8 of that
          // plane.
          index |= static_cast<unsigned>((byte >> (7 - x % 8)) & 1) << p;
        }
      }
      pixels[x] = palette[index];
    }
  }
  return image;
}

QImage ReadPictureFile(const QString& path) {
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QImageReader reader(path);
  // Only files Qt's reader refuses are tried as PCX.
  if (reader.canRead()) return WithBmpAlpha(bytes, reader.read());
  return DecodePcx(bytes);
}

// BMP: files of 1, 4, 8, 16, 24 and 32 bits a pixel (colour masks too) and run-length coded ones of 4 and 8 bits,
// with a core (12-byte) or an info (40-byte and longer) header, rows bottom-up or, for a negative height,
// top-down. Writing gives 24-bit files.
#include <algorithm>
#include <cstring>

#include "platform/imaging/codecs.h"

namespace imaging {

namespace {

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Reads are little-endian. The top byte is widened to uint32_t first, so shifting it by 24 cannot
// overflow int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// One channel of a colour mask: where it starts and how many bits it has.
struct CMaskChannel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // shift is the position of the lowest set bit and bits is the run of ones above it, so mask
  // 0x03E0 gives shift 5 and bits 5.
  explicit CMaskChannel(uint32_t m) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  }
  uint8_t Read(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    // Eight bits or more keep only the top eight, so a 10-bit value of 1023 reads as 255.
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    // Widen by repeating the bits: 5-bit 31 becomes 255.
    uint32_t wide = 0;
    for (int have = 0; have < 8; have += bits) wide = (wide << bits) | value;
    // The loop builds whole copies of the value and then drops the surplus low bits. For 5-bit 20
    // it builds 660 over ten bits, and 660 >> 2 is 165.
    return static_cast<uint8_t>(wide >> ((((8 + bits - 1) / bits) * bits) - 8));
  }
};

// Expands run-length coded rows (RLE8 for 8 bits, RLE4 for 4) into one palette index a pixel, rows bottom-up.
// Pixels the codes skip keep index 0. False when the codes run past the data.
bool ExpandRunLengths(const uint8_t* in, size_t length, int bits, size_t width, size_t height,
                      std::vector<uint8_t>& indexes) {
  indexes.assign(width * height, 0);
  size_t x = 0, y = 0, at = 0;
  // Pixels outside the picture are dropped, but x still advances, so later codes on that row stay
  // aligned.
  auto put = [&](unsigned index) {
    if (x < width && y < height) indexes[y * width + x] = static_cast<uint8_t>(index);
    ++x;
  };
  while (at + 2 <= length) {
    const unsigned count = in[at], value = in[at + 1];
    at += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move on
      if (at + 2 > length) return false;
      x += in[at], y += in[at + 1];
      at += 2;
    } else {  // `value` pixels as they are, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? value : (value + 1) / 2;
      if (bytes > length - at) return false;
      for (unsigned i = 0; i < value; ++i) put(bits == 8 ? in[at + i] : (i % 2 == 0 ? in[at + i / 2] >> 4 : in[at + i / 2] & 15));
      // Absolute runs are padded to an even byte count. RLE8 with 3 pixels reads 3 bytes and moves
      // 4; RLE4 with 3 pixels reads 2 bytes and moves 2.
      at += (bytes + 1) & ~size_t{1};
    }
    if (y >= height) return true;
  }
  // Data that ends without an end-of-picture code is accepted once the last row has been reached.
  return y + 1 >= height;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t length, RgbaPicture& picture) {
  if (length < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  // Any header other than the core one must be 40 bytes or more and fit in the data, so every
  // field read below lies inside it.
  if (headerSize != 12 && (headerSize < 40 || headerSize > length - 14)) return false;
  const uint8_t* header = data + 14;
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
  size_t paletteEntry = 4;
  if (headerSize == 12) {
    width = U16(header + 4);
    // The core header holds a 16-bit unsigned width and a signed 16-bit height, and its palette
    // entries are 3 bytes.
    height = static_cast<int16_t>(U16(header + 6));
    bitCount = U16(header + 10);
    paletteEntry = 3;
  } else {
    width = static_cast<int32_t>(U32(header + 4));
    height = static_cast<int32_t>(U32(header + 8));
    bitCount = U16(header + 14);
    compression = U32(header + 16);
    colorsUsed = U32(header + 32);
  }
  const bool topDown = height < 0;
  // height is 64-bit, so negating the lowest 32-bit value cannot overflow.
  if (topDown) height = -height;
  size_t bytes = 0;
  if (width <= 0 || !PictureBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), bytes)) return false;

  // Colour masks: in the header (version 4 and later) or, for a 40-byte header, right after it.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3) {
    if (bitCount != 16 && bitCount != 32) return false;
    // A header of 52 bytes or more holds the masks at its offset 40; a shorter header is followed
    // by them.
    const size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
    if (length < at + 12) return false;
    for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * i);
    if (headerSize >= 56) masks[3] = U32(data + 14 + 52);
  } else if (compression == 1 || compression == 2) {
    // RLE8 needs 8 bits a pixel and RLE4 needs 4, and neither may be top-down.
    if (bitCount != (compression == 1 ? 8u : 4u) || topDown) return false;
  } else if (compression != 0) {
    return false;
  } else if (bitCount == 16) {
    // Without masks, 16 bits are 5-5-5 with the top bit unused, and 32 bits are the bytes B, G, R,
    // A.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bitCount == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF, masks[3] = 0xFF000000;
  }

  // The palette of 1, 4 and 8 bits.
  std::vector<uint8_t> palette;
  if (bitCount <= 8) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) return false;
    // colorsUsed limits the palette only when it is below the full size, so 8 bits with colorsUsed
    // 16 reads 16 entries.
    size_t entries = colorsUsed != 0 && colorsUsed < (1u << bitCount) ? colorsUsed : (1u << bitCount);
    const size_t at = 14 + headerSize;
    if (at > length) return false;
    // Entries past the end of the data are not read, and their indexes decode as black.
    entries = std::min(entries, (length - at) / paletteEntry);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + at + i * paletteEntry;
      palette.insert(palette.end(), {e[2], e[1], e[0], 0xFF});
    }
  } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  }

  if (pixelOffset > length) return false;
  std::vector<uint8_t> runIndexes;
  const bool runLengths = compression == 1 || compression == 2;
  if (runLengths && !ExpandRunLengths(data + pixelOffset, length - pixelOffset, static_cast<int>(bitCount),
                                      static_cast<size_t>(width), static_cast<size_t>(height), runIndexes)) {
    return false;
  }
  // Each row is padded to 4 bytes. Three 24-bit pixels are 72 bits, giving 12 bytes, and five
  // 1-bit pixels give 4 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  // The whole pixel area must lie in the data, so every row read below stays in bounds.
  if (!runLengths && stride * static_cast<uint64_t>(height) > length - pixelOffset) return false;
  const CMaskChannel channels[4] = {CMaskChannel(masks[0]), CMaskChannel(masks[1]), CMaskChannel(masks[2]),
                                    CMaskChannel(masks[3])};
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  picture.rgba.assign(bytes, 0);
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* in = runLengths ? nullptr : data + pixelOffset + static_cast<size_t>(row) * stride;
    const uint8_t* runRow = runLengths ? runIndexes.data() + static_cast<size_t>(row * width) : nullptr;
    // Stored rows run bottom-up unless the height was negative.
    const int64_t y = topDown ? row : height - 1 - row;
    uint8_t* out = picture.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int64_t x = 0; x < width; ++x, out += 4) {
      if (bitCount <= 8) {
        const size_t bit = static_cast<size_t>(x) * bitCount;
        const unsigned index =
            runRow != nullptr ? runRow[x] : (in[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
        if (index * 4 < palette.size()) std::memcpy(out, palette.data() + index * 4, 4);
        else out[3] = 0xFF;  // an index beyond the palette is black
        continue;
      }
      if (bitCount == 24) {
        const uint8_t* p = in + x * 3;
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 0xFF;
        continue;
      }
      const uint32_t pixel = bitCount == 16 ? U16(in + x * 2) : U32(in + x * 4);
      out[0] = channels[0].Read(pixel);
      out[1] = channels[1].Read(pixel);
      out[2] = channels[2].Read(pixel);
      out[3] = channels[3].bits != 0 ? channels[3].Read(pixel) : 0xFF;
      anyAlpha = anyAlpha || (channels[3].bits != 0 && out[3] != 0);
    }
  }
  // A 32-bit file whose fourth bytes are all 0 carries no alpha: it is opaque.
  if (channels[3].bits != 0 && !anyAlpha) {
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0xFF;
  }
  return true;
}

bool EncodeBmp(const RgbaPicture& picture, std::vector<uint8_t>& out) {
  // Rows are padded to 4 bytes, so width 5 gives 15 bytes stored as 16.
  const uint64_t stride = (uint64_t{picture.width} * 3 + 3) / 4 * 4;
  const uint64_t imageSize = stride * picture.height;
  // The file size must fit its 32-bit field.
  if (imageSize + 54 > 0xFFFFFFFFu) return false;
  out.reserve(static_cast<size_t>(imageSize + 54));
  PutU16(out, 0x4D42);
  PutU32(out, static_cast<uint32_t>(imageSize + 54));
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, picture.width);
  // A positive height marks the rows as bottom-up, so the loop below writes the picture's last row
  // first.
  PutU32(out, picture.height);
  PutU16(out, 1);
  PutU16(out, 24);
  // These are the six remaining info fields: compression, image size, two resolutions and two
  // colour counts. Only the image size is set.
  for (int i = 0; i < 6; ++i) PutU32(out, i == 1 ? static_cast<uint32_t>(imageSize) : 0);
  for (uint32_t row = 0; row < picture.height; ++row) {
    const uint8_t* in = picture.rgba.data() + size_t{picture.height - 1 - row} * picture.width * 4;
    // RGBA becomes B, G, R, and alpha is dropped.
    for (uint32_t x = 0; x < picture.width; ++x, in += 4) out.insert(out.end(), {in[2], in[1], in[0]});
    out.resize(out.size() + static_cast<size_t>(stride - uint64_t{picture.width} * 3), 0);
  }
  return true;
}

}  // namespace imaging

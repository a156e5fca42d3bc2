// GIF through giflib: the first frame, placed on the logical screen (pixels it does not cover are transparent).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/imaging/codecs.h"

namespace imaging {

namespace {

// Read cursor over the caller's bytes for giflib; ReadFromMemory clamps every read, so position
// never passes length.
struct CGifSource {
  const uint8_t* data;
  size_t length;
  size_t position;
};

// giflib's input callback: copies at most count bytes from position and returns how many it
// copied, so a read past the end comes back short. A negative count reads nothing. For example,
// with 10 bytes left a request for 16 copies 10 and returns 10.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<CGifSource*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), source->length - source->position);
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// giflib's output callback: appends to the vector given to EGifOpen and returns count once every
// byte is stored.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    return 0;  // a write error to the library; no exception may cross it
  }
  return count;
}

// Closes a giflib handle on every path.
struct CGifReader {
  // Holds what DGifOpen returned; the destructor closes it on each early return of DecodeGif as
  // well as on success.
  GifFileType* gif = nullptr;
  ~CGifReader() {
    if (gif != nullptr) DGifCloseFile(gif, nullptr);
  }
};

// Reads the first frame's rows (interlaced ones in their four passes) into `indexes`, width x height.
bool ReadFrameRows(GifFileType* gif, int width, int height, std::vector<GifByteType>& indexes) {
  // One palette index a pixel, zero-filled, with row y starting at y * width.
  indexes.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  if (!gif->Image.Interlace) {
    for (int y = 0; y < height; ++y) {
      if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * width, width) != GIF_OK) return false;
    }
    return true;
  }
  // The four interlace passes take rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then every odd
  // row; for a height of 5 the rows arrive as 0, 4, 2, 1, 3.
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * width, width) != GIF_OK) return false;
    }
  }
  return true;
}

}  // namespace

// Walks the records up to the first image descriptor, keeping the transparent index of the last
// graphics control extension before it. Each extension's sub-blocks are read to the end so the
// next record type is read from the right place. It then reads the frame's indexes and paints them
// onto a zeroed logical screen.
bool DecodeGif(const uint8_t* data, size_t length, RgbaPicture& picture) {
  CGifSource source{data, length, 0};
  CGifReader reader;
  int error = 0;
  reader.gif = DGifOpen(&source, ReadFromMemory, &error);
  GifFileType* gif = reader.gif;
  if (gif == nullptr) return false;
  // -1 means no transparent colour; an index byte (0 to 255) never equals it.
  int transparent = -1;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        // block[0] is the block's length and bit 0 of block[1] says whether block[4] is the
        // transparent index, so a later control block without that bit clears it.
        transparent = (block[1] & 1) ? block[4] : -1;
      }
      // DGifGetExtensionNext sets block to null after the last sub-block.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  // A file that reaches its terminator without an image fails here.
  if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) return false;

  const GifImageDesc& frame = gif->Image;
  // The frame's own colour table takes precedence over the global one; with neither, the decode
  // fails.
  const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
  // A logical screen smaller than the frame (some writers leave it 0) grows to hold it.
  const uint64_t width = std::max<uint64_t>(gif->SWidth, uint64_t(frame.Left) + uint64_t(frame.Width));
  const uint64_t height = std::max<uint64_t>(gif->SHeight, uint64_t(frame.Top) + uint64_t(frame.Height));
  size_t bytes = 0;
  // The screen size is checked before any row is read, and the frame lies inside the screen, so
  // the index buffer is bounded too.
  if (!PictureBytes(width, height, bytes)) return false;
  std::vector<GifByteType> indexes;
  if (!ReadFrameRows(gif, frame.Width, frame.Height, indexes)) return false;

  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  // Pixels the frame does not cover stay 0 in all four bytes: transparent black.
  picture.rgba.assign(bytes, 0);
  for (int y = 0; y < frame.Height; ++y) {
    // Byte offset ((Top + y) * width + Left) * 4: with Left 2, Top 1 and a screen 10 wide, row 0
    // starts at (10 + 2) * 4 = 48.
    uint8_t* out = picture.rgba.data() + ((size_t(frame.Top) + y) * width + size_t(frame.Left)) * 4;
    const GifByteType* in = indexes.data() + static_cast<size_t>(y) * frame.Width;
    for (int x = 0; x < frame.Width; ++x, out += 4) {
      const int index = in[x];
      // The transparent index and indexes past the colour table leave the pixel transparent.
      if (index == transparent || index >= colors->ColorCount) continue;
      out[0] = colors->Colors[index].Red;
      out[1] = colors->Colors[index].Green;
      out[2] = colors->Colors[index].Blue;
      out[3] = 0xFF;
    }
  }
  return true;
}

bool EncodeGif(const RgbaPicture& picture, std::vector<uint8_t>& out) {
  // GIF stores each side in 16 bits.
  if (picture.width > 0xFFFF || picture.height > 0xFFFF) return false;
  const size_t pixels = size_t{picture.width} * picture.height;
  // Only red, green and blue are split out for the quantizer; alpha is not read, so transparency
  // is not encoded.
  std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indexes(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    red[i] = picture.rgba[i * 4];
    green[i] = picture.rgba[i * 4 + 1];
    blue[i] = picture.rgba[i * 4 + 2];
  }
  // The palette is zero-filled, so entries beyond those the quantizer fills are black in the
  // 256-entry map.
  int colorCount = 256;
  GifColorType palette[256] = {};
  if (GifQuantizeBuffer(picture.width, picture.height, &colorCount, red.data(), green.data(), blue.data(),
                        indexes.data(), palette) != GIF_OK) {
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, palette);
  if (map == nullptr) return false;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
  // Each step runs only if every step before it succeeded.
  bool ok = gif != nullptr;
  ok = ok && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  for (uint32_t y = 0; ok && y < picture.height; ++y) {
    ok = EGifPutLine(gif, indexes.data() + size_t{y} * picture.width, static_cast<int>(picture.width)) == GIF_OK;
  }
  // The handle is closed even after a failed step, and a failed close fails the encode.
  if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

}  // namespace imaging

// The imaging kit: pictures decoded from BMP, GIF, JPEG or PNG data, measured, resampled and saved by type id.
//
// A picture is held as 8-bit RGBA rows, top row first. Every decoder is bounded by its input and reports a damaged
// or truncated picture as a failure (an empty image, width and height 0), except that a JPEG the library decodes
// with only a warning (stray bytes, damaged or short scan data) is taken as decoded; nothing prints, throws or exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Image type ids, as the engine passes them to the kit.
enum ImageTypeId : int {
  IMAGE_TYPE_UNKNOWN = 0,  // on decode: recognise the format by its first bytes
  IMAGE_TYPE_BMP = 1,
  IMAGE_TYPE_GIF = 2,
  IMAGE_TYPE_JPG = 3,
  IMAGE_TYPE_PNG = 4,
};

// The largest picture the kit holds, in bytes of RGBA pixels.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

namespace imaging {

// 8-bit RGBA rows, top row first, 4 x width bytes a row.
struct RgbaPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

}  // namespace imaging

class CImage {
 public:
  // Decodes a whole picture of the given type (0: by content). False, and an empty image, on any failure:
  // unknown or mismatched format, damaged or truncated data (JPEG: only what the library cannot read at all), or a
  // picture above kMaxImageBytes.
  bool Decode(const uint8_t* data, size_t length, int type);
  // The same for the rest of a file opened for reading ("rb").
  bool Decode(FILE* file, int type);

  // Pixel size of the decoded picture; 0 when nothing is decoded.
  uint32_t GetWidth() const { return m_Picture.width; }
  uint32_t GetHeight() const { return m_Picture.height; }
  // True when some pixel is not fully opaque.
  bool HasAlpha() const;
  // RGBA rows, top row first, 4 x width bytes a row.
  const std::vector<uint8_t>& Pixels() const { return m_Picture.rgba; }
  // Replaces the picture by the given RGBA rows. False (and nothing changed) when the sizes do not agree.
  bool SetPixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

  // Scales the picture to exactly width x height (mode 1: filtered; the only mode). False for an empty image,
  // a zero or too large size.
  bool Resample(uint32_t width, uint32_t height, int mode = 1);

  // Encodes the picture as BMP (24-bit), GIF (256 colours), JPEG (quality 90) or PNG (RGB, or RGBA when some
  // pixel is transparent). False for an empty image or another type.
  bool Encode(int type, std::vector<uint8_t>& out) const;
  // Encodes and writes the file; the path is replaced only when the whole file was written.
  bool Save(const char* path, int type) const;

  // Releases the pixels; the image is empty again.
  void Destroy();

 private:
  imaging::RgbaPicture m_Picture;
};

// The pixel size of picture data of any of the four formats (recognised by content): a JPEG by its header alone,
// the others by decoding them. False, and 0 x 0, when it cannot be measured.
bool MeasureImage(const uint8_t* data, size_t length, uint32_t& width, uint32_t& height);
// The type id of a file extension, compared without regard to case: "bmp" 1, "gif" 2, "jpg" and "jpeg" 3,
// "png" 4, anything else 0.
int ImageTypeFromExtension(const char* extension);
// The type id that the first bytes of picture data show; 0 when they show none of the four.
int ImageTypeFromContent(const uint8_t* data, size_t length);
// The text after the last '.' of the last component of a path; empty when that component has no '.'.
std::string GetFileExtension(const char* path);

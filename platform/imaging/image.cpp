/*
 * Decodes, measures, resamples and encodes CImage pictures by dispatching on a type id to the
 * format coders, and sizes every picture through PictureBytes. Each Decode empties the image first
 * and keeps a result only when its byte count matches its sides, so a failed call leaves width and
 * height at 0. Encode and Save read the stored picture without changing it.
 */
#include "platform/imaging/image.h"

#include <utility>

#include "platform/imaging/codecs.h"
#include "platform/sys/allocation_size.h"
#include "platform/sys/file_io.h"

namespace imaging {

bool PictureBytes(uint64_t width, uint64_t height, size_t& bytes) {
  size_t row = 0;
  // The row of 4-byte pixels is sized first, then height rows of it, each checked against
  // kMaxImageBytes; 1000 x 500 gives a 4000-byte row and 2,000,000 bytes.
  return sys::AllocationBytes(width, 4, kMaxImageBytes, row) && sys::AllocationBytes(height, row, kMaxImageBytes, bytes);
}

}  // namespace imaging

bool CImage::Decode(const uint8_t* data, size_t length, int type) {
  Destroy();
  if (data == nullptr || length == 0) return false;
  // Type 0 is resolved from the leading bytes; bytes that show no known format fall through to the
  // default case and fail.
  if (type == IMAGE_TYPE_UNKNOWN) type = ImageTypeFromContent(data, length);
  imaging::RgbaPicture picture;
  bool decoded = false;
  switch (type) {
    case IMAGE_TYPE_BMP: decoded = imaging::DecodeBmp(data, length, picture); break;
    case IMAGE_TYPE_GIF: decoded = imaging::DecodeGif(data, length, picture); break;
    case IMAGE_TYPE_JPG: decoded = imaging::DecodeJpeg(data, length, picture); break;
    case IMAGE_TYPE_PNG: decoded = imaging::DecodePng(data, length, picture); break;
    default: return false;
  }
  size_t bytes = 0;
  // The size is checked again here, so a decoder whose buffer does not match its sides cannot
  // leave an inconsistent image.
  if (!decoded || !imaging::PictureBytes(picture.width, picture.height, bytes) || picture.rgba.size() != bytes) {
    return false;
  }
  m_Picture = std::move(picture);
  return true;
}

bool MeasureImage(const uint8_t* data, size_t length, uint32_t& width, uint32_t& height) {
  width = height = 0;
  if (data == nullptr || length == 0) return false;
  // A JPEG is measured from its header alone; every other format is fully decoded.
  if (ImageTypeFromContent(data, length) == IMAGE_TYPE_JPG) return imaging::MeasureJpeg(data, length, width, height);
  CImage image;
  if (!image.Decode(data, length, IMAGE_TYPE_UNKNOWN)) return false;
  width = image.GetWidth();
  height = image.GetHeight();
  return true;
}

bool CImage::Decode(FILE* file, int type) {
  Destroy();
  if (file == nullptr) return false;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // The file's size is held to the same limit as the decoded picture.
    if (data.size() + got > kMaxImageBytes) return false;
    data.insert(data.end(), chunk, chunk + got);
  }
  // A read error fails the call, though end of file alone does not; an empty file then fails in
  // Decode because its length is 0.
  if (std::ferror(file)) return false;
  return Decode(data.data(), data.size(), type);
}

bool CImage::HasAlpha() const {
  const std::vector<uint8_t>& rgba = m_Picture.rgba;
  // Visits each pixel's fourth byte; an empty picture has no alpha.
  for (size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0xFF) return true;
  }
  return false;
}

bool CImage::SetPixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
  size_t bytes = 0;
  if (!imaging::PictureBytes(width, height, bytes) || rgba.size() != bytes) return false;
  m_Picture = {width, height, std::move(rgba)};
  return true;
}

bool CImage::Resample(uint32_t width, uint32_t height, int mode) {
  size_t bytes = 0;
  // Only mode 1 exists.
  if (mode != 1 || m_Picture.rgba.empty() || !imaging::PictureBytes(width, height, bytes)) return false;
  if (width == m_Picture.width && height == m_Picture.height) return true;
  // The rows are first scaled across into floats, four a pixel, of the new width and the old height: that
  // buffer is held to the kit's limit counted in floats.
  size_t across = 0;
  // The intermediate buffer is width x 4 floats for each source row. Scaling an 8192-row picture
  // to 65536 x 1 passes PictureBytes (262,144 bytes) but needs 8 GiB of floats, beyond
  // kMaxImageBytes * 4, so it fails.
  if (!sys::AllocationBytes(uint64_t{width} * 4 * sizeof(float), m_Picture.height, kMaxImageBytes * sizeof(float),
                            across)) {
    return false;
  }
  imaging::RgbaPicture scaled;
  imaging::ResampleRgba(m_Picture, width, height, scaled);
  m_Picture = std::move(scaled);
  return true;
}

bool CImage::Encode(int type, std::vector<uint8_t>& out) const {
  // out is cleared first, so a failed encode leaves it empty.
  out.clear();
  if (m_Picture.rgba.empty()) return false;
  switch (type) {
    case IMAGE_TYPE_BMP: return imaging::EncodeBmp(m_Picture, out);
    case IMAGE_TYPE_GIF: return imaging::EncodeGif(m_Picture, out);
    case IMAGE_TYPE_JPG: return imaging::EncodeJpeg(m_Picture, 90, out);
    // PNG carries an alpha channel only when some pixel is not fully opaque.
    case IMAGE_TYPE_PNG: return imaging::EncodePng(m_Picture, HasAlpha(), out);
    default: return false;
  }
}

bool CImage::Save(const char* path, int type) const {
  if (path == nullptr || *path == '\0') return false;
  std::vector<uint8_t> bytes;
  return Encode(type, bytes) && sys::WriteExportFile(path, bytes);
}

void CImage::Destroy() { m_Picture = {}; }

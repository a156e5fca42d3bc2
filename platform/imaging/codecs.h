// The format coders behind CImage. Each decoder fills width, height and RGBA rows (top row first) and returns
// false on any failure; each encoder appends a whole file to `out`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

// Bytes of RGBA pixels for width x height; false when a side is 0 or the picture is above kMaxImageBytes.
bool PictureBytes(uint64_t width, uint64_t height, size_t& bytes);

bool DecodeBmp(const uint8_t* data, size_t length, RgbaPicture& picture);
bool DecodeGif(const uint8_t* data, size_t length, RgbaPicture& picture);
bool DecodeJpeg(const uint8_t* data, size_t length, RgbaPicture& picture);
bool DecodePng(const uint8_t* data, size_t length, RgbaPicture& picture);

// The pixel size a JPEG's frame header gives, without decoding its scans; false when the header cannot be read
// or the picture would be above kMaxImageBytes.
bool MeasureJpeg(const uint8_t* data, size_t length, uint32_t& width, uint32_t& height);

bool EncodeBmp(const RgbaPicture& picture, std::vector<uint8_t>& out);
bool EncodeGif(const RgbaPicture& picture, std::vector<uint8_t>& out);
bool EncodeJpeg(const RgbaPicture& picture, int quality, std::vector<uint8_t>& out);
bool EncodePng(const RgbaPicture& picture, bool alpha, std::vector<uint8_t>& out);

// Scales RGBA rows to exactly the new size with a triangle filter widened for reduction.
void ResampleRgba(const RgbaPicture& from, uint32_t width, uint32_t height, RgbaPicture& to);

}  // namespace imaging

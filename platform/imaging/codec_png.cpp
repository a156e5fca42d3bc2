// PNG through libpng. Errors jump back here; warnings are dropped. A picture whose data ends early or fails its
// checksums is an error of the library, so the decode fails.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/imaging/codecs.h"

namespace imaging {

namespace {

struct CPngSource {
  const uint8_t* data;
  size_t length;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<CPngSource*>(png_get_io_ptr(png));
  if (count > source->length - source->position) png_error(png, "data ends early");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

// The encoder's output, and whether growing it ran out of memory (no exception may cross the library).
struct CPngTarget {
  std::vector<uint8_t>& out;
  bool outOfMemory = false;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* target = static_cast<CPngTarget*>(png_get_io_ptr(png));
  try {
    target->out.insert(target->out.end(), data, data + count);
  } catch (const std::bad_alloc&) {
    target->outOfMemory = true;
  }
  if (target->outOfMemory) png_error(png, "out of memory");
}

void FlushMemory(png_structp) {}

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool DecodePng(const uint8_t* data, size_t length, RgbaPicture& picture) {
  // Everything that owns memory is made before the jump point: a jump skips no destructor.
  std::vector<png_bytep> rows;
  CPngSource source{data, length, 0};
  volatile bool outOfMemory = false;  // read after the jump
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    picture = {};
    if (outOfMemory) throw std::bad_alloc();  // after the library's state is freed
    return false;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  size_t bytes = 0;
  if (!PictureBytes(width, height, bytes)) png_error(png, "picture too large");
  const int colorType = png_get_color_type(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (png_get_bit_depth(png, info) < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");
  picture.width = width;
  picture.height = height;
  try {
    picture.rgba.resize(bytes);
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.rgba.data() + size_t{y} * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodePng(const RgbaPicture& picture, bool alpha, std::vector<uint8_t>& out) {
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) {
    rows[y] = const_cast<png_bytep>(picture.rgba.data() + size_t{y} * picture.width * 4);
  }
  CPngTarget target{out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    if (target.outOfMemory) throw std::bad_alloc();
    return false;
  }
  png_set_write_fn(png, &target, WriteToMemory, FlushMemory);
  png_set_IHDR(png, info, picture.width, picture.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows hold 4 bytes a pixel; the fourth is left out
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace imaging

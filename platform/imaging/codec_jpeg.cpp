// JPEG through libjpeg(-turbo). The library's error exit jumps back here instead of ending the process, and its
// messages are dropped instead of printed. A picture the library decodes with a warning (stray bytes before a
// marker, damaged entropy data, data that ends early) is taken as the library makes it, as a player shows it;
// only an error fails the decode.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/imaging/codecs.h"

namespace imaging {

namespace {

struct CJpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<CJpegErrors*>(info->err)->jump, 1); }

void OnJpegMessage(j_common_ptr, int) {}

void OnJpegOutput(j_common_ptr) {}

void InstallErrors(CJpegErrors& errors, jpeg_common_struct& info) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.emit_message = OnJpegMessage;
  errors.manager.output_message = OnJpegOutput;
}

// Reads the decompressor's scan lines into the picture (CMYK ones through `row`). A library error jumps out of
// here, so nothing in this frame needs destroying.
bool ReadScanLines(jpeg_decompress_struct& info, std::vector<uint8_t>& row, RgbaPicture& picture) {
  const bool cmyk = info.out_color_space == JCS_CMYK;
  const size_t rowBytes = size_t{info.output_width} * 4;
  uint8_t* out = picture.rgba.data();
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {cmyk ? row.data() : out};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    if (cmyk) {
      // Adobe writes CMYK inverted (as most CMYK JPEGs are); the colour is each channel times black.
      const bool inverted = info.saw_Adobe_marker;
      for (size_t x = 0; x < rowBytes; x += 4) {
        unsigned c = row[x], m = row[x + 1], y = row[x + 2], k = row[x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[x] = static_cast<uint8_t>(c * k / 255);
        out[x + 1] = static_cast<uint8_t>(m * k / 255);
        out[x + 2] = static_cast<uint8_t>(y * k / 255);
        out[x + 3] = 0xFF;
      }
    }
    out += rowBytes;
  }
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t length, RgbaPicture& picture) {
  // Everything that owns memory is made before the jump point: a jump skips no destructor.
  std::vector<uint8_t> row;
  jpeg_decompress_struct info;
  CJpegErrors errors;
  InstallErrors(errors, *reinterpret_cast<jpeg_common_struct*>(&info));
  jpeg_create_decompress(&info);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    picture = {};
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
  bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  size_t bytes = 0;
  ok = ok && PictureBytes(info.image_width, info.image_height, bytes);
  if (ok) {
    info.out_color_space =
        info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_EXT_RGBA;
    ok = jpeg_start_decompress(&info);
  }
  if (ok) {
    picture.width = info.output_width;
    picture.height = info.output_height;
    try {
      picture.rgba.resize(bytes);
      if (info.out_color_space == JCS_CMYK) row.resize(size_t{info.output_width} * 4);
    } catch (const std::bad_alloc&) {
      jpeg_destroy_decompress(&info);
      picture = {};
      throw;
    }
    ok = ReadScanLines(info, row, picture) && jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  if (!ok) picture = {};
  return ok;
}

bool MeasureJpeg(const uint8_t* data, size_t length, uint32_t& width, uint32_t& height) {
  width = height = 0;
  jpeg_decompress_struct info;
  CJpegErrors errors;
  InstallErrors(errors, *reinterpret_cast<jpeg_common_struct*>(&info));
  jpeg_create_decompress(&info);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    width = height = 0;
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
  size_t bytes = 0;
  const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
                  PictureBytes(info.image_width, info.image_height, bytes);
  if (ok) {
    width = info.image_width;
    height = info.image_height;
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

bool EncodeJpeg(const RgbaPicture& picture, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct info;
  CJpegErrors errors;
  InstallErrors(errors, *reinterpret_cast<jpeg_common_struct*>(&info));
  jpeg_create_compress(&info);
  // The library grows the buffer through these two; they live outside this frame's registers.
  struct MemoryTarget {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
  };
  static thread_local MemoryTarget target;
  target = {};
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(target.buffer);
    return false;
  }
  jpeg_mem_dest(&info, &target.buffer, &target.size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBX;  // the alpha byte is left out
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = size_t{picture.width} * 4;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(picture.rgba.data() + info.next_scanline * rowBytes)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(target.buffer, target.buffer + target.size);
  jpeg_destroy_compress(&info);
  std::free(target.buffer);
  target = {};
  return true;
}

}  // namespace imaging

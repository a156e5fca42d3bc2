/*
 * Maps file extensions and leading bytes to image type ids, and takes the extension from a path.
 */
#include <strings.h>

#include <cstring>

#include "platform/imaging/image.h"

int ImageTypeFromExtension(const char* extension) {
  if (extension == nullptr) return IMAGE_TYPE_UNKNOWN;
  // strcasecmp is the POSIX case-blind compare from strings.h.
  if (strcasecmp(extension, "bmp") == 0) return IMAGE_TYPE_BMP;
  if (strcasecmp(extension, "gif") == 0) return IMAGE_TYPE_GIF;
  if (strcasecmp(extension, "jpg") == 0 || strcasecmp(extension, "jpeg") == 0) return IMAGE_TYPE_JPG;
  if (strcasecmp(extension, "png") == 0) return IMAGE_TYPE_PNG;
  return IMAGE_TYPE_UNKNOWN;
}

int ImageTypeFromContent(const uint8_t* data, size_t length) {
  if (data == nullptr) return IMAGE_TYPE_UNKNOWN;
  // Only two bytes are needed, so any data starting "BM" is taken as BMP.
  if (length >= 2 && data[0] == 'B' && data[1] == 'M') return IMAGE_TYPE_BMP;
  if (length >= 4 && std::memcmp(data, "GIF8", 4) == 0) return IMAGE_TYPE_GIF;
  if (length >= 2 && data[0] == 0xFF && data[1] == 0xD8) return IMAGE_TYPE_JPG;
  if (length >= 4 && std::memcmp(data, "\x89PNG", 4) == 0) return IMAGE_TYPE_PNG;
  return IMAGE_TYPE_UNKNOWN;
}

std::string GetFileExtension(const char* path) {
  if (path == nullptr) return {};
  // Only '/' separates components: in "dir.d/name" the dot lies before the last component, so the
  // result is empty.
  const char* name = std::strrchr(path, '/');
  name = name == nullptr ? path : name + 1;
  const char* dot = std::strrchr(name, '.');
  // "a.tar.gz" gives "gz", and "name." gives an empty string.
  return dot == nullptr ? std::string() : std::string(dot + 1);
}

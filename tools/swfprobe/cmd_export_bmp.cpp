// swfprobe export FILE bmp ID OUT: an image written natively, then decoded and written again as a BMP picture
// (the engine's own operation, through a parsed document handle).
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/com/core/image_bitmap.h"
#include "tools/swfprobe/probe.h"

// export FILE bmp ID OUT: an image as a BMP picture, decoded from its native file.
int CmdExportBmp(const ProbeArgs& args) {
  uint32_t id = 0;
  if (args.positional.size() < 4 || !ParseId(args.positional[2], id)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  std::lock_guard lock(handle->DocLock());
  if (!ExportImageAsBitmap(handle.get(), id, args.positional[3])) {
    std::printf("export failed: no BMP picture of character %u was written\n", id);
    return 1;
  }
  return 0;
}

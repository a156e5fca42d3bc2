// swfprobe export: a character written to a file by one of the engine's export forms.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/com/core/image_bitmap.h"
#include "tools/swfprobe/probe.h"

namespace {

// export FILE bmp ID OUT: an image as a BMP picture, decoded from its native file.
int ExportBmp(const ProbeArgs& args) {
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

struct ExportForm {
  const char* name;
  int (*run)(const ProbeArgs& args);
};

const ExportForm kForms[] = {
    {"bmp", ExportBmp},
};

}  // namespace

int CmdExport(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  for (const ExportForm& form : kForms) {
    if (args.positional[1] == form.name) return form.run(args);
  }
  std::fprintf(stderr, "unknown export form: %s\n", args.positional[1].c_str());
  return 2;
}

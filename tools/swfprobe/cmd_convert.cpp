// swfprobe kind, swf2exe and exe2swf: the file-kind test and the projector conversions.
#include <cstdio>

#include "engine/com/core/file_kind.h"
#include "engine/com/core/projector.h"
#include "tools/swfprobe/probe.h"

int CmdKind(const ProbeArgs& args) {
  if (args.positional.empty()) return 2;
  const size_t errors = ErrorsPrinted();
  const int kind = GetFlashFileKind(args.positional[0]);
  FlushEvents();
  std::printf("kind=%d\n", kind);
  return ErrorsPrinted() == errors ? 0 : 1;  // a folder that does not exist is an error; a kind of 0 is not
}

int CmdSwf2Exe(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  return BuildProjectorExe(args.positional[1], args.positional[0]) ? 0 : 1;
}

int CmdExe2Swf(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  return ExtractSwfFromExe(args.positional[1], args.positional[0]) ? 0 : 1;
}

/*
 * Loads a movie and writes it back through SaveSwf to the second path. It exits 1 with a message
 * when writing fails.
 */
#include <cstdio>

#include "tools/swfprobe/probe.h"

int CmdSave(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  if (!doc->SaveSwf(args.positional[1].c_str())) {
    std::fprintf(stderr, "cannot write %s\n", args.positional[1].c_str());
    return 1;
  }
  return 0;
}

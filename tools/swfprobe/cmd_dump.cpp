#include <cstdio>

#include "engine/document/document_dump.h"
#include "tools/swfprobe/probe.h"

// Every record's values, one field a line: two files with the same values print the same text.
int CmdDump(const ProbeArgs& args) {
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  const std::string text = DumpDocument(*doc);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

#include <cstdio>

#include "engine/document/document_dump.h"
#include "tools/swfprobe/probe.h"

// Every record's values, one field a line: two files with the same values print the same text.
int CmdDump(const ProbeArgs& args) {
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  EngineFailure failure = EngineFailure::kNone;
  const std::string text = DumpDocument(*doc, &failure);
  if (!ReportFailure("dump", failure)) return 1;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

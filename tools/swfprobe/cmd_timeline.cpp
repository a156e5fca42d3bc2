// swfprobe timeline: the script that rebuilds one timeline (0 the stage, else a sprite id) in the authoring tool,
// written to OUT; a sprite's script follows the header of a library script, as in a rebuild's part file. Prints
// "code N" (the analysis code, 0 when written), what the writer left out or merged, and for a failure the reason.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/document/timeline.h"
#include "engine/export/jsfl_script.h"
#include "engine/export/timeline_collect.h"
#include "engine/export/timeline_writer.h"
#include "tools/swfprobe/probe.h"

int CmdTimeline(const ProbeArgs& args) {
  if (args.positional.size() < 3) return 2;
  char* end = nullptr;
  const unsigned long id = std::strtoul(args.positional[1].c_str(), &end, 10);
  if (!end || *end || id > 0xFFFF) {
    std::fprintf(stderr, "not a timeline id: %s\n", args.positional[1].c_str());
    return 2;
  }
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  const CTimelineModel* model = GetTimeline(*doc, static_cast<uint32_t>(id));
  if (!model) {
    std::printf("no timeline %lu\n", id);
    return 1;
  }
  const std::string& out = args.positional[2];
  if (id != 0) {
    CJsflScript header;
    header.BeginLibraryScript(kJsflScriptCapacity);
    if (std::remove(out.c_str()) != 0 && errno != ENOENT) {
      PrintEngineError(ErrFlaFailed);
      std::printf("cannot replace %s\n", out.c_str());
      return 1;
    }
    if (header.AppendToFile(out.c_str()) != 1) {
      PrintEngineError(ErrFlaFailed);
      std::printf("cannot write %s\n", out.c_str());
      return 1;
    }
  }
  const CollectedTimeline collected = CollectTimelineFrames(*doc, *model);
  CTimeline timeline;
  timeline.ResetAnalysisDeep(0);
  timeline.ResetFileName(out.c_str());
  timeline.ResetFrames(collected.m_vecFrames);
  timeline.ResetRemoveObject(collected.m_vecRemovals);
  timeline.ResetType(static_cast<int>(id));
  const int code = timeline.FlushToFile(id == 0);
  FlushEvents();
  std::printf("code %d\n", code);
  for (const std::string& note : timeline.Notes()) std::printf("log %s\n", note.c_str());
  if (code != 0) std::printf("log %s\n", code == 1 ? "the timeline has no frames" : timeline.FailureText().c_str());
  return code == 0 ? 0 : 1;
}

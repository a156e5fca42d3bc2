// swfprobe: a command-line window on the engine for tests, benchmarks and checking a movie by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/engine_failure.h"

struct ProbeArgs {
  std::vector<std::string> positional;
  bool exe = false;           // --exe: the file is a projector
  bool progress = false;      // --progress: print parse progress events
  long cancelAfter = -1;      // --cancel-after N: ask the parse to stop after N progress events
};

struct ProbeCommand {
  const char* name;
  const char* usage;
  int (*run)(const ProbeArgs& args);
};

// Every subcommand; each lives in its own file.
const std::vector<ProbeCommand>& ProbeCommands();

// Starts the event printer: error events print as "error N", progress (with --progress) as "progress N".
void StartEventPrinter(const ProbeArgs& args);
// Waits until every event posted so far has been printed.
void FlushEvents();

// Loads the movie of args.positional[index]; prints the events; null when the load failed, after a line
// "load failed: REASON".
std::unique_ptr<CInputScript> LoadMovie(const ProbeArgs& args, size_t index = 0);
// Prints "WHAT failed: REASON" when `failure` is one; true when it was none.
bool ReportFailure(const std::string& what, EngineFailure failure);
// LoadMovie of the first file that, when the load fails, also prints "load=0".
std::unique_ptr<CInputScript> LoadMovieOrReport(const ProbeArgs& args);

int CmdInfo(const ProbeArgs& args);
int CmdTags(const ProbeArgs& args);
int CmdSave(const ProbeArgs& args);
int CmdDump(const ProbeArgs& args);
int CmdItems(const ProbeArgs& args);
int CmdAs2(const ProbeArgs& args);
int CmdAs3(const ProbeArgs& args);

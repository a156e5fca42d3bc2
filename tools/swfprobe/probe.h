// swfprobe: a command-line window on the engine for tests, benchmarks and checking a movie by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/com/core/notify.h"
#include "engine/com/engine_error.h"
#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/export/document_handle.h"

struct ProbeArgs {
  std::vector<std::string> positional;
  bool exe = false;           // --exe: the file is a projector (save-as: write a projector)
  bool progress = false;      // --progress: print parse progress events
  long cancelAfter = -1;      // --cancel-after N: ask the parse to stop after N progress events
  long long fsizeLimit = -1;  // --fsize-limit BYTES: the largest file the process may write (RLIMIT_FSIZE)
  int imageFormat = 0;        // --image bmp|pcx|png: lossless images of export native (0, 1, 2)
  std::vector<std::string> formats;  // --format KIND=CODE: the batch export's format of a kind
};

struct ProbeCommand {
  const char* name;
  const char* usage;
  int (*run)(const ProbeArgs& args);
  bool printsProgress = false;  // prints parse progress events without --progress
};

// Every subcommand; each lives in its own file.
const std::vector<ProbeCommand>& ProbeCommands();

// Starts the event printer: error events print as "error N: meaning", progress (with --progress) as "progress N".
void StartEventPrinter(const ProbeArgs& args);
// Prints an error code with its meaning: "error N: meaning".
void PrintEngineError(uint32_t code);
// Waits until every event posted so far has been printed.
void FlushEvents();
// The number of error events printed so far.
size_t ErrorsPrinted();
// Where --cancel-after sends its abort request (the default engine status until a command names another).
void SetCancelTarget(EngineStatus* status);

// Loads the movie of args.positional[index]; prints the events; null when the load failed, after a line
// "load failed: REASON".
std::unique_ptr<CInputScript> LoadMovie(const ProbeArgs& args, size_t index = 0);
// Prints "WHAT failed: REASON" when `failure` is one; true when it was none.
bool ReportFailure(const std::string& what, EngineFailure failure);
// LoadMovie of the first file that, when the load fails, also prints "load=0".
std::unique_ptr<CInputScript> LoadMovieOrReport(const ProbeArgs& args);

// An open document handle that frees itself.
struct HandleDeleter {
  void operator()(CDocumentHandle* handle) const { FreeDocumentHandle(handle); }
};
using HandlePtr = std::unique_ptr<CDocumentHandle, HandleDeleter>;

// Opens args.positional[index] in a document handle (as a projector with --exe, or, when `detectKind` is set, as
// the file-kind test finds it) and parses it on the parse thread, which --cancel-after may stop. Prints the
// events; null (after printing why) when the movie was not parsed completely.
HandlePtr ParseMovie(const ProbeArgs& args, size_t index = 0, bool detectKind = false);

// A character id argument: false (with a message) for anything but a number below 2^32.
bool ParseId(const std::string& text, uint32_t& id);

int CmdInfo(const ProbeArgs& args);
int CmdTags(const ProbeArgs& args);
int CmdSave(const ProbeArgs& args);
int CmdDump(const ProbeArgs& args);
int CmdItems(const ProbeArgs& args);
int CmdAs2(const ProbeArgs& args);
int CmdAs3(const ProbeArgs& args);
int CmdExport(const ProbeArgs& args);
int CmdFrame(const ProbeArgs& args);
int CmdParse(const ProbeArgs& args);
int CmdKind(const ProbeArgs& args);
int CmdSwf2Exe(const ProbeArgs& args);
int CmdExe2Swf(const ProbeArgs& args);
int CmdSaveAs(const ProbeArgs& args);
int CmdName(const ProbeArgs& args);
int CmdBounds(const ProbeArgs& args);
int CmdScript(const ProbeArgs& args);
int CmdEditText(const ProbeArgs& args);
int CmdExportBmp(const ProbeArgs& args);  // export FILE bmp ID OUT
int CmdTimeline(const ProbeArgs& args);
int CmdExportAll(const ProbeArgs& args);    // export-all FILE DIR
int CmdExportGroup(const ProbeArgs& args);  // export-group FILE KIND DIR
int CmdExportList(const ProbeArgs& args);   // export-list FILE DIR ID:KIND...
int CmdReplaceImage(const ProbeArgs& args);  // replace-image FILE ID PICTURE OUT

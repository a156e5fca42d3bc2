// The FLA rebuild on the export thread: the scripts of the rebuild, then the command script that runs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/com/core/thread_start.h"
#include "platform/sys/thread.h"

class CDocumentHandle;
struct FlaReport;

// The record the FLA export member makes for the rebuild thread, which owns it.
struct FlaThreadParams {
  CDocumentHandle* pDocument = nullptr;
  std::string strFolder;  // the output folder
  uint8_t nLevel = 0;
  // Where the rebuild says what went wrong; none by default.
  std::shared_ptr<FlaReport> pReport;
};

// The body of the rebuild thread. Sets export-running, posts export progress 0, waits until a running parse has
// ended and holds the document's lock for the whole rebuild. When every script was written it writes
// "rebuildcommand.jsfl" in the folder and posts 100; otherwise it posts error 22 and writes no command script.
// A record without a document handle posts error 4. Export-running is cleared at the end unless an abort was
// asked for meanwhile.
void ExportFlaThreadProc(std::unique_ptr<FlaThreadParams> params);

// Starts ExportFlaThreadProc with the record as the handle's export thread (StartExportThread): while an export
// runs nothing starts and error 19 is posted (AlreadyRunning); an empty folder posts error 13; a rebuild that
// throws posts error 22. A null record or one without a handle: Failed, no event.
ThreadStart StartExportFlaThread(std::unique_ptr<FlaThreadParams> params, sys::CWorkerThread& thread);

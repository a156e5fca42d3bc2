// Starting the engine's one export thread: the batch export of a list, of one group or of all kinds, and any
// other export that runs on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/com/core/thread_start.h"
#include "engine/com/core/batch_export.h"
#include "platform/sys/thread.h"

class CDocumentHandle;

// Starts `body` as the handle's export thread on `thread`. The export-running flag is claimed with one
// compare-and-exchange, so of two launchers only one starts, whatever the timing; the other posts `busyError` and
// starts nothing (AlreadyRunning). An empty folder posts error 13 and starts nothing. The abort request is
// cleared before the thread exists, and a thread that has ended is joined first; when the new one cannot be
// created the flag is released and error 24 posted. A null handle: Failed, no event. The body clears the flag
// when it ends; a body that throws (memory that ran out) posts `failedError` instead, and the flag is cleared
// unless a close asked the export to stop.
ThreadStart StartExportThread(CDocumentHandle* handle, const std::string& folder, uint32_t busyError,
                              uint32_t failedError, std::function<void()> body, sys::CWorkerThread& thread);

// ExportAllThreadProc with the record (busy: error 19) and ExportListThreadProc (busy: error 18); a body that
// throws posts error 23.
ThreadStart StartExportAllThread(std::unique_ptr<ExportThreadParams> params, sys::CWorkerThread& thread);
ThreadStart StartExportListThread(std::unique_ptr<ExportBatchParams> params, sys::CWorkerThread& thread);

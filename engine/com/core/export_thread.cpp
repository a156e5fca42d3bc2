#include "engine/com/core/export_thread.h"

#include "engine/com/core/notify.h"
#include "engine/document/engine_failure.h"
#include "engine/export/document_handle.h"

namespace {

// A body that owns its record until it runs (std::function needs a copyable callable).
template <typename Params>
std::function<void()> BodyWith(std::unique_ptr<Params> params, void (*proc)(std::unique_ptr<Params>)) {
  auto held = std::make_shared<std::unique_ptr<Params>>(std::move(params));
  return [held, proc] { proc(std::move(*held)); };
}

}  // namespace

ThreadStart StartExportThread(CDocumentHandle* handle, const std::string& folder, uint32_t busyError,
                              uint32_t failedError, std::function<void()> body, sys::CWorkerThread& thread) {
  if (!handle) return ThreadStart::Failed;
  if (folder.empty()) {
    PostNotify(NotifyError, ErrFolderMissing);
    return ThreadStart::Failed;
  }
  EngineStatus& status = handle->Status();
  uint8_t idle = 0;
  if (!status.bExportRunning.compare_exchange_strong(idle, 1)) {
    PostNotify(NotifyError, busyError);
    return ThreadStart::AlreadyRunning;
  }
  thread.Join();  // an earlier export that has ended
  const uint8_t abort = status.bExportAbort.exchange(0);
  // Whatever leaves the body (memory that ran out where no item catches it) ends this export with `failedError`,
  // never the process; the flag is released as the body would have released it.
  auto guarded = [body = std::move(body), &status, failedError] {
    if (GuardEngineWork(body) == EngineFailure::kNone) return;
    PostNotify(NotifyError, failedError);
    if (!status.bExportAbort.load()) status.bExportRunning = 0;
  };
  if (thread.Start(std::move(guarded), sys::kWorkerStackSize, "tarnwick-export")) return ThreadStart::Started;
  status.bExportAbort = abort;
  status.bExportRunning = 0;
  PostNotify(NotifyError, ErrThreadFailed);
  return ThreadStart::Failed;
}

ThreadStart StartExportAllThread(std::unique_ptr<ExportThreadParams> params, sys::CWorkerThread& thread) {
  if (!params) return ThreadStart::Failed;
  CDocumentHandle* handle = params->pDocument;
  const std::string folder = params->strFolder;
  return StartExportThread(handle, folder, ErrExportBusy, ErrWriteFailed, BodyWith(std::move(params), &ExportAllThreadProc), thread);
}

ThreadStart StartExportListThread(std::unique_ptr<ExportBatchParams> params, sys::CWorkerThread& thread) {
  if (!params) return ThreadStart::Failed;
  CDocumentHandle* handle = params->pDocument;
  const std::string folder = params->strFolder;
  return StartExportThread(handle, folder, ErrBatchBusy, ErrWriteFailed, BodyWith(std::move(params), &ExportListThreadProc), thread);
}

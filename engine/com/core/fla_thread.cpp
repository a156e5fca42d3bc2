#include "engine/com/core/fla_thread.h"

#include <exception>
#include <mutex>
#include <span>

#include "engine/com/core/export_thread.h"
#include "engine/com/core/notify.h"
#include "engine/export/document_handle.h"
#include "engine/export/fla_export.h"
#include "platform/sys/file_io.h"

namespace {

// The scripts and the command script. True when all were written.
bool RebuildFla(CDocumentHandle& handle, const FlaThreadParams& params, FlaReport& report) {
  std::string folder = params.strFolder;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard lock(handle.DocLock());
  try {
    if (!ExportFla(handle, folder, params.nLevel, report)) return false;
    const std::string text = FlaCommandScript(handle.m_nPartScriptCount, FlaMovieName(handle));
    const std::string command = folder + "/rebuildcommand.jsfl";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (sys::WriteExportFile(command, bytes)) return true;
    report.WriteFailed(command);
  } catch (const std::exception& failure) {
    report.Log(std::string("the rebuild failed: ") + failure.what());
  }
  handle.m_ImportScript.Free();
  handle.m_PartScript.Free();
  return false;
}

}  // namespace

void ExportFlaThreadProc(std::unique_ptr<FlaThreadParams> params) {
  if (!params) return;
  CDocumentHandle* handle = params->pDocument;
  EngineStatus& status = handle ? handle->Status() : DefaultEngineStatus();
  status.bExportRunning = 1;
  if (!handle) {
    PostNotify(NotifyError, ErrWorkerNoDocument);
    status.bExportRunning = 0;
    return;
  }
  handle->WaitForParse();
  // Closed while it waited and the parse was stopped part way: the movie is not whole, so nothing is written. A
  // close that comes once the movie is whole waits for the rebuild.
  if (status.bExportAbort.load() && !handle->m_bReady.load()) return;
  status.nExportPercent = 0;
  PostNotify(NotifyExportProgress, 0);
  auto report = params->pReport ? params->pReport : std::make_shared<FlaReport>();
  const bool rebuilt = RebuildFla(*handle, *params, *report);
  // A file that could not be written is error 23, as in every export; a rebuild that could not go on is 22 too.
  if (!report->m_Run.Unwritten().empty()) PostNotify(NotifyError, ErrWriteFailed);
  if (rebuilt) {
    status.nExportPercent = 100;
    PostNotify(NotifyExportProgress, 100);
  } else {
    PostNotify(NotifyError, ErrFlaFailed);
  }
  if (!status.bExportAbort.load()) status.bExportRunning = 0;
}

ThreadStart StartExportFlaThread(std::unique_ptr<FlaThreadParams> params, sys::CWorkerThread& thread) {
  if (!params || !params->pDocument) return ThreadStart::Failed;
  CDocumentHandle* handle = params->pDocument;
  const std::string folder = params->strFolder;
  auto held = std::make_shared<std::unique_ptr<FlaThreadParams>>(std::move(params));
  return StartExportThread(handle, folder, ErrExportBusy, ErrFlaFailed, [held] { ExportFlaThreadProc(std::move(*held)); }, thread);
}

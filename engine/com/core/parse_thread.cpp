#include "engine/com/core/parse_thread.h"

#include <exception>
#include <mutex>

#include "engine/com/core/notify.h"
#include "engine/document/engine_failure.h"
#include "engine/export/document_handle.h"
#include "platform/sys/paths.h"

int ParseDocument(CDocumentHandle* handle) {
  if (!handle || !handle->m_bFileExists) return handle ? -1 : 0;
  CInputScript* doc = handle->Document();
  if (!doc) return 0;
  EngineStatus& status = handle->Status();
  sys::CHandoffMutex& lock = handle->DocLock();
  std::lock_guard guard(lock);
  if (doc->m_bLoaded) return static_cast<int>(doc->GetTagCount(0));

  // Between two top-level tags, whoever waits for the document (a COM member) gets it for a moment.
  doc->m_fnBetweenTopLevelTags = [&lock] { lock.YieldToWaiters(); };
  int loaded = 0;
  try {
    loaded = doc->LoadSwf(handle, handle->m_nOpenKind);
  } catch (const std::exception&) {
    loaded = 0;  // nothing leaves the parse thread; the loader keeps nothing half read
  }
  doc->m_fnBetweenTopLevelTags = nullptr;
  if (!loaded) return 0;

  if (!doc->m_strInputPath.empty()) handle->m_strFileName = sys::FileNameOf(doc->m_strInputPath);
  const int tagCount = static_cast<int>(doc->GetTagCount(0));
  handle->m_nTagCount = tagCount;
  const bool stopped = status.bParseAbort.load() && status.bParseRunning.load();
  handle->m_bReady = stopped ? 0 : doc->m_bLoaded;
  return tagCount;
}

void ParseThreadProc(CDocumentHandle* handle) {
  EngineStatus& status = handle->Status();
  status.nParsePercent = 0;
  PostNotify(NotifyParseProgress, 0);
  int result = 0;
  // Nothing leaves the parse thread: what throws past the loader (memory that ran out) ends the parse as a load
  // that failed, the document not ready.
  if (GuardEngineWork([&] { result = ParseDocument(handle); }) != EngineFailure::kNone) {
    result = 0;
    handle->m_bReady = 0;
  }
  // A stop that comes after ParseDocument has marked the document ready is too late: the parse has finished, and
  // its events say so. Whether it stopped is decided once, by the ready flag.
  const bool stopRequested = status.bParseAbort.exchange(0) != 0;
  if (result == -1) {
    PostNotify(NotifyError, ErrFileMissing);
  } else if (stopRequested && !handle->m_bReady.load()) {
    // stopped: no 100
  } else {
    status.nParsePercent = 100;
    PostNotify(NotifyParseProgress, 100);
  }
  handle->EndParse();
  status.bParseRunning = 0;
}

ThreadStart StartParseThread(CDocumentHandle* handle, sys::CWorkerThread& thread) {
  if (!handle) return ThreadStart::Failed;
  EngineStatus& status = handle->Status();
  if (thread.Joinable()) {
    if (status.bParseRunning.load()) return ThreadStart::AlreadyRunning;
    thread.Join();
  }
  // Set before the thread exists, so a close that comes before its first statement still waits for it.
  const uint8_t abort = status.bParseAbort.exchange(0);
  status.bParseRunning = 1;
  handle->BeginParse();
  if (thread.Start([handle] { ParseThreadProc(handle); }, sys::kWorkerStackSize, "tarnwick-parse")) {
    return ThreadStart::Started;
  }
  handle->EndParse();
  status.bParseRunning = 0;
  status.bParseAbort = abort;
  PostNotify(NotifyError, ErrThreadFailed);
  return ThreadStart::Failed;
}

void FreeParsedDocument(CDocumentHandle* handle, sys::CWorkerThread& thread) {
  if (!handle) return;
  thread.Join();
  if (!thread.RunOnKeptThread([handle] { FreeDocumentHandle(handle); })) FreeDocumentHandle(handle);
}

#include "engine/export/document_handle.h"

#include <unistd.h>

CDocumentHandle::CDocumentHandle() : m_pStatus(new EngineStatus) { CreateTimeline(m_pTimeline); }

CDocumentHandle::~CDocumentHandle() {
  m_nTagCount = 0;
  m_bModified = 0;
  m_bReady = 0;
  m_bFileExists = 0;
  m_strFileName.clear();
  if (m_pDocument) {
    // The one place the open document's records and items go; its items are detached first.
    m_pDocument->m_bClosing = 1;
    m_pDocument.reset();
  }
  m_ImportScript.Free();
  m_PartScript.Free();
  m_pTimeline.CRefCountPtr<CTimeline>::Release();
}

void CDocumentHandle::BeginParse() {
  std::lock_guard lock(m_ParseMutex);
  m_bParsing = true;
}

void CDocumentHandle::EndParse() {
  {
    std::lock_guard lock(m_ParseMutex);
    m_bParsing = false;
  }
  m_ParseDone.notify_all();
}

void CDocumentHandle::WaitForParse() {
  std::unique_lock lock(m_ParseMutex);
  m_ParseDone.wait(lock, [this] { return !m_bParsing; });
}

CDocumentHandle* CreateDocumentHandle(const char* path, int openKind, std::shared_ptr<EngineStatus> status) {
  auto* handle = new CDocumentHandle;
  if (status) handle->m_pStatus = std::move(status);
  handle->m_bFileExists = path && access(path, F_OK) == 0 ? 1 : 0;
  handle->m_nOpenKind = openKind;
  // The document is large and long-lived: it lives on the heap, never on a thread's stack.
  handle->m_pDocument.reset(new CInputScript);
  handle->m_pDocument->m_pStatus = handle->m_pStatus.get();
  handle->m_pDocument->ResetScript(handle, path);
  return handle;
}

void FreeDocumentHandle(CDocumentHandle* handle) { delete handle; }

// CDocumentHandle: the open movie as the COM layer holds it, one per open file.
//
// It owns the document object, the timeline writer and the two script buffers of the FLA rebuild, and carries the
// per-file values the COM methods and the worker threads share. Every worker reaches the document through it.
//
// Sharing: the document is used by one unit of work at a time (a parse step, an export of one item, a save, a COM
// member), each holding DocLock(). Ready, modified and the tag count are atomic and read without the lock. A parse
// holds the lock for one top-level tag at a time and hands it to a waiting thread between two tags. The launcher
// of a parse marks its start (BeginParse) and the parse thread its end (EndParse); WaitForParse lets an export
// or a save wait until it is over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/document/document.h"
#include "engine/document/engine_status.h"
#include "engine/export/jsfl_script.h"
#include "engine/export/timeline_writer.h"
#include "platform/sys/handoff_mutex.h"

class CDocumentHandle {
 public:
  CDocumentHandle();
  ~CDocumentHandle();
  CDocumentHandle(const CDocumentHandle&) = delete;
  CDocumentHandle& operator=(const CDocumentHandle&) = delete;

  CInputScript* Document() const { return m_pDocument.get(); }
  EngineStatus& Status() const { return *m_pStatus; }
  sys::CHandoffMutex& DocLock() { return m_DocLock; }

  // The parse launcher calls BeginParse before the parse thread exists; the thread (or the launcher, when the
  // thread could not start) calls EndParse when it has finished, loaded or not.
  void BeginParse();
  void EndParse();
  // Returns once no parse runs (at once when none was begun).
  void WaitForParse();

  CTimelinePtr m_pTimeline;
  std::unique_ptr<CInputScript> m_pDocument;
  int m_nOpenKind = OpenSwf;
  // The file name of the open file with its extension and without its folder; empty until the first successful
  // load fills it.
  std::string m_strFileName;
  std::atomic<int> m_nTagCount{0};
  // Changed in memory and not saved: nonzero (2 while a save of its own file writes those changes).
  std::atomic<int> m_bModified{0};
  std::atomic<int> m_bReady{0};     // parsed completely
  int m_bFileExists = 0;
  int m_nPartScriptCount = 0;  // part scripts written by the last FLA rebuild
  CJsflScript m_ImportScript;
  CJsflScript m_PartScript;

 private:
  friend CDocumentHandle* CreateDocumentHandle(const char*, int, std::shared_ptr<EngineStatus>);

  std::shared_ptr<EngineStatus> m_pStatus;
  sys::CHandoffMutex m_DocLock;
  std::mutex m_ParseMutex;
  std::condition_variable m_ParseDone;
  bool m_bParsing = false;
};

// A new handle for the file at `path`, opened as `openKind` (1 SWF, 2 projector); the file is not read. Its
// document reports progress through `status`, or through a status of the handle's own when none is given. A path
// that does not exist still gives a handle, with m_bFileExists 0.
CDocumentHandle* CreateDocumentHandle(const char* path, int openKind,
                                      std::shared_ptr<EngineStatus> status = nullptr);
// Destroys the handle and with it the document, its records and its items. Null does nothing.
void FreeDocumentHandle(CDocumentHandle* handle);

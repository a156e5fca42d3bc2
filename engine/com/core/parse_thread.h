// The parse step and the parse thread of an open document.
#pragma once

#include "engine/com/core/thread_start.h"
#include "platform/sys/thread.h"

class CDocumentHandle;

// Loads the handle's document and fills the handle's file name, tag count and ready flag. -1 when the handle's
// file did not exist when it was opened; 0 without a handle or document, or when the load failed (the loader has
// posted its own error, such as 17); otherwise the tag count of the main movie. A document loaded already gives
// its tag count and nothing changes. The ready flag is clear after a parse stopped by the abort request.
// Takes the handle's DocLock for the load and lets a waiting thread in between two top-level tags; the caller
// does not hold it.
int ParseDocument(CDocumentHandle* handle);

// The body of the parse thread. Posts parse progress 0, runs ParseDocument, then: a missing file posts error 2;
// a parse stopped by the abort request ends without progress 100 (and clears the request); anything else
// (a failed load too) posts progress 100. It ends the handle's parse and clears the parse-running flag last. Its
// launcher sets that flag and clears the abort request before the thread exists.
void ParseThreadProc(CDocumentHandle* handle);

// How an owner that parses one document after another keeps its parse thread: the OS thread is made at the first
// parse and waits for the next one (see CWorkerThread), so a parse costs what a load on the calling thread costs.
inline constexpr sys::ThreadReuse kParseThreadReuse = sys::ThreadReuse::KeepForNextStart;

// Starts ParseThreadProc for the handle on `thread` (a joinable thread with the worker stack). The parse-running
// flag is set and the abort request cleared before the thread exists; when it cannot be created both are undone,
// the handle's parse is ended and error 24 is posted (Failed). While a parse started on `thread` still runs,
// nothing new starts (AlreadyRunning); a thread that has ended is joined first. Null handle: Failed, no event.
ThreadStart StartParseThread(CDocumentHandle* handle, sys::CWorkerThread& thread);

// Destroys the handle (FreeDocumentHandle) on the parse thread that `thread` keeps, and returns once that is done;
// here when it keeps none (no parse has run on it). A document holds thousands of small records made on the thread
// that parsed it: freed there they cost what the free after a plain load costs; freed on another core, each is a
// cache miss there, and the parse thread's next load gets that memory back cold. A body still running on
// `thread` is waited for first. Null does nothing.
void FreeParsedDocument(CDocumentHandle* handle, sys::CWorkerThread& thread);

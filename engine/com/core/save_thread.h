// Saving the open document: as a plain SWF file or wrapped into a projector, on the save thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/com/core/thread_start.h"
#include "platform/sys/thread.h"

class CDocumentHandle;

// The record a save member makes for the save thread, which owns it.
struct SaveThreadParams {
  CDocumentHandle* pDocument = nullptr;
  std::string strTargetPath;
  uint8_t nLevel = 0;  // carried; it has no effect on the file
  uint8_t bIsExe = 0;  // 1: wrap the movie into a projector with the stub "player.dll"
  // 1 for the document's save over its own file (SaveFile): once the target is written the modified flag is
  // cleared, unless the document was changed after the movie had been built from it.
  uint8_t bClearModified = 0;
};

// Writes the handle's document as a plain SWF file to `path`, replacing it only when the whole file was written.
// False without a document, for a document not parsed completely (a stopped parse holds only part of the movie),
// or when the file could not be written. Takes the handle's DocLock while it builds the file; the caller does not
// hold it.
bool SaveDocumentSwf(CDocumentHandle* handle, const std::string& path);

// The body of the save thread: waits until a running parse has ended, then writes the document (as a projector
// when the record asks) as the replacement of the user's movie (platform/sys/file_io.h): room for the new file is
// reserved first, and the target is replaced only once every byte is written and synced; in a folder that takes no
// new file a target the user may write is written in place and its original bytes written back should that fail.
// True when the target was written (the modified flag is then cleared when the record asks). A failure leaves the
// target as it was, leaves no temporary file, keeps the modified flag and posts error 13 (a target path that
// cannot be used or whose folder does not exist) or 23 (anything else: no parsed document, no stub, no room, a
// target the user may not write, a failed write).
bool SaveAsThreadProc(std::unique_ptr<SaveThreadParams> params);

// Starts SaveAsThreadProc with the record on `thread`, after waiting for a save that still runs on it. When the
// thread cannot be created the record is freed and error 24 posted (Failed). A null record or one without a document: Failed, no event.
ThreadStart StartSaveThread(std::unique_ptr<SaveThreadParams> params, sys::CWorkerThread& thread);

#include "engine/com/core/save_thread.h"

#include <exception>
#include <mutex>
#include <vector>

#include "engine/com/core/file_kind.h"
#include "engine/com/core/notify.h"
#include "engine/com/core/path_check.h"
#include "engine/com/core/projector.h"
#include "engine/document/engine_failure.h"
#include "engine/export/document_handle.h"
#include "platform/sys/file_io.h"

namespace {

// The modified flag while a save that is to clear it runs: the changes were built into the file being written. An
// edit made meanwhile stores kModified again, and the save then leaves it.
constexpr int kModified = 1;
constexpr int kModifiedBeingSaved = 2;

// The document's plain SWF file, built under the document's lock. False for a document that is not there or not
// parsed completely. With `markModified` a set modified flag becomes kModifiedBeingSaved in the same step.
bool BuildDocumentSwf(CDocumentHandle& handle, std::vector<uint8_t>& bytes, bool markModified = false) {
  std::lock_guard lock(handle.DocLock());
  CInputScript* doc = handle.Document();
  if (!doc || !doc->m_bLoaded || !handle.m_bReady) return false;
  try {
    bytes = doc->BuildSwf();
  } catch (const std::exception&) {
    return false;
  }
  if (markModified) {
    int expected = kModified;
    handle.m_bModified.compare_exchange_strong(expected, kModifiedBeingSaved);
  }
  return true;
}

// Writes the record's target. 0 when it was written, else the error to post.
uint32_t Save(const SaveThreadParams& params) {
  CDocumentHandle* handle = params.pDocument;
  if (!handle) return ErrWriteFailed;
  const std::string& target = params.strTargetPath;
  if (!IsUsablePath(target) || IsPathMissing(target)) return ErrFolderMissing;
  handle->WaitForParse();  // a save asked for during the parse writes the parsed movie

  std::vector<uint8_t> movie;
  if (!BuildDocumentSwf(*handle, movie, params.bClearModified != 0)) return ErrWriteFailed;
  if (!params.bIsExe) return sys::ReplaceUserFile(target, {movie}) ? 0u : uint32_t{ErrWriteFailed};

  std::vector<uint8_t> stub;
  if (!ReadProjectorStub(ProjectorStubPath(), stub) || movie.size() > UINT32_MAX) return ErrWriteFailed;
  const std::vector<uint8_t> trailer = ProjectorTrailer(static_cast<uint32_t>(movie.size()));
  return sys::ReplaceUserFile(target, {stub, movie, trailer}) ? 0u : uint32_t{ErrWriteFailed};
}

}  // namespace

bool SaveDocumentSwf(CDocumentHandle* handle, const std::string& path) {
  if (!handle || !IsUsablePath(path)) return false;
  std::vector<uint8_t> movie;
  return BuildDocumentSwf(*handle, movie) && sys::ReplaceUserFile(path, {movie});
}

bool SaveAsThreadProc(std::unique_ptr<SaveThreadParams> params) {
  if (!params) return false;
  // Memory that runs out on the way (the movie's bytes, the projector's) fails the save; the target is untouched.
  uint32_t error = ErrWriteFailed;
  if (GuardEngineWork([&] { error = Save(*params); }) != EngineFailure::kNone) error = ErrWriteFailed;
  if (params->bClearModified && params->pDocument) {
    int expected = kModifiedBeingSaved;
    params->pDocument->m_bModified.compare_exchange_strong(expected, error == 0 ? 0 : kModified);
  }
  if (error == 0) return true;
  PostNotify(NotifyError, error);
  return false;
}

ThreadStart StartSaveThread(std::unique_ptr<SaveThreadParams> params, sys::CWorkerThread& thread) {
  if (!params || !params->pDocument) return ThreadStart::Failed;
  thread.Join();  // one save of the object at a time
  // The thread owns the record from here; a thread that never started frees it with its body.
  auto body = [record = std::shared_ptr<SaveThreadParams>(std::move(params))]() mutable {
    SaveAsThreadProc(std::make_unique<SaveThreadParams>(std::move(*record)));
  };
  if (thread.Start(std::move(body), sys::kWorkerStackSize, "tarnwick-save")) return ThreadStart::Started;
  PostNotify(NotifyError, ErrThreadFailed);
  return ThreadStart::Failed;
}

/*
 * Runs an item member's work on its document under the document's lock, and turns exceptions and a
 * failed engine thread into HRESULTs. ExportItemFile checks the path first. It then runs the
 * exporter through RunOnDocument on the worker stack, saving the export option bytes and restoring
 * them afterwards. MeasureImageCharacter gets an image's pixel size from its dictionary record,
 * choosing the method by tag code.
 */
#include "engine/com/server/item_work.h"

#include <array>
#include <mutex>

#include "engine/com/core/file_kind.h"
#include "engine/com/server/member_support.h"
#include "engine/document/engine_failure.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/document_handle.h"
#include "engine/export/native_image.h"
#include "platform/imaging/image.h"
#include "platform/sys/thread.h"

namespace {

// Keeps the document's export option bytes across one member's export.
class CKeptOptions {
 public:
  // Reads the four bytes at construction; the destructor writes them back, so whatever an exporter
  // sets is undone when the object leaves scope.
  explicit CKeptOptions(CInputScript& doc) : m_doc(doc) {
    for (size_t i = 0; i < kKinds.size(); ++i) m_values[i] = doc.GetExportType(kKinds[i]);
  }
  ~CKeptOptions() {
    for (size_t i = 0; i < kKinds.size(); ++i) m_doc.SetExportType(kKinds[i], m_values[i]);
  }
  // Not copyable, so the restore runs once per export.
  CKeptOptions(const CKeptOptions&) = delete;
  CKeptOptions& operator=(const CKeptOptions&) = delete;

 private:
  static constexpr std::array<int, 4> kKinds = {1, 2, 7, 11};  // image, shape, text, frame
  CInputScript& m_doc;
  std::array<uint8_t, 4> m_values{};
};

}  // namespace

HRESULT RunOnDocument(CDocumentHandle* handle, Stack stack, const std::function<HRESULT(CInputScript& doc)>& work) {
  CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc) return NoDocument();
  // The lock is taken only after the document check and held until the work returns; on the worker
  // stack the call joins the thread first.
  std::lock_guard lock(handle->DocLock());
  HRESULT hr = S_FALSE;
  // Only RunOnWorkerStack can clear this; on the caller stack it stays true.
  bool started = true;
  // Nothing thrown crosses the interface: memory that ran out is E_OUTOFMEMORY, any other fault E_FAIL.
  const EngineFailure failure = GuardEngineWork([&] {
    if (stack == Stack::Caller) hr = work(*doc);
    else started = sys::RunOnWorkerStack([&] { hr = work(*doc); });
  });
  // A failure outranks both `hr` and `started`.
  if (failure != EngineFailure::kNone) return failure == EngineFailure::kOutOfMemory ? E_OUTOFMEMORY : E_FAIL;
  return started ? hr : ReportError(ErrThreadFailed);
}

HRESULT ExportItemFile(CDocumentHandle* handle, BSTR strFilePath, PathCheck check,
                       const std::function<ExportStatus(CInputScript& doc, const std::string& path)>& exporter) {
  if (!handle || !handle->Document()) return NoDocument();
  std::string path;
  // A path that cannot be converted posts the same error as a missing folder.
  if (!PathFromBstr(strFilePath, path)) return ReportError(ErrFolderMissing);
  if (path.empty()) return S_FALSE;  // nothing to write to
  if (check == PathCheck::Folder && IsPathMissing(path)) return ReportError(ErrFolderMissing);
  return RunOnDocument(handle, Stack::Worker, [&](CInputScript& doc) {
    // Declared before the exporter runs, so the options are restored after it finishes.
    CKeptOptions kept(doc);
    return Wrote(exporter(doc, path)) ? S_OK : S_FALSE;
  });
}

ExportStatus AtOutputPath(CInputScript& doc, const std::string& path,
                          const std::function<ExportStatus(CInputScript& doc)>& exporter) {
  // A zero from SetOutputPath means the exporter never runs.
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  return exporter(doc);
}

bool MeasureImageCharacter(const CInputScript& doc, uint32_t id, uint32_t& width, uint32_t& height) {
  // Zeroed first, so every false return leaves 0 by 0.
  width = height = 0;
  const TagRecord* record = id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
  if (!record) return false;
  switch (record->Code()) {
    case 6: case 21: case 35: {
      const std::vector<uint8_t> picture = NativeJpegBytes(doc, *record);
      // A decoded size with a zero side counts as failure.
      return MeasureImage(picture.data(), picture.size(), width, height) && width != 0 && height != 0;
    }
    case 20: case 36: {
      // The size of the picture its export makes, without making it.
      const auto* lossless = dynamic_cast<const DefineBitsLosslessTag*>(record);
      // Only these three lossless formats are measured; any other returns false.
      if (!lossless || (lossless->m_nFormat != LosslessColorMapped && lossless->m_nFormat != Lossless15Bit &&
                        lossless->m_nFormat != Lossless32Bit)) {
        return false;
      }
      return LosslessImageSize(*lossless, width, height);
    }
    default:
      return false;
  }
}

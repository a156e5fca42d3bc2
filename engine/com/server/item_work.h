// How an item object's members reach the document: under its lock, on a stack the engine chose, with the path
// checks every file-writing member makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/com/TarnwickLib.h"
#include "engine/export/export_status.h"

class CDocumentHandle;
class CInputScript;

// Where a member's work runs.
enum class Stack {
  Caller,  // work that does not recurse: on the calling thread
  // Decompiling and exporting recurse deeply and the client's thread may have a small stack: on a thread the
  // engine did not start, a short-lived engine thread with the worker stack does the work, joined by the call.
  Worker,
};

// Runs `work` on the document of `handle` while holding its lock, on the stack `stack` says. Error 1 (S_FALSE)
// without a document, error 24 (S_FALSE) when the engine thread could not be started, E_OUTOFMEMORY when memory
// ran out in `work` (E_FAIL for any other exception); else what `work` returned.
HRESULT RunOnDocument(CDocumentHandle* handle, Stack stack, const std::function<HRESULT(CInputScript& doc)>& work);

// Which path checks a file-writing member makes before it exports.
enum class PathCheck {
  Folder,    // a path whose folder does not exist posts 13
  NoFolder,  // the exporter makes the missing folders itself
};

// What a file-writing member does: error 1 without a document; an empty path writes nothing (S_FALSE, no event);
// a path that cannot be used, or (with PathCheck::Folder) whose folder does not exist, posts 13 (S_FALSE). Then
// `exporter` runs on the worker stack (RunOnDocument): S_OK when it wrote its file, else S_FALSE without an event. The
// document's export options are the same afterwards as before.
HRESULT ExportItemFile(CDocumentHandle* handle, BSTR strFilePath, PathCheck check,
                       const std::function<ExportStatus(CInputScript& doc, const std::string& path)>& exporter);

// The exporters that write to the document's output path, wrapped for ExportItemFile: the path stored first.
ExportStatus AtOutputPath(CInputScript& doc, const std::string& path,
                          const std::function<ExportStatus(CInputScript& doc)>& exporter);

// The pixel size of image `id` as its native export shows it: JPEG kinds read from their picture data, lossless
// kinds from the rows their colour data holds. False when it names no image or the picture cannot be decoded. The
// caller holds the document's lock.
bool MeasureImageCharacter(const CInputScript& doc, uint32_t id, uint32_t& width, uint32_t& height);

// The codes of the engine's error events (OnErrorEvents), shared by the engine and its clients.
#pragma once

#include <cstdint>

enum EngineError : uint32_t {
  ErrNoDocument = 1,           // no document open
  ErrFileMissing = 2,          // the movie file is missing
  ErrParseFailed = 3,          // parsing failed (reserved: a failed load reports the loader's own code)
  ErrWorkerNoDocument = 4,     // a worker thread started without a document
  ErrFolderMissing = 13,       // the folder of a given path does not exist, or the path cannot be used
  ErrIndexOutOfRange = 14,     // index out of range
  ErrExportListEmpty = 15,     // the export list is empty
  ErrExportListMismatch = 16,  // the id and kind lists differ in length
  ErrNotSwf = 17,              // not a SWF movie or projector
  ErrBatchBusy = 18,           // a batch export was asked while an export runs
  ErrExportBusy = 19,          // a group, all-resources or FLA export was asked while an export runs
  ErrUnknownImageType = 20,    // unrecognised image type
  ErrHeaderUnreadable = 21,    // the header cannot be read
  ErrFlaFailed = 22,           // the FLA rebuild failed
  ErrWriteFailed = 23,         // a file could not be written
  ErrThreadFailed = 24,        // a worker thread could not be started
};

// The meaning of an error code, as a client shows it beside the number.
inline const char* EngineErrorText(uint32_t code) {
  switch (code) {
    case ErrNoDocument: return "no document open";
    case ErrFileMissing: return "the movie file is missing";
    case ErrParseFailed: return "parsing failed";
    case ErrWorkerNoDocument: return "a worker thread started without a document";
    case ErrFolderMissing: return "the folder of a given path does not exist, or the path cannot be used";
    case ErrIndexOutOfRange: return "index out of range";
    case ErrExportListEmpty: return "the export list is empty";
    case ErrExportListMismatch: return "the id and kind lists differ in length";
    case ErrNotSwf: return "not a SWF movie or projector";
    case ErrBatchBusy: return "a batch export was asked while an export runs";
    case ErrExportBusy: return "an export was asked while an export runs";
    case ErrUnknownImageType: return "unrecognised image type";
    case ErrHeaderUnreadable: return "the header cannot be read";
    case ErrFlaFailed: return "the FLA rebuild failed";
    case ErrWriteFailed: return "a file could not be written";
    case ErrThreadFailed: return "a worker thread could not be started";
  }
  return "unknown error";
}

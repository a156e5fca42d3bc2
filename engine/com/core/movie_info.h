// The header record of the open document, read and written through its handle. The caller holds the handle's
// DocLock.
#pragma once

#include "engine/document/document.h"

class CDocumentHandle;

// Fills `info` from the handle's document (all zeros before the parse has loaded it). False without a document.
bool GetMovieInfoOf(CDocumentHandle* handle, SwfInfo& info);

// Applies the background colour, frame bounds and rate of `info` to the handle's document and sets its modified
// flag. False, and nothing changed, without a loaded document (the load would overwrite the header) or when a
// value does not fit the movie header.
bool SetMovieInfoOf(CDocumentHandle* handle, const SwfInfo& info);

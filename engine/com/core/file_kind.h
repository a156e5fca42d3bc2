// The file-kind test: whether a file is a SWF movie, a projector with a movie at its end, or neither.
#pragma once

#include <string>

enum FlashFileKind : int {
  FileKindNone = 0,
  FileKindSwf = 1,        // "?WS" signature with a length field above 8
  FileKindProjector = 2,  // a trailer whose length names a "?WS" movie that fits before it
};

// True when the folder part of `path` does not exist. A path without a folder part names a file of the current
// folder, which exists.
bool IsPathMissing(const std::string& path);

// The kind of the file at `path`. Posts error 13 (and gives FileKindNone) when its folder does not exist or the
// path cannot be used (IsUsablePath); an empty path, a file that cannot be opened or read, or is too short, is FileKindNone. A
// projector's trailer must name a movie of more than 8 bytes that fits before the trailer; the trailer's marker
// bytes are not tested. Only a regular file is opened (sys::CInputFile): a FIFO or a device is FileKindNone at once.
int GetFlashFileKind(const std::string& path);

// The FLA rebuild: the JSFL scripts and asset files from which the authoring tool rebuilds the open movie as an
// FLA document. The system writes the scripts and never runs them.
//
// Everything goes under one output folder: jsfl/import.jsfl (the imports), jsfl/rebuildpart1.jsfl ... (document
// settings, the library, the linkage when the movie exports assets, the stage), rebuildcommand.jsfl (which runs
// them in order and saves the document), the copy of the FLA template "<movie>_flash.fla", and the asset folders.
#pragma once

#include <cstdint>
#include <string>

#include "engine/export/library_items.h"

class CDocumentHandle;
class CInputScript;

// The template file of a movie, looked for beside the running program: "astemp93.dat" for a version above 8
// whose FileAttributes has the ActionScript3 flag, "astemp92.dat" for a version above 8 with FileAttributes
// without it, "astemp82.dat" otherwise.
const char* FlaTemplateName(const CInputScript& doc);

// The frame rate written into the document settings: the 8.8 rate truncated, never below 1.
int FlaFrameRate(uint16_t rate88);

// The scripts of the rebuild, without the command script: the folders, the template copy (made once; without a
// template the import script creates a new document), part 1 (stage size, frame rate, background), part 2 (the
// library), the linkage part and the stage part. The handle's part-script count says how many parts were
// written. False without document or folder, when the folder's parent does not exist, or when a script could not
// be written whole (`report` says which, and logs what the scripts name but could not make). The caller holds
// the document's lock.
bool ExportFla(CDocumentHandle& handle, const std::string& folder, uint8_t level, FlaReport& report);

// The command script's text: runs the import script and parts 1 to `parts`, then saves the document under
// "<movie>_flash_done.fla" when the movie has a file name (`movieName`, without folder and extension). Every
// address is made from the command script's own (fl.scriptURI), so the rebuild runs from wherever its folder is.
// Lines end with CR LF.
std::string FlaCommandScript(int parts, const std::string& movieName);

// The movie's file name without its folder and extension (from the handle's file name, else its input path).
std::string FlaMovieName(const CDocumentHandle& handle);

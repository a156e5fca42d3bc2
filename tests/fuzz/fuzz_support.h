// What the fuzz targets share: loading an input as a movie file, and running the decompilers over every script
// of a loaded movie as swfprobe's as2 and as3 commands do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/document/document.h"

namespace fuzz_support {

// Writes the bytes as the movie file "input.swf" in a folder of this process's own; false when that fails.
bool WriteMovieFile(const uint8_t* data, size_t size);
// Loads the bytes as a movie, through that file. Null when the load fails.
std::unique_ptr<CInputScript> LoadMovieBytes(const uint8_t* data, size_t size);
// The path of a scratch file in that folder.
const std::string& ScratchPath(const char* name);

// The AS1/2 text of every timeline (frame scripts and class scripts), button and placement with clip actions.
void DecompileAs2(const CInputScript& doc);
// The AS3 text of every class the catalogue lists.
void DecompileAs3(const CInputScript& doc);

}  // namespace fuzz_support

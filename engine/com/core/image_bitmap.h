// An image character written as a BMP picture. The caller holds the handle's DocLock.
#pragma once

#include <cstdint>
#include <string>

class CDocumentHandle;

// Exports the image `id` natively at `path` (JPEG kinds as their picture data, lossless kinds as BMP), then
// decodes that file by its content and writes it again at `path` as a BMP picture. True when the BMP was written.
// False without a document, for an id that names no image (0 and ids from 65 536 among them), for a path that
// cannot be used or whose folder does not exist; when the picture cannot be decoded, false with the native file
// left at the path.
bool ExportImageAsBitmap(CDocumentHandle* handle, uint32_t id, const std::string& path);

// Bitmaps written as ordinary image files at the document's output path: the JPEG kinds as the picture data they
// hold (JPEG, or the PNG or GIF data a DefineBitsJPEG2/3 may carry instead), the lossless kinds as BMP, PCX or
// PNG through CDibImage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/export/export_status.h"

class CInputScript;
struct DefineBitsTag;
struct DefineBitsJpeg3Tag;
struct DefineBitsLosslessTag;
struct TagRecord;

// DefineBits: the document's JPEG tables merged in front of the image data, as one JPEG stream.
ExportStatus ExportJpegWithTables(CInputScript& doc, const DefineBitsTag& bits);
// DefineBitsJPEG2 (a DefineBitsTag of code 21) and DefineBitsJPEG3: the picture data (without the alpha of a
// JPEG3). JPEG data loses a leading EOI/SOI pair and has its inner markers repaired; PNG and GIF data are
// written as they are.
ExportStatus ExportJpeg(CInputScript& doc, const TagRecord& bits);
// DefineBitsLossless/2 as "bmp", "pcx" or "png" (compared without regard to case); another extension writes
// nothing (NotExportable). Colour data shorter than the image gives the rows it holds (LosslessImageSize); data
// that holds no row writes nothing (NothingToWrite).
ExportStatus ExportLosslessImage(CInputScript& doc, const DefineBitsLosslessTag& bits, const char* extension);
// The pixel size of the picture a lossless bitmap's export makes: its width, and as many of its rows as its colour
// data holds whole. False when the data holds no row.
bool LosslessImageSize(const DefineBitsLosslessTag& bits, uint32_t& width, uint32_t& height);

// The extension of the file a bitmap's native export writes: "jpg", "png" or "gif" for the JPEG kinds by their
// data; "bmp", "pcx" or "png" for the lossless kinds by the document's image export option (empty for another
// option); empty for a record that is no bitmap.
std::string NativeImageExtension(const CInputScript& doc, const TagRecord& bits);

// The picture data a JPEG-kind bitmap's native export writes, exactly (shared by the SWF exporters that measure
// the picture). Empty for a record that is no JPEG-kind bitmap.
std::vector<uint8_t> NativeJpegBytes(const CInputScript& doc, const TagRecord& bits);
// The BMP file a lossless bitmap's native export writes with the BMP option; empty when it makes no picture.
std::vector<uint8_t> LosslessBmpBytes(const DefineBitsLosslessTag& bits);

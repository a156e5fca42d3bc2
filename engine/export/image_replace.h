// Fitting a picture file into a box, and replacing a bitmap of the movie by a picture file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDocumentHandle;

// The value's text (15 significant digits) cut `n` positions after the decimal point, read back: so n - 1
// decimals remain, without rounding (0.4567 and 3 give 0.45).
double CutDecimals(double value, int n);

// Decodes the picture at `source` (its type by its extension) and fits it into the box: a picture larger than
// the box is scaled down, keeping its proportions, by the smaller of the box-to-picture ratios (cut to two
// decimals), and encoded as `targetType`; one that fits is kept as it is when it already has that type, else
// re-encoded at its size. The box becomes the size of the result. False when the source's folder does not
// exist, its type is not known (error 20 is posted), or it cannot be decoded or encoded.
bool FitImage(const char* source, uint32_t& boxWidth, uint32_t& boxHeight, int targetType,
              std::vector<uint8_t>& out);
// The same, written to `destination` (replaced only when written whole). True when the file was written.
bool FitImageFile(const char* destination, const char* source, uint32_t& boxWidth, uint32_t& boxHeight,
                  int targetType);

// Replaces bitmap `id` by the picture at its own size, with the same id in the same place: a JPEG file goes in
// as it is, as a DefineBitsJPEG2 (a DefineBitsJPEG3 stays one, without alpha); any other picture keeps its
// pixels as a DefineBitsLossless2 when it has transparency, else a DefineBitsLossless. The file length follows
// and the modified flag is set. True when done, and for a character of another kind (nothing is replaced);
// false for a null handle or picture, id 0, a handle without document, or a picture that could not be read or
// is larger than a record holds (65 535 pixels a side) or the engine keeps inflated (1 GiB of pixels). The
// caller holds the handle's DocLock.
bool ReplaceImageCharacter(CDocumentHandle* handle, const char* picture, uint32_t id);

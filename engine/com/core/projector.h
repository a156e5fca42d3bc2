// Projectors: a player stub, a SWF movie, the marker bytes 56 34 12 FA and the movie's length as a little-endian
// U32. Readers take the length from the last four bytes and the movie from (file size - length - 8); the marker
// is not tested.
//
// Both conversions write their output as the replacement of the user's movie (platform/sys/file_io.h): room
// reserved first, the output replaced only when every write succeeded, so a failure leaves an existing output as
// it was and the input may be the output. They post the error of a failure themselves: 13 when a path cannot be
// used or the folder of the input or the output does not exist, 17 when a projector has no trailer whose movie fits
// before it, 23 when a file cannot be read or written (the stub among them; an output the user may not write).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint8_t kProjectorMarker[4] = {0x56, 0x34, 0x12, 0xFA};

// The projector stub: "player.dll" in the folder of the running program.
std::string ProjectorStubPath();

// Cuts the movie out of the projector at `exePath` and writes it to `swfPath`. True when it was written.
bool ExtractSwfFromExe(const std::string& swfPath, const std::string& exePath);

// Writes the projector of the movie at `swfPath` to `exePath`, with the stub of ProjectorStubPath. True when it
// was written.
bool BuildProjectorExe(const std::string& exePath, const std::string& swfPath);
// The same with the stub at `stubPath`.
bool BuildProjectorExeWith(const std::string& exePath, const std::string& swfPath, const std::string& stubPath);

// Reads the whole stub at `stubPath`. False when it cannot be read (nothing is posted).
bool ReadProjectorStub(const std::string& stubPath, std::vector<uint8_t>& stub);
// The trailer that follows a movie of `movieLength` bytes.
std::vector<uint8_t> ProjectorTrailer(uint32_t movieLength);

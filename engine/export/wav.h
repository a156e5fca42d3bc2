// WAV files: 16-bit PCM decoded from ADPCM sounds, and the PCM data of uncompressed sounds under a WAV header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DefineSoundTag;

// The sample rate of a SWF sound rate code: 5512, 11025, 22050 or 44100.
uint32_t SoundRateHz(uint8_t rateCode);

// Appends the 44-byte header of a PCM WAV file whose data chunk holds `dataLength` bytes.
void AppendWavHeader(std::vector<uint8_t>& out, uint16_t channels, uint32_t rate, uint16_t bitsPerSample,
                     uint32_t dataLength);

// Decodes an ADPCM DefineSound into a whole WAV file: SampleCount frames, or as many as its data holds when
// that is fewer. Returns 1.
int WriteAdpcmWav(const DefineSoundTag& sound, std::vector<uint8_t>& out);

// An uncompressed DefineSound (formats 0 and 3, little-endian samples) as a whole WAV file: its data under the
// header, cut to whole sample frames. Returns 1.
int WritePcmWav(const DefineSoundTag& sound, std::vector<uint8_t>& out);

// Decodes ADPCM data of `frames` sample frames (at most what it holds) and appends the samples little-endian.
// Returns the frames appended.
uint64_t AppendAdpcmSamples(const uint8_t* data, size_t length, bool stereo, uint64_t frames,
                            std::vector<uint8_t>& out);

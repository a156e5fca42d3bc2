/*
 * Turns DefineSound data into whole WAV files in memory. AppendWavHeader writes the 44-byte PCM
 * header from a data length. WriteAdpcmWav decodes ADPCM through AppendAdpcmSamples into a scratch
 * buffer first, so the header can carry the decoded length. WritePcmWav copies the stored bytes
 * after trimming them to whole frames. Both keep the data within kMaxWavData, so the RIFF size,
 * which is the data length plus 36, still fits in 32 bits.
 */
#include "engine/export/wav.h"

#include <algorithm>
#include <cstring>

#include "engine/document/records/media.h"
#include "engine/export/adpcm.h"
#include "engine/export/little_endian.h"

namespace {

// The most sample bytes a WAV's 32-bit lengths can describe.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36;

}  // namespace

// Only the rate code's low two bits index the table, so any byte maps to one of the four rates;
// for example 0x07 gives index 3, which is 44100.
uint32_t SoundRateHz(uint8_t rateCode) {
  static constexpr uint32_t kRates[4] = {5512, 11025, 22050, 44100};
  return kRates[rateCode & 3];
}

void AppendWavHeader(std::vector<uint8_t>& out, uint16_t channels, uint32_t rate, uint16_t bitsPerSample,
                     uint32_t dataLength) {
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk, 8 of data
  // chunk header, then the data.
  PutU32(out, dataLength + 36);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, channels);
  PutU32(out, rate);
  // This is the byte rate, followed by the block align; stereo 16-bit at 22050 Hz gives 88200
  // bytes a second and 4 bytes a frame.
  PutU32(out, rate * channels * bitsPerSample / 8);
  PutU16(out, channels * bitsPerSample / 8);
  PutU16(out, bitsPerSample);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, dataLength);
}

uint64_t AppendAdpcmSamples(const uint8_t* data, size_t length, bool stereo, uint64_t frames,
                            std::vector<uint8_t>& out) {
  const uint64_t channels = stereo ? 2 : 1;
  // The frame count is the least of three: the count asked for, what the data holds, and what fits
  // the 32-bit length at 2 bytes per sample per channel. For stereo that last cap is kMaxWavData /
  // 4.
  frames = std::min({frames, AdpcmDecoder::FramesInData(data, length, stereo), kMaxWavData / (channels * 2)});
  if (frames == 0) return 0;
  std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
  AdpcmDecoder decoder;
  decoder.Init(data, length, stereo);
  decoder.Decode(samples.data(), static_cast<uint32_t>(frames));
  const size_t at = out.size();
  out.resize(at + samples.size() * 2);
  // Each 16-bit sample is stored low byte first, as WAV requires, whatever the host byte order.
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<uint16_t>(samples[i]);
    out[at + 2 * i] = static_cast<uint8_t>(value);
    out[at + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return frames;
}

int WriteAdpcmWav(const DefineSoundTag& sound, std::vector<uint8_t>& out) {
  const bool stereo = sound.m_nType != 0;
  std::vector<uint8_t> samples;
  // The samples are decoded into their own buffer first, because the header needs their byte count
  // before the samples follow it.
  AppendAdpcmSamples(sound.m_vecData.data(), sound.m_vecData.size(), stereo, sound.m_nSampleCount, samples);
  out.clear();
  out.reserve(44 + samples.size());
  AppendWavHeader(out, stereo ? 2 : 1, SoundRateHz(sound.m_nRate), 16, static_cast<uint32_t>(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return 1;
}

int WritePcmWav(const DefineSoundTag& sound, std::vector<uint8_t>& out) {
  const uint16_t channels = sound.m_nType != 0 ? 2 : 1;
  const uint16_t bits = sound.m_nSize != 0 ? 16 : 8;
  const size_t frameBytes = channels * bits / 8u;
  size_t length = std::min<uint64_t>(sound.m_vecData.size(), kMaxWavData);
  // A trailing partial frame is dropped; for 8-bit stereo, frames are 2 bytes, so 1001 bytes
  // become 1000.
  length -= length % frameBytes;
  out.clear();
  out.reserve(44 + length);
  AppendWavHeader(out, channels, SoundRateHz(sound.m_nRate), bits, static_cast<uint32_t>(length));
  out.insert(out.end(), sound.m_vecData.begin(), sound.m_vecData.begin() + static_cast<std::ptrdiff_t>(length));
  return 1;
}

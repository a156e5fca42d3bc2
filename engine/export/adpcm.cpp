/*
 * Decodes SWF ADPCM sound from a byte buffer, and counts the sample frames a buffer holds without
 * decoding it. Init resets the state, and the first Decode call reads the 2-bit code width. Later
 * calls continue from the same bit position and sample counter, so one decoder can decode a stream
 * in successive chunks.
 */
#include "engine/export/adpcm.h"

#include <algorithm>

namespace {

constexpr int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes by code (without its sign bit), for code widths 2 to 5.
constexpr int kIndex2[] = {-1, 2};
constexpr int kIndex3[] = {-1, -1, 2, 4};
constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int* kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

// Sample frames per block: the first frame of each block is a raw header, and the rest are codes.
constexpr uint32_t kBlockFrames = 4096;

}  // namespace

void AdpcmDecoder::Init(const uint8_t* data, size_t length, bool stereo) {
  m_bStereo = stereo ? 1 : 0;
  m_nCodeWidth = 0;
  m_nSample[0] = m_nSample[1] = 0;
  m_nIndex[0] = m_nIndex[1] = 0;
  m_nSampleCounter = 0;
  m_pData = data;
  m_pEnd = data != nullptr ? data + length : nullptr;
  m_nBitBuffer = 0;
  m_nBitCount = 0;
}

uint32_t AdpcmDecoder::GetBits(int count) {
  Fill();
  // Fill leaves at least 25 bits buffered, so any count up to 16 is taken from the low m_nBitCount
  // bits that are already loaded.
  m_nBitCount -= count;
  return (m_nBitBuffer >> m_nBitCount) & ((1u << count) - 1);
}

int32_t AdpcmDecoder::GetSignedBits(int count) {
  const uint32_t value = GetBits(count);
  const uint32_t sign = 1u << (count - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

void AdpcmDecoder::Decode(int16_t* out, uint32_t frames) {
  if (m_nCodeWidth == 0) m_nCodeWidth = static_cast<int>(GetBits(2)) + 2;
  const int width = m_nCodeWidth;
  const uint32_t top = 1u << (width - 2);
  const uint32_t sign = 1u << (width - 1);
  const int* adjust = kIndexTables[width - 2];
  const int channels = m_bStereo + 1;
  for (uint32_t frame = 0; frame < frames; ++frame, ++m_nSampleCounter) {
    // Each block opens with a 16-bit sample and a 6-bit step index per channel. These are written
    // out as that frame's samples, with no code read.
    if (m_nSampleCounter % kBlockFrames == 0) {
      for (int c = 0; c < channels; ++c) {
        m_nSample[c] = GetSignedBits(16);
        m_nIndex[c] = static_cast<int>(GetBits(6));
        *out++ = static_cast<int16_t>(m_nSample[c]);
      }
      continue;
    }
    for (int c = 0; c < channels; ++c) {
      const uint32_t code = GetBits(width);
      int step = kStepSizes[m_nIndex[c]];
      int diff = 0;
      // Each magnitude bit from the top adds the step, halved once more for each bit, and a final
      // fraction follows. For width 4, step 7 and code 5: bit 4 adds 7, bit 2 adds nothing, bit 1
      // adds 1, then 0 is added. So diff is 8, and the index rises by kIndex4[5] = 4.
      for (uint32_t mask = top; mask != 0; mask >>= 1, step >>= 1) {
        if (code & mask) diff += step;
      }
      diff += step;
      const int sample = (code & sign) ? m_nSample[c] - diff : m_nSample[c] + diff;
      m_nSample[c] = std::clamp(sample, -32768, 32767);
      m_nIndex[c] = std::clamp(m_nIndex[c] + adjust[code & ~sign], 0, 88);
      *out++ = static_cast<int16_t>(m_nSample[c]);
    }
  }
}

uint64_t AdpcmDecoder::FramesInData(const uint8_t* data, size_t length, bool stereo) {
  if (data == nullptr || length == 0) return 0;
  const uint64_t channels = stereo ? 2 : 1;
  const uint64_t width = (data[0] >> 6) + 2u;
  // Two bits go to the code width, which is taken from the top of the first byte. For mono width 4
  // in 10 bytes: 78 bits, minus 22 for the header leaves 56, which hold 14 codes, giving 15
  // frames.
  uint64_t bits = uint64_t{length} * 8 - 2;
  uint64_t frames = 0;
  for (;;) {
    if (bits < channels * 22) return frames;  // a block header: a 16-bit sample and a 6-bit index a channel
    bits -= channels * 22;
    ++frames;
    const uint64_t codes = std::min<uint64_t>(kBlockFrames - 1, bits / (channels * width));
    frames += codes;
    bits -= codes * channels * width;
    if (codes < kBlockFrames - 1) return frames;
  }
}

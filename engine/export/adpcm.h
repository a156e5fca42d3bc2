// AdpcmDecoder: the SWF ADPCM sound coding (2 to 5 bits a sample, a block header every 4096 sample frames).
#pragma once

#include <cstddef>
#include <cstdint>

class AdpcmDecoder {
 public:
  // Starts decoding `length` bytes of ADPCM data: counters, samples, indexes and bit buffer cleared, the code
  // width still to be read. Bits past the end of the data read as 0.
  void Init(const uint8_t* data, size_t length, bool stereo);
  // The next `count` bits (1 to 16), most significant first, unsigned or sign-extended.
  uint32_t GetBits(int count);
  int32_t GetSignedBits(int count);
  // Decodes `frames` sample frames into `out` (left and right interleaved for stereo).
  void Decode(int16_t* out, uint32_t frames);

  // The whole sample frames `length` bytes of ADPCM data hold: 0 for data without its 2-bit code width.
  static uint64_t FramesInData(const uint8_t* data, size_t length, bool stereo);

 private:
  void Fill() {
    while (m_nBitCount < 25) {
      m_nBitBuffer = (m_nBitBuffer << 8) | (m_pData < m_pEnd ? *m_pData++ : 0u);
      m_nBitCount += 8;
    }
  }

  int m_bStereo = 0;
  int m_nCodeWidth = 0;
  int m_nSample[2] = {0, 0};
  int m_nIndex[2] = {0, 0};
  uint32_t m_nSampleCounter = 0;
  const uint8_t* m_pData = nullptr;
  const uint8_t* m_pEnd = nullptr;
  uint32_t m_nBitBuffer = 0;
  int m_nBitCount = 0;
};

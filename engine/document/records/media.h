// The sound and video records: event sounds, their start, the stream sound of a timeline and video streams.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document/records/sound_info.h"
#include "engine/document/records/tag_record.h"

// DefineSound (14).
struct DefineSoundTag : TagRecord {
  uint8_t m_nFormat = 0;      // 4 bits
  uint8_t m_nRate = 0;        // 2 bits
  uint8_t m_nSize = 0;        // 1 bit
  uint8_t m_nType = 0;        // 1 bit
  uint32_t m_nSampleCount = 0;
  std::vector<uint8_t> m_vecData;
};

// StartSound (15).
struct StartSoundTag : TagRecord {
  uint16_t m_nSoundID = 0;
  SoundInfo m_Info;
};

// SoundStreamHead (18) and SoundStreamHead2 (45): the body as it came, written back under the record's code.
struct SoundStreamHeadTag : TagRecord {
  std::vector<uint8_t> m_vecBody;

  // Byte 1: the stream's compression (high 4 bits), rate (2 bits), size and type (1 bit each); bytes 2 and 3
  // the stream's sample count. Missing bytes read as 0.
  uint8_t StreamFlags() const { return m_vecBody.size() > 1 ? m_vecBody[1] : 0; }
  uint16_t StreamSampleCount() const {
    const uint8_t low = m_vecBody.size() > 2 ? m_vecBody[2] : 0;
    const uint8_t high = m_vecBody.size() > 3 ? m_vecBody[3] : 0;
    return static_cast<uint16_t>(low | (high << 8));
  }
};

// SoundStreamBlock (19).
struct SoundStreamBlockTag : TagRecord {
  std::vector<uint8_t> m_vecBody;
};

// DefineVideoStream (60).
struct DefineVideoStreamTag : TagRecord {
  uint16_t m_nFrameCount = 0;
  uint16_t m_nWidth = 0;
  uint16_t m_nHeight = 0;
  uint8_t m_nFlags = 0;  // reserved, deblocking and smoothing bits, as read
  uint8_t m_nCodecID = 0;
};

// VideoFrame (61).
struct VideoFrameTag : TagRecord {
  uint16_t m_nStreamID = 0;
  uint16_t m_nFrameNumber = 0;
  std::vector<uint8_t> m_vecData;
};

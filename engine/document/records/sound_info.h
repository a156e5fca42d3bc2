// SOUNDINFO: how an event sound is played (used by StartSound and DefineButtonSound).
#pragma once

#include <cstdint>
#include <vector>

class CBitstream;
class CRecordDump;

struct SoundEnvelopePoint {
  uint32_t m_nPosition = 0;  // in 44 kHz samples
  uint16_t m_nLeftLevel = 0;
  uint16_t m_nRightLevel = 0;
};

struct SoundInfo {
  uint8_t m_nReserved = 0;  // 2 bits, kept as read
  uint8_t m_bSyncStop = 0;
  uint8_t m_bSyncNoMultiple = 0;
  uint8_t m_bHasEnvelope = 0;
  uint8_t m_bHasLoops = 0;
  uint8_t m_bHasOutPoint = 0;
  uint8_t m_bHasInPoint = 0;
  uint32_t m_nInPoint = 0;
  uint32_t m_nOutPoint = 0;
  uint16_t m_nLoopCount = 0;
  std::vector<SoundEnvelopePoint> m_vecEnvelope;  // its count is a U8 in the file
};

// An envelope count the rest of the stream cannot hold marks the stream overrun.
void ReadSoundInfo(CBitstream& in, SoundInfo& info);
void WriteSoundInfo(CBitstream& out, const SoundInfo& info);
void DumpSoundInfo(CRecordDump& dump, const char* name, const SoundInfo& info);

/*
 * Reads, writes and dumps a SOUNDINFO record: one byte-aligned flag byte followed by optional
 * fields. The four Has flags decide which of in point, out point, loop count and envelope follow,
 * so the reader and the writer must test them in the same order. The dump shows only the fields
 * those flags enable.
 */
#include "engine/document/records/sound_info.h"

#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/record_dump.h"

void ReadSoundInfo(CBitstream& in, SoundInfo& info) {
  // Aligning first makes the eight flag bits start a fresh byte. The two reserved bits are kept so
  // that a rewrite reproduces them.
  in.Align();
  info.m_nReserved = static_cast<uint8_t>(in.ReadUBits(2));
  info.m_bSyncStop = static_cast<uint8_t>(in.ReadUBits(1));
  info.m_bSyncNoMultiple = static_cast<uint8_t>(in.ReadUBits(1));
  info.m_bHasEnvelope = static_cast<uint8_t>(in.ReadUBits(1));
  info.m_bHasLoops = static_cast<uint8_t>(in.ReadUBits(1));
  info.m_bHasOutPoint = static_cast<uint8_t>(in.ReadUBits(1));
  info.m_bHasInPoint = static_cast<uint8_t>(in.ReadUBits(1));
  // Each optional field is read only when its flag is set. A field whose flag is clear keeps
  // whatever value info already held.
  if (info.m_bHasInPoint) info.m_nInPoint = in.ReadU32();
  if (info.m_bHasOutPoint) info.m_nOutPoint = in.ReadU32();
  if (info.m_bHasLoops) info.m_nLoopCount = in.ReadU16();
  // The envelope is cleared even without an envelope flag, so a reused SoundInfo never keeps
  // points from an earlier read.
  info.m_vecEnvelope.clear();
  if (info.m_bHasEnvelope) {
    const size_t count = in.ReadU8();
    // Each point is 8 bytes: a U32 position and two U16 levels. For example, a count of 3 needs 24
    // remaining bytes. Checking before resize keeps a bad count from allocating points the stream
    // cannot fill; on failure the envelope stays empty.
    if (count * 8 > in.Remaining()) {
      in.MarkOverrun();
      return;
    }
    info.m_vecEnvelope.resize(count);
    for (SoundEnvelopePoint& point : info.m_vecEnvelope) {
      point.m_nPosition = in.ReadU32();
      point.m_nLeftLevel = in.ReadU16();
      point.m_nRightLevel = in.ReadU16();
    }
  }
}

void WriteSoundInfo(CBitstream& out, const SoundInfo& info) {
  out.Align();
  out.WriteUBits(info.m_nReserved, 2);
  out.WriteUBits(info.m_bSyncStop ? 1 : 0, 1);
  out.WriteUBits(info.m_bSyncNoMultiple ? 1 : 0, 1);
  out.WriteUBits(info.m_bHasEnvelope ? 1 : 0, 1);
  out.WriteUBits(info.m_bHasLoops ? 1 : 0, 1);
  out.WriteUBits(info.m_bHasOutPoint ? 1 : 0, 1);
  out.WriteUBits(info.m_bHasInPoint ? 1 : 0, 1);
  if (info.m_bHasInPoint) out.PutDWord(info.m_nInPoint);
  if (info.m_bHasOutPoint) out.PutDWord(info.m_nOutPoint);
  if (info.m_bHasLoops) out.PutWord(info.m_nLoopCount);
  if (info.m_bHasEnvelope) {
    // The file holds the count in one byte, so at most 255 points are written and any further
    // points are dropped.
    const size_t count = std::min<size_t>(info.m_vecEnvelope.size(), 255);
    out.PutByte(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
      out.PutDWord(info.m_vecEnvelope[i].m_nPosition);
      out.PutWord(info.m_vecEnvelope[i].m_nLeftLevel);
      out.PutWord(info.m_vecEnvelope[i].m_nRightLevel);
    }
  }
}

void DumpSoundInfo(CRecordDump& dump, const char* name, const SoundInfo& info) {
  dump.Begin(name);
  // Reserved bits are shown only when nonzero; both sync flags are always shown.
  if (info.m_nReserved) dump.Field("reserved", int64_t{info.m_nReserved});
  dump.Field("syncStop", int64_t{info.m_bSyncStop});
  dump.Field("syncNoMultiple", int64_t{info.m_bSyncNoMultiple});
  if (info.m_bHasInPoint) dump.Field("inPoint", int64_t{info.m_nInPoint});
  if (info.m_bHasOutPoint) dump.Field("outPoint", int64_t{info.m_nOutPoint});
  if (info.m_bHasLoops) dump.Field("loopCount", int64_t{info.m_nLoopCount});
  if (info.m_bHasEnvelope) {
    dump.Begin("envelope");
    for (const SoundEnvelopePoint& point : info.m_vecEnvelope) {
      dump.Begin("point");
      dump.Field("position", int64_t{point.m_nPosition});
      dump.Field("left", int64_t{point.m_nLeftLevel});
      dump.Field("right", int64_t{point.m_nRightLevel});
      dump.End();
    }
    dump.End();
  }
  dump.End();
}

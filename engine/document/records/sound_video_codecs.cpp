/*
 * Reads, writes and dumps the sound and video tags, and registers those functions per tag code in
 * the codec table. DefineSound and VideoFrame parse a fixed header and keep the rest of the body
 * as opaque data. StartSound parses a sound id and a SOUNDINFO. The sound-stream tags are kept
 * whole as raw bodies. DefineVideoStream is a fixed layout of four U16s and two bytes. A reader
 * that returns null refuses the body, which is then kept under its code as an UnknownTag.
 */
#include <cstdio>
#include <string>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/data_dump.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// --- DefineSound -----------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineSound(CInputScript&, CBitstream& in, const TagHeader&) {
  // Seven bytes form the fixed header: the U16 id, one byte packing format (4 bits), rate (2),
  // size (1) and type (1), then the U32 sample count. A shorter body is refused rather than read
  // past its end.
  if (in.Remaining() < 7) return nullptr;
  auto tag = std::make_unique<DefineSoundTag>();
  tag->m_nCharacterID = in.ReadU16();
  tag->m_nFormat = static_cast<uint8_t>(in.ReadUBits(4));
  tag->m_nRate = static_cast<uint8_t>(in.ReadUBits(2));
  tag->m_nSize = static_cast<uint8_t>(in.ReadUBits(1));
  tag->m_nType = static_cast<uint8_t>(in.ReadUBits(1));
  tag->m_nSampleCount = in.ReadU32();
  // Everything after the header is sound data, taken as is, so its encoding never needs to be
  // understood to write it back.
  in.ReadBytes(tag->m_vecData, in.Remaining());
  return tag;
}

void WriteDefineSound(CInputScript&, const DefineSoundTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  // The widths 4 + 2 + 1 + 1 make exactly one byte, matching what the reader consumed before the
  // sample count.
  out.WriteUBits(tag.m_nFormat, 4);
  out.WriteUBits(tag.m_nRate, 2);
  out.WriteUBits(tag.m_nSize, 1);
  out.WriteUBits(tag.m_nType, 1);
  out.PutDWord(tag.m_nSampleCount);
  out.WriteBytes(tag.m_vecData);
}

void DumpDefineSound(const DefineSoundTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  dump.Field("format", int64_t{tag.m_nFormat});
  dump.Field("rate", int64_t{tag.m_nRate});
  dump.Field("size", int64_t{tag.m_nSize});
  dump.Field("type", int64_t{tag.m_nType});
  dump.Field("sampleCount", int64_t{tag.m_nSampleCount});
  DumpData(dump, "data", tag.m_vecData);
}

// --- StartSound ------------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadStartSound(CInputScript&, CBitstream& in, const TagHeader&) {
  // The sound id comes first, then the SOUNDINFO, whose reader marks the stream overrun when its
  // envelope count exceeds what remains.
  auto tag = std::make_unique<StartSoundTag>();
  tag->m_nSoundID = in.ReadU16();
  ReadSoundInfo(in, tag->m_Info);
  // This leaves the stream on a byte boundary for anything read after the record; the writer
  // mirrors it with its own Align.
  in.Align();
  return tag;
}

void WriteStartSound(CInputScript&, const StartSoundTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nSoundID);
  WriteSoundInfo(out, tag.m_Info);
  out.Align();
}

void DumpStartSound(const StartSoundTag& tag, CRecordDump& dump) {
  dump.Field("soundId", int64_t{tag.m_nSoundID});
  DumpSoundInfo(dump, "soundInfo", tag.m_Info);
}

// --- SoundStreamHead, SoundStreamHead2 and SoundStreamBlock: kept as their bodies --------------------------------
template <typename Record>
std::unique_ptr<TagRecord> ReadRawBody(CInputScript&, CBitstream& in, const TagHeader&) {
  // Takes the whole remaining body as bytes, so these tags round-trip unchanged whatever their
  // content. One template serves every code that stores only a body.
  auto tag = std::make_unique<Record>();
  in.ReadBytes(tag->m_vecBody, in.Remaining());
  return tag;
}

template <typename Record>
void WriteRawBody(CInputScript&, const Record& tag, CBitstream& out) {
  out.WriteBytes(tag.m_vecBody);
}

void DumpSoundStreamHead(const SoundStreamHeadTag& tag, CRecordDump& dump) {
  // The stream flags and sample count come from accessors on the raw body, since no reader parsed
  // them.
  dump.Field("streamFlags", int64_t{tag.StreamFlags()});
  dump.Field("streamSampleCount", int64_t{tag.StreamSampleCount()});
  DumpData(dump, "body", tag.m_vecBody);
}

void DumpSoundStreamBlock(const SoundStreamBlockTag& tag, CRecordDump& dump) {
  DumpData(dump, "body", tag.m_vecBody);
}

// --- DefineVideoStream, VideoFrame -----------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineVideoStream(CInputScript&, CBitstream& in, const TagHeader&) {
  // Reads the fixed fields in file order: id, frame count, width and height as U16s, then the
  // flags byte and the codec id byte. The writer emits them in the same order.
  auto tag = std::make_unique<DefineVideoStreamTag>();
  tag->m_nCharacterID = in.ReadU16();
  tag->m_nFrameCount = in.ReadU16();
  tag->m_nWidth = in.ReadU16();
  tag->m_nHeight = in.ReadU16();
  tag->m_nFlags = in.ReadU8();
  tag->m_nCodecID = in.ReadU8();
  return tag;
}

void WriteDefineVideoStream(CInputScript&, const DefineVideoStreamTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  out.PutWord(tag.m_nFrameCount);
  out.PutWord(tag.m_nWidth);
  out.PutWord(tag.m_nHeight);
  out.PutByte(tag.m_nFlags);
  out.PutByte(tag.m_nCodecID);
}

void DumpDefineVideoStream(const DefineVideoStreamTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  dump.Field("frameCount", int64_t{tag.m_nFrameCount});
  dump.Field("width", int64_t{tag.m_nWidth});
  dump.Field("height", int64_t{tag.m_nHeight});
  dump.Field("flags", int64_t{tag.m_nFlags});
  dump.Field("codecId", int64_t{tag.m_nCodecID});
}

std::unique_ptr<TagRecord> ReadVideoFrame(CInputScript&, CBitstream& in, const TagHeader&) {
  // The stream id and frame number take four bytes, and a body shorter than that is refused.
  // Whatever follows is the frame's data.
  if (in.Remaining() < 4) return nullptr;
  auto tag = std::make_unique<VideoFrameTag>();
  tag->m_nStreamID = in.ReadU16();
  tag->m_nFrameNumber = in.ReadU16();
  in.ReadBytes(tag->m_vecData, in.Remaining());
  return tag;
}

void WriteVideoFrame(CInputScript&, const VideoFrameTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nStreamID);
  out.PutWord(tag.m_nFrameNumber);
  out.WriteBytes(tag.m_vecData);
}

void DumpVideoFrame(const VideoFrameTag& tag, CRecordDump& dump) {
  dump.Field("streamId", int64_t{tag.m_nStreamID});
  dump.Field("frameNumber", int64_t{tag.m_nFrameNumber});
  DumpData(dump, "data", tag.m_vecData);
}

}  // namespace

void RegisterSoundVideoCodecs(CTagCodecTable& table) {
  // Each entry pairs the reader with the writer and dumper for the record type that reader
  // produces.
  table[TagDefineSound] = TypedCodec<WriteDefineSound, DumpDefineSound>(ReadDefineSound);
  table[TagStartSound] = TypedCodec<WriteStartSound, DumpStartSound>(ReadStartSound);
  table[TagSoundStreamHead] =
      TypedCodec<WriteRawBody<SoundStreamHeadTag>, DumpSoundStreamHead>(ReadRawBody<SoundStreamHeadTag>);
  // SoundStreamHead2 reuses the same codec, so both codes read into SoundStreamHeadTag and write
  // their bodies back unchanged.
  table[TagSoundStreamHead2] = table[TagSoundStreamHead];
  table[TagSoundStreamBlock] =
      TypedCodec<WriteRawBody<SoundStreamBlockTag>, DumpSoundStreamBlock>(ReadRawBody<SoundStreamBlockTag>);
  table[TagDefineVideoStream] = TypedCodec<WriteDefineVideoStream, DumpDefineVideoStream>(ReadDefineVideoStream);
  table[TagVideoFrame] = TypedCodec<WriteVideoFrame, DumpVideoFrame>(ReadVideoFrame);
}

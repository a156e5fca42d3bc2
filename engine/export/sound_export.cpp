// Event and stream sounds.
#include "engine/export/sound_export.h"

#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/document/timeline.h"
#include "engine/export/export_file.h"
#include "engine/export/wav.h"

namespace {

// Codings as read from a DefineSound's format field or from the high four bits of a stream head's
// flags.
enum SoundCoding : uint8_t {
  kPcmNativeEndian = 0,
  kAdpcm = 1,
  kMp3 = 2,
  kPcmLittleEndian = 3,
  kNellymoser16 = 4,
  kNellymoser8 = 5,
  kNellymoser = 6,
  kSpeex = 11,
};

// ADPCM is decoded to WAV, hence "wav". Any value not listed, native-endian PCM included, gives
// "raw".
std::string CodingExtension(uint8_t coding) {
  switch (coding) {
    case kAdpcm: return "wav";
    case kMp3: return "mp3";
    case kPcmLittleEndian: return "war";
    case kNellymoser16:
    case kNellymoser8:
    case kNellymoser: return "nel";
    case kSpeex: return "speex";
    default: return "raw";
  }
}

// A timeline's stream sound: its head (the first in the timeline, else the document's last) and its blocks.
struct StreamSound {
  const SoundStreamHeadTag* head = nullptr;
  std::vector<const SoundStreamBlockTag*> blocks;
  // Example: flags 0x2E give coding 2 (MP3). Without a head, the blocks are taken as MP3.
  uint8_t Coding() const { return head != nullptr ? head->StreamFlags() >> 4 : kMp3; }
};

StreamSound CollectStream(const CInputScript& doc, const CTimelineModel& timeline) {
  StreamSound stream;
  // Blocks are gathered in frame order, and within a frame in the order the frame lists them. A
  // position whose record is not a SoundStreamBlockTag is skipped.
  for (const FrameSpan& frame : timeline.Frames()) {
    for (uint32_t position : frame.m_vecStreamBlocks) {
      if (const auto* block = dynamic_cast<const SoundStreamBlockTag*>(&timeline.Tag(position))) {
        stream.blocks.push_back(block);
      }
    }
  }
  stream.head = StreamHeadOf(doc, timeline);
  return stream;
}

std::vector<uint8_t> StreamBytes(const StreamSound& stream) {
  std::vector<uint8_t> out;
  const uint8_t coding = stream.Coding();
  // PCM and ADPCM go under one WAV header. Flag bit 0 selects stereo, bit 1 selects 16-bit samples
  // (ADPCM always decodes to 16 bits), and bits 2–3 give the rate index. Example: flags 0x3F give
  // stereo, 16 bits, rate index 3.
  if (coding == kAdpcm || coding == kPcmNativeEndian || coding == kPcmLittleEndian) {
    const uint8_t flags = stream.head != nullptr ? stream.head->StreamFlags() : 0;
    const bool stereo = (flags & 1) != 0;
    const uint16_t channels = stereo ? 2 : 1;
    const uint16_t bits = coding == kAdpcm || (flags & 2) != 0 ? 16 : 8;
    std::vector<uint8_t> samples;
    for (const SoundStreamBlockTag* block : stream.blocks) {
      const std::vector<uint8_t>& body = block->m_vecBody;
      if (coding == kAdpcm) {
        // Each block is ADPCM data of its own, of the head's sample count (or all it holds without one).
        const uint16_t count = stream.head != nullptr ? stream.head->StreamSampleCount() : 0;
        // A sample count of 0, or no head, passes UINT64_MAX so the decoder takes everything the
        // block holds.
        AppendAdpcmSamples(body.data(), body.size(), stereo, count != 0 ? count : UINT64_MAX, samples);
      } else {
        samples.insert(samples.end(), body.begin(), body.end());
      }
      // The data stops before it outgrows the 32-bit size fields of a WAV with its 36-byte header.
      // The empty result makes the caller report NothingToWrite.
      if (samples.size() > 0xFFFFFFFFull - 36) return {};
    }
    // A WAV holds whole sample frames: a block cut inside a frame loses the part frame.
    samples.resize(samples.size() - samples.size() % (channels * bits / 8));
    AppendWavHeader(out, channels, SoundRateHz(static_cast<uint8_t>((flags >> 2) & 3)), bits,
                    static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
  }
  // MP3 blocks begin with a 2-byte sample count and a 2-byte seek; other codings are their data.
  const size_t skip = coding == kMp3 ? 4 : 0;
  for (const SoundStreamBlockTag* block : stream.blocks) {
    const std::vector<uint8_t>& body = block->m_vecBody;
    if (body.size() > skip) out.insert(out.end(), body.begin() + static_cast<long>(skip), body.end());
  }
  return out;
}

}  // namespace

ExportStatus ExportEventSound(CInputScript& doc, const DefineSoundTag& sound) {
  if (sound.m_nFormat == kAdpcm) {
    std::vector<uint8_t> wav;
    // ADPCM is decoded to a WAV rather than written as coded data.
    WriteAdpcmWav(sound, wav);
    return WriteExportFile(doc, wav);
  }
  const std::vector<uint8_t>& data = sound.m_vecData;
  // Only MP3 data begins with the 2-byte seek count; every other coding is its samples from the first byte.
  const size_t skip = sound.m_nFormat == kMp3 ? std::min<size_t>(2, data.size()) : 0;
  return WriteExportFile(doc, std::span<const uint8_t>(data.data() + skip, data.size() - skip));
}

ExportStatus ExportLibrarySound(CInputScript& doc, const DefineSoundTag& sound) {
  // PCM in either byte order is wrapped in a WAV. ADPCM and MP3 go the event-sound way, and any
  // other coding gives NotExportable with no file written.
  if (sound.m_nFormat == kPcmNativeEndian || sound.m_nFormat == kPcmLittleEndian) {
    std::vector<uint8_t> wav;
    WritePcmWav(sound, wav);
    return WriteExportFile(doc, wav);
  }
  if (sound.m_nFormat == kAdpcm || sound.m_nFormat == kMp3) return ExportEventSound(doc, sound);
  return ExportStatus::NotExportable;
}

std::string LibrarySoundExtension(uint8_t format) {
  switch (format) {
    case kPcmNativeEndian:
    case kAdpcm:
    case kPcmLittleEndian: return "wav";
    case kMp3: return "mp3";
    default: return {};
  }
}

ExportStatus ExportStreamSound(CInputScript& doc, const TagRecord* sprite) {
  // A null sprite selects timeline 0, the main one.
  const CTimelineModel* timeline = sprite == nullptr ? GetTimeline(doc, 0) : GetSpriteTimeline(doc, *sprite);
  if (timeline == nullptr) return ExportStatus::NotExportable;
  const StreamSound stream = CollectStream(doc, *timeline);
  // No blocks, or bytes that come back empty (data too long for a WAV, or MP3 blocks holding only
  // their prefix), give NothingToWrite.
  if (stream.blocks.empty()) return ExportStatus::NothingToWrite;
  const std::vector<uint8_t> bytes = StreamBytes(stream);
  if (bytes.empty()) return ExportStatus::NothingToWrite;
  return WriteExportFile(doc, bytes);
}

ExportStatus ExportSoundNative(CInputScript& doc, uint32_t id) {
  // Id 0 stands for the main timeline, not a character.
  if (id == 0) return ExportStreamSound(doc, nullptr);
  // An id past the dictionary and an empty slot both give NoCharacter.
  if (id >= doc.m_vecDictionary.size() || doc.m_vecDictionary[id] == nullptr) return ExportStatus::NoCharacter;
  const TagRecord* record = doc.m_vecDictionary[id];
  // A record of code 39 is passed on as the sprite whose timeline holds the stream. Any code other
  // than 39 or 14 is NotExportable.
  if (record->Code() == 39) return ExportStreamSound(doc, record);
  if (record->Code() != 14) return ExportStatus::NotExportable;
  const auto* sound = dynamic_cast<const DefineSoundTag*>(record);
  // A record of code 14 that is not a DefineSoundTag is Unreadable.
  return sound != nullptr ? ExportEventSound(doc, *sound) : ExportStatus::Unreadable;
}

const SoundStreamHeadTag* StreamHeadOf(const CInputScript& doc, const CTimelineModel& timeline) {
  const SoundStreamHeadTag* head = timeline.StreamHead();
  return head != nullptr ? head : doc.m_pSoundStreamHead;
}

std::string EventSoundExtension(const DefineSoundTag& sound) { return CodingExtension(sound.m_nFormat); }

std::string StreamSoundExtension(const CInputScript& doc, uint32_t timelineId) {
  const CTimelineModel* timeline = GetTimeline(doc, timelineId);
  if (timeline == nullptr) return {};
  const StreamSound stream = CollectStream(doc, *timeline);
  if (stream.blocks.empty()) return {};
  const uint8_t coding = stream.Coding();
  // PCM streams are written under a WAV header, so they take "wav" here where CodingExtension
  // gives "raw" or "war". ADPCM gives "wav" either way.
  return coding == kPcmNativeEndian || coding == kPcmLittleEndian ? "wav" : CodingExtension(coding);
}

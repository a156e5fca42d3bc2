// FLV files of a video stream: the video frames of the stream and the stream-sound blocks of the timeline that
// plays it, in file order, timed by the movie's frame rate.
#include <algorithm>
#include <cmath>

#include "engine/document/document.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/timeline.h"
#include "engine/export/export_file.h"
#include "engine/export/little_endian.h"
#include "engine/export/sound_export.h"

namespace {

enum VideoCodec : uint8_t { kH263 = 2, kScreenVideo = 3, kVp6 = 4, kVp6Alpha = 5 };
enum FlvFrameType : uint8_t { kKeyFrame = 1, kInterFrame = 2 };

// Reads bits most significant first; past the end, zeros.
class CBitReader {
 public:
  CBitReader(const std::vector<uint8_t>& data) : m_data(data) {}
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++m_nBit) {
      const size_t byte = m_nBit / 8;
      const uint32_t bit = byte < m_data.size() ? (m_data[byte] >> (7 - m_nBit % 8)) & 1 : 0;
      value = (value << 1) | bit;
    }
    return value;
  }

 private:
  const std::vector<uint8_t>& m_data;
  size_t m_nBit = 0;
};

// The frame type the coded data itself shows; 0 when it shows none (then the first frame counts as the key
// frame). Sorenson H.263: the picture type after the picture header (0 is an intra picture). VP6: the first bit
// of the frame header (0 for a key frame), after the 3-byte alpha offset in VP6 with alpha.
uint8_t FrameTypeOfData(uint8_t codec, const std::vector<uint8_t>& data) {
  if (codec == kH263) {
    CBitReader in(data);
    if (in.Bits(17) != 1) return 0;  // picture start code
    in.Bits(5 + 8);                  // version, temporal reference
    const uint32_t format = in.Bits(3);
    if (format == 0) in.Bits(16);
    if (format == 1) in.Bits(32);
    return in.Bits(2) == 0 ? kKeyFrame : kInterFrame;
  }
  if (codec == kVp6 || codec == kVp6Alpha) {
    const size_t at = codec == kVp6Alpha ? 3 : 0;
    if (data.size() <= at) return 0;
    return (data[at] & 0x80) == 0 ? kKeyFrame : kInterFrame;
  }
  return 0;
}

void AppendTag(std::vector<uint8_t>& out, uint8_t type, uint32_t timestamp, uint8_t header, const uint8_t* data,
               size_t length, bool vp6Adjustment) {
  const uint32_t dataSize = static_cast<uint32_t>(length + 1 + (vp6Adjustment ? 1 : 0));
  out.push_back(type);
  PutU24BE(out, dataSize);
  PutU24BE(out, timestamp & 0xFFFFFF);
  out.push_back(static_cast<uint8_t>(timestamp >> 24));
  PutU24BE(out, 0);  // stream id
  out.push_back(header);
  // FLV's VP6 packets begin with the picture's crop adjustment, which SWF packets leave out.
  if (vp6Adjustment) out.push_back(0);
  out.insert(out.end(), data, data + length);
  PutU32BE(out, dataSize + 11);
}

// Walks the tags of the timeline that plays the stream as the FLV holds them: every SoundStreamBlock, and the
// stream's VideoFrames up to the one numbered as the stream's last.
template <class Audio, class Video>
void WalkFlvTags(const CTimelineModel& timeline, uint32_t streamId, const DefineVideoStreamTag& stream, Audio audio,
                 Video video) {
  for (const TagPtr& tag : timeline.Tags()) {
    if (tag == nullptr) continue;
    if (const auto* block = dynamic_cast<const SoundStreamBlockTag*>(tag.get())) {
      audio(*block);
      continue;
    }
    const auto* frame = dynamic_cast<const VideoFrameTag*>(tag.get());
    if (frame == nullptr || frame->m_nStreamID != streamId) continue;
    video(*frame);
    if (frame->m_nFrameNumber == stream.m_nFrameCount) break;
  }
}

bool ShowsStream(const TagTable& tags, uint32_t streamId) {
  return std::any_of(tags.begin(), tags.end(), [streamId](const TagPtr& tag) {
    const auto* frame = dynamic_cast<const VideoFrameTag*>(tag.get());
    return frame != nullptr && frame->m_nStreamID == streamId;
  });
}

// The timeline that plays the stream: the main timeline when it shows a frame of it, else the first sprite that
// does; null when none does.
const CTimelineModel* PlayingTimeline(const CInputScript& doc, uint32_t streamId) {
  if (ShowsStream(doc.m_vecTags, streamId)) return GetTimeline(doc, 0);
  for (const TagPtr& tag : doc.m_vecTags) {
    const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get());
    if (sprite != nullptr && ShowsStream(sprite->m_vecTags, streamId)) return GetSpriteTimeline(doc, *sprite);
  }
  return nullptr;
}

const DefineVideoStreamTag* VideoStream(const CInputScript& doc, uint32_t streamId) {
  if (streamId >= doc.m_vecDictionary.size()) return nullptr;
  return dynamic_cast<const DefineVideoStreamTag*>(doc.m_vecDictionary[streamId]);
}

}  // namespace

ExportStatus ExportVideoFlv(CInputScript& doc, uint32_t streamId) {
  if (streamId >= doc.m_vecDictionary.size() || doc.m_vecDictionary[streamId] == nullptr) {
    return ExportStatus::NoCharacter;
  }
  const DefineVideoStreamTag* stream = VideoStream(doc, streamId);
  if (stream == nullptr) return ExportStatus::NotExportable;
  // A stream no timeline shows a frame of would be an FLV without video, which no player opens: none is written.
  const CTimelineModel* timeline = PlayingTimeline(doc, streamId);
  if (timeline == nullptr) return ExportStatus::NothingToWrite;
  std::vector<uint8_t> out = {'F', 'L', 'V', 1, 0x05};
  PutU32BE(out, 9);
  PutU32BE(out, 0);  // PreviousTagSize0

  // Frame v is shown at v / rate seconds; a movie without a rate keeps 12 frames a second.
  const double rate = doc.m_MovieHeader.m_nFrameRate / 256.0;
  auto timestamp = [&](uint32_t v) {
    return rate > 0 ? static_cast<uint32_t>(std::llround(v * 1000.0 / rate)) : v * 83;
  };
  const SoundStreamHeadTag* head = StreamHeadOf(doc, *timeline);
  const bool mp3 = head != nullptr && (head->StreamFlags() >> 4) == 2;
  const bool vp6 = stream->m_nCodecID == kVp6 || stream->m_nCodecID == kVp6Alpha;
  uint32_t v = 0;
  WalkFlvTags(
      *timeline, streamId, *stream,
      [&](const SoundStreamBlockTag& block) {
        if (head == nullptr) return;  // no head, no audio header byte
        // MP3 blocks begin with a 2-byte sample count and a 2-byte seek that FLV audio packets do not have.
        const std::vector<uint8_t>& body = block.m_vecBody;
        const size_t skip = mp3 ? std::min<size_t>(4, body.size()) : 0;
        AppendTag(out, 8, timestamp(v), head->StreamFlags(), body.data() + skip, body.size() - skip, false);
      },
      [&](const VideoFrameTag& frame) {
        uint8_t type = FrameTypeOfData(stream->m_nCodecID, frame.m_vecData);
        if (type == 0) type = v == 0 ? kKeyFrame : kInterFrame;
        AppendTag(out, 9, timestamp(v), static_cast<uint8_t>((type << 4) | (stream->m_nCodecID & 0x0F)),
                  frame.m_vecData.data(), frame.m_vecData.size(), vp6);
        ++v;
      });
  return WriteExportFile(doc, out);
}

uint32_t FlvVideoFrameCount(const CInputScript& doc, uint32_t streamId) {
  const DefineVideoStreamTag* stream = VideoStream(doc, streamId);
  const CTimelineModel* timeline = stream ? PlayingTimeline(doc, streamId) : nullptr;
  uint32_t frames = 0;
  if (timeline) {
    WalkFlvTags(
        *timeline, streamId, *stream, [](const SoundStreamBlockTag&) {}, [&](const VideoFrameTag&) { ++frames; });
  }
  return frames;
}

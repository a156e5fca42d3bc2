#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"
#include "engine/document/timeline.h"

DefineSpriteTag::DefineSpriteTag() = default;
DefineSpriteTag::~DefineSpriteTag() = default;

namespace {

std::unique_ptr<TagRecord> ReadDefineSprite(CInputScript& doc, CBitstream& in, const TagHeader&) {
  // Sprites do not nest in a well-formed movie; a nested one is kept as its bytes, which also bounds the
  // recursion of crafted files.
  if (doc.m_nTagLoopDepth > 1) return nullptr;
  auto sprite = std::make_unique<DefineSpriteTag>();
  sprite->m_nCharacterID = in.ReadU16();
  sprite->m_nStoredFrameCount = in.ReadU16();
  if (in.Overrun()) return nullptr;
  // The sprite keeps the model that divides its tags into frames while they are read.
  sprite->m_pTimeline = doc.Models().NewTimeline(doc, sprite->m_nCharacterID, sprite->m_vecTags);
  TimelineState timeline;
  timeline.m_nSpriteID = sprite->m_nCharacterID;
  timeline.m_pModel = sprite->m_pTimeline.get();
  ReadTags(doc, sprite->m_vecTags, timeline);
  sprite->m_nFrameCount = static_cast<uint16_t>(timeline.FrameCount());
  sprite->m_vecFrameLabels = std::move(timeline.m_vecFrameLabels);
  // The nested loop stops at the sprite's end; the control tags themselves were bounded by it.
  in.SetBytePosition(in.ReadLimit());
  return sprite;
}

void WriteDefineSprite(CInputScript& doc, const DefineSpriteTag& sprite, CBitstream& out) {
  out.PutWord(sprite.m_nCharacterID);
  // The stored count is written back as it was: the counted one serves the catalogue.
  out.PutWord(sprite.m_nStoredFrameCount);
  WriteTags(doc, sprite.m_vecTags, out);
}

void DumpDefineSprite(const DefineSpriteTag& sprite, CRecordDump& dump) {
  dump.Field("id", int64_t{sprite.m_nCharacterID});
  dump.Field("frameCount", int64_t{sprite.m_nFrameCount});
  dump.Field("tagCount", static_cast<int64_t>(sprite.m_vecTags.size()));
}

}  // namespace

void RegisterSpriteCodecs(CTagCodecTable& table) {
  table[TagDefineSprite] = TypedCodec<WriteDefineSprite, DumpDefineSprite>(ReadDefineSprite);
}

/*
 * Reads a timeline's tags from the document's input stream into a table, and writes tables back
 * out. ReadTags takes each header, then hands the body to ReadOneTag, which tries the code's
 * reader and otherwise keeps the raw bytes; AfterTagRead then runs on every record. WriteTags
 * reserves room for a long header, writes the body, and then fills in the header, shrinking it to
 * the short form when the body allows.
 */
#include "engine/document/tag_loop.h"

#include <algorithm>
#include <cstring>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/document_model.h"
#include "engine/document/engine_status.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"

// The low 6 bits are the length and the rest is the code: word 0x0043 gives code 1 and length 3. A
// length of 0x3F means a 32-bit length follows. The function returns 0 when too few bytes remain,
// which the loop treats as truncation.
size_t ReadTagHeader(CBitstream& in, TagHeader& header) {
  in.Align();
  if (in.Remaining() < 2) return 0;
  const uint16_t word = in.ReadU16();
  header.m_nRawWord = word;
  header.m_nTagCode = static_cast<uint16_t>(word >> 6);
  header.m_nBodyLength = word & 0x3F;
  header.m_nHeaderSize = 2;
  if (header.m_nBodyLength == 0x3F) {
    if (in.Remaining() < 4) return 0;
    header.m_nBodyLength = in.ReadU32();
    header.m_nHeaderSize = 6;
  }
  return header.m_nHeaderSize;
}

size_t WriteTagHeader(uint16_t code, uint32_t bodyLength, CBitstream& out) {
  // 63 is the escape value, so 62 is the longest short body; DefineSprite always takes the long
  // form.
  if (bodyLength > 62 || code == TagDefineSprite) {
    out.PutWord(static_cast<uint16_t>((code << 6) | 0x3F));
    out.PutDWord(bodyLength);
    return 6;
  }
  out.PutWord(static_cast<uint16_t>((code << 6) | bodyLength));
  return 2;
}

void ReadUnknownTag(CBitstream& in, const TagHeader& header, UnknownTag& tag) {
  tag.m_Header = header;
  // The remaining length reaches the read limit, which is the body end the caller set.
  const size_t length = in.Remaining();
  tag.m_vecBody.clear();
  in.ReadBytes(tag.m_vecBody, length);
  tag.m_nFirstWord = tag.m_vecBody.size() >= 2
                         ? static_cast<int16_t>(tag.m_vecBody[0] | (tag.m_vecBody[1] << 8))
                         : int16_t{0};
  // The little-endian first word becomes the id, so a definition kept raw still enters the
  // dictionary.
  if (IsDefiningTag(header.m_nTagCode)) tag.m_nCharacterID = static_cast<uint16_t>(tag.m_nFirstWord);
}

size_t WriteUnknownTag(const UnknownTag& tag, CBitstream& out) {
  out.WriteBytes(tag.m_vecBody);
  return tag.m_vecBody.size();
}

namespace {

// Reads one tag whose header is already read and whose body is [bodyStart, bodyEnd) of the input.
TagPtr ReadOneTag(CInputScript& doc, const TagHeader& header, size_t bodyStart, size_t bodyEnd) {
  CBitstream& in = doc.m_InputStream;
  // While `limit` lives, the read limit is the body end.
  CReadLimit limit(in, bodyEnd);
  const TagCodec& codec = FindTagCodec(header.m_nTagCode);
  const bool ended = header.m_nTagCode <= TagShowFrame;
  if (ended) {
    // End and ShowFrame are the header alone; a body they carry is kept as trailing bytes.
    TagPtr record = header.m_nTagCode == TagShowFrame ? TagPtr(std::make_shared<ShowFrameTag>())
                                                       : std::make_shared<TagRecord>();
    record->m_Header = header;
    in.SetBytePosition(bodyStart);
    in.ReadBytes(record->m_vecTrailing, bodyEnd - bodyStart);
    return record;
  }
  if (codec.Read) {
    in.SetBytePosition(bodyStart);
    // Cleared first, so the flag reflects only this reader.
    in.ClearOverrun();
    std::unique_ptr<TagRecord> record = codec.Read(doc, in, header);
    if (record && !in.Overrun()) {
      record->m_Header = header;
      // Bytes the reader left unread become trailing bytes, which are written back after the body
      // so the tag keeps its length.
      const size_t consumed = std::min(in.BytePosition(), bodyEnd);
      if (consumed < bodyEnd) {
        in.SetBytePosition(consumed);
        in.ReadBytes(record->m_vecTrailing, bodyEnd - consumed);
      }
      return TagPtr(std::move(record));
    }
    // Cleared again, so the raw read that follows starts without the flag.
    in.ClearOverrun();
  }
  // No reader, or the reader refused or ran past the body: the tag is kept as its bytes.
  auto raw = std::make_shared<UnknownTag>();
  in.SetBytePosition(bodyStart);
  ReadUnknownTag(in, header, *raw);
  return raw;
}

}  // namespace

TimelineState::TimelineState() = default;
TimelineState::~TimelineState() = default;

uint32_t TimelineState::FrameCount() const { return m_pModel ? m_pModel->FrameCount() : 0; }

uint32_t ReadTags(CInputScript& doc, TagTable& table, TimelineState& timeline) {
  if (!timeline.m_pModel) {
    // The document's own table uses the main timeline model; any other table gets a model owned by
    // this state.
    if (&table == &doc.m_vecTags) {
      timeline.m_pModel = &doc.Models().MainTimeline(doc);
    } else {
      timeline.m_pOwnModel = doc.Models().NewTimeline(doc, timeline.m_nSpriteID, table);
      timeline.m_pModel = timeline.m_pOwnModel.get();
    }
  }
  CBitstream& in = doc.m_InputStream;
  EngineStatus& status = doc.Status();
  // The loop stops at the current read limit, so a nested timeline ends at its enclosing body.
  const size_t end = in.ReadLimit();
  const uint32_t fileLength = doc.FileLength();
  ++doc.m_nTagLoopDepth;
  uint32_t count = 0;
  size_t next = in.BytePosition();
  bool sawEnd = false;
  while (next < end) {
    in.SetBytePosition(next);
    TagHeader header;
    const size_t tagStart = next;
    if (ReadTagHeader(in, header) == 0) {
      doc.m_bTruncated = true;  // a few stray bytes that cannot hold a header
      break;
    }
    doc.m_CurrentTag = header;
    const size_t bodyStart = tagStart + header.m_nHeaderSize;
    size_t bodyEnd = bodyStart + header.m_nBodyLength;
    bool partial = false;
    if (bodyEnd > end) {
      // The body runs past the end of the timeline: keep what is there, then stop.
      bodyEnd = end;
      partial = true;
      doc.m_bTruncated = true;
    }
    doc.m_nCurrentSpriteID = timeline.m_nSpriteID;
    TagPtr record = ReadOneTag(doc, header, bodyStart, bodyEnd);
    // The offset is where the header begins, not the body.
    record->m_nBodyOffset = static_cast<uint32_t>(tagStart);
    if (partial) record->m_Header.m_nBodyLength = static_cast<uint32_t>(bodyEnd - bodyStart);
    table.push_back(record);
    ++count;
    next = bodyEnd;
    doc.m_nCurrentSpriteID = timeline.m_nSpriteID;
    AfterTagRead(doc, *record, timeline);

    // Progress and cancel come after every top-level tag but a DefineSprite, whose turn passes to the next.
    if (timeline.m_nSpriteID == 0 && record->Code() != TagDefineSprite) {
      if (doc.m_fnBetweenTopLevelTags) doc.m_fnBetweenTopLevelTags();
      if (status.bParseAbort.load(std::memory_order_relaxed)) break;
      // The position is a share of the file length, capped at 99: a tag at 5 000 of 10 000 bytes
      // gives 50.
      uint64_t percent = fileLength ? static_cast<uint64_t>(tagStart) * 100 / fileLength : 0;
      if (percent > 99) percent = 99;
      status.nParsePercent.store(static_cast<uint8_t>(percent), std::memory_order_relaxed);
      PostNotify(NotifyParseProgress, static_cast<uint32_t>(percent));
    }
    if (record->Code() == TagEnd) {
      sawEnd = true;
      break;
    }
    if (partial) break;
  }
  // Ending without an End tag counts as truncation, unless the parse was aborted.
  if (!sawEnd && !status.bParseAbort.load(std::memory_order_relaxed)) doc.m_bTruncated = true;
  --doc.m_nTagLoopDepth;
  // The position is left at the next unread tag, or at the limit.
  in.SetBytePosition(std::min(next, end));
  return count;
}

uint32_t WriteTags(CInputScript& doc, const TagTable& table, CBitstream& out) {
  uint32_t written = 0;
  for (const TagPtr& record : table) {
    const uint16_t code = record->Code();
    // The body goes straight after room for a long header; a body that takes the short one moves down.
    out.Align();
    // Anything past the position is cut off before the 6 placeholder bytes are written.
    const size_t headerAt = out.BytePosition();
    out.Truncate(headerAt);
    out.PutWord(0);
    out.PutDWord(0);
    const size_t bodyAt = out.BytePosition();
    const TagCodec& codec = FindTagCodec(code);
    if (const auto* raw = dynamic_cast<const UnknownTag*>(record.get())) {
      WriteUnknownTag(*raw, out);
    } else if (code > TagShowFrame && codec.Write) {
      codec.Write(doc, *record, out);
    }
    out.WriteBytes(record->m_vecTrailing);
    const size_t bodyEnd = out.Written().size();
    out.Truncate(bodyEnd);
    const uint32_t length = static_cast<uint32_t>(bodyEnd - bodyAt);
    out.SetBytePosition(headerAt);
    // For a 10-byte body, the 2-byte header replaces the placeholder and the 4 unused bytes are
    // erased, moving the body from offset 6 down to offset 2.
    if (WriteTagHeader(code, length, out) == 2) out.EraseBytes(headerAt + 2, 4);
    out.SetBytePosition(out.Size());
    ++written;
  }
  return written;
}

uint32_t WriteTags(CInputScript& doc, const TagTable& table, std::vector<uint8_t>& out) {
  CBitstream stream;
  const uint32_t written = WriteTags(doc, table, stream);
  stream.AppendTo(out);
  return written;
}

// Records are shared pointers, so each one is freed once its last owner drops it; the result is
// always 0.
int FreeTags(TagTable& table) {
  table.clear();
  return 0;
}

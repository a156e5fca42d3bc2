// The tag loop: tag bodies to records and records back to bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/records/tag_record.h"

class CInputScript;
class CBitstream;
class CTimelineModel;

// What the loop keeps for the timeline it reads: the timeline's model, which takes in every tag as it is read
// and so knows its frames, and the frame labels in file order.
struct TimelineState {
  uint32_t m_nSpriteID = 0;  // 0 for the main timeline
  std::vector<TagRecord*> m_vecFrameLabels;
  // The offset of the timeline's stream-sound head that no SoundStreamBlock has followed yet; 0 for none.
  uint32_t m_nPendingStreamHead = 0;
  // The model of the table being read. ReadTags sets it when it is null: the document's main timeline for the
  // document's own table, else a model of its own.
  CTimelineModel* m_pModel = nullptr;
  std::unique_ptr<CTimelineModel> m_pOwnModel;

  TimelineState();
  ~TimelineState();
  // The frames ended so far.
  uint32_t FrameCount() const;
};

// Reads tags from the input stream's byte position until an End tag, the end of the input's read limit, or a
// cancel request (main timeline only). Fills `table` and `timeline`. Returns the number of tags read, End
// included.
uint32_t ReadTags(CInputScript& doc, TagTable& table, TimelineState& timeline);

// Writes every record of the table (header and body) to `out`. Returns the number of records written.
uint32_t WriteTags(CInputScript& doc, const TagTable& table, std::vector<uint8_t>& out);
uint32_t WriteTags(CInputScript& doc, const TagTable& table, CBitstream& out);

// Releases every record of the table.
int FreeTags(TagTable& table);

// Reads a RECORDHEADER at the stream's byte position. Returns 2 or 6, or 0 when the bytes before the read
// limit cannot hold a header.
size_t ReadTagHeader(CBitstream& in, TagHeader& header);
// Appends a RECORDHEADER: the long form when the body is over 62 bytes or the tag is a DefineSprite. Returns
// the bytes written.
size_t WriteTagHeader(uint16_t code, uint32_t bodyLength, CBitstream& out);

// Fills an UnknownTag from the body at the stream's position (the stream's read limit is the body's end).
void ReadUnknownTag(CBitstream& in, const TagHeader& header, UnknownTag& tag);
// Appends the body copy of an UnknownTag. Returns the body length.
size_t WriteUnknownTag(const UnknownTag& tag, CBitstream& out);

// What the loop does after a record was read (dictionary, special records, parse log, catalogue).
void AfterTagRead(CInputScript& doc, TagRecord& record, TimelineState& timeline);

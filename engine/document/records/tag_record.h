// The tag header and the base of every tag record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// RECORDHEADER of a tag.
struct TagHeader {
  uint16_t m_nRawWord = 0;     // code * 64 + short length (63 in the long form), as last read or written
  uint16_t m_nTagCode = 0;
  uint32_t m_nBodyLength = 0;
  uint8_t m_nHeaderSize = 0;   // 2 (short form) or 6 (long form), as read; 0 for a record made in memory
};

// Every parsed tag is a record that begins with its header. Records are plain data; their readers and writers
// live in the codec table (tag_codecs.h).
struct TagRecord {
  TagHeader m_Header;
  // The character a defining tag defines (0 for tags that define none).
  uint16_t m_nCharacterID = 0;
  // Body bytes after the end of what the reader understood; written back after the record's own bytes so that
  // nothing of the tag is lost.
  std::vector<uint8_t> m_vecTrailing;
  // Byte position of the tag's header in the uncompressed body (not in the file).
  uint32_t m_nBodyOffset = 0;

  TagRecord() = default;
  explicit TagRecord(uint16_t code) { m_Header.m_nTagCode = code; }
  virtual ~TagRecord() = default;

  uint16_t Code() const { return m_Header.m_nTagCode; }
  // Offset of the header in the uncompressed file, and the tag's size with the header as read.
  uint32_t DataOffset() const { return m_nBodyOffset + 8; }
  uint32_t DataSize() const { return m_Header.m_nBodyLength + m_Header.m_nHeaderSize; }
};

// The record as its own type T, or null when it is of another type. A record is turned into its type here, never
// by its tag code alone: a body its reader refused is kept under the same code as an UnknownTag.
template <class T>
const T* RecordAs(const TagRecord* record) {
  return dynamic_cast<const T*>(record);
}
template <class T>
T* RecordAs(TagRecord* record) {
  return dynamic_cast<T*>(record);
}
template <class T>
const T* RecordAs(const TagRecord& record) {
  return dynamic_cast<const T*>(&record);
}
template <class T>
T* RecordAs(TagRecord& record) {
  return dynamic_cast<T*>(&record);
}

using TagPtr = std::shared_ptr<TagRecord>;
using TagTable = std::vector<TagPtr>;

// A tag without a reader of its own, or one whose reader failed: kept as its bytes.
struct UnknownTag : TagRecord {
  int16_t m_nFirstWord = 0;        // first two body bytes, little-endian (0 when the body is shorter)
  std::vector<uint8_t> m_vecBody;  // unchanged copy of the body
};

// ShowFrame: the header and the number of the frame it ends (1 for the first frame).
struct ShowFrameTag : TagRecord {
  uint16_t m_nFrame = 0;
};

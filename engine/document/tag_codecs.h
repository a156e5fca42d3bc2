// The table of tag readers and writers, by tag code.
//
// A reader reads the body of one tag from `in`, whose read limit is the end of that body, and returns the new
// record, or null to keep the tag as its raw bytes. A reader that runs past its body leaves the overrun flag
// set; the tag loop then keeps the tag raw as well, so a malformed tag is always written back unchanged.
// A writer appends the body of a record to `out`; the tag loop adds the header from what was written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/document/records/tag_record.h"

class CInputScript;
class CBitstream;
class CRecordDump;

struct TagCodec {
  std::unique_ptr<TagRecord> (*Read)(CInputScript& doc, CBitstream& in, const TagHeader& header) = nullptr;
  void (*Write)(CInputScript& doc, const TagRecord& record, CBitstream& out) = nullptr;
  void (*Dump)(const TagRecord& record, CRecordDump& dump) = nullptr;
};

// The record type a writer takes.
template <class Writer>
struct CodecRecord;
template <class T>
struct CodecRecord<void (*)(CInputScript&, const T&, CBitstream&)> {
  using type = T;
};

// The codec of one record type: its writer and dumper take the record as that type and are called only with a
// record of it (a tag kept as its bytes under the same code is written and dumped by the tag loop itself).
template <auto Write, auto Dump>
TagCodec TypedCodec(std::unique_ptr<TagRecord> (*read)(CInputScript&, CBitstream&, const TagHeader&)) {
  using Record = typename CodecRecord<decltype(Write)>::type;
  return {read,
          [](CInputScript& doc, const TagRecord& record, CBitstream& out) {
            if (const auto* typed = RecordAs<Record>(record)) Write(doc, *typed, out);
          },
          [](const TagRecord& record, CRecordDump& dump) {
            if (const auto* typed = RecordAs<Record>(record)) Dump(*typed, dump);
          }};
}

inline constexpr size_t kTagCodeCount = 1024;  // tag codes are 10 bits
using CTagCodecTable = std::array<TagCodec, kTagCodeCount>;

// The codec of a tag code; one whose Read is null has no reader of its own.
const TagCodec& FindTagCodec(uint16_t code);

// Each record family registers its codecs here (one function a family, each in its own file).
void RegisterSpriteCodecs(CTagCodecTable& table);
void RegisterControlTagCodecs(CTagCodecTable& table);
void RegisterDisplayListCodecs(CTagCodecTable& table);
void RegisterButtonCodecs(CTagCodecTable& table);
void RegisterActionCodecs(CTagCodecTable& table);
void RegisterShapeCodecs(CTagCodecTable& table);
void RegisterBitmapCodecs(CTagCodecTable& table);
void RegisterFontTextCodecs(CTagCodecTable& table);
void RegisterSoundVideoCodecs(CTagCodecTable& table);
void RegisterAbcCodecs(CTagCodecTable& table);
void RegisterEditTextCodecs(CTagCodecTable& table);

/*
 * Reads, writes and dumps the display-list tags (PlaceObject, PlaceObject2, PlaceObject3 and the
 * two RemoveObject codes), including the clip-action lists that PlaceObject2 and PlaceObject3 may
 * carry. Each tag has a Read function that fills a record from the tag's bitstream, a Write
 * function that emits the same layout, and a Dump function that visits the same fields in the same
 * order; RegisterDisplayListCodecs binds each triple into the codec table by tag code. The version
 * byte from the document header decides whether clip event flags are 16 or 32 bits wide. Readers
 * report failure by marking the stream overrun rather than by returning errors, and
 * ReadPlaceObject3 relies on that to retry with a second layout.
 */
#include <cstdio>
#include <string>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/display_list.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

// --- clip actions -------------------------------------------------------------------------------------------

bool ClipEventFlags::IsEnd() const {
  // A flag set with every bit clear, reserved bits included, marks the end of a clip action list;
  // a set reserved bit alone keeps it from counting as the end.
  return !(m_bKeyUp | m_bKeyDown | m_bMouseUp | m_bMouseDown | m_bMouseMove | m_bUnload | m_bEnterFrame | m_bLoad |
           m_bDragOver | m_bRollOut | m_bRollOver | m_bReleaseOutside | m_bRelease | m_bPress | m_bInitialize |
           m_bData | m_nReserved1 | m_bConstruct | m_bKeyPress | m_bDragOut | m_nReserved2);
}

namespace {

// The sixteen one-bit flags every version has, in file order.
uint8_t ClipEventFlags::*const kBaseFlags[16] = {
    &ClipEventFlags::m_bKeyUp,    &ClipEventFlags::m_bKeyDown,    &ClipEventFlags::m_bMouseUp,
    &ClipEventFlags::m_bMouseDown, &ClipEventFlags::m_bMouseMove, &ClipEventFlags::m_bUnload,
    &ClipEventFlags::m_bEnterFrame, &ClipEventFlags::m_bLoad,     &ClipEventFlags::m_bDragOver,
    &ClipEventFlags::m_bRollOut,  &ClipEventFlags::m_bRollOver,   &ClipEventFlags::m_bReleaseOutside,
    &ClipEventFlags::m_bRelease,  &ClipEventFlags::m_bPress,      &ClipEventFlags::m_bInitialize,
    &ClipEventFlags::m_bData};
// Dump names for kBaseFlags, index for index; the two arrays must stay in the same order.
const char* const kBaseFlagNames[16] = {"keyUp",    "keyDown",  "mouseUp",   "mouseDown",      "mouseMove", "unload",
                                        "enterFrame", "load",   "dragOver",  "rollOut",        "rollOver",
                                        "releaseOutside", "release", "press", "initialize", "data"};

// Builds a comma-separated list of the set event names; for example, keyDown and load set give
// "keyDown,load". The reserved fields are left out here and reported by DumpEvents instead. A flag
// set with nothing set gives an empty string.
std::string EventNames(const ClipEventFlags& flags) {
  std::string names;
  auto add = [&names](bool set, const char* name) {
    if (!set) return;
    if (!names.empty()) names += ',';
    names += name;
  };
  for (size_t i = 0; i < 16; ++i) add(flags.*kBaseFlags[i] != 0, kBaseFlagNames[i]);
  add(flags.m_bConstruct != 0, "construct");
  add(flags.m_bKeyPress != 0, "keyPress");
  add(flags.m_bDragOut != 0, "dragOut");
  return names;
}

void DumpEvents(CRecordDump& dump, const char* name, const ClipEventFlags& flags) {
  dump.Field(name, EventNames(flags));
  // Reserved bits are dumped only when they are non-zero.
  if (flags.m_nReserved1) dump.Field("reserved1", int64_t{flags.m_nReserved1});
  if (flags.m_nReserved2) dump.Field("reserved2", int64_t{flags.m_nReserved2});
}

}  // namespace

void ReadClipEventFlags(CBitstream& in, ClipEventFlags& flags, uint8_t version) {
  // Event flags always start and end on a byte boundary.
  in.Align();
  // Resetting first leaves the newer fields zero when an older version reads only the 16 base
  // bits.
  flags = ClipEventFlags{};
  for (auto field : kBaseFlags) flags.*field = static_cast<uint8_t>(in.ReadUBits(1));
  // Newer versions use 32 bits in all: 16 base flags, 5 reserved bits, three single flags and 8
  // more reserved bits.
  if (version > 5) {
    flags.m_nReserved1 = static_cast<uint8_t>(in.ReadUBits(5));
    flags.m_bConstruct = static_cast<uint8_t>(in.ReadUBits(1));
    flags.m_bKeyPress = static_cast<uint8_t>(in.ReadUBits(1));
    flags.m_bDragOut = static_cast<uint8_t>(in.ReadUBits(1));
    flags.m_nReserved2 = static_cast<uint8_t>(in.ReadUBits(8));
  }
  in.Align();
}

void WriteClipEventFlags(CBitstream& out, const ClipEventFlags& flags, uint8_t version) {
  out.Align();
  // Mirrors ReadClipEventFlags bit for bit; for version 5 and below the newer flags are dropped,
  // not written.
  for (auto field : kBaseFlags) out.WriteUBits(flags.*field ? 1 : 0, 1);
  if (version > 5) {
    out.WriteUBits(flags.m_nReserved1, 5);
    out.WriteUBits(flags.m_bConstruct ? 1 : 0, 1);
    out.WriteUBits(flags.m_bKeyPress ? 1 : 0, 1);
    out.WriteUBits(flags.m_bDragOut ? 1 : 0, 1);
    out.WriteUBits(flags.m_nReserved2, 8);
  }
  out.Align();
}

void ReadClipActions(CBitstream& in, ClipActions& actions, uint8_t version) {
  // The layout is a reserved word, the union of all events, then records up to an all-clear flag
  // set.
  actions.m_nReserved = in.ReadU16();
  ReadClipEventFlags(in, actions.m_AllEvents, version);
  actions.m_vecRecords.clear();
  // Any overrun stops the loop and keeps the records read so far; callers see the failure on the
  // stream.
  while (!in.Overrun()) {
    // kMaxClipActionRecords caps the list, so a stream without an end mark cannot make it grow
    // without bound.
    if (actions.m_vecRecords.size() >= kMaxClipActionRecords) {
      in.MarkOverrun();  // no end mark within the limit: the tag stays as its bytes
      return;
    }
    ClipEventFlags events;
    ReadClipEventFlags(in, events, version);
    // An overrun while reading the flags also ends the list; the end mark is consumed but not
    // stored.
    if (in.Overrun() || events.IsEnd()) break;
    ClipActionRecord record;
    record.m_Events = events;
    record.m_nActionRecordSize = in.ReadU32();
    // A declared size larger than the bytes left cannot be honoured, so the stream is marked
    // overrun.
    if (in.Overrun() || record.m_nActionRecordSize > in.Remaining()) {
      in.MarkOverrun();
      return;
    }
    // end is the byte just past this record's body, counted from after the size field; for
    // example, position 40 and size 12 give 52.
    const size_t end = in.BytePosition() + record.m_nActionRecordSize;
    {
      // The limit exists only for this block, so it is gone before the overrun check and the
      // repositioning below.
      CReadLimit limit(in, end);
      if (events.m_bKeyPress) {
        // A key code byte is present only when the body is non-empty; a keyPress record of size
        // zero has none.
        record.m_bHasKeyCode = record.m_nActionRecordSize != 0;
        if (record.m_bHasKeyCode) record.m_nKeyCode = in.ReadU8();
      }
      ReadActionList(in, record.m_Actions);
      // Bytes the action list left before end are kept as padding, so writing reproduces the
      // record's size.
      if (in.BytePosition() < end) in.ReadBytes(record.m_vecPadding, end - in.BytePosition());
    }
    if (in.Overrun()) return;
    // Jumps to end whatever the action list consumed, so the next flag set is read from the right
    // place.
    in.SetBytePosition(end);
    actions.m_vecRecords.push_back(std::move(record));
  }
}

void WriteClipActions(CBitstream& out, const ClipActions& actions, uint8_t version) {
  out.PutWord(actions.m_nReserved);
  WriteClipEventFlags(out, actions.m_AllEvents, version);
  for (const ClipActionRecord& record : actions.m_vecRecords) {
    WriteClipEventFlags(out, record.m_Events, version);
    // The size field is written as zero and patched once the body's length is known.
    const size_t sizeAt = out.BytePosition();
    out.PutDWord(0);
    // The key code is written only where the flags written above keep keyPress; version 5 and
    // below drop that flag, so a byte written here would not be read back.
    if (version > 5 && record.m_Events.m_bKeyPress && record.m_bHasKeyCode) out.PutByte(record.m_nKeyCode);
    WriteActionList(out, record.m_Actions);
    out.WriteBytes(record.m_vecPadding);
    // Saving the bit position lets writing resume exactly after the body once the size is patched.
    const uint64_t end = out.BitPosition();
    // The size counts the body only, not the four size bytes; for example, a key code, 10 action
    // bytes and no padding give 11.
    const size_t size = out.BytePosition() - sizeAt - 4;
    out.SetBytePosition(sizeAt);
    out.SetDWord(static_cast<uint32_t>(size));
    out.SetBitPosition(end);
  }
  // The end mark is an all-clear flag set as wide as this version's flags: four bytes, or two.
  if (version > 5) {
    out.PutDWord(0);
  } else {
    out.PutWord(0);
  }
}

void DumpClipActions(CRecordDump& dump, const ClipActions& actions) {
  dump.Begin("clipActions");
  if (actions.m_nReserved) dump.Field("reserved", int64_t{actions.m_nReserved});
  DumpEvents(dump, "allEvents", actions.m_AllEvents);
  for (const ClipActionRecord& record : actions.m_vecRecords) {
    dump.Begin("clipAction");
    DumpEvents(dump, "events", record.m_Events);
    if (record.m_Events.m_bKeyPress && record.m_bHasKeyCode) dump.Field("keyCode", int64_t{record.m_nKeyCode});
    DumpActionList(dump, "actions", record.m_Actions);
    if (!record.m_vecPadding.empty()) dump.Bytes("padding", record.m_vecPadding);
    dump.End();
  }
  dump.End();
}

// --- placing and removing -----------------------------------------------------------------------------------

uint8_t PlaceObject2Tag::FlagByte() const {
  // Packs the has-flags into the one flag byte that SetFlags unpacks; any non-zero field sets its
  // bit.
  uint8_t flags = 0;
  if (m_nHasClipActions) flags |= kHasClipActions;
  if (m_nHasClipDepth) flags |= kHasClipDepth;
  if (m_nHasName) flags |= kHasName;
  if (m_nHasRatio) flags |= kHasRatio;
  if (m_nHasColorTransform) flags |= kHasColorTransform;
  if (m_nHasMatrix) flags |= kHasMatrix;
  if (m_nHasCharacter) flags |= kHasCharacter;
  if (m_nMove) flags |= kMove;
  return flags;
}

// The second flag byte of PlaceObject3; ReadPlaceObject3Layout unpacks it inline.
uint8_t PlaceObject3Tag::FlagByte2() const {
  uint8_t flags = 0;
  if (m_nReserved) flags |= kReserved;
  if (m_nOpaqueBackground) flags |= kOpaqueBackground;
  if (m_nHasVisible) flags |= kHasVisible;
  if (m_nHasImage) flags |= kHasImage;
  if (m_nHasClassName) flags |= kHasClassName;
  if (m_nHasCacheAsBitmap) flags |= kHasCacheAsBitmap;
  if (m_nHasBlendMode) flags |= kHasBlendMode;
  if (m_nHasFilterList) flags |= kHasFilterList;
  return flags;
}

namespace {

// The version is the fourth byte of the document's file header.
uint8_t Version(const CInputScript& doc) { return doc.m_FileHeader[3]; }

std::unique_ptr<TagRecord> ReadPlaceObject(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<PlaceObjectTag>();
  tag->m_nCharacterID = in.ReadU16();
  tag->m_nDepth = in.ReadU16();
  ReadMatrix(in, tag->m_Matrix);
  // The colour transform is optional and is detected only by bytes remaining after the matrix; the
  // writer emits it only when the record holds one, so a tag that was read writes back with the
  // same layout.
  if (in.Remaining() > 0) {
    CxformRecord cxform;
    ReadCxform(in, cxform, false);
    tag->m_ColorTransform = cxform;
  }
  return tag;
}

void WritePlaceObject(CInputScript&, const PlaceObjectTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  out.PutWord(tag.m_nDepth);
  WriteMatrix(out, tag.m_Matrix);
  if (tag.m_ColorTransform) WriteCxform(out, *tag.m_ColorTransform, false);
}

void DumpPlaceObject(const PlaceObjectTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  dump.Field("depth", int64_t{tag.m_nDepth});
  DumpMatrix(dump, "matrix", tag.m_Matrix);
  if (tag.m_ColorTransform) DumpCxform(dump, "colorTransform", *tag.m_ColorTransform, false);
}

std::unique_ptr<TagRecord> ReadRemoveObject(CInputScript&, CBitstream& in, const TagHeader& header) {
  auto tag = std::make_unique<RemoveObjectTag>();
  // RemoveObject carries a character id before the depth; RemoveObject2, which shares this reader,
  // has only the depth.
  if (header.m_nTagCode == TagRemoveObject) tag->m_nCharacterID = in.ReadU16();
  tag->m_nDepth = in.ReadU16();
  return tag;
}

void WriteRemoveObject(CInputScript&, const RemoveObjectTag& tag, CBitstream& out) {
  if (tag.Code() == TagRemoveObject) out.PutWord(tag.m_nCharacterID);
  out.PutWord(tag.m_nDepth);
}

void DumpRemoveObject(const RemoveObjectTag& tag, CRecordDump& dump) {
  if (tag.Code() == TagRemoveObject) dump.Field("id", int64_t{tag.m_nCharacterID});
  dump.Field("depth", int64_t{tag.m_nDepth});
}

// The fields PlaceObject2 and PlaceObject3 share, after the depth (and PlaceObject3's class name).
void ReadPlaceFields(CBitstream& in, PlaceObject2Tag& tag) {
  // Each field is present only when its flag is set, in this fixed order that WritePlaceFields and
  // DumpPlaceFields also follow.
  if (tag.m_nHasCharacter) tag.m_nCharacterID = in.ReadU16();
  if (tag.m_nHasMatrix) ReadMatrix(in, tag.m_Matrix);
  if (tag.m_nHasColorTransform) ReadCxform(in, tag.m_ColorTransform, true);
  if (tag.m_nHasRatio) tag.m_nRatio = in.ReadU16();
  if (tag.m_nHasName) tag.m_strName = in.ReadString();
  if (tag.m_nHasClipDepth) tag.m_nClipDepth = in.ReadU16();
}

void WritePlaceFields(CBitstream& out, const PlaceObject2Tag& tag) {
  if (tag.m_nHasCharacter) out.PutWord(tag.m_nCharacterID);
  if (tag.m_nHasMatrix) WriteMatrix(out, tag.m_Matrix);
  if (tag.m_nHasColorTransform) WriteCxform(out, tag.m_ColorTransform, true);
  if (tag.m_nHasRatio) out.PutWord(tag.m_nRatio);
  if (tag.m_nHasName) out.WriteString(tag.m_strName);
  if (tag.m_nHasClipDepth) out.PutWord(tag.m_nClipDepth);
}

void SetFlags(PlaceObject2Tag& tag, uint8_t flags) {
  using T = PlaceObject2Tag;
  // Unpacks the flag byte that FlagByte packs; PlaceObject3 reuses it for its first flag byte.
  tag.m_nHasClipActions = flags & T::kHasClipActions;
  tag.m_nHasClipDepth = flags & T::kHasClipDepth;
  tag.m_nHasName = flags & T::kHasName;
  tag.m_nHasRatio = flags & T::kHasRatio;
  tag.m_nHasColorTransform = flags & T::kHasColorTransform;
  tag.m_nHasMatrix = flags & T::kHasMatrix;
  tag.m_nHasCharacter = flags & T::kHasCharacter;
  tag.m_nMove = flags & T::kMove;
}

std::unique_ptr<TagRecord> ReadPlaceObject2(CInputScript& doc, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<PlaceObject2Tag>();
  // The flags come first because they decide which of the fields after the depth are present.
  SetFlags(*tag, in.ReadU8());
  tag->m_nDepth = in.ReadU16();
  ReadPlaceFields(in, *tag);
  // Clip actions come last and are read with the document version, which sets their flag width.
  if (tag->m_nHasClipActions) ReadClipActions(in, tag->m_ClipActions, Version(doc));
  return tag;
}

void WritePlaceObject2(CInputScript& doc, const PlaceObject2Tag& tag, CBitstream& out) {
  out.PutByte(tag.FlagByte());
  out.PutWord(tag.m_nDepth);
  WritePlaceFields(out, tag);
  if (tag.m_nHasClipActions) WriteClipActions(out, tag.m_ClipActions, Version(doc));
}

void DumpPlaceFields(const PlaceObject2Tag& tag, CRecordDump& dump) {
  dump.Field("depth", int64_t{tag.m_nDepth});
  if (tag.m_nHasCharacter) dump.Field("id", int64_t{tag.m_nCharacterID});
  if (tag.m_nHasMatrix) DumpMatrix(dump, "matrix", tag.m_Matrix);
  if (tag.m_nHasColorTransform) DumpCxform(dump, "colorTransform", tag.m_ColorTransform, true);
  if (tag.m_nHasRatio) dump.Field("ratio", int64_t{tag.m_nRatio});
  if (tag.m_nHasName) dump.Field("name", tag.m_strName);
  if (tag.m_nHasClipDepth) dump.Field("clipDepth", int64_t{tag.m_nClipDepth});
}

void DumpPlaceObject2(const PlaceObject2Tag& tag, CRecordDump& dump) {
  // The flag byte is rebuilt from the fields by FlagByte.
  dump.Field("flags", int64_t{tag.FlagByte()});
  DumpPlaceFields(tag, dump);
  if (tag.m_nHasClipActions) DumpClipActions(dump, tag.m_ClipActions);
}

std::unique_ptr<PlaceObject3Tag> ReadPlaceObject3Layout(CInputScript& doc, CBitstream& in, bool imageClassName) {
  using T = PlaceObject3Tag;
  auto tag = std::make_unique<PlaceObject3Tag>();
  // Records which layout this pass uses; it is set before the flags and kept on the record for
  // writing and dumping.
  tag->m_bImageWithoutClassName = imageClassName ? 0 : 1;
  SetFlags(*tag, in.ReadU8());
  const uint8_t flags2 = in.ReadU8();
  tag->m_nReserved = flags2 & T::kReserved;
  tag->m_nOpaqueBackground = flags2 & T::kOpaqueBackground;
  tag->m_nHasVisible = flags2 & T::kHasVisible;
  tag->m_nHasImage = flags2 & T::kHasImage;
  tag->m_nHasClassName = flags2 & T::kHasClassName;
  tag->m_nHasCacheAsBitmap = flags2 & T::kHasCacheAsBitmap;
  tag->m_nHasBlendMode = flags2 & T::kHasBlendMode;
  tag->m_nHasFilterList = flags2 & T::kHasFilterList;
  tag->m_nDepth = in.ReadU16();
  // A class name, when its field is present, comes right after the depth and before the shared
  // fields.
  if (tag->HasClassNameField()) tag->m_strClassName = in.ReadString();
  ReadPlaceFields(in, *tag);
  // The PlaceObject3 extras follow the shared fields in this order: filters, blend mode, bitmap
  // cache, visibility, background colour, then clip actions.
  if (tag->m_nHasFilterList) ReadFilterList(in, tag->m_vecFilters);
  if (tag->m_nHasBlendMode) tag->m_nBlendMode = in.ReadU8();
  if (tag->m_nHasCacheAsBitmap) tag->m_nBitmapCache = in.ReadU8();
  if (tag->m_nHasVisible) tag->m_nVisible = in.ReadU8();
  if (tag->m_nOpaqueBackground) ReadRgba(in, tag->m_BackgroundColor);
  if (tag->m_nHasClipActions) ReadClipActions(in, tag->m_ClipActions, Version(doc));
  return tag;
}

std::unique_ptr<TagRecord> ReadPlaceObject3(CInputScript& doc, CBitstream& in, const TagHeader&) {
  // start lets the tag be parsed again from its first bit.
  const uint64_t start = in.BitPosition();
  auto tag = ReadPlaceObject3Layout(doc, in, true);
  // If the first layout overruns and the flags say image and character without a class name, the
  // tag is read again from the start with the other layout; otherwise the first result is
  // returned, overrun or not.
  if (in.Overrun() && tag->m_nHasImage && tag->m_nHasCharacter && !tag->m_nHasClassName) {
    // The overrun is cleared first, or the retry would be seen as failing too.
    in.ClearOverrun();
    in.SetBitPosition(start);
    tag = ReadPlaceObject3Layout(doc, in, false);
  }
  return tag;
}

void WritePlaceObject3(CInputScript& doc, const PlaceObject3Tag& tag, CBitstream& out) {
  out.PutByte(tag.FlagByte());
  out.PutByte(tag.FlagByte2());
  out.PutWord(tag.m_nDepth);
  // The same HasClassNameField test as in the reader keeps the written layout equal to the one
  // that was read.
  if (tag.HasClassNameField()) out.WriteString(tag.m_strClassName);
  WritePlaceFields(out, tag);
  if (tag.m_nHasFilterList) WriteFilterList(out, tag.m_vecFilters);
  if (tag.m_nHasBlendMode) out.PutByte(tag.m_nBlendMode);
  if (tag.m_nHasCacheAsBitmap) out.PutByte(tag.m_nBitmapCache);
  if (tag.m_nHasVisible) out.PutByte(tag.m_nVisible);
  if (tag.m_nOpaqueBackground) WriteRgba(out, tag.m_BackgroundColor);
  if (tag.m_nHasClipActions) WriteClipActions(out, tag.m_ClipActions, Version(doc));
}

void DumpPlaceObject3(const PlaceObject3Tag& tag, CRecordDump& dump) {
  dump.Field("flags", int64_t{tag.FlagByte()});
  dump.Field("flags2", int64_t{tag.FlagByte2()});
  // Shown only when the second layout was used.
  if (tag.m_bImageWithoutClassName) dump.Field("imageWithoutClassName", int64_t{1});
  if (tag.HasClassNameField()) dump.Field("className", tag.m_strClassName);
  DumpPlaceFields(tag, dump);
  if (tag.m_nHasFilterList) DumpFilterList(dump, tag.m_vecFilters);
  if (tag.m_nHasBlendMode) dump.Field("blendMode", int64_t{tag.m_nBlendMode});
  if (tag.m_nHasCacheAsBitmap) dump.Field("bitmapCache", int64_t{tag.m_nBitmapCache});
  if (tag.m_nHasVisible) dump.Field("visible", int64_t{tag.m_nVisible});
  if (tag.m_nOpaqueBackground) DumpRgba(dump, "backgroundColor", tag.m_BackgroundColor, true);
  if (tag.m_nHasClipActions) DumpClipActions(dump, tag.m_ClipActions);
}

}  // namespace

void LogPlacement(CInputScript& doc, const TagRecord& record) {
  if (!doc.m_pParseLog) return;
  // Only RemoveObject, with its id, is logged; RemoveObject2 shares the record type but fails the
  // code check.
  if (const auto* remove = dynamic_cast<const RemoveObjectTag*>(&record); remove && record.Code() == TagRemoveObject) {
    std::fprintf(doc.m_pParseLog, "&   Dph=%-2d ChID=%-2d\n", remove->m_nDepth, remove->m_nCharacterID);
    return;
  }
  const auto* place = dynamic_cast<const PlaceObject2Tag*>(&record);
  // The code check keeps records derived from this type, such as PlaceObject3, out of the log.
  if (!place || record.Code() != TagPlaceObject2) return;
  std::fprintf(doc.m_pParseLog,
               "$ ?CpDp=%-2d ?Nm=%-2d ?Rt=%-2d ?Ch=%-2d ?Mv=%-2d Dph=%-2d ChID=%-2d Rt=%-6d Nm=%-8s CpDp=%-2d "
               "?clTsFM=%-2d \n",
               place->m_nHasClipDepth, place->m_nHasName, place->m_nHasRatio, place->m_nHasCharacter, place->m_nMove,
               place->m_nDepth, place->m_nCharacterID, place->m_nRatio, place->m_strName.c_str(), place->m_nClipDepth,
               place->m_nHasColorTransform);
  const MatrixRecord& m = place->m_Matrix;
  // Translations are printed divided by 20.0, and the fixed-point scale and skew values are
  // printed as floats.
  std::fprintf(doc.m_pParseLog,
               "HasMatrix=%d,TrnX=%-1f TrnY=%-1f ?Sc=%-2d ScX=%-6f ScY=%-6f ?Rat=%-2d Rat0=%-6f Rat1=%-6f\n",
               place->m_nHasMatrix, m.m_nTranslateX / 20.0, m.m_nTranslateY / 20.0, m.m_bHasScale,
               static_cast<double>(FixedToFloat(m.m_nScaleX)), static_cast<double>(FixedToFloat(m.m_nScaleY)),
               m.m_bHasRotate, static_cast<double>(FixedToFloat(m.m_nRotateSkew0)),
               static_cast<double>(FixedToFloat(m.m_nRotateSkew1)));
}

void RegisterDisplayListCodecs(CTagCodecTable& table) {
  table[TagPlaceObject] = TypedCodec<WritePlaceObject, DumpPlaceObject>(ReadPlaceObject);
  table[TagRemoveObject] = TypedCodec<WriteRemoveObject, DumpRemoveObject>(ReadRemoveObject);
  // RemoveObject2 uses the same codec; its functions branch on the tag code.
  table[TagRemoveObject2] = TypedCodec<WriteRemoveObject, DumpRemoveObject>(ReadRemoveObject);
  table[TagPlaceObject2] = TypedCodec<WritePlaceObject2, DumpPlaceObject2>(ReadPlaceObject2);
  table[TagPlaceObject3] = TypedCodec<WritePlaceObject3, DumpPlaceObject3>(ReadPlaceObject3);
}

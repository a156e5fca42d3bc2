/*
 * Reads what the catalogue needs of a tag, either from the parsed record or from the tag's bytes
 * in the document's file copy. Each reader first tries dynamic_cast on the record types that
 * already hold the fields. Failing that, OpenTagBody gives a CBitstream over the tag body, and the
 * reader walks the fields in the tag's layout. Finish then turns any read past the body into
 * false. Readers fill their out-parameters as they go, so on a false return some may already hold
 * values.
 */
#include "engine/document/catalogue_facts.h"

#include <algorithm>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/items/display_entry.h"
#include "engine/document/records/actions.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/filters.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/media.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"

namespace {

// Enough of an image or sound body for the fields before its data.
constexpr size_t kHeadBytes = 16;

// True when the stream reports no overrun; this is how each raw reader turns a body too short for
// its fields into false.
bool Finish(const CBitstream& in) { return !in.Overrun(); }

}  // namespace

// The body starts header-size bytes after the record's data offset, and the sums are done in 64
// bits so they cannot wrap past the size check. For example, data offset 100, a 6-byte header and
// a 40-byte body give start 106 and end 146. The file copy must then hold at least 146 bytes, and
// with maxBytes 16 the stream covers bytes 106 to 121 only.
bool OpenTagBody(const CInputScript& doc, const TagRecord& record, CBitstream& body, size_t maxBytes) {
  const TagHeader& header = record.m_Header;
  if (header.m_nHeaderSize == 0) return false;  // made in memory: not in the file copy
  const uint64_t start = uint64_t{record.DataOffset()} + header.m_nHeaderSize;
  const uint64_t end = start + header.m_nBodyLength;
  if (end > doc.m_vecFileCopy.size()) return false;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(end - start, maxBytes));
  body.Create(length, doc.m_vecFileCopy.data() + start);
  // Position and limit are set here so every reader starts at the first body byte and stops at the
  // capped length.
  body.SetBytePosition(0);
  body.SetReadLimit(length);
  return true;
}

// Shape, morph and text records already hold their bounds; for other records the raw RECT follows
// the 16-bit character id.
bool ReadCharacterRect(const CInputScript& doc, const TagRecord& record, RectRecord& rect) {
  if (const auto* shape = dynamic_cast<const DefineShapeTag*>(&record)) return rect = shape->m_Bounds, true;
  if (const auto* shape = dynamic_cast<const DefineShape4Tag*>(&record)) return rect = shape->m_ShapeBounds, true;
  if (const auto* morph = dynamic_cast<const DefineMorphShapeTag*>(&record)) return rect = morph->m_StartBounds, true;
  if (const auto* text = dynamic_cast<const DefineTextTag*>(&record)) return rect = text->m_Bounds, true;
  if (const auto* text = dynamic_cast<const DefineEditTextTag*>(&record)) return rect = text->m_Bounds, true;
  CBitstream in;
  // 64 bytes hold the id plus the largest RECT (5 + 4 × 31 bits, 17 bytes).
  if (!OpenTagBody(doc, record, in, 64)) return false;
  in.ReadU16();
  ReadRect(in, rect);
  return Finish(in);
}

// The end bounds follow the start bounds in the body, so the start RECT is read into a local and
// dropped.
bool ReadMorphEndRect(const CInputScript& doc, const TagRecord& record, RectRecord& rect) {
  if (const auto* morph = dynamic_cast<const DefineMorphShapeTag*>(&record)) return rect = morph->m_EndBounds, true;
  CBitstream in;
  if (!OpenTagBody(doc, record, in, 64)) return false;
  in.ReadU16();
  RectRecord start;
  ReadRect(in, start);
  ReadRect(in, rect);
  return Finish(in);
}

// Raw bodies put one field between the id and the width: a 16-bit frame count for video, an 8-bit
// format for bitmaps. The tag code picks which one to skip.
bool ReadPixelSize(const CInputScript& doc, const TagRecord& record, uint16_t& width, uint16_t& height) {
  if (const auto* bitmap = dynamic_cast<const DefineBitsLosslessTag*>(&record)) {
    width = bitmap->m_nWidth;
    height = bitmap->m_nHeight;
    return true;
  }
  if (const auto* video = dynamic_cast<const DefineVideoStreamTag*>(&record)) {
    width = video->m_nWidth;
    height = video->m_nHeight;
    return true;
  }
  CBitstream in;
  if (!OpenTagBody(doc, record, in, kHeadBytes)) return false;
  in.ReadU16();
  if (record.Code() == TagDefineVideoStream) {
    in.ReadU16();  // frame count
  } else {
    in.ReadU8();  // bitmap format
  }
  width = in.ReadU16();
  height = in.ReadU16();
  return Finish(in);
}

namespace {

// The format is in the top four bits, the rate in bits 3–2, the size in bit 1 and the type in bit
// 0. For example, 0x3E gives format 3, rate 3, size 1, type 0.
void SplitSoundFlags(uint8_t flags, SoundFacts& facts) {
  facts.m_nFormat = flags >> 4;
  facts.m_nSampleRate = (flags >> 2) & 3;
  facts.m_nSampleSize = (flags >> 1) & 1;
  facts.m_nSampleType = flags & 1;
}

}  // namespace

// A raw body is read as the 16-bit id, the flag byte and a 32-bit sample count: 7 bytes, well
// inside kHeadBytes.
bool ReadSoundFacts(const CInputScript& doc, const TagRecord& record, SoundFacts& facts) {
  if (const auto* sound = dynamic_cast<const DefineSoundTag*>(&record)) {
    facts.m_nFormat = sound->m_nFormat;
    facts.m_nSampleRate = sound->m_nRate;
    facts.m_nSampleSize = sound->m_nSize;
    facts.m_nSampleType = sound->m_nType;
    facts.m_nSampleCount = sound->m_nSampleCount;
    return true;
  }
  CBitstream in;
  if (!OpenTagBody(doc, record, in, kHeadBytes)) return false;
  in.ReadU16();
  SplitSoundFlags(in.ReadU8(), facts);
  facts.m_nSampleCount = in.ReadU32();
  return Finish(in);
}

// This reader takes a file offset rather than a record and parses the tag header itself. dataSize
// is set as soon as the header reads, even when the function then returns false. For a 2-byte
// header and a 4-byte body it is 6.
bool ReadStreamHeadFacts(const CInputScript& doc, uint32_t dataOffset, SoundFacts& facts, uint32_t& dataSize) {
  const ByteBuffer& file = doc.m_vecFileCopy;
  if (dataOffset > file.size()) return false;
  CBitstream in;
  in.View(file.data() + dataOffset, file.size() - dataOffset);
  TagHeader header;
  const size_t headerSize = ReadTagHeader(in, header);
  if (headerSize == 0) return false;
  dataSize = header.m_nBodyLength + static_cast<uint32_t>(headerSize);
  // The header may announce bytes the view lacks, and the view may run past a shorter body, so
  // both are checked. The four reads below then stay in range, which is why no Finish follows.
  if (header.m_nBodyLength < 4 || in.Remaining() < 4) return false;
  in.ReadU8();  // the playback format
  SplitSoundFlags(in.ReadU8(), facts);
  facts.m_nSampleCount = in.ReadU16();
  return true;
}

// For a parsed record the flag byte is rebuilt from its booleans with FontFacts' bit values, and
// on both paths the name is cut at its first NUL.
bool ReadFontFacts(const CInputScript& doc, const TagRecord& record, FontFacts& facts) {
  if (const auto* font = dynamic_cast<const DefineFont2Tag*>(&record)) {
    facts.m_nFontID = font->m_nCharacterID;
    facts.m_nFlags = static_cast<uint8_t>((font->m_bANSI ? 0x10 : 0) | (font->m_bShiftJIS ? 0x40 : 0) |
                                          (font->m_bItalic ? 0x02 : 0) | (font->m_bBold ? 0x01 : 0));
    facts.m_nLanguageCode = font->m_nLanguageCode;
    facts.m_strName = font->m_strName.substr(0, font->m_strName.find('\0'));
    facts.m_nGlyphCount = static_cast<uint16_t>(font->GlyphCount());
    return true;
  }
  CBitstream in;
  // 4 + 256 + 2 = 262 bytes: the id, flag, language and length bytes (5), a name of at most 255
  // bytes, and the 2-byte glyph count.
  if (!OpenTagBody(doc, record, in, 4 + 256 + 2)) return false;
  facts.m_nFontID = in.ReadU16();
  facts.m_nFlags = in.ReadU8();
  facts.m_nLanguageCode = in.ReadU8();
  const uint8_t nameLength = in.ReadU8();
  std::string name = in.ReadString(nameLength);
  if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  facts.m_strName = std::move(name);
  // The count is read only when two bytes remain, so a body ending after the name still succeeds
  // and m_nGlyphCount keeps the caller's value.
  if (in.Remaining() >= 2) facts.m_nGlyphCount = in.ReadU16();
  return Finish(in);
}

bool ReadEditTextFacts(const CInputScript& doc, const TagRecord& record, EditTextFacts& facts) {
  if (const auto* text = dynamic_cast<const DefineEditTextTag*>(&record)) {
    facts.m_Bounds = text->m_Bounds;
    facts.m_bHasFont = text->m_bHasFont;
    facts.m_nFontID = text->m_nFontID;
    facts.m_bHasTextColor = text->m_bHasTextColor;
    facts.m_TextColor = text->m_TextColor;
    facts.m_bHasText = text->m_bHasText;
    facts.m_strInitialText = text->m_strInitialText;
    return true;
  }
  CBitstream in;
  // The body is left uncapped because the variable name and initial text have no fixed length.
  if (!OpenTagBody(doc, record, in)) return false;
  in.ReadU16();
  ReadRect(in, facts.m_Bounds);
  const uint8_t flags1 = in.ReadU8();
  const uint8_t flags2 = in.ReadU8();
  facts.m_bHasText = (flags1 & 0x80) != 0;
  facts.m_bHasTextColor = (flags1 & 0x04) != 0;
  const bool hasMaxLength = (flags1 & 0x02) != 0;
  facts.m_bHasFont = (flags1 & 0x01) != 0;
  const bool hasFontClass = (flags2 & 0x80) != 0;
  const bool hasLayout = (flags2 & 0x20) != 0;
  // The optional fields must be passed in the tag's order, each only when its flag announced it:
  // font id, font class, height, colour, max length, layout, variable name, text.
  if (facts.m_bHasFont) facts.m_nFontID = in.ReadU16();
  if (hasFontClass) in.ReadString();
  if (facts.m_bHasFont || hasFontClass) in.ReadU16();  // font height
  if (facts.m_bHasTextColor) ReadRgba(in, facts.m_TextColor);
  if (hasMaxLength) in.ReadU16();
  // The layout block is nine bytes: an alignment byte and four 16-bit values.
  if (hasLayout) in.AlignAndSeek(9);
  in.ReadString();  // variable name
  if (facts.m_bHasText) facts.m_strInitialText = in.ReadString();
  return Finish(in);
}

// facts is reset first so fields a tag does not carry read as defaults. Parsed PlaceObject and
// RemoveObject records get the same flags the raw path gives them.
bool ReadPlacementFacts(const CInputScript& doc, const TagRecord& record, PlacementFacts& facts) {
  facts = PlacementFacts{};
  facts.m_nCode = record.Code();
  if (const auto* place = dynamic_cast<const PlaceObjectTag*>(&record)) {
    facts.m_nFlags = DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix;
    facts.m_nCharacterID = place->m_nCharacterID;
    facts.m_nDepth = place->m_nDepth;
    facts.m_Matrix = place->m_Matrix;
    if (place->m_ColorTransform) {
      facts.m_nFlags |= DisplayEntry::kHasColorTransform;
      facts.m_ColorTransform = *place->m_ColorTransform;
    }
    return true;
  }
  if (const auto* remove = dynamic_cast<const RemoveObjectTag*>(&record)) {
    // One record class serves both removal tags; only RemoveObject names a character, while
    // RemoveObject2 gives just a depth.
    if (record.Code() == TagRemoveObject) {
      facts.m_nFlags = DisplayEntry::kHasCharacter;
      facts.m_nCharacterID = remove->m_nCharacterID;
    }
    facts.m_nDepth = remove->m_nDepth;
    return true;
  }
  if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(&record)) {
    facts.m_nFlags = place->FlagByte();
    facts.m_nDepth = place->m_nDepth;
    facts.m_nCharacterID = place->m_nCharacterID;
    facts.m_Matrix = place->m_Matrix;
    facts.m_ColorTransform = place->m_ColorTransform;
    facts.m_nRatio = place->m_nRatio;
    facts.m_strName = place->m_strName;
    facts.m_nClipDepth = place->m_nClipDepth;
    return true;
  }
  CBitstream in;
  if (!OpenTagBody(doc, record, in)) return false;
  switch (record.Code()) {
    case TagPlaceObject:
      facts.m_nFlags = DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix;
      facts.m_nCharacterID = in.ReadU16();
      facts.m_nDepth = in.ReadU16();
      ReadMatrix(in, facts.m_Matrix);
      // A PlaceObject carries a colour transform only as trailing bytes after its matrix, so any
      // byte left is taken as one.
      if (in.Remaining() > 0) {
        facts.m_nFlags |= DisplayEntry::kHasColorTransform;
        ReadCxform(in, facts.m_ColorTransform, false);
      }
      return Finish(in);
    case TagRemoveObject:
      facts.m_nFlags = DisplayEntry::kHasCharacter;
      facts.m_nCharacterID = in.ReadU16();
      facts.m_nDepth = in.ReadU16();
      return Finish(in);
    case TagRemoveObject2:
      facts.m_nDepth = in.ReadU16();
      return Finish(in);
    case TagPlaceObject2:
    case TagPlaceObject3: {
      // Fields follow in flag order, and PlaceObject3's second flag byte matters here only for the
      // class name. Anything after the clip depth is left unread, since Finish checks only that
      // reads stayed inside the body.
      facts.m_nFlags = in.ReadU8();
      uint8_t flags2 = 0;
      if (record.Code() == TagPlaceObject3) flags2 = in.ReadU8();
      facts.m_nDepth = in.ReadU16();
      const bool hasCharacter = facts.m_nFlags & DisplayEntry::kHasCharacter;
      // Movies set HasImage on placements of bitmaps without a class name: only HasClassName announces one.
      if (flags2 & 0x08) in.ReadString();
      if (hasCharacter) facts.m_nCharacterID = in.ReadU16();
      if (facts.m_nFlags & DisplayEntry::kHasMatrix) ReadMatrix(in, facts.m_Matrix);
      if (facts.m_nFlags & DisplayEntry::kHasColorTransform) ReadCxform(in, facts.m_ColorTransform, true);
      if (facts.m_nFlags & DisplayEntry::kHasRatio) facts.m_nRatio = in.ReadU16();
      if (facts.m_nFlags & DisplayEntry::kHasName) facts.m_strName = in.ReadString();
      if (facts.m_nFlags & DisplayEntry::kHasClipDepth) facts.m_nClipDepth = in.ReadU16();
      return Finish(in);
    }
    default:
      return false;
  }
}

// Both outputs are cleared first, so a later false return leaves only the records read before the
// failure.
bool ReadButtonFacts(const CInputScript& doc, const TagRecord& record, std::vector<ButtonRecordFacts>& records,
                     bool& hasActions) {
  records.clear();
  hasActions = false;
  auto copy = [&records](const std::vector<ButtonRecord>& from) {
    for (const ButtonRecord& r : from) {
      ButtonRecordFacts button;
      button.m_nStates = static_cast<uint8_t>((r.m_bStateUp ? 0x01 : 0) | (r.m_bStateOver ? 0x02 : 0) |
                                              (r.m_bStateDown ? 0x04 : 0) | (r.m_bStateHitTest ? 0x08 : 0));
      button.m_nCharacterID = r.m_nCharacterID;
      button.m_Matrix = r.m_Matrix;
      records.push_back(button);
    }
  };
  if (const auto* button = dynamic_cast<const DefineButtonTag*>(&record)) {
    copy(button->m_vecRecords);
    hasActions = !button->m_Actions.m_vecActions.empty();
    return true;
  }
  if (const auto* button = dynamic_cast<const DefineButton2Tag*>(&record)) {
    copy(button->m_vecRecords);
    hasActions = !button->m_vecConditions.empty();
    return true;
  }
  CBitstream in;
  if (!OpenTagBody(doc, record, in)) return false;
  // DefineButton2 adds a flag byte and a 16-bit action offset after the id. Each of its records
  // also adds a colour transform, plus filters (0x10) and a blend mode (0x20) when flagged.
  const bool second = record.Code() == TagDefineButton2;
  in.ReadU16();
  uint16_t actionOffset = 0;
  if (second) {
    in.ReadU8();  // track-as-menu flags
    actionOffset = in.ReadU16();
  }
  // Button records end at a zero flag byte; each takes at least six bytes, so the walk ends with the body.
  while (in.Remaining() > 0) {
    const uint8_t flags = in.ReadU8();
    if (flags == 0) break;
    ButtonRecordFacts button;
    button.m_nStates = flags & 0x0F;
    button.m_nCharacterID = in.ReadU16();
    in.ReadU16();  // depth
    ReadMatrix(in, button.m_Matrix);
    if (second) {
      CxformRecord cxform;
      ReadCxform(in, cxform, true);
      if (flags & 0x10) {
        FilterList filters;
        ReadFilterList(in, filters);
      }
      if (flags & 0x20) in.ReadU8();  // blend mode
    }
    // Checked per record, so a record cut off by the body's end is never pushed.
    if (in.Overrun()) return false;
    records.push_back(button);
  }
  if (second) {
    hasActions = actionOffset != 0;
  } else {
    // In a DefineButton the action list follows the terminating zero byte; a non-zero byte there
    // begins an action, and a zero ends an empty list.
    hasActions = in.Remaining() > 0 && in.GetByte() != 0;
  }
  return Finish(in);
}

// DoAction and DoInitAction share one record class, so a parsed DoAction reports sprite id 0. A
// raw body yields its first 16 bits whatever the tag code.
bool ReadInitActionSprite(const CInputScript& doc, const TagRecord& record, uint16_t& spriteId) {
  if (const auto* action = dynamic_cast<const DoActionTag*>(&record)) {
    spriteId = record.Code() == TagDoInitAction ? action->m_nSpriteID : 0;
    return true;
  }
  CBitstream in;
  if (!OpenTagBody(doc, record, in, 2)) return false;
  spriteId = in.ReadU16();
  return Finish(in);
}

/*
 * Reads, writes and dumps DefineEditText tags, and registers them with the codec table. All three
 * functions follow one fixed field order: id, bounds, the 16 one-bit flags listed in kFlags,
 * optional fields each gated by a flag, the variable name, and the initial text when hasText is
 * set. kFlags drives reading and writing of the flags, and kFlagNames gives their dump names index
 * for index.
 */
#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// The 16 flags in file order.
uint8_t DefineEditTextTag::*const kFlags[16] = {
    &DefineEditTextTag::m_bHasText,      &DefineEditTextTag::m_bWordWrap,  &DefineEditTextTag::m_bMultiline,
    &DefineEditTextTag::m_bPassword,     &DefineEditTextTag::m_bReadOnly,  &DefineEditTextTag::m_bHasTextColor,
    &DefineEditTextTag::m_bHasMaxLength, &DefineEditTextTag::m_bHasFont,   &DefineEditTextTag::m_bHasFontClass,
    &DefineEditTextTag::m_bAutoSize,     &DefineEditTextTag::m_bHasLayout, &DefineEditTextTag::m_bNoSelect,
    &DefineEditTextTag::m_bBorder,       &DefineEditTextTag::m_bWasStatic, &DefineEditTextTag::m_bHTML,
    &DefineEditTextTag::m_bUseOutlines,
};
// Dump names for kFlags in the same order; the two arrays must stay aligned.
const char* const kFlagNames[16] = {"hasText",  "wordWrap",  "multiline", "password", "readOnly", "hasTextColor",
                                    "hasMaxLength", "hasFont", "hasFontClass", "autoSize", "hasLayout",
                                    "noSelect", "border", "wasStatic", "html", "useOutlines"};

std::unique_ptr<TagRecord> ReadDefineEditText(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<DefineEditTextTag>();
  tag->m_nCharacterID = in.ReadU16();
  ReadRect(in, tag->m_Bounds);
  // The 16 flag bits start on a byte boundary after the bounds.
  in.Align();
  for (auto flag : kFlags) (*tag).*flag = static_cast<uint8_t>(in.ReadUBits(1));
  if (tag->m_bHasFont) tag->m_nFontID = in.ReadU16();
  if (tag->m_bHasFontClass) tag->m_strFontClass = in.ReadString();
  // The font height is gated by hasFont like the id, but it comes after the optional font class,
  // so the two reads stay apart.
  if (tag->m_bHasFont) tag->m_nFontHeight = in.ReadU16();
  if (tag->m_bHasTextColor) ReadRgba(in, tag->m_TextColor);
  if (tag->m_bHasMaxLength) tag->m_nMaxLength = in.ReadU16();
  if (tag->m_bHasLayout) {
    tag->m_nAlign = in.ReadU8();
    tag->m_nLeftMargin = in.ReadU16();
    tag->m_nRightMargin = in.ReadU16();
    tag->m_nIndent = in.ReadU16();
    // Leading is read as an unsigned word and reinterpreted as signed; the writer casts it back,
    // so negative values survive a round trip.
    tag->m_nLeading = static_cast<int16_t>(in.ReadU16());
  }
  // The variable name is read in every case, whatever the flags say.
  tag->m_strVariableName = in.ReadString();
  if (tag->m_bHasText) tag->m_strInitialText = in.ReadString();
  return tag;
}

// The output stream grows, so a replaced text of any length is written whole.
void WriteDefineEditText(CInputScript&, const DefineEditTextTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  WriteRect(out, tag.m_Bounds);
  out.Align();
  // The flags are written in the reader's order; any non-zero field is written as 1.
  for (auto flag : kFlags) out.WriteUBits(tag.*flag ? 1 : 0, 1);
  if (tag.m_bHasFont) out.PutWord(tag.m_nFontID);
  if (tag.m_bHasFontClass) out.WriteString(tag.m_strFontClass);
  if (tag.m_bHasFont) out.PutWord(tag.m_nFontHeight);
  if (tag.m_bHasTextColor) WriteRgba(out, tag.m_TextColor);
  if (tag.m_bHasMaxLength) out.PutWord(tag.m_nMaxLength);
  if (tag.m_bHasLayout) {
    out.PutByte(tag.m_nAlign);
    out.PutWord(tag.m_nLeftMargin);
    out.PutWord(tag.m_nRightMargin);
    out.PutWord(tag.m_nIndent);
    out.PutWord(static_cast<uint16_t>(tag.m_nLeading));
  }
  out.WriteString(tag.m_strVariableName);
  if (tag.m_bHasText) out.WriteString(tag.m_strInitialText);
}

void DumpDefineEditText(const DefineEditTextTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  DumpRect(dump, "bounds", tag.m_Bounds);
  // Every flag is dumped, set or not, unlike the optional fields below.
  for (size_t i = 0; i < 16; ++i) dump.Field(kFlagNames[i], int64_t{tag.*kFlags[i]});
  if (tag.m_bHasFont) dump.Field("fontId", int64_t{tag.m_nFontID});
  if (tag.m_bHasFontClass) dump.Field("fontClass", tag.m_strFontClass);
  if (tag.m_bHasFont) dump.Field("fontHeight", int64_t{tag.m_nFontHeight});
  if (tag.m_bHasTextColor) DumpRgba(dump, "textColor", tag.m_TextColor, true);
  if (tag.m_bHasMaxLength) dump.Field("maxLength", int64_t{tag.m_nMaxLength});
  if (tag.m_bHasLayout) {
    dump.Field("align", int64_t{tag.m_nAlign});
    dump.Field("leftMargin", int64_t{tag.m_nLeftMargin});
    dump.Field("rightMargin", int64_t{tag.m_nRightMargin});
    dump.Field("indent", int64_t{tag.m_nIndent});
    dump.Field("leading", int64_t{tag.m_nLeading});
  }
  dump.Field("variableName", tag.m_strVariableName);
  if (tag.m_bHasText) dump.Field("initialText", tag.m_strInitialText);
}

}  // namespace

void RegisterEditTextCodecs(CTagCodecTable& table) {
  table[TagDefineEditText] = TypedCodec<WriteDefineEditText, DumpDefineEditText>(ReadDefineEditText);
}

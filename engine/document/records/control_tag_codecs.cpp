// Readers, writers and dumps of the control tags.
#include <algorithm>
#include <cstring>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

// Gives the text of the body up to its first NUL. A body with no NUL gives the whole body, and an
// empty body gives an empty string.
std::string ProtectTag::Password() const {
  const auto end = std::find(m_vecPassword.begin(), m_vecPassword.end(), uint8_t{0});
  return std::string(m_vecPassword.begin(), end);
}

namespace {

// --- SetBackgroundColor --------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadSetBackgroundColor(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<SetBackgroundColorTag>();
  // Only the three colour bytes are read from the body. Nothing of an alpha is taken from the
  // file.
  ReadRgb(in, tag->m_Color);
  return tag;
}

void WriteSetBackgroundColor(CInputScript&, const SetBackgroundColorTag& tag, CBitstream& out) {
  // Writes the same three colour bytes the reader took, so the body round-trips at the same
  // length.
  WriteRgb(out, tag.m_Color);
}

void DumpSetBackgroundColor(const SetBackgroundColorTag& tag, CRecordDump& dump) {
  DumpRgba(dump, "color", tag.m_Color, false);
}

// --- Protect -------------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadProtect(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<ProtectTag>();
  // Takes everything left in the body, whether or not it ends with a NUL. Any bytes after the NUL
  // are kept too, so WriteProtect puts back exactly what was read.
  in.ReadBytes(tag->m_vecPassword, in.Remaining());
  return tag;
}

void WriteProtect(CInputScript&, const ProtectTag& tag, CBitstream& out) {
  out.WriteBytes(tag.m_vecPassword);
}

void DumpProtect(const ProtectTag& tag, CRecordDump& dump) {
  // Dumps both the NUL-cut text and the raw body, so bytes after the NUL or a missing NUL still
  // show in the dump.
  dump.Field("password", tag.Password());
  dump.Bytes("body", tag.m_vecPassword);
}

// --- FrameLabel ----------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadFrameLabel(CInputScript& doc, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<FrameLabelTag>();
  tag->m_strName = in.ReadString();
  // Byte 3 of the file header is the SWF version, so the anchor byte is read only for SWF 6 and
  // later. It is also read only when a byte is left after the name; otherwise the anchor stays 0
  // and the presence flag stays 0.
  if (doc.m_FileHeader[3] > 5 && in.Remaining() > 0) {
    tag->m_nNamedAnchor = in.ReadU8();
    // Set even when the byte read is 0. Without it, a body "a\0\0" would be written back as "a\0"
    // and lose its last byte.
    tag->m_bHasAnchorByte = 1;
  }
  return tag;
}

void WriteFrameLabel(CInputScript&, const FrameLabelTag& tag, CBitstream& out) {
  out.WriteString(tag.m_strName);
  // The byte goes out when the record was read with it or when the anchor is non-zero. A non-zero
  // anchor set on a label read without the byte therefore adds a byte to the body.
  if (tag.m_nNamedAnchor != 0 || tag.m_bHasAnchorByte) out.PutByte(tag.m_nNamedAnchor);
}

void DumpFrameLabel(const FrameLabelTag& tag, CRecordDump& dump) {
  dump.Field("name", tag.m_strName);
  // m_nFrame is not part of the body; the tag loop fills it in. It shows only in dumps and is
  // never written.
  dump.Field("frame", int64_t{tag.m_nFrame});
  dump.Field("namedAnchor", int64_t{tag.m_nNamedAnchor});
}

// --- FileAttributes ------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadFileAttributes(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<FileAttributesTag>();
  tag->m_nFlags = in.ReadU32();
  // The three modelled flags are views of the whole word, which stays in m_nFlags with every other
  // bit.
  tag->m_bHasMetadata = (tag->m_nFlags & FileAttributesTag::kHasMetadata) ? 1 : 0;
  tag->m_bActionScript3 = (tag->m_nFlags & FileAttributesTag::kActionScript3) ? 1 : 0;
  tag->m_bUseNetwork = (tag->m_nFlags & FileAttributesTag::kUseNetwork) ? 1 : 0;
  return tag;
}

void WriteFileAttributes(CInputScript&, const FileAttributesTag& tag, CBitstream& out) {
  // Clears only the three modelled bits, then sets them again from the byte fields. Edits to those
  // fields therefore win, and the other bits pass through unchanged. Example: flags 0x19 with
  // m_bUseNetwork set to 0 gives 0x18.
  uint32_t flags = tag.m_nFlags & ~(FileAttributesTag::kHasMetadata | FileAttributesTag::kActionScript3 |
                                    FileAttributesTag::kUseNetwork);
  if (tag.m_bHasMetadata) flags |= FileAttributesTag::kHasMetadata;
  if (tag.m_bActionScript3) flags |= FileAttributesTag::kActionScript3;
  if (tag.m_bUseNetwork) flags |= FileAttributesTag::kUseNetwork;
  out.PutDWord(flags);
}

void DumpFileAttributes(const FileAttributesTag& tag, CRecordDump& dump) {
  dump.Field("flags", int64_t{tag.m_nFlags});
  dump.Field("hasMetadata", int64_t{tag.m_bHasMetadata});
  dump.Field("actionScript3", int64_t{tag.m_bActionScript3});
  dump.Field("useNetwork", int64_t{tag.m_bUseNetwork});
}

// --- id/name pairs -------------------------------------------------------------------------------------------
// A U16 count, then that many pairs of a U16 id and a NUL-terminated name (3 bytes at least each).
void ReadAssetPairs(CBitstream& in, std::vector<AssetPair>& pairs) {
  const uint16_t count = in.ReadU16();
  // Each pair needs at least 3 bytes (a 2-byte id and a NUL), so an impossible count is rejected
  // before the vector is resized. Example: a count of 1000 with 100 bytes left marks an overrun
  // and leaves pairs empty.
  if (size_t{count} * 3 > in.Remaining()) {
    in.MarkOverrun();
    return;
  }
  pairs.resize(count);
  for (auto& pair : pairs) {
    pair.m_nCharacterID = in.ReadU16();
    pair.m_strName = in.ReadString();
    // Stops at the first overrun. The vector keeps its full count, so the pairs after the stop
    // keep their default id 0 and empty name.
    if (in.Overrun()) return;
  }
}

void WriteAssetPairs(CBitstream& out, const std::vector<AssetPair>& pairs) {
  // Caps at 0xFFFF so the written count matches the pairs that follow. Any pairs past that are not
  // written.
  const size_t count = std::min<size_t>(pairs.size(), 0xFFFF);
  out.PutWord(static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    out.PutWord(pairs[i].m_nCharacterID);
    out.WriteString(pairs[i].m_strName);
  }
}

// Each pair becomes one group, named by the caller ("asset" or "symbol").
void DumpAssetPairs(CRecordDump& dump, const char* group, const std::vector<AssetPair>& pairs) {
  for (const auto& pair : pairs) {
    dump.Begin(group);
    dump.Field("id", int64_t{pair.m_nCharacterID});
    dump.Field("name", pair.m_strName);
    dump.End();
  }
}

std::unique_ptr<TagRecord> ReadExportAssets(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<ExportAssetsTag>();
  ReadAssetPairs(in, tag->m_vecAssets);
  return tag;
}

void WriteExportAssets(CInputScript&, const ExportAssetsTag& tag, CBitstream& out) {
  WriteAssetPairs(out, tag.m_vecAssets);
}

void DumpExportAssets(const ExportAssetsTag& tag, CRecordDump& dump) {
  DumpAssetPairs(dump, "asset", tag.m_vecAssets);
}

std::unique_ptr<TagRecord> ReadSymbolClass(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<SymbolClassTag>();
  ReadAssetPairs(in, tag->m_vecSymbols);
  return tag;
}

void WriteSymbolClass(CInputScript&, const SymbolClassTag& tag, CBitstream& out) {
  WriteAssetPairs(out, tag.m_vecSymbols);
}

void DumpSymbolClass(const SymbolClassTag& tag, CRecordDump& dump) {
  DumpAssetPairs(dump, "symbol", tag.m_vecSymbols);
}

std::unique_ptr<TagRecord> ReadImportAssets(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<ImportAssetsTag>();
  tag->m_strURL = in.ReadString();
  // The pair list is read only when the URL was read without an overrun. Otherwise the tag comes
  // back holding just the URL as read.
  if (in.Overrun()) return tag;
  ReadAssetPairs(in, tag->m_vecAssets);
  return tag;
}

void WriteImportAssets(CInputScript&, const ImportAssetsTag& tag, CBitstream& out) {
  out.WriteString(tag.m_strURL);
  WriteAssetPairs(out, tag.m_vecAssets);
}

void DumpImportAssets(const ImportAssetsTag& tag, CRecordDump& dump) {
  dump.Field("url", tag.m_strURL);
  DumpAssetPairs(dump, "asset", tag.m_vecAssets);
}

// --- DefineSceneAndFrameLabelData ----------------------------------------------------------------------------
// Counts are EncodedU32: each is bounded by what the body can hold (an entry is 2 bytes at least) before
// anything is allocated.
template <typename Entry, typename Number>
void ReadSceneEntries(CBitstream& in, std::vector<Entry>& entries, Number Entry::*number) {
  const uint32_t count = in.ReadEncodedU32();
  // An entry is at least a 1-byte EncodedU32 and a NUL, so the count is bounded by half the
  // remaining bytes. Example: 10 bytes left allow at most 5 entries.
  if (in.Overrun() || count > in.Remaining() / 2) {
    in.MarkOverrun();
    return;
  }
  entries.resize(count);
  for (auto& entry : entries) {
    // The member pointer lets one template fill m_nFrameOffset for scenes and m_nFrame for frame
    // labels.
    entry.*number = in.ReadEncodedU32();
    entry.m_strName = in.ReadString();
    if (in.Overrun()) return;
  }
}

template <typename Entry, typename Number>
void WriteSceneEntries(CBitstream& out, const std::vector<Entry>& entries, Number Entry::*number) {
  // The full list is written with its size as the count, with no cap.
  out.WriteEncodedU32(static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries) {
    out.WriteEncodedU32(entry.*number);
    out.WriteString(entry.m_strName);
  }
}

std::unique_ptr<TagRecord> ReadSceneAndFrameLabelData(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<SceneAndFrameLabelDataTag>();
  ReadSceneEntries(in, tag->m_vecScenes, &SceneRecord::m_nFrameOffset);
  // The frame-label list is read only when the scene list ended without an overrun.
  if (in.Overrun()) return tag;
  ReadSceneEntries(in, tag->m_vecFrameLabels, &SceneFrameLabelRecord::m_nFrame);
  return tag;
}

void WriteSceneAndFrameLabelData(CInputScript&, const SceneAndFrameLabelDataTag& tag, CBitstream& out) {
  WriteSceneEntries(out, tag.m_vecScenes, &SceneRecord::m_nFrameOffset);
  WriteSceneEntries(out, tag.m_vecFrameLabels, &SceneFrameLabelRecord::m_nFrame);
}

void DumpSceneAndFrameLabelData(const SceneAndFrameLabelDataTag& tag, CRecordDump& dump) {
  for (const auto& scene : tag.m_vecScenes) {
    dump.Begin("scene");
    dump.Field("frameOffset", int64_t{scene.m_nFrameOffset});
    dump.Field("name", scene.m_strName);
    dump.End();
  }
  for (const auto& label : tag.m_vecFrameLabels) {
    dump.Begin("frameLabel");
    dump.Field("frame", int64_t{label.m_nFrame});
    dump.Field("name", label.m_strName);
    dump.End();
  }
}

}  // namespace

void RegisterControlTagCodecs(CTagCodecTable& table) {
  // Each entry binds the writer and dumper given as template arguments, and the reader given as
  // the argument, to that tag code.
  table[TagSetBackgroundColor] = TypedCodec<WriteSetBackgroundColor, DumpSetBackgroundColor>(ReadSetBackgroundColor);
  table[TagProtect] = TypedCodec<WriteProtect, DumpProtect>(ReadProtect);
  table[TagFrameLabel] = TypedCodec<WriteFrameLabel, DumpFrameLabel>(ReadFrameLabel);
  table[TagFileAttributes] = TypedCodec<WriteFileAttributes, DumpFileAttributes>(ReadFileAttributes);
  table[TagExportAssets] = TypedCodec<WriteExportAssets, DumpExportAssets>(ReadExportAssets);
  table[TagImportAssets] = TypedCodec<WriteImportAssets, DumpImportAssets>(ReadImportAssets);
  table[TagSymbolClass] = TypedCodec<WriteSymbolClass, DumpSymbolClass>(ReadSymbolClass);
  table[TagDefineSceneAndFrameLabelData] =
      TypedCodec<WriteSceneAndFrameLabelData, DumpSceneAndFrameLabelData>(ReadSceneAndFrameLabelData);
}

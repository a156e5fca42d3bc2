/*
 * Writes a document as text: the header fields, then each top-level tag in file order. Each tag
 * shows its raw body when unparsed, otherwise whatever its codec dumps, then any trailing bytes. A
 * sprite's own tags are nested inside its block. GuardedText turns an exception into an empty
 * result and sets the failure.
 */
#include "engine/document/document_dump.h"

#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_names.h"

namespace {

// A known tag whose codec has no Dump shows only its name and code line.
void DumpTable(const TagTable& table, CRecordDump& dump) {
  for (const TagPtr& tag : table) {
    dump.Begin(GetTagTypeName(tag->Code()) + " code=" + std::to_string(tag->Code()));
    if (const auto* raw = dynamic_cast<const UnknownTag*>(tag.get())) {
      dump.Bytes("raw", raw->m_vecBody);
    } else if (const TagCodec& codec = FindTagCodec(tag->Code()); codec.Dump) {
      codec.Dump(*tag, dump);
    }
    if (!tag->m_vecTrailing.empty()) dump.Bytes("trailing", tag->m_vecTrailing);
    // The recursion runs before End, so a sprite's tags sit inside its block at any depth.
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) DumpTable(sprite->m_vecTags, dump);
    dump.End();
  }
}

}  // namespace

std::string DumpDocument(const CInputScript& doc, EngineFailure* failure) {
  return GuardedText(
      [&] {
        CRecordDump dump;
        dump.Begin("header");
        dump.Field("version", int64_t{doc.m_FileHeader[3]});
        DumpRect(dump, "frameSize", doc.m_MovieHeader.m_FrameSize);
        // The raw 8.8 value is dumped, not converted: 0x1800 prints as 6144.
        dump.Field("frameRate", int64_t{doc.m_MovieHeader.m_nFrameRate});
        dump.Field("frameCount", int64_t{doc.m_MovieHeader.m_nFrameCount});
        dump.End();
        DumpTable(doc.m_vecTags, dump);
        return dump.Text();
      },
      failure);
}

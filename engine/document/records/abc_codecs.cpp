/*
 * Reads, writes and dumps DoABC tags (82 with a 32-bit flags word, 72 without) and holds the ABC
 * parser hook. Reading copies the rest of the tag body as the payload, adds a zero byte past it,
 * and, when a hook is set, passes the payload to it. Writing and dumping use only m_nPayloadLength
 * bytes, so the added zero never reaches output.
 */
#include <atomic>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/abc.h"
#include "engine/document/records/data_dump.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// Atomic, so setting and reading the hook from different threads does not race.
std::atomic<AbcParseHook> g_abcParseHook{nullptr};

std::unique_ptr<TagRecord> ReadDoAbc(CInputScript& doc, CBitstream& in, const TagHeader& header) {
  auto tag = std::make_unique<DoAbcTag>();
  tag->m_Header = header;
  if (tag->HasFlagsAndName()) {
    // A flagged block with fewer than 4 bytes gives no record.
    if (in.Remaining() < 4) return nullptr;
    tag->m_nFlags = in.ReadU32();
  }
  tag->m_nPayloadLength = in.Remaining();
  in.ReadBytes(tag->m_vecPayload, tag->m_nPayloadLength);
  // The zero ends the name string of an 82 block inside the buffer even when the body holds no
  // zero.
  tag->m_vecPayload.push_back(0);
  if (const AbcParseHook hook = g_abcParseHook.load()) {
    // The hook learns the tag code, and so whether a name comes first, from here.
    doc.m_CurrentTag = header;
    const size_t models = doc.m_vecAbcModels.size();
    tag->m_nScriptItems = hook(doc, tag->m_vecPayload.data(), tag->m_nPayloadLength);
    // A model belongs to this block only if the hook appended one: 3 models before and 4 after
    // links the last; an unchanged count leaves the pointer null.
    if (doc.m_vecAbcModels.size() > models) tag->m_pAbcModel = doc.m_vecAbcModels.back().get();
  }
  return tag;
}

void WriteDoAbc(CInputScript&, const DoAbcTag& tag, CBitstream& out) {
  if (tag.HasFlagsAndName()) out.PutDWord(tag.m_nFlags);
  out.WriteBytes(tag.m_vecPayload.data(), tag.m_nPayloadLength);
}

void DumpDoAbc(const DoAbcTag& tag, CRecordDump& dump) {
  if (tag.HasFlagsAndName()) dump.Field("flags", int64_t{tag.m_nFlags});
  DumpData(dump, "payload", std::span<const uint8_t>(tag.m_vecPayload.data(), tag.m_nPayloadLength));
}

}  // namespace

void SetAbcParseHook(AbcParseHook hook) { g_abcParseHook.store(hook); }
AbcParseHook GetAbcParseHook() { return g_abcParseHook.load(); }

void RegisterAbcCodecs(CTagCodecTable& table) {
  table[TagDoABC] = TypedCodec<WriteDoAbc, DumpDoAbc>(ReadDoAbc);
  table[TagDoABCOld] = TypedCodec<WriteDoAbc, DumpDoAbc>(ReadDoAbc);
}

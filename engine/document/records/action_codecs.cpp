/*
 * Reads, writes and dumps action lists and the DoAction and DoInitAction tags that carry them.
 * ReadActionList passes twice over the same bytes: a count so the vector is reserved once, then
 * the parse proper. An action is a code byte; codes for which ActionHasData holds add a 16-bit
 * length and that many data bytes. A zero code ends the list and is kept in m_bHasEnd, so writing
 * emits it again only when it was read.
 */
#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/actions.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

void ReadActionList(CBitstream& in, ActionList& list) {
  // Actions start on a byte boundary; any pending bits are skipped.
  in.Align();
  const size_t start = in.BytePosition();
  list.m_vecActions.clear();
  list.m_bHasEnd = 0;
  // Counted first, so that a long list is allocated once at its size.
  size_t count = 0;
  while (in.Remaining() > 0) {
    const uint8_t code = in.ReadU8();
    if (code == 0) break;
    if (ActionHasData(code)) {
      // The count stops at a truncated action, as the parse below does.
      if (in.Remaining() < 2) break;
      const uint16_t length = in.ReadU16();
      if (length > in.Remaining()) break;
      in.SetBytePosition(in.BytePosition() + length);
    }
    ++count;
  }
  // Back to the first action for the second pass.
  in.SetBytePosition(start);
  list.m_vecActions.reserve(count);
  while (in.Remaining() > 0) {
    // The end byte is peeked, then consumed and counted in m_nSize.
    if (in.GetByte() == 0) {
      in.ReadU8();
      list.m_bHasEnd = 1;
      break;
    }
    const size_t actionStart = in.BytePosition();
    ActionRecord action;
    action.m_nActionCode = in.ReadU8();
    if (ActionHasData(action.m_nActionCode)) {
      if (in.Remaining() < 2) {
        // A truncated action is dropped and the position rewinds to its code byte, so m_nSize
        // counts only whole actions: a data-carrying code with 1 byte left ends the list there,
        // without an end byte.
        in.SetBytePosition(actionStart);
        break;
      }
      action.m_nLength = in.ReadU16();
      if (action.m_nLength > in.Remaining()) {
        in.SetBytePosition(actionStart);
        break;
      }
      in.ReadBytes(action.m_vecData, action.m_nLength);
    }
    list.m_vecActions.push_back(std::move(action));
  }
  // Bytes consumed: one 1-byte action and the end byte give 2.
  list.m_nSize = static_cast<uint32_t>(in.BytePosition() - start);
}

void WriteActionList(CBitstream& out, const ActionList& list) {
  for (const ActionRecord& action : list.m_vecActions) {
    out.PutByte(action.m_nActionCode);
    if (ActionHasData(action.m_nActionCode)) {
      // The length comes from the data's size, not m_nLength.
      out.PutWord(static_cast<uint16_t>(action.m_vecData.size()));
      out.WriteBytes(action.m_vecData);
    }
  }
  if (list.m_bHasEnd) out.PutByte(0);
}

void DumpActionList(CRecordDump& dump, const char* name, const ActionList& list) {
  dump.Begin(name);
  std::vector<uint8_t> bytes;
  for (const ActionRecord& action : list.m_vecActions) {
    // Each action dumps as one hex line: its code, then its data.
    bytes.assign(1, action.m_nActionCode);
    bytes.insert(bytes.end(), action.m_vecData.begin(), action.m_vecData.end());
    dump.Bytes("action", bytes);
  }
  dump.End();
}

namespace {

std::unique_ptr<TagRecord> ReadDoAction(CInputScript&, CBitstream& in, const TagHeader& header) {
  auto tag = std::make_unique<DoActionTag>();
  // A DoInitAction body starts with a 16-bit sprite id before its actions.
  if (header.m_nTagCode == TagDoInitAction) tag->m_nSpriteID = in.ReadU16();
  ReadActionList(in, tag->m_Actions);
  return tag;
}

void WriteDoAction(CInputScript&, const DoActionTag& tag, CBitstream& out) {
  if (tag.Code() == TagDoInitAction) out.PutWord(tag.m_nSpriteID);
  WriteActionList(out, tag.m_Actions);
}

void DumpDoAction(const DoActionTag& tag, CRecordDump& dump) {
  if (tag.Code() == TagDoInitAction) dump.Field("spriteId", int64_t{tag.m_nSpriteID});
  DumpActionList(dump, "actions", tag.m_Actions);
}

}  // namespace

void RegisterActionCodecs(CTagCodecTable& table) {
  table[TagDoAction] = TypedCodec<WriteDoAction, DumpDoAction>(ReadDoAction);
  table[TagDoInitAction] = TypedCodec<WriteDoAction, DumpDoAction>(ReadDoAction);
}

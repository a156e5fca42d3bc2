/*
 * Reads, writes and dumps the button definition tags and the tags that attach sounds and a colour
 * transform to a button. DefineButton holds records of the first form and one action list.
 * DefineButton2 holds records of the second form, which add a colour transform, filters and a
 * blend mode, followed by condition actions reached through a 16-bit offset. Readers that meet
 * malformed lists mark the bitstream overrun or return null. Writers put placeholder sizes and
 * offsets first and patch them once the length of the data that follows is known.
 */
#include "engine/document/bitstream.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/buttons.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

namespace {

// --- button records -----------------------------------------------------------------------------------------

void ReadButtonRecord(CBitstream& in, ButtonRecord& record, bool second) {
  // The flag byte starts on a byte boundary; from the top its bits are two reserved bits, the
  // blend mode and filter list flags, then the hit-test, down, over and up states.
  in.Align();
  record.m_nReserved = static_cast<uint8_t>(in.ReadUBits(2));
  record.m_bHasBlendMode = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_bHasFilterList = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_bStateHitTest = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_bStateDown = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_bStateOver = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_bStateUp = static_cast<uint8_t>(in.ReadUBits(1));
  record.m_nCharacterID = in.ReadU16();
  record.m_nDepth = in.ReadU16();
  ReadMatrix(in, record.m_Matrix);
  // Only DefineButton2 records carry a colour transform, always with alpha, plus the filter list
  // and blend mode that their flags announce.
  if (second) {
    ReadCxform(in, record.m_ColorTransform, true);
    if (record.m_bHasFilterList) ReadFilterList(in, record.m_vecFilters);
    if (record.m_bHasBlendMode) record.m_nBlendMode = in.ReadU8();
  }
  // Aligns so that the flag byte of the next record, or the end byte, is read whole.
  in.Align();
}

void WriteButtonRecord(CBitstream& out, const ButtonRecord& record, bool second) {
  out.Align();
  // The reserved bits are written back as read, so they survive a round trip.
  out.WriteUBits(record.m_nReserved, 2);
  out.WriteUBits(record.m_bHasBlendMode ? 1 : 0, 1);
  out.WriteUBits(record.m_bHasFilterList ? 1 : 0, 1);
  out.WriteUBits(record.m_bStateHitTest ? 1 : 0, 1);
  out.WriteUBits(record.m_bStateDown ? 1 : 0, 1);
  out.WriteUBits(record.m_bStateOver ? 1 : 0, 1);
  out.WriteUBits(record.m_bStateUp ? 1 : 0, 1);
  out.PutWord(record.m_nCharacterID);
  out.PutWord(record.m_nDepth);
  WriteMatrix(out, record.m_Matrix);
  if (second) {
    WriteCxform(out, record.m_ColorTransform, true);
    if (record.m_bHasFilterList) WriteFilterList(out, record.m_vecFilters);
    if (record.m_bHasBlendMode) out.PutByte(record.m_nBlendMode);
  }
  out.Align();
}

void DumpButtonRecord(CRecordDump& dump, const ButtonRecord& record, bool second) {
  dump.Begin("record");
  if (record.m_nReserved) dump.Field("reserved", int64_t{record.m_nReserved});
  dump.Field("stateHitTest", int64_t{record.m_bStateHitTest});
  dump.Field("stateDown", int64_t{record.m_bStateDown});
  dump.Field("stateOver", int64_t{record.m_bStateOver});
  dump.Field("stateUp", int64_t{record.m_bStateUp});
  dump.Field("id", int64_t{record.m_nCharacterID});
  dump.Field("depth", int64_t{record.m_nDepth});
  DumpMatrix(dump, "matrix", record.m_Matrix);
  if (second) {
    DumpCxform(dump, "colorTransform", record.m_ColorTransform, true);
    if (record.m_bHasFilterList) DumpFilterList(dump, record.m_vecFilters);
    if (record.m_bHasBlendMode) dump.Field("blendMode", int64_t{record.m_nBlendMode});
  } else {
    // First-form records never read a filter list or blend mode, so only the flags are reported.
    if (record.m_bHasFilterList) dump.Field("hasFilterList", int64_t{1});
    if (record.m_bHasBlendMode) dump.Field("hasBlendMode", int64_t{1});
  }
  dump.End();
}

// Records until their 0 byte, which is consumed. A list without its end byte within the body or the record
// limit marks the stream overrun: such a button stays as its bytes.
void ReadButtonRecords(CBitstream& in, std::vector<ButtonRecord>& records, bool second) {
  records.clear();
  // The byte tested is the next record's flag byte, which ReadButtonRecord then reads; a 0 there
  // is the list's end byte.
  while (in.Remaining() > 0 && in.GetByte() != 0) {
    // At kMaxButtonRecords the loop stops on a nonzero byte, so the check below marks the stream
    // overrun instead of reading on.
    if (records.size() >= kMaxButtonRecords) break;
    ButtonRecord record;
    ReadButtonRecord(in, record, second);
    // The partial list is left as it is; the caller sees the overrun and gives up on the tag.
    if (in.Overrun()) return;
    records.push_back(std::move(record));
  }
  // The loop ends on a 0 byte, at the end of the body or at the record cap; only the first counts
  // as a proper end.
  if (in.Remaining() == 0 || in.GetByte() != 0) {
    in.MarkOverrun();
    return;
  }
  // Consumes the end byte so the next read starts after the list.
  in.ReadU8();
}

// The 0 byte is written even for an empty list, since ReadButtonRecords needs it to stop.
void WriteButtonRecords(CBitstream& out, const std::vector<ButtonRecord>& records, bool second) {
  for (const ButtonRecord& record : records) WriteButtonRecord(out, record, second);
  out.PutByte(0);
}

// --- condition actions --------------------------------------------------------------------------------------

uint8_t ButtonCondAction::*const kConditions[8] = {
    &ButtonCondAction::m_bIdleToOverDown,    &ButtonCondAction::m_bOutDownToIdle,
    &ButtonCondAction::m_bOutDownToOverDown, &ButtonCondAction::m_bOverDownToOutDown,
    &ButtonCondAction::m_bOverDownToOverUp,  &ButtonCondAction::m_bOverUpToOverDown,
    &ButtonCondAction::m_bOverUpToIdle,      &ButtonCondAction::m_bIdleToOverUp};
// Names follow the order of kConditions, so index i names the bit at position i; overDownToIdle
// has no entry because its bit comes after the key code.
const char* const kConditionNames[8] = {"idleToOverDown",    "outDownToIdle",    "outDownToOverDown",
                                        "overDownToOutDown", "overDownToOverUp", "overUpToOverDown",
                                        "overUpToIdle",      "idleToOverUp"};

// Condition actions from the byte position until one of size 0 (included) or the end of the body. A size
// that cannot hold the record or runs past the body marks the stream overrun.
void ReadCondActions(CBitstream& in, std::vector<ButtonCondAction>& conditions) {
  conditions.clear();
  while (in.Remaining() > 0) {
    // A list that reaches the cap with body still left is treated as malformed.
    if (conditions.size() >= kMaxCondActions) {
      in.MarkOverrun();
      return;
    }
    // start is the position of the size field, which the size counts: a size of 10 at byte 100
    // makes the record end at 110.
    const size_t start = in.BytePosition();
    ButtonCondAction condition;
    condition.m_nCondActionSize = in.ReadU16();
    const size_t size = condition.m_nCondActionSize;
    // A nonzero size must cover at least the size word and the two flag bytes, 4 in all, and the
    // part after the size word, size minus 2, must fit in what is left.
    if (in.Overrun() || (size != 0 && (size < 4 || size - 2 > in.Remaining()))) {
      in.MarkOverrun();
      return;
    }
    // A size of 0 marks the last condition action, which runs to the end of the readable body.
    const size_t end = size != 0 ? start + size : in.ReadLimit();
    {
      // The limit keeps the action list from reading into the next condition action; it is lifted
      // when the block ends.
      CReadLimit limit(in, end);
      // Sixteen bits: eight transition flags in kConditions order, a seven-bit key code and the
      // overDownToIdle flag.
      for (auto field : kConditions) condition.*field = static_cast<uint8_t>(in.ReadUBits(1));
      condition.m_nKeyCode = static_cast<uint8_t>(in.ReadUBits(7));
      condition.m_bOverDownToIdle = static_cast<uint8_t>(in.ReadUBits(1));
      ReadActionList(in, condition.m_Actions);
      // Bytes that the size covers beyond the end of the action list are kept as padding so the
      // writer can put them back.
      if (size != 0 && in.BytePosition() < end) in.ReadBytes(condition.m_vecPadding, end - in.BytePosition());
    }
    if (in.Overrun()) return;
    // Places the next size word at exactly start plus size.
    if (size != 0) in.SetBytePosition(end);
    conditions.push_back(std::move(condition));
    // Nothing after a size-0 record is read as another condition action.
    if (size == 0) return;
  }
}

void WriteCondActions(CBitstream& out, const std::vector<ButtonCondAction>& conditions) {
  for (size_t i = 0; i < conditions.size(); ++i) {
    const ButtonCondAction& condition = conditions[i];
    const size_t start = out.BytePosition();
    // A placeholder size, patched below once the record's length is known.
    out.PutWord(0);
    for (auto field : kConditions) out.WriteUBits(condition.*field ? 1 : 0, 1);
    out.WriteUBits(condition.m_nKeyCode, 7);
    out.WriteUBits(condition.m_bOverDownToIdle ? 1 : 0, 1);
    WriteActionList(out, condition.m_Actions);
    // Padding kept from reading goes back inside the size, after the actions.
    out.WriteBytes(condition.m_vecPadding);
    // The last condition action keeps a size of 0 (unless it was read with another size, at the body's end).
    const bool last = i + 1 == conditions.size();
    // m_nCondActionSize only tells whether the last record was stored with size 0; every other
    // record gets the length just written.
    if (last && condition.m_nCondActionSize == 0) continue;
    // The bit position is saved so that patching the size word does not lose the write position.
    const uint64_t end = out.BitPosition();
    // The size includes its own two bytes, matching the reader's start plus size.
    const size_t size = out.BytePosition() - start;
    out.SetBytePosition(start);
    out.SetWord(static_cast<uint16_t>(size));
    out.SetBitPosition(end);
  }
}

void DumpCondActions(CRecordDump& dump, const std::vector<ButtonCondAction>& conditions) {
  for (const ButtonCondAction& condition : conditions) {
    dump.Begin("condition");
    std::string names;
    for (size_t i = 0; i < 8; ++i) {
      if (!(condition.*kConditions[i])) continue;
      if (!names.empty()) names += ',';
      names += kConditionNames[i];
    }
    // overDownToIdle is added after the eight table flags because its bit is stored after the key
    // code.
    if (condition.m_bOverDownToIdle) names += names.empty() ? "overDownToIdle" : ",overDownToIdle";
    dump.Field("conditions", names);
    dump.Field("keyCode", int64_t{condition.m_nKeyCode});
    DumpActionList(dump, "actions", condition.m_Actions);
    if (!condition.m_vecPadding.empty()) dump.Bytes("padding", condition.m_vecPadding);
    dump.End();
  }
}

// --- DefineButton and DefineButton2 -------------------------------------------------------------------------

std::unique_ptr<TagRecord> ReadDefineButton(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<DefineButtonTag>();
  tag->m_nCharacterID = in.ReadU16();
  // false selects the first record form, without colour transform, filters or blend mode.
  ReadButtonRecords(in, tag->m_vecRecords, false);
  // When the records are malformed, no tag is returned.
  if (in.Overrun()) return nullptr;
  // The action list takes what remains of the body.
  ReadActionList(in, tag->m_Actions);
  return tag;
}

void WriteDefineButton(CInputScript&, const DefineButtonTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  WriteButtonRecords(out, tag.m_vecRecords, false);
  WriteActionList(out, tag.m_Actions);
}

void DumpDefineButton(const DefineButtonTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  for (const ButtonRecord& button : tag.m_vecRecords) DumpButtonRecord(dump, button, false);
  DumpActionList(dump, "actions", tag.m_Actions);
}

std::unique_ptr<TagRecord> ReadDefineButton2(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<DefineButton2Tag>();
  tag->m_nCharacterID = in.ReadU16();
  // Seven reserved bits come before the track-as-menu flag in the byte after the id.
  tag->m_nReserved = static_cast<uint8_t>(in.ReadUBits(7));
  tag->m_bTrackAsMenu = static_cast<uint8_t>(in.ReadUBits(1));
  // The action offset is counted from the offset field itself.
  const size_t offsetAt = in.BytePosition();
  tag->m_nActionOffset = in.ReadU16();
  ReadButtonRecords(in, tag->m_vecRecords, true);
  if (in.Overrun()) return nullptr;
  // An offset of 0 means the button has no condition actions.
  if (tag->m_nActionOffset != 0) {
    // The writer puts the condition actions right after the records' end byte; an offset that points
    // anywhere else is kept as the tag's bytes rather than moved.
    if (offsetAt + tag->m_nActionOffset != in.BytePosition()) return nullptr;
    // For example, an offset field at byte 3 and records whose end byte is followed by byte 40
    // need an offset of 37.
    ReadCondActions(in, tag->m_vecConditions);
  }
  return tag;
}

void WriteDefineButton2(CInputScript&, const DefineButton2Tag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  out.WriteUBits(tag.m_nReserved, 7);
  out.WriteUBits(tag.m_bTrackAsMenu ? 1 : 0, 1);
  const size_t offsetAt = out.BytePosition();
  // Placeholder offset; it stays 0 when there are no condition actions, which the reader takes as
  // none.
  out.PutWord(0);
  WriteButtonRecords(out, tag.m_vecRecords, true);
  if (tag.m_vecConditions.empty()) return;
  // Saving the bit position keeps the write position across the patch.
  const uint64_t end = out.BitPosition();
  // Measured as in the reader's check: from the offset field to the byte after the records' end
  // byte.
  const size_t offset = out.BytePosition() - offsetAt;
  out.SetBytePosition(offsetAt);
  out.SetWord(static_cast<uint16_t>(offset));
  out.SetBitPosition(end);
  WriteCondActions(out, tag.m_vecConditions);
}

void DumpDefineButton2(const DefineButton2Tag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  if (tag.m_nReserved) dump.Field("reserved", int64_t{tag.m_nReserved});
  dump.Field("trackAsMenu", int64_t{tag.m_bTrackAsMenu});
  for (const ButtonRecord& button : tag.m_vecRecords) DumpButtonRecord(dump, button, true);
  DumpCondActions(dump, tag.m_vecConditions);
}

// --- DefineButtonSound and DefineButtonCxform ---------------------------------------------------------------

const char* const kSoundNames[4] = {"overUpToIdle", "idleToOverUp", "overUpToOverDown", "overDownToOverUp"};

std::unique_ptr<TagRecord> ReadDefineButtonSound(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<DefineButtonSoundTag>();
  tag->m_nButtonID = in.ReadU16();
  for (ButtonSound& sound : tag->m_aSounds) {
    sound.m_nSoundID = in.ReadU16();
    // A sound id of 0 means that transition has no sound, and no sound info follows it.
    if (sound.m_nSoundID != 0) ReadSoundInfo(in, sound.m_Info);
    // Checked after each of the four slots, so a tag that is cut short yields no record.
    if (in.Overrun()) return nullptr;
  }
  return tag;
}

void WriteDefineButtonSound(CInputScript&, const DefineButtonSoundTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nButtonID);
  for (const ButtonSound& sound : tag.m_aSounds) {
    out.PutWord(sound.m_nSoundID);
    if (sound.m_nSoundID != 0) WriteSoundInfo(out, sound.m_Info);
  }
}

void DumpDefineButtonSound(const DefineButtonSoundTag& tag, CRecordDump& dump) {
  dump.Field("buttonId", int64_t{tag.m_nButtonID});
  // kSoundNames follows the order of m_aSounds, which is the order the slots are read in.
  for (size_t i = 0; i < 4; ++i) {
    const ButtonSound& sound = tag.m_aSounds[i];
    dump.Begin(kSoundNames[i]);
    dump.Field("soundId", int64_t{sound.m_nSoundID});
    if (sound.m_nSoundID != 0) DumpSoundInfo(dump, "info", sound.m_Info);
    dump.End();
  }
}

std::unique_ptr<TagRecord> ReadDefineButtonCxform(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<DefineButtonCxformTag>();
  tag->m_nButtonID = in.ReadU16();
  // The transform in DefineButtonCxform has no alpha terms.
  ReadCxform(in, tag->m_ColorTransform, false);
  return tag;
}

void WriteDefineButtonCxform(CInputScript&, const DefineButtonCxformTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nButtonID);
  WriteCxform(out, tag.m_ColorTransform, false);
}

void DumpDefineButtonCxform(const DefineButtonCxformTag& tag, CRecordDump& dump) {
  dump.Field("buttonId", int64_t{tag.m_nButtonID});
  DumpCxform(dump, "colorTransform", tag.m_ColorTransform, false);
}

}  // namespace

// A sound record is linked to a button of that id in either form, a cxform record only to a
// first-form button; each link is made only when FindCharacter finds the button.
void LinkToButton(CInputScript& doc, TagRecord& record) {
  if (auto* sound = dynamic_cast<DefineButtonSoundTag*>(&record)) {
    if (auto* first = FindCharacter<DefineButtonTag>(doc, sound->m_nButtonID)) first->m_pSound = sound;
    if (auto* second = FindCharacter<DefineButton2Tag>(doc, sound->m_nButtonID)) second->m_pSound = sound;
  } else if (auto* cxform = dynamic_cast<DefineButtonCxformTag*>(&record)) {
    if (auto* first = FindCharacter<DefineButtonTag>(doc, cxform->m_nButtonID)) first->m_pCxform = cxform;
  }
}

// Only DefineButton's single action list is counted; any other record, DefineButton2 included,
// gives 0.
int CountButtonActions(const TagRecord& button) {
  const auto* tag = dynamic_cast<const DefineButtonTag*>(&button);
  return tag ? static_cast<int>(tag->m_Actions.m_vecActions.size()) : 0;
}

// Each of the four button tags gets its own reader, writer and dump function.
void RegisterButtonCodecs(CTagCodecTable& table) {
  table[TagDefineButton] = TypedCodec<WriteDefineButton, DumpDefineButton>(ReadDefineButton);
  table[TagDefineButton2] = TypedCodec<WriteDefineButton2, DumpDefineButton2>(ReadDefineButton2);
  table[TagDefineButtonSound] = TypedCodec<WriteDefineButtonSound, DumpDefineButtonSound>(ReadDefineButtonSound);
  table[TagDefineButtonCxform] = TypedCodec<WriteDefineButtonCxform, DumpDefineButtonCxform>(ReadDefineButtonCxform);
}

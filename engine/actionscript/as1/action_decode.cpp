#include "engine/actionscript/as1/action_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/document/records/actions.h"

std::string CActionReader::String() {
  const size_t start = m_pos;
  while (m_pos < m_data.size() && m_data[m_pos] != 0) ++m_pos;
  std::string s(reinterpret_cast<const char*>(m_data.data()) + start, m_pos - start);
  if (m_pos < m_data.size()) ++m_pos;
  else m_bOverrun = true;
  return s;
}

bool CPushItem::Number(double& out) const {
  switch (m_nType) {
    case 1: {
      float f;
      std::memcpy(&f, &m_nWord1, sizeof f);
      out = f;
      return true;
    }
    case 6: {
      const uint64_t bits = (static_cast<uint64_t>(m_nWord1) << 32) | m_nWord2;
      std::memcpy(&out, &bits, sizeof out);
      return true;
    }
    case 7: out = static_cast<int32_t>(m_nWord1); return true;
    default: return false;
  }
}

bool CPushReader::Next(CPushItem& item) {
  if (m_in.AtEnd()) return false;
  item = CPushItem{};
  item.m_nType = m_in.U8();
  switch (item.m_nType) {
    case 0: item.m_strText = m_in.String(); break;
    case 1: case 7: item.m_nWord1 = m_in.U32(); break;
    case 2: case 3: break;
    case 4: case 5: case 8: item.m_nIndex = m_in.U8(); break;
    case 6:
      item.m_nWord1 = m_in.U32();
      item.m_nWord2 = m_in.U32();
      break;
    case 9: item.m_nIndex = m_in.U16(); break;
    default: return false;  // an unknown type: the rest of the action cannot be read
  }
  return !m_in.Overrun();
}

namespace {

// Byte sizes of the blocks an action carries, in order; empty for an action without blocks.
std::vector<uint32_t> BlockSizes(const CActionProgram& program, const CAction& action) {
  CActionReader in(program.Data(action));
  switch (action.Op()) {
    case Avm1Op::DefineFunction: {  // name, params, code size
      in.String();
      const uint16_t count = in.U16();
      for (uint32_t i = 0; i < count && !in.Overrun(); ++i) in.String();
      const uint16_t size = in.U16();
      if (in.Overrun()) return {};
      return {size};
    }
    case Avm1Op::DefineFunction2: {
      in.String();
      const uint16_t count = in.U16();
      in.U8();
      in.U16();
      for (uint32_t i = 0; i < count && !in.Overrun(); ++i) {
        in.U8();
        in.String();
      }
      const uint16_t size = in.U16();
      if (in.Overrun()) return {};
      return {size};
    }
    case Avm1Op::With: {
      const uint16_t size = in.U16();
      if (in.Overrun()) return {};
      return {size};
    }
    case Avm1Op::Try: {
      // The player takes the catch and finally sizes only when their flags are set: the bytes of a block whose
      // flag is clear are the code that follows (a finally block starts right after the try block then).
      const uint8_t flags = in.U8();
      const uint16_t trySize = in.U16(), catchSize = in.U16(), finallySize = in.U16();
      if (in.Overrun()) return {};
      return {trySize, flags & 0x01 ? catchSize : 0u, flags & 0x02 ? finallySize : 0u};
    }
    default: return {};
  }
}

}  // namespace

uint32_t CActionProgram::TargetOffset(const CAction& action) const {
  CActionReader in(Data(action));
  const int64_t target = static_cast<int64_t>(action.m_nOffset) + action.Size() + in.S16();
  return static_cast<uint32_t>(std::max<int64_t>(target, 0));
}

namespace {

// Walks the actions of `bytes` up to a 0 code or the end; `visit` gets each action's offset, code and data
// length. Returns the offset after the last whole action, and whether the bytes ended inside one.
template <typename Visit>
std::pair<size_t, bool> WalkActions(std::span<const uint8_t> bytes, Visit&& visit) {
  const size_t n = bytes.size();
  size_t pos = 0;
  while (pos < n) {
    const uint8_t code = bytes[pos];
    if (code == 0) break;
    size_t length = 0;
    if (ActionHasData(code)) {
      if (pos + 3 > n) return {pos, true};
      length = bytes[pos + 1] | (bytes[pos + 2] << 8);
      if (pos + 3 + length > n) return {pos, true};
    }
    visit(pos, code, length);
    pos += ActionHasData(code) ? 3 + length : 1;
  }
  return {pos, false};
}

}  // namespace

CActionProgram DecodeActions(std::span<const uint8_t> bytes) {
  CActionProgram program;
  // Counted first so that the list is allocated once at its size.
  size_t total = 0;
  WalkActions(bytes, [&](size_t, uint8_t, size_t) { ++total; });
  program.m_vecActions.reserve(total);
  program.m_pBytes = bytes.data();
  const auto [end, truncated] = WalkActions(bytes, [&](size_t pos, uint8_t code, size_t length) {
    CAction action;
    action.m_nCode = code;
    action.m_nOffset = static_cast<uint32_t>(pos);
    action.m_nLength = static_cast<uint16_t>(length);
    program.m_vecActions.push_back(action);
  });
  program.m_nEndOffset = static_cast<uint32_t>(end);
  program.m_bTruncated = truncated;

  auto& actions = program.m_vecActions;
  const uint32_t count = static_cast<uint32_t>(actions.size());
  // Action index of a byte offset; -1 when the offset is not the start of an action or the end.
  auto indexOf = [&](int64_t offset) -> int64_t {
    if (offset == program.m_nEndOffset) return count;
    if (offset < 0 || offset > program.m_nEndOffset) return -1;
    const auto it = std::lower_bound(actions.begin(), actions.end(), offset,
                                     [](const CAction& a, int64_t off) { return a.m_nOffset < off; });
    if (it == actions.end() || it->m_nOffset != offset) return -1;
    return it - actions.begin();
  };

  for (uint32_t i = 0; i < count; ++i) {
    CAction& action = actions[i];
    const int64_t next = static_cast<int64_t>(action.m_nOffset) + action.Size();
    if (action.Op() == Avm1Op::Jump || action.Op() == Avm1Op::If) {
      CActionReader in(program.Data(action));
      const int16_t delta = in.S16();
      const int64_t target = next + delta;
      const int64_t index = in.Overrun() ? -1 : indexOf(target);
      action.m_nTarget = index < 0 ? kBadTarget : static_cast<int32_t>(index);
      continue;
    }
    if (action.Op() == Avm1Op::WaitForFrame || action.Op() == Avm1Op::WaitForFrame2) {  // a count of actions
      CActionReader in(program.Data(action));
      if (action.Op() == Avm1Op::WaitForFrame) in.U16();
      const uint32_t skip = in.U8();
      action.m_nBlockStart = static_cast<uint32_t>(program.m_vecBlockEnds.size());
      program.m_vecBlockEnds.push_back(std::min<uint32_t>(i + 1 + skip, count));
      action.m_nBlocks = 1;
      continue;
    }
    const std::vector<uint32_t> sizes = BlockSizes(program, action);
    if (sizes.empty()) continue;
    int64_t end = next;
    std::vector<uint32_t> ends;
    for (const uint32_t size : sizes) {
      end += size;
      const int64_t index = indexOf(end);
      if (index < 0) {
        action.m_bBadBlock = true;
        ends.clear();
        break;
      }
      ends.push_back(static_cast<uint32_t>(index));
    }
    action.m_nBlockStart = static_cast<uint32_t>(program.m_vecBlockEnds.size());
    program.m_vecBlockEnds.insert(program.m_vecBlockEnds.end(), ends.begin(), ends.end());
    action.m_nBlocks = static_cast<uint8_t>(ends.size() & 3);
  }
  return program;
}

std::vector<uint8_t> ActionListBytes(const ActionList& list) {
  std::vector<uint8_t> bytes;
  bytes.reserve(list.m_nSize);
  for (const ActionRecord& record : list.m_vecActions) {
    bytes.push_back(record.m_nActionCode);
    if (ActionHasData(record.m_nActionCode)) {
      const size_t length = record.m_vecData.size();
      bytes.push_back(static_cast<uint8_t>(length & 0xFF));
      bytes.push_back(static_cast<uint8_t>(length >> 8));
      bytes.insert(bytes.end(), record.m_vecData.begin(), record.m_vecData.end());
    }
  }
  if (list.m_bHasEnd) bytes.push_back(0);
  return bytes;
}

CActionProgram DecodeActionList(const ActionList& list) {
  std::vector<uint8_t> bytes = ActionListBytes(list);
  CActionProgram program = DecodeActions(bytes);
  // The views point into `bytes`; moving the vector keeps its storage.
  program.m_vecBytes = std::move(bytes);
  return program;
}

std::string GetActionName(uint8_t code) {
  const std::string_view name = Avm1Info(code).name;
  if (!name.empty()) return std::string(name);
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", code);
  return buffer;
}

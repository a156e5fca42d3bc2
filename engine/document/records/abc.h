// DoABC: an ActionScript 3 block, handed to the ABC parser when it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/document/records/tag_record.h"

class CInputScript;
class CAbcModel;

// DoABC (82) and its older form without flags and name (72).
struct DoAbcTag : TagRecord {
  uint32_t m_nFlags = 0;  // 82 only
  // The rest of the body (for 82 the ABC name string and the ABC bytes, for 72 the ABC bytes alone), followed
  // in memory by one zero byte that is not written.
  std::vector<uint8_t> m_vecPayload;
  size_t m_nPayloadLength = 0;  // without that zero byte
  uint32_t m_nScriptItems = 0;  // what the ABC parser registered
  // The model the parser built from this block (one of the document's ABC models, not owned); null when it made
  // none. Script items of the block point to it.
  const CAbcModel* m_pAbcModel = nullptr;

  bool HasFlagsAndName() const { return Code() != 72; }
};

// The ABC parser: it gets the payload of every DoABC as it is read (doc.m_CurrentTag tells its tag code, and
// so whether a name precedes the ABC bytes), builds its model and returns the number of script items it
// registered.
using AbcParseHook = uint32_t (*)(CInputScript& doc, const uint8_t* payload, size_t length);
// Sets the parser; null (the default) leaves DoABC blocks unparsed.
void SetAbcParseHook(AbcParseHook hook);
AbcParseHook GetAbcParseHook();

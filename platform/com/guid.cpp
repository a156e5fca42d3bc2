/*
 * Converts GUIDs to and from the braced 38-character text form and builds the wide-string entry
 * points on top of those two functions. GuidToString formats the fields with snprintf in
 * upper-case hex. GuidFromString checks the length, the braces and the hyphen positions, then
 * reads each field at a fixed offset with ReadHex. The wide functions narrow their input through
 * WideToUtf8, where a null pointer becomes an empty string that fails parsing. They widen their
 * output one character at a time, which works because the text is plain ASCII.
 */
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/com/text.h"

namespace {
// Two braces, 32 hex digits and four hyphens.
constexpr size_t kGuidChars = 38;  // without the terminator
}

namespace comrt {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos`; false when one is not a hex digit.
bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    // The caller must keep pos + digits within the text. GuidFromString guarantees this by
    // checking the length of 38 first.
    int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up by four bits. For example, "1A" gives 0x1, then 0x1A.
    value = (value << 4) | uint32_t(d);
  }
  return true;
}

}  // namespace

std::string GuidToString(const GUID& g) {
  char buffer[kGuidChars + 1];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return buffer;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  if (text.size() != kGuidChars || text.front() != '{' || text.back() != '}') return std::nullopt;
  // The groups after '{' at index 0 are 8, 4, 4, 4 and 12 digits long, so the hyphens fall at 9,
  // 14, 19 and 24.
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
  GUID g{};
  uint32_t v;
  if (!ReadHex(text, 1, 8, v)) return std::nullopt;
  g.Data1 = v;
  if (!ReadHex(text, 10, 4, v)) return std::nullopt;
  g.Data2 = uint16_t(v);
  if (!ReadHex(text, 15, 4, v)) return std::nullopt;
  g.Data3 = uint16_t(v);
  // The two bytes of the fourth group start at 20 and 22. After the hyphen at 24, the six bytes of
  // the last group start at 25 and every two characters after that.
  constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePos[i], 2, v)) return std::nullopt;
    g.Data4[i] = uint8_t(v);
  }
  return g;
}

}  // namespace comrt

namespace {

// The text of a GUID in task memory.
HRESULT GuidToTaskString(REFGUID guid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The buffer holds 39 OLECHARs, exactly the minimum StringFromGUID2 accepts. The caller owns it
  // in task memory.
  auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!text) return E_OUTOFMEMORY;
  StringFromGUID2(guid, text, int(kGuidChars + 1));
  *out = text;
  return S_OK;
}

std::string NarrowOrEmpty(LPCOLESTR text) {
  if (!text) return {};
  return comrt::WideToUtf8(std::u16string_view(text));
}

}  // namespace

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // cchMax must fit 38 characters plus the terminator. On success the count returned includes the
  // terminator, so it is 39.
  if (!lpsz || cchMax < int(kGuidChars + 1)) return 0;
  std::string text = comrt::GuidToString(rguid);
  for (size_t i = 0; i < text.size(); ++i) lpsz[i] = OLECHAR(text[i]);
  lpsz[text.size()] = 0;
  return int(text.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return GuidToTaskString(rclsid, lplpsz); }

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return GuidToTaskString(rclsid, lplpsz); }

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
  if (!lpiid) return E_INVALIDARG;
  auto guid = comrt::GuidFromString(NarrowOrEmpty(lpsz));
  if (!guid) return E_INVALIDARG;
  *lpiid = *guid;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  std::string text = NarrowOrEmpty(lpsz);
  if (auto guid = comrt::GuidFromString(text)) {
    *pclsid = *guid;
    return S_OK;
  }
  // Empty text and braced text that is not a valid GUID fail here. Any other text is tried as a
  // ProgID, using the original wide string.
  if (text.empty() || text.front() == '{') return CO_E_CLASSSTRING;
  return CLSIDFromProgID(lpsz, pclsid);
}

/*
 * Converts engine text to BSTR results, turns a BSTR path argument into UTF-8 after checking it,
 * and reports an error as a posted event plus S_FALSE.
 */
#include "engine/com/server/member_support.h"

#include "engine/com/core/notify.h"
#include "platform/com/text.h"

HRESULT ReturnText(std::string_view text, BSTR* out) {
  *out = comrt::BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnText(std::u16string_view text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool PathFromBstr(BSTR path, std::string& out) {
  const std::u16string_view units = comrt::BstrView(path);
  // An embedded NUL rejects the path outright; the size limit is tested on the converted UTF-8
  // bytes, not on the UTF-16 units.
  if (units.find(u'\0') != std::u16string_view::npos) return false;
  out = comrt::WideToUtf8(units);
  return out.size() <= kMaxPathBytes;
}

HRESULT ReportError(EngineError code) {
  PostNotify(NotifyError, code);
  return S_FALSE;
}

// What every COM member of the engine shares: out-parameters, texts, path arguments and the error results.
//
// 8-bit engine text is UTF-8 (bytes that are not valid UTF-8 read as Windows-1252); BSTRs are UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "engine/com/core/path_check.h"
#include "engine/com/engine_error.h"
#include "platform/com/comrt.h"

// Stores a new BSTR of the text in *out: S_OK, or E_OUTOFMEMORY with *out null.
HRESULT ReturnText(std::string_view text, BSTR* out);
HRESULT ReturnText(std::u16string_view text, BSTR* out);

// A path argument as the engine uses it: the whole BSTR converted, a null BSTR empty. False for a path that cannot
// be used as it stands (a NUL inside it, or longer than kMaxPathBytes); it is never cut.
bool PathFromBstr(BSTR path, std::string& out);

// Stores a value in an out-parameter: E_POINTER for null, else S_OK.
template <class T, class V>
HRESULT GetValue(T* out, V value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

// Posts the error event and gives S_FALSE, the result of every member that meets a problem.
HRESULT ReportError(EngineError code);
// A member that needs a document (the open one, or an item's) and has none: error 1.
inline HRESULT NoDocument() { return ReportError(ErrNoDocument); }
// The members whose work comes with engine parts not built yet answer as without a document until then.
inline HRESULT NotBuiltYet() { return NoDocument(); }

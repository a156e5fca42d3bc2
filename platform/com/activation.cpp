// Activation: class id -> registered library -> its DllGetClassObject.
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/comrt.h"
#include "platform/com/guid.h"
#include "platform/com/registry.h"
#include "platform/com/text.h"

namespace comrt::detail {
// Defined with the apartment code; it reports whether the calling thread has an open apartment,
// which activation requires before loading any server.
bool ThreadHasApartment();
}

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT (*)();

// One loaded server library, found again by its registered path so that a library is opened only
// once however many classes it serves.
struct ServerLibrary {
  std::string path;
  void* handle;
  GetClassObjectFn getClassObject;
  CanUnloadNowFn canUnloadNow;  // may be null: then the library stays
};

// The process-wide list of loaded server libraries; every read or change of `loaded` happens under
// `mutex`.
struct Libraries {
  std::recursive_mutex mutex;  // a server may activate other classes while it is asked for a factory
  std::vector<ServerLibrary> loaded;
};

Libraries& TheLibraries() {
  static Libraries* libraries = new Libraries;  // never destroyed: libraries stay mapped to the end
  return *libraries;
}

// The registry key of a class, for example "CLSID\\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in the
// braced text form that GuidToString produces.
std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + comrt::GuidToString(clsid); }

// Rejects an empty name and any name holding a key separator, so a ProgID such as "A\\B" cannot
// reach "A\\B\\CLSID" or any key other than its own.
bool IsKeyName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/") == std::string_view::npos;
}

// A null pointer gives an empty string, which IsKeyName then rejects.
std::string Narrow(LPCOLESTR text) { return text ? comrt::WideToUtf8(std::u16string_view(text)) : std::string(); }

// Copies the text with its terminating 0 into task memory that the caller frees with
// CoTaskMemFree; for example, "App.Doc" is 7 units and needs 16 bytes.
HRESULT WideToTaskString(const std::string& text, LPOLESTR* out) {
  std::u16string wide = comrt::Utf8ToWide(text);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  *out = copy;
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!comrt::detail::ThreadHasApartment()) return CO_E_NOTINITIALIZED;
  // Any context without the in-process bit, such as CLSCTX_LOCAL_SERVER alone, finds no class.
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;  // only in-process servers exist
  auto path = comrt::reg::GetValue(ClassKey(rclsid) + "\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;

  Libraries& libraries = TheLibraries();
  std::lock_guard lock(libraries.mutex);
  const ServerLibrary* library = nullptr;
  // A path is added only when no entry has it, so at most one entry matches.
  for (const ServerLibrary& candidate : libraries.loaded) {
    if (candidate.path == *path) library = &candidate;
  }
  if (!library) {
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails
    // here as CO_E_DLLNOTFOUND. RTLD_LOCAL keeps each library's DllGetClassObject apart from the
    // same-named exports of the others.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) {
      // A library without the export is closed and not recorded, so a later call tries it again.
      dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    libraries.loaded.push_back({*path, handle, getClassObject, canUnloadNow});
    // This points into the vector, so it is used only while the lock is still held.
    library = &libraries.loaded.back();
  }
  // The factory is requested while the lock is held; the mutex is recursive, so a server that
  // activates other classes on this thread does not deadlock.
  return library->getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory reference is released whether or not CreateInstance succeeded; a failure from
  // CoGetClassObject is returned unchanged.
  factory->Release();
  return hr;
}

HRESULT GetActiveObject(REFCLSID, void*, IUnknown** ppunk) {
  if (ppunk) *ppunk = nullptr;
  return MK_E_UNAVAILABLE;
}

void CoFreeUnusedLibraries() {
  Libraries& libraries = TheLibraries();
  std::lock_guard lock(libraries.mutex);
  for (auto it = libraries.loaded.begin(); it != libraries.loaded.end();) {
    // A library that has no DllCanUnloadNow, or that answers anything but S_OK, stays loaded;
    // erase returns the next entry, so the loop skips none.
    if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
      dlclose(it->handle);
      it = libraries.loaded.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  std::string progId = Narrow(lpszProgID);
  if (!IsKeyName(progId)) return CO_E_CLASSSTRING;
  auto clsid = comrt::reg::GetValue(progId + "\\CLSID");
  // Only one CurVer step is followed: "App.Doc" may name "App.Doc.2", whose own CLSID value is
  // then read. The CurVer text must also pass IsKeyName.
  if (!clsid) {  // a version-independent name may carry only its current version
    auto current = comrt::reg::GetValue(progId + "\\CurVer");
    if (current && IsKeyName(*current)) clsid = comrt::reg::GetValue(*current + "\\CLSID");
  }
  // A value that does not parse as a GUID gives the same CO_E_CLASSSTRING as an unknown name.
  auto guid = clsid ? comrt::GuidFromString(*clsid) : std::nullopt;
  if (!guid) return CO_E_CLASSSTRING;
  *lpclsid = *guid;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  auto progId = comrt::reg::GetValue(ClassKey(clsid) + "\\ProgID");
  if (!progId) return REGDB_E_CLASSNOTREG;
  // The ProgID is handed back in task memory, and the caller frees it with CoTaskMemFree.
  return WideToTaskString(*progId, lplpszProgID);
}

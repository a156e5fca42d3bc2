// The four entry points of the in-process server, the only symbols the library exports.
#include "engine/com/server/server_module.h"

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const CoclassEntry* entry = CTarnwickModule::FindCoclass(rclsid);
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  return entry->getClassObject(riid, ppv);
}

HRESULT DllCanUnloadNow() { return CTarnwickModule::GetLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() { return CTarnwickModule::RegisterServer(); }

HRESULT DllUnregisterServer() { return CTarnwickModule::UnregisterServer(); }

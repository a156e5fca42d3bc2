// The server's module object: the lock count DllCanUnloadNow answers from, the table of its fifteen coclasses and
// their registration records.
#pragma once

#include <string>

#include "engine/com/TarnwickLib.h"

// One coclass of the library. Its name gives the ProgIDs "Tarnwick.<name>.1" and "Tarnwick.<name>" and the
// description "<name> Class".
struct CoclassEntry {
  const CLSID* clsid;
  const char* name;
  // The class factory, asked for `riid`.
  HRESULT (*getClassObject)(REFIID riid, void** ppv);
};

class CTarnwickModule {
 public:
  // Every live object, class factory, server lock and queued event task holds one lock.
  static void Lock();
  static void Unlock();
  static LONG GetLockCount();

  // The coclasses in the order of their registration scripts.
  static const CoclassEntry* Coclasses(size_t& count);
  static const CoclassEntry* FindCoclass(REFCLSID clsid);

  // The full path of the library, symbolic links resolved; empty when it cannot be told.
  static std::string ModulePath();

  // Writes (true) or removes (false) a group of records. Each returns the first failure of the store, or S_OK.
  static HRESULT UpdateRegistryAppId(bool bRegister);
  static HRESULT UpdateRegistryClass(const CoclassEntry& entry, bool bRegister);
  static HRESULT UpdateRegistryTypeLib(bool bRegister);

  // The whole registration: the application id first, then every coclass and the type library; removal in the
  // reverse order, the application id last, and on through failures.
  static HRESULT RegisterServer();
  static HRESULT UnregisterServer();
};

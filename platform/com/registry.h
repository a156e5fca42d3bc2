// The registry store: a folder tree that mirrors HKEY_CLASSES_ROOT. Every key is a folder under <root>/HKCR; its
// values are the `name=value` lines of the `.values` file in that folder (`@` names the default value; a newline
// is written `\n` and a backslash `\\`). The root is $COMRT_REGISTRY when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/comrt/registry.
//
// Key paths are relative to HKEY_CLASSES_ROOT, their parts separated by '\' (or '/'), for example
// "CLSID\{CA5843D5-18E4-453A-B12C-1F073CE570DF}\InprocServer32". Parts are looked up without regard to ASCII case.
// A part that is empty, "." or "..", or that begins with ".values", is refused with E_INVALIDARG. A value name
// of "" or "@" is the default value.
//
// Every write holds an exclusive lock on <root>/.lock and replaces a `.values` file through a temporary file and
// a rename, so a reader never sees half a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/comrt.h"

namespace comrt::reg {

// The root folder as configured now (it need not exist yet).
COMRT_API std::string RootFolder();

// Creates the key and every missing parent. REGDB_E_WRITEREGDB when a folder cannot be made.
COMRT_API HRESULT CreateKey(std::string_view key);
COMRT_API bool KeyExists(std::string_view key);
// Sets a value, creating the key first when needed.
COMRT_API HRESULT SetValue(std::string_view key, std::string_view name, std::string_view value);
// nullopt when the key or the value is missing.
COMRT_API std::optional<std::string> GetValue(std::string_view key, std::string_view name = "@");
// S_FALSE when there was no such value.
COMRT_API HRESULT DeleteValue(std::string_view key, std::string_view name);
// Deletes the key with everything under it; S_FALSE when it did not exist. The root itself cannot be deleted.
COMRT_API HRESULT DeleteKeyTree(std::string_view key);
// The names of the key's direct subkeys, sorted; empty when the key is missing.
COMRT_API std::vector<std::string> EnumSubkeys(std::string_view key);

// Holds the store's lock, so that a run of changes (a server's registration) is not interleaved with another
// process's. May be nested; the single-call functions above take it themselves.
class COMRT_API ScopedLock {
 public:
  ScopedLock();
  ~ScopedLock();
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  bool Held() const { return m_held; }

 private:
  bool m_held;
};

// ---- registration records of an in-process server --------------------------------------------------------------

// One coclass. Registering writes
//   <progId>                          @=<description>, subkey CLSID @=<clsid>
//   <versionIndependentProgId>        @=<description>, subkeys CLSID @=<clsid> and CurVer @=<progId>
//   CLSID\<clsid>                     @=<description>, AppID=<appId>; subkeys ProgID, VersionIndependentProgID,
//                                     Programmable (empty), InprocServer32 @=<modulePath>
//                                     ThreadingModel=<threadingModel>, TypeLib @=<typeLib>
// with the class id key (and Programmable) removed first when it exists. Empty fields and missing ids leave their
// entries out. Unregistering removes the two ProgID keys and the class id key with everything under them; the
// CLSID parent stays.
struct ClassRegistration {
  CLSID clsid{};
  std::string progId;
  std::string versionIndependentProgId;
  std::string description;
  std::string modulePath;
  std::string threadingModel = "Apartment";
  std::optional<GUID> appId;
  std::optional<GUID> typeLib;
};
COMRT_API HRESULT RegisterServerClass(const ClassRegistration& entry);
COMRT_API HRESULT UnregisterServerClass(const ClassRegistration& entry);

// The application id: AppID\<appId> @=<name> and AppID\<moduleFileName> AppID=<appId>. Unregistering removes
// both keys; the AppID parent stays.
struct AppIdRegistration {
  GUID appId{};
  std::string name;
  std::string moduleFileName;
};
COMRT_API HRESULT RegisterAppId(const AppIdRegistration& entry);
COMRT_API HRESULT UnregisterAppId(const AppIdRegistration& entry);

// The type library record: TypeLib\<libId>\<version> @=<helpString>, with subkeys FLAGS @=0,
// HELPDIR @=<folder of path> and 0\linux64 @=<path>. Unregistering removes the version key, and the library id
// key when no other version is left.
struct TypeLibRegistration {
  GUID libId{};
  std::string version = "1.0";
  std::string helpString;
  std::string path;
};
COMRT_API HRESULT RegisterTypeLibrary(const TypeLibRegistration& entry);
COMRT_API HRESULT UnregisterTypeLibrary(const TypeLibRegistration& entry);

// The full path of the shared library that holds `address` (any function or object of it), symbolic links
// resolved; empty when it cannot be told. A server passes one of its own functions to learn its module path.
COMRT_API std::string ModulePathOf(const void* address);

}  // namespace comrt::reg

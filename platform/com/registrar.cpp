// The registration records an in-process server writes from its DllRegisterServer.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/com/guid.h"
#include "platform/com/registry.h"

namespace comrt::reg {
namespace {

// Collects the first failure of a run of store calls.
class FirstFailure {
 public:
  // Only the first failure is kept. Later store calls still run, so a run writes or deletes as
  // much as it can and reports the earliest error.
  void operator()(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(m_hr)) m_hr = hr;
  }
  HRESULT Result() const { return m_hr; }

 private:
  HRESULT m_hr = S_OK;
};

// Builds registry paths with a backslash separator. For example, Join("CLSID", "{...}") gives
// "CLSID\{...}".
std::string Join(std::string_view a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

// An empty ProgID writes nothing. curVer is true only for the version-independent ProgID, whose
// CurVer value names the versioned ProgID when there is one.
void WriteProgId(FirstFailure& check, const std::string& progId, const ClassRegistration& entry, bool curVer) {
  if (progId.empty()) return;
  check(SetValue(progId, "@", entry.description));
  check(SetValue(Join(progId, "CLSID"), "@", GuidToString(entry.clsid)));
  if (curVer && !entry.progId.empty()) check(SetValue(Join(progId, "CurVer"), "@", entry.progId));
}

// DeleteKeyTree's S_FALSE counts as success, so FirstFailure never records it.
HRESULT DeleteIfPresent(std::string_view key) {
  HRESULT hr = DeleteKeyTree(key);
  return hr == S_FALSE ? S_OK : hr;
}

}  // namespace

HRESULT RegisterServerClass(const ClassRegistration& entry) {
  ScopedLock lock;
  // The lock is held across every write of the run. If it cannot be taken, nothing is written.
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  WriteProgId(check, entry.progId, entry, false);
  WriteProgId(check, entry.versionIndependentProgId, entry, true);

  const std::string classKey = Join("CLSID", GuidToString(entry.clsid));
  // Deleting the class key first means subkeys left by an earlier registration that this entry no
  // longer names do not survive.
  check(DeleteIfPresent(classKey));
  check(SetValue(classKey, "@", entry.description));
  if (entry.appId) check(SetValue(classKey, "AppID", GuidToString(*entry.appId)));
  if (!entry.progId.empty()) check(SetValue(Join(classKey, "ProgID"), "@", entry.progId));
  if (!entry.versionIndependentProgId.empty()) {
    check(SetValue(Join(classKey, "VersionIndependentProgID"), "@", entry.versionIndependentProgId));
  }
  // Programmable carries no value; the key only has to exist.
  check(CreateKey(Join(classKey, "Programmable")));
  const std::string server = Join(classKey, "InprocServer32");
  check(SetValue(server, "@", entry.modulePath));
  if (!entry.threadingModel.empty()) check(SetValue(server, "ThreadingModel", entry.threadingModel));
  if (entry.typeLib) check(SetValue(Join(classKey, "TypeLib"), "@", GuidToString(*entry.typeLib)));
  return check.Result();
}

HRESULT UnregisterServerClass(const ClassRegistration& entry) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  if (!entry.progId.empty()) check(DeleteIfPresent(entry.progId));
  if (!entry.versionIndependentProgId.empty()) check(DeleteIfPresent(entry.versionIndependentProgId));
  check(DeleteIfPresent(Join("CLSID", GuidToString(entry.clsid))));
  return check.Result();
}

HRESULT RegisterAppId(const AppIdRegistration& entry) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  const std::string id = GuidToString(entry.appId);
  check(SetValue(Join("AppID", id), "@", entry.name));
  // Maps the module file name back to the AppID under AppID\<module file name>.
  if (!entry.moduleFileName.empty()) check(SetValue(Join("AppID", entry.moduleFileName), "AppID", id));
  return check.Result();
}

HRESULT UnregisterAppId(const AppIdRegistration& entry) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  check(DeleteIfPresent(Join("AppID", GuidToString(entry.appId))));
  if (!entry.moduleFileName.empty()) check(DeleteIfPresent(Join("AppID", entry.moduleFileName)));
  return check.Result();
}

HRESULT RegisterTypeLibrary(const TypeLibRegistration& entry) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  const std::string versionKey = Join(Join("TypeLib", GuidToString(entry.libId)), entry.version);
  check(SetValue(versionKey, "@", entry.helpString));
  check(SetValue(Join(versionKey, "FLAGS"), "@", "0"));
  // Keeps the path up to its last '/'. For example, "/opt/lib/x.tlb" gives "/opt/lib", and a path
  // without '/' gives an empty folder.
  std::string folder = entry.path.substr(0, entry.path.rfind('/') == std::string::npos ? 0 : entry.path.rfind('/'));
  check(SetValue(Join(versionKey, "HELPDIR"), "@", folder));
  // The library file is recorded under locale subkey "0" and platform subkey "linux64".
  check(SetValue(Join(Join(versionKey, "0"), "linux64"), "@", entry.path));
  return check.Result();
}

HRESULT UnregisterTypeLibrary(const TypeLibRegistration& entry) {
  ScopedLock lock;
  if (!lock.Held()) return REGDB_E_WRITEREGDB;
  FirstFailure check;
  const std::string libKey = Join("TypeLib", GuidToString(entry.libId));
  check(DeleteIfPresent(Join(libKey, entry.version)));
  // The library key is removed only when no other version subkeys remain under it.
  if (KeyExists(libKey) && EnumSubkeys(libKey).empty()) check(DeleteIfPresent(libKey));
  return check.Result();
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // dladdr names the loaded file that contains `address`. The result is an empty string when it
  // cannot.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // If the name cannot be resolved to a real path, the unresolved name is returned as it stands.
  if (!realpath(info.dli_fname, resolved)) return info.dli_fname;
  return resolved;
}

}  // namespace comrt::reg

// regsvr [-u] LIBRARY: loads an in-process server and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer), printing the result. Exits 0 on success, 1 when the call fails, 2 on bad usage.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/comrt.h"
#include "platform/com/hresult.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: regsvr [-u] LIBRARY\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (!library && argv[i][0] != '-') {
      library = argv[i];
    } else {
      return Usage();
    }
  }
  if (!library) return Usage();

  // A path relative to the current folder, not a name for the loader to search.
  std::string path = library;
  char resolved[PATH_MAX];
  if (realpath(library, resolved)) path = resolved;

  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "regsvr: cannot load %s: %s\n", library, dlerror());
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  if (!call) {
    std::fprintf(stderr, "regsvr: %s has no %s\n", library, entry);
    dlclose(handle);
    return 1;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = call();
  CoUninitialize();
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr: %s in %s failed: 0x%08X %s\n", entry, library, unsigned(hr),
                 comrt::HResultMessage(hr).c_str());
    dlclose(handle);
    return 1;
  }
  std::printf("%s in %s succeeded.\n", entry, library);
  dlclose(handle);
  return 0;
}

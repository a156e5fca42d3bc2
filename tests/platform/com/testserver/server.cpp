/*
 * Implements a test server library: two coclasses built on the runtime's ComObject and
 * DispatchStub templates, plus the exported Dll entry points. DllGetClassObject hands out a class
 * factory chosen by CLSID. DllRegisterServer and DllUnregisterServer walk the kClasses table and
 * write or remove the AppId, each class and the type library while holding one registry lock.
 * CSource owns a connection point and the worker threads that fire events through it; those
 * threads capture its this pointer, so they are joined before the object is destroyed.
 */
#include <string>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/registry.h"
#include "tests/platform/com/testserver/test_server.h"

namespace {

class CCalc final : public comrt::ComObject<CCalc, comrt::DispatchStub<ITestCalc>> {
 public:
  HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* result) override {
    if (!result) return E_POINTER;
    *result = LONG(uint32_t(a) + uint32_t(b));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* result) override {
    if (!result) return E_POINTER;
    *result = SysAllocStringLen(text, SysStringLen(text));
    return *result ? S_OK : E_OUTOFMEMORY;
  }
};

class CSource final
    : public comrt::ComObject<CSource, comrt::DispatchStub<ITestSource>, comrt::ConnectionPointContainer> {
 public:
  // The connection point must be added to the container before any client can call
  // FindConnectionPoint.
  CSource() : m_events(*this, DIID__ITestSourceEvents) { AddConnectionPoint(m_events); }
  // Workers capture this, so they must be joined before m_events and m_workers are destroyed.
  ~CSource() override { WaitFiring(); }

  HRESULT STDMETHODCALLTYPE StartFiring(LONG threads, LONG perThread) override {
    // Zero threads or zero events is accepted and fires nothing. Workers stay running after return
    // until WaitFiring or the destructor joins them.
    if (threads < 0 || perThread < 0) return E_INVALIDARG;
    for (LONG t = 0; t < threads; ++t) {
      m_workers.emplace_back([this, t, perThread] {
        for (LONG i = 0; i < perThread; ++i) {
          VARIANT args[2];
          args[0].vt = VT_I4, args[0].lVal = t;
          args[1].vt = VT_I4, args[1].lVal = i;
          // Each worker fires from its own thread, so sinks receive calls concurrently. The result
          // of Fire is discarded here.
          m_events.Fire(DISPID_OnValue, args, 2);
        }
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WaitFiring() override {
    for (std::thread& worker : m_workers) worker.join();
    // Clearing drops the joined threads, so a later StartFiring or the destructor never joins a
    // thread twice.
    m_workers.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FireText(BSTR text) override {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = text;  // copied for every sink
    return m_events.Fire(DISPID_OnText, &arg, 1);
  }

 private:
  comrt::ConnectionPoint m_events;
  std::vector<std::thread> m_workers;
};

struct ClassEntry {
  const CLSID* clsid;
  const char* progId;
  const char* versionIndependentProgId;
  const char* description;
};
// Each row drives one registration and one unregistration. Adding a coclass also needs a branch in
// DllGetClassObject.
constexpr ClassEntry kClasses[] = {
    {&CLSID_TestCalc, "ComrtTest.Calc.1", "ComrtTest.Calc", "Calc Class"},
    {&CLSID_TestSource, "ComrtTest.Source.1", "ComrtTest.Source", "Source Class"},
};

comrt::reg::ClassRegistration Registration(const ClassEntry& entry, const std::string& module) {
  comrt::reg::ClassRegistration r;
  r.clsid = *entry.clsid;
  r.progId = entry.progId;
  r.versionIndependentProgId = entry.versionIndependentProgId;
  r.description = entry.description;
  r.modulePath = module;
  r.appId = APPID_TestServer;
  r.typeLib = LIBID_TestServer;
  return r;
}

// The address of an exported function of this library locates the file it was loaded from.
std::string ModulePath() { return comrt::reg::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)); }

comrt::reg::AppIdRegistration AppId(const std::string& module) {
  // Keeps only the file name: with no '/', rfind gives npos and npos + 1 wraps to 0, so the whole
  // string is kept; "/a/libx.so" gives "libx.so".
  return {APPID_TestServer, "ComrtTestServer", module.substr(module.rfind('/') + 1)};
}

comrt::reg::TypeLibRegistration TypeLib(const std::string& module) {
  return {LIBID_TestServer, "1.0", "ComrtTestServer 1.0 Type Library", module};
}

}  // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid == CLSID_TestCalc) return comrt::ClassFactory<CCalc>::Get(riid, ppv);
  if (rclsid == CLSID_TestSource) return comrt::ClassFactory<CSource>::Get(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return comrt::Module::CanUnloadNow(); }

HRESULT DllRegisterServer() {
  const std::string module = ModulePath();
  comrt::reg::ScopedLock lock;
  HRESULT hr = comrt::reg::RegisterAppId(AppId(module));
  for (const ClassEntry& entry : kClasses) {
    // Stops at the first failure. Steps after it are skipped, and steps already done stay written.
    if (SUCCEEDED(hr)) hr = comrt::reg::RegisterServerClass(Registration(entry, module));
  }
  if (SUCCEEDED(hr)) hr = comrt::reg::RegisterTypeLibrary(TypeLib(module));
  return hr;
}

// Every removal is attempted even after one fails. The first failing HRESULT is returned, and the
// steps run in the reverse of the registration order.
HRESULT DllUnregisterServer() {
  const std::string module = ModulePath();
  comrt::reg::ScopedLock lock;
  HRESULT hr = S_OK;
  for (const ClassEntry& entry : kClasses) {
    HRESULT one = comrt::reg::UnregisterServerClass(Registration(entry, module));
    if (SUCCEEDED(hr)) hr = one;
  }
  HRESULT one = comrt::reg::UnregisterTypeLibrary(TypeLib(module));
  if (SUCCEEDED(hr)) hr = one;
  one = comrt::reg::UnregisterAppId(AppId(module));
  if (SUCCEEDED(hr)) hr = one;
  return hr;
}

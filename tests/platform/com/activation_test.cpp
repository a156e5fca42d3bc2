/*
 * Exercises in-process activation against the registered test server library: creation by class id
 * and by ProgID, the error codes for unknown classes, missing libraries and threads without an
 * apartment, the interface identity rules, and when the library may unload. The RegisteredServer
 * fixture leaves the server registered and the test thread already in a single-threaded apartment,
 * as the S_FALSE from a nested CoInitializeEx shows. LoadedServer lets a test ask the loaded
 * library itself, through DllCanUnloadNow, whether anything still holds it.
 */
#include <dlfcn.h>

#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/registry.h"
#include "tests/platform/com/test_support.h"
#include "tests/platform/com/testserver/test_server.h"

namespace {

using comrt::ComPtr;
using Activation = comrt_test::RegisteredServer;

// A class id with no registration, until the second test writes only an InprocServer32 entry for
// it.
constexpr CLSID kUnknownClass = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// The server's own DllCanUnloadNow, through a handle of our own on the already loaded library.
class LoadedServer {
 public:
  // RTLD_NOLOAD yields a handle only when the library is already mapped and never loads it, so a
  // null handle means the runtime has unloaded it; the handle still adds a reference, which the
  // destructor's dlclose gives back.
  LoadedServer() : m_handle(dlopen(COMRT_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD)) {}
  ~LoadedServer() {
    if (m_handle) dlclose(m_handle);
  }
  bool Loaded() const { return m_handle != nullptr; }
  // S_FALSE means something still holds the library and S_OK means nothing does; a missing export
  // gives E_FAIL.
  HRESULT CanUnloadNow() const {
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(m_handle, "DllCanUnloadNow"));
    return fn ? fn() : E_FAIL;
  }

 private:
  void* m_handle;
};

TEST_F(Activation, CreatesByClassIdAndByProgId) {
  ComPtr<ITestCalc> calc;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc, calc.PutVoid()), S_OK);
  LONG sum = 0;
  EXPECT_EQ(calc->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);

  // The versioned, the version-independent and a lower-case spelling must all resolve to the same
  // class id, so ProgID lookup ignores case; CLSCTX_ALL still finds the in-process server.
  for (const char16_t* progId : {kCalcProgId, kCalcVersionIndependentProgId, u"comrttest.calc"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCalc);
    ComPtr<ITestCalc> other;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITestCalc, other.PutVoid()), S_OK);
  }
  LPOLESTR progId = nullptr;
  // The returned ProgID is the versioned one, in task memory that the caller frees with
  // CoTaskMemFree.
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), kCalcProgId);
  CoTaskMemFree(progId);
  CLSID viaString{};
  // CLSIDFromString accepts a ProgID here as well as a braced class id.
  EXPECT_EQ(CLSIDFromString(kCalcVersionIndependentProgId, &viaString), S_OK);
  EXPECT_EQ(viaString, CLSID_TestCalc);

  // Text crosses the boundary in both directions; a null BSTR is an empty string.
  comrt::Bstr echoed;
  // The round trip must give back exactly the same UTF-8 bytes.
  EXPECT_EQ(calc->Echo(comrt::Bstr("h\xC3\xA9llo \xF0\x9F\x8E\x9E").Get(), echoed.Put()), S_OK);
  EXPECT_EQ(echoed.Utf8(), "h\xC3\xA9llo \xF0\x9F\x8E\x9E");
  EXPECT_EQ(calc->Echo(nullptr, echoed.Put()), S_OK);
  EXPECT_EQ(SysStringLen(echoed.Get()), 0u);
}

TEST_F(Activation, ReportsUnknownClassesAndMissingLibraries) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  // Only an in-process server is registered, so asking for a local server fails as if the class
  // were unknown.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"ComrtTest.Nothing", &clsid), CO_E_CLASSSTRING);
  // A ProgID shaped like a path into the CLSID key is refused rather than followed.
  EXPECT_EQ(CLSIDFromProgID(u"CLSID\\..", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(GetActiveObject(CLSID_TestCalc, nullptr, object.Put()), MK_E_UNAVAILABLE);

  // With an InprocServer32 entry pointing at a missing file, activation gets past the class lookup
  // and fails with CO_E_DLLNOTFOUND instead of REGDB_E_CLASSNOTREG.
  ASSERT_EQ(comrt::reg::SetValue("CLSID\\" + comrt::GuidToString(kUnknownClass) + "\\InprocServer32", "@",
                                 "/nonexistent/libnothing.so"),
            S_OK);
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
            CO_E_DLLNOTFOUND);
}

TEST_F(Activation, RequiresAnApartment) {
  HRESULT created = S_OK, factory = S_OK, again = S_OK;
  // A fresh thread has no apartment, so creation and the class object both fail; after
  // CoInitializeEx and a matching CoUninitialize it is back to having none. The join comes before
  // the results are read.
  std::thread([&] {
    IUnknown* object = nullptr;
    created = CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&object);
    factory = CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, (void**)&object);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoUninitialize();
    again = CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&object);
  }).join();
  EXPECT_EQ(created, CO_E_NOTINITIALIZED);
  EXPECT_EQ(factory, CO_E_NOTINITIALIZED);
  EXPECT_EQ(again, CO_E_NOTINITIALIZED);

  // The main thread is already apartment-threaded, so a nested call returns S_FALSE and needs the
  // CoUninitialize below; asking for a different model fails with RPC_E_CHANGED_MODE and needs no
  // balancing call.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);  // nested, balanced below
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
}

TEST_F(Activation, AnswersInterfacesByTheRules) {
  ComPtr<ITestCalc> calc;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc, calc.PutVoid()), S_OK);
  ComPtr<IDispatch> dispatch;
  ComPtr<IUnknown> viaCalc, viaDispatch;
  ASSERT_EQ(calc.As(dispatch), S_OK);
  ASSERT_EQ(calc.As(viaCalc), S_OK);
  ASSERT_EQ(dispatch.As(viaDispatch), S_OK);
  // IUnknown reached through either interface must be the same pointer, or identity comparisons
  // between interfaces would fail.
  EXPECT_EQ(viaCalc.Get(), viaDispatch.Get());  // one identity
  ComPtr<ITestSource> wrong;
  EXPECT_EQ(calc.As(wrong), E_NOINTERFACE);
  EXPECT_FALSE(wrong);
  EXPECT_EQ(calc->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Seeded with 7 so the test sees the call actually write zero.
  UINT count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), E_NOTIMPL);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            E_NOTIMPL);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  ComPtr<IUnknown> aggregated;
  // A non-null outer unknown asks for aggregation, which the factory refuses.
  EXPECT_EQ(factory->CreateInstance(calc.Get(), IID_IUnknown, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestCalc, nullptr), E_POINTER);
}

// A live object keeps the library; once it is released only a LockServer(TRUE) keeps it, and
// CoFreeUnusedLibraries must not unload it while locked, since the factory is fetched again
// afterwards. The LoadedServer block ends before the final CoFreeUnusedLibraries so that its own
// dlopen reference is gone; otherwise the library would stay mapped and Loaded would stay true.
TEST_F(Activation, LibraryStaysWhileAnythingLivesAndUnloadsAfter) {
  ComPtr<ITestCalc> calc;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc, calc.PutVoid()), S_OK);
  {
    LoadedServer server;
    ASSERT_TRUE(server.Loaded());
    EXPECT_EQ(server.CanUnloadNow(), S_FALSE);
    calc.Reset();
    EXPECT_EQ(server.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(server.CanUnloadNow(), S_FALSE);  // the server lock holds it
    CoFreeUnusedLibraries();
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
  }
  CoFreeUnusedLibraries();
  EXPECT_FALSE(LoadedServer().Loaded());
}

}  // namespace

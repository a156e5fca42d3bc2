// The binary interface shared by in-process servers and their clients: the basic types and result codes, GUIDs,
// BSTR and VARIANT, the standard interfaces with their IIDs, and the functions of the runtime library (libcomrt).
//
// Interfaces are abstract structs whose virtual methods are declared in the standard order. Servers and clients
// are built by the same compiler, so the vtable slot order is the binary contract. Interfaces carry no virtual
// destructor: an object is destroyed by its own Release.
#pragma once

#include <cstddef>
#include <cstdint>

#define COMRT_API __attribute__((visibility("default")))
#define STDMETHODCALLTYPE
#define STDAPI extern "C" COMRT_API HRESULT
#define STDAPI_(type) extern "C" COMRT_API type

// ---- basic types -----------------------------------------------------------------------------------------------

using HRESULT = int32_t;
using SCODE = int32_t;
using BYTE = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using BOOL = int32_t;
using FLOAT = float;
using DOUBLE = double;
using LPVOID = void*;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using OLE_COLOR = DWORD;
using COLORREF = DWORD;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A BSTR points at the first of its UTF-16 units; a 32-bit byte length sits before it and a 0 unit after it.
// A null BSTR is a valid empty string everywhere.
using BSTR = OLECHAR*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// ---- result codes ----------------------------------------------------------------------------------------------

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MAKE_HRESULT_ERROR(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MAKE_HRESULT_ERROR(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MAKE_HRESULT_ERROR(0x80004002u);
inline constexpr HRESULT E_POINTER = MAKE_HRESULT_ERROR(0x80004003u);
inline constexpr HRESULT E_ABORT = MAKE_HRESULT_ERROR(0x80004004u);
inline constexpr HRESULT E_FAIL = MAKE_HRESULT_ERROR(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MAKE_HRESULT_ERROR(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MAKE_HRESULT_ERROR(0x80070005u);
inline constexpr HRESULT E_HANDLE = MAKE_HRESULT_ERROR(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MAKE_HRESULT_ERROR(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MAKE_HRESULT_ERROR(0x80070057u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MAKE_HRESULT_ERROR(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MAKE_HRESULT_ERROR(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MAKE_HRESULT_ERROR(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MAKE_HRESULT_ERROR(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MAKE_HRESULT_ERROR(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MAKE_HRESULT_ERROR(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = MAKE_HRESULT_ERROR(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MAKE_HRESULT_ERROR(0x8002000Eu);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MAKE_HRESULT_ERROR(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MAKE_HRESULT_ERROR(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = MAKE_HRESULT_ERROR(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MAKE_HRESULT_ERROR(0x80040151u);
inline constexpr HRESULT REGDB_E_KEYMISSING = MAKE_HRESULT_ERROR(0x80040152u);
inline constexpr HRESULT REGDB_E_INVALIDVALUE = MAKE_HRESULT_ERROR(0x80040153u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MAKE_HRESULT_ERROR(0x80040154u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MAKE_HRESULT_ERROR(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MAKE_HRESULT_ERROR(0x80040201u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MAKE_HRESULT_ERROR(0x80040202u);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = MAKE_HRESULT_ERROR(0x80040203u);
inline constexpr HRESULT MK_E_UNAVAILABLE = MAKE_HRESULT_ERROR(0x800401E3u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MAKE_HRESULT_ERROR(0x800401F0u);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = MAKE_HRESULT_ERROR(0x800401F1u);
inline constexpr HRESULT CO_E_CLASSSTRING = MAKE_HRESULT_ERROR(0x800401F3u);
inline constexpr HRESULT CO_E_IIDSTRING = MAKE_HRESULT_ERROR(0x800401F4u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MAKE_HRESULT_ERROR(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MAKE_HRESULT_ERROR(0x800401F9u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = MAKE_HRESULT_ERROR(0x80010106u);
inline constexpr HRESULT RPC_E_DISCONNECTED = MAKE_HRESULT_ERROR(0x80010108u);
inline constexpr HRESULT RPC_E_WRONG_THREAD = MAKE_HRESULT_ERROR(0x8001010Eu);

// ---- GUIDs -----------------------------------------------------------------------------------------------------

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// ---- VARIANT and dispatch records ------------------------------------------------------------------------------

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct IUnknown;
struct IDispatch;
struct ITypeInfo;  // not provided: GetTypeInfo always fails

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    USHORT* puiVal;
    ULONG* pulVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// Positional arguments are stored last to first in rgvarg.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// ---- interfaces ------------------------------------------------------------------------------------------------

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                  DISPID* rgDispId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                           UINT* puArgErr) = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cConnections) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPoint : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cConnections) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A,
                                                      {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A,
                                                  {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A,
                                             {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {0xB196B287, 0xBAB4, 0x101A,
                                             {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The IID of an interface type, for templates: comrt::IidOf<IDispatch>(). Declare one for a new interface with
// COMRT_DECLARE_IID(IFoo, IID_IFoo) at namespace scope.
namespace comrt {
template <class Interface>
struct InterfaceId;
template <class Interface>
constexpr const IID& IidOf() {
  return InterfaceId<Interface>::value;
}
}  // namespace comrt

#define COMRT_DECLARE_IID(Interface, iid)         \
  template <>                                     \
  struct comrt::InterfaceId<Interface> {          \
    static constexpr const IID& value = iid;      \
  }

COMRT_DECLARE_IID(IUnknown, IID_IUnknown);
COMRT_DECLARE_IID(IDispatch, IID_IDispatch);
COMRT_DECLARE_IID(IClassFactory, IID_IClassFactory);
COMRT_DECLARE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);
COMRT_DECLARE_IID(IEnumConnectionPoints, IID_IEnumConnectionPoints);
COMRT_DECLARE_IID(IConnectionPoint, IID_IConnectionPoint);
COMRT_DECLARE_IID(IEnumConnections, IID_IEnumConnections);

// ---- runtime functions -----------------------------------------------------------------------------------------

// BSTR. Strings are allocated inside the runtime, so either side frees what the other allocated.
STDAPI_(BSTR) SysAllocString(const OLECHAR* psz);              // null in, null out
STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui);  // strIn may be null: ui zero units
STDAPI_(BSTR) SysAllocStringByteLen(const char* psz, UINT len);
STDAPI_(int) SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
STDAPI_(int) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
STDAPI_(void) SysFreeString(BSTR bstrString);
STDAPI_(UINT) SysStringLen(BSTR pbstr);      // 0 for null
STDAPI_(UINT) SysStringByteLen(BSTR bstr);   // 0 for null

// VARIANT. Supported: the scalar types, VT_BSTR, VT_UNKNOWN, VT_DISPATCH and VT_BYREF of any of them;
// anything else fails with DISP_E_BADVARTYPE.
STDAPI_(void) VariantInit(VARIANTARG* pvarg);
STDAPI VariantClear(VARIANTARG* pvarg);
STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);

// Task memory, for strings the runtime hands out (StringFromCLSID, ProgIDFromCLSID).
STDAPI_(void*) CoTaskMemAlloc(size_t cb);
STDAPI_(void) CoTaskMemFree(void* pv);

// GUID text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);  // units written with the 0, or 0
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);  // braced text, else a ProgID; CO_E_CLASSSTRING
STDAPI IIDFromString(LPCOLESTR lpsz, IID* lpiid);        // braced text only; E_INVALIDARG
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);  // CO_E_CLASSSTRING when unknown
STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);  // REGDB_E_CLASSNOTREG when none

// Apartments. Each thread that calls CoInitializeEx gets an apartment of its own with a task queue; an object is
// created in the apartment of the thread that activates it and is called only there.
enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};
// S_OK the first time on a thread, S_FALSE when already initialised the same way, RPC_E_CHANGED_MODE otherwise.
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI CoInitialize(LPVOID pvReserved);
// Balances one successful CoInitializeEx; the last one discards the tasks still queued and closes the apartment.
STDAPI_(void) CoUninitialize();

// A task posted to an apartment: run(ctx) on the apartment's thread, or discard(ctx) when it will never run.
// Exactly one of the two is called, once.
struct COTASK {
  void (*run)(void* ctx);
  void (*discard)(void* ctx);
  void* ctx;
};
struct CoApartment;  // opaque, reference counted
// The calling thread's apartment, with a reference for the caller; CO_E_NOTINITIALIZED when it has none.
STDAPI CoGetCurrentApartment(CoApartment** ppApartment);
STDAPI_(ULONG) CoApartmentAddRef(CoApartment* apartment);
STDAPI_(ULONG) CoApartmentRelease(CoApartment* apartment);
// True when the calling thread is the apartment's thread.
STDAPI_(BOOL) CoIsCurrentApartment(CoApartment* apartment);
// Queues a task, from any thread, without waiting for the apartment's thread. When the apartment is closed the
// task is discarded on the calling thread and the result is RPC_E_DISCONNECTED.
STDAPI CoPostToApartment(CoApartment* apartment, const COTASK* task);
// Runs tasks of the calling thread's apartment in the order they were posted: waits up to timeoutMs (INFINITE
// waits for ever, 0 not at all) for the first, then runs every task that was queued when the first ran. *pRan
// (optional) gets the count. S_OK when a task ran, S_FALSE when none did, CO_E_NOTINITIALIZED without an apartment.
STDAPI CoPumpApartment(DWORD timeoutMs, ULONG* pRan);
// A descriptor of the calling thread's apartment that is readable while tasks wait, for a main loop to watch;
// -1 without an apartment. It stays owned by the runtime and is closed by the last CoUninitialize.
STDAPI_(int) CoGetApartmentEventFd();

// Activation through the registry store.
enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
  CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER,
};
// Loads the library registered under CLSID\{clsid}\InprocServer32 and asks its DllGetClassObject.
// CO_E_NOTINITIALIZED without an apartment, REGDB_E_CLASSNOTREG when the class has no in-process server,
// CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL when it lacks DllGetClassObject.
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// There is no table of running objects: always MK_E_UNAVAILABLE.
STDAPI GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);
// Unloads every loaded server library whose DllCanUnloadNow answers S_OK.
STDAPI_(void) CoFreeUnusedLibraries();

// The exports a server library provides (declared here so servers get the exact signatures).
extern "C" {
COMRT_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
COMRT_API HRESULT DllCanUnloadNow();
COMRT_API HRESULT DllRegisterServer();
COMRT_API HRESULT DllUnregisterServer();
}

// Server side: the class factory DllGetClassObject hands out for a coclass T (default-constructible, built on
// ComObject). Aggregation is not supported.
#pragma once

#include "platform/com/object.h"

namespace comrt {

template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return CreateObject<T>(riid, ppvObject);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    if (fLock) {
      Module::Lock();
    } else if (Module::LockCount() > 0) {
      Module::Unlock();
    }
    return S_OK;
  }

  // A new factory asked for `riid`, for DllGetClassObject.
  static HRESULT Get(REFIID riid, void** ppv) { return CreateObject<ClassFactory>(riid, ppv); }
};

}  // namespace comrt

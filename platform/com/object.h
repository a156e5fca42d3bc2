// Server side: the module lock and the object base every coclass of a server builds on.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "platform/com/comrt.h"

namespace comrt {

// The lock count of the server library that includes this header: every live object, class factory and queued
// event task holds one, as do LockServer(TRUE) calls. Hidden, so every library has its own count.
class __attribute__((visibility("hidden"))) Module {
 public:
  static void Lock() { s_locks.fetch_add(1, std::memory_order_relaxed); }
  static void Unlock() { s_locks.fetch_sub(1, std::memory_order_acq_rel); }
  static LONG LockCount() { return s_locks.load(std::memory_order_acquire); }
  // The answer of DllCanUnloadNow: S_OK when nothing holds the library, else S_FALSE.
  static HRESULT CanUnloadNow() { return LockCount() == 0 ? S_OK : S_FALSE; }

 private:
  static inline std::atomic<LONG> s_locks{0};
};

// The interface a base of ComObject stands for: the base itself, or the interface an implementation class
// names as its ComInterface (as DispatchStub<IFoo> names IFoo).
template <class T, class = void>
struct InterfaceOf {
  using type = T;
};
template <class T>
struct InterfaceOf<T, std::void_t<typename T::ComInterface>> {
  using type = typename T::ComInterface;
};

// An object implementing `Bases` (interfaces, or implementation classes of interfaces), with an atomic reference
// count that starts at 0 and deletes the object when it falls back to 0. QueryInterface answers IUnknown (always
// through the first base, so the identity is stable), each base's interface, and IDispatch through the first base
// that derives from it. A derived class may answer more by defining
//   void* QueryExtra(REFIID riid);   // the interface pointer, or null
// The object holds a module lock while it lives.
template <class Derived, class... Bases>
class ComObject : public Bases... {
  static_assert(sizeof...(Bases) > 0, "a COM object implements at least one interface");

 public:
  ComObject() { Module::Lock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { Module::Unlock(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = Find(riid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // The IUnknown of this object's identity, without a new reference.
  IUnknown* Identity() { return static_cast<IUnknown*>(FirstInterface<Bases...>()); }

 protected:
  void* QueryExtra(REFIID) { return nullptr; }

 private:
  template <class B, class...>
  auto* FirstInterface() {
    return static_cast<typename InterfaceOf<B>::type*>(static_cast<B*>(this));
  }

  void* Find(REFIID riid) {
    if (riid == IID_IUnknown) return Identity();
    void* found = nullptr;
    ((found = found ? found : Exact<Bases>(riid)), ...);
    if (!found && riid == IID_IDispatch) ((found = found ? found : AsDispatch<Bases>()), ...);
    if (!found) found = static_cast<Derived*>(this)->QueryExtra(riid);
    return found;
  }
  template <class B>
  void* Exact(REFIID riid) {
    using I = typename InterfaceOf<B>::type;
    if (!(riid == IidOf<I>())) return nullptr;
    return static_cast<I*>(static_cast<B*>(this));
  }
  template <class B>
  void* AsDispatch() {
    using I = typename InterfaceOf<B>::type;
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      return static_cast<IDispatch*>(static_cast<I*>(static_cast<B*>(this)));
    } else {
      return nullptr;
    }
  }

  std::atomic<ULONG> m_refs{0};
};

// Makes a T and asks it for `riid`; the caller owns the reference in *ppv. Exceptions from the constructor do not
// cross the interface: they are E_OUTOFMEMORY (std::bad_alloc) or E_FAIL.
template <class T, class... Args>
HRESULT CreateObject(REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  T* object = nullptr;
  try {
    object = new T(static_cast<Args&&>(args)...);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  object->AddRef();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace comrt

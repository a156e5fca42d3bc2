// Owning smart pointers for interface references and BSTRs.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/comrt.h"
#include "platform/com/text.h"

namespace comrt {

// Holds one reference to an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) : m_p(p) {  // takes a new reference
    if (m_p) m_p->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }

  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void Reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  // Adopts a reference the caller already owns.
  void Attach(T* p) {
    Reset();
    m_p = p;
  }
  T* Detach() { return std::exchange(m_p, nullptr); }
  // For an out parameter: releases what is held and returns where the callee stores the new reference.
  T** Put() {
    Reset();
    return &m_p;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Asks the held object for another interface.
  template <class U>
  HRESULT As(ComPtr<U>& out) const {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(IidOf<U>(), out.PutVoid());
  }

 private:
  T* m_p = nullptr;
};

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view utf8) : m_s(BstrFromUtf8(utf8)) {}
  explicit Bstr(std::u16string_view wide) : m_s(SysAllocStringLen(wide.data(), UINT(wide.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : m_s(std::exchange(other.m_s, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    std::swap(m_s, other.m_s);
    return *this;
  }
  ~Bstr() { SysFreeString(m_s); }

  BSTR Get() const { return m_s; }
  BSTR* Put() {
    SysFreeString(std::exchange(m_s, nullptr));
    return &m_s;
  }
  BSTR Detach() { return std::exchange(m_s, nullptr); }
  std::u16string_view View() const { return BstrView(m_s); }
  std::string Utf8() const { return Utf8FromBstr(m_s); }

 private:
  BSTR m_s = nullptr;
};

}  // namespace comrt

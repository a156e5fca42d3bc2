// Server side: connection points, their container and the two enumerators.
//
// Events reach a sink on the thread that advised it. Fire() posts one task per connection, in connection order,
// to the apartment recorded by Advise; the client's thread runs it when it pumps (CoPumpApartment or the apartment's
// descriptor) and the task calls the sink's Invoke there. Firing takes only short internal locks and never waits for
// a client. A task whose connection was unadvised, or whose connection point is gone, is dropped when it runs. Every
// queued task holds a module lock, so the library stays loaded under it.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/com/object.h"

namespace comrt {

// An enumerator over a snapshot of items, each holding one reference (CONNECTDATA's pUnk, or the connection
// point itself).
template <class IEnum, class Item>
class Enumerator final : public ComObject<Enumerator<IEnum, Item>, IEnum> {
 public:
  // Takes over the references held by `items`.
  explicit Enumerator(std::vector<Item> items, size_t position = 0)
      : m_items(std::move(items)), m_position(position) {}
  ~Enumerator() override {
    for (Item& item : m_items) Unknown(item)->Release();
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* pFetched) override {
    if (pFetched) *pFetched = 0;
    if (!out || (count != 1 && !pFetched)) return E_POINTER;
    ULONG fetched = 0;
    while (fetched < count && m_position < m_items.size()) {
      out[fetched] = m_items[m_position++];
      Unknown(out[fetched])->AddRef();
      ++fetched;
    }
    if (pFetched) *pFetched = fetched;
    return fetched == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    size_t left = m_items.size() - m_position;
    m_position += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnum** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    std::vector<Item> copy = m_items;
    for (Item& item : copy) Unknown(item)->AddRef();
    HRESULT hr = CreateObject<Enumerator>(IidOf<IEnum>(), reinterpret_cast<void**>(ppEnum), std::move(copy),
                                          m_position);
    return hr;
  }

 private:
  static IUnknown* Unknown(const CONNECTDATA& item) { return item.pUnk; }
  static IUnknown* Unknown(IConnectionPoint* item) { return item; }

  std::vector<Item> m_items;
  size_t m_position;
};

using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA>;
using ConnectionPointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*>;

// One outgoing interface of a source object. It lives inside its owner (the container) and shares the owner's
// reference count. The owner must not fire and destroy it at the same time.
class ConnectionPoint final : public IConnectionPoint {
 public:
  // Not make_shared: its type tag is a unique symbol, and one of those keeps a library from ever unloading.
  ConnectionPoint(IConnectionPointContainer& owner, const IID& sinkIid)
      : m_owner(owner), m_sinkIid(sinkIid), m_state(new State) {}
  ~ConnectionPoint() { DisconnectAll(); }
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IConnectionPoint)) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = m_sinkIid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (!ppCPC) return E_POINTER;
    m_owner.AddRef();
    *ppCPC = &m_owner;
    return S_OK;
  }
  // Connects a sink that implements the outgoing interface (or IDispatch) and records the calling thread's
  // apartment as the place its events run. Cookies start at 1 and are never reused.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (pdwCookie) *pdwCookie = 0;
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    CoApartment* apartment = nullptr;
    if (HRESULT hr = CoGetCurrentApartment(&apartment); FAILED(hr)) return hr;
    IDispatch* sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(m_sinkIid, reinterpret_cast<void**>(&sink))) &&
        FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)))) {
      CoApartmentRelease(apartment);
      return CONNECT_E_CANNOTCONNECT;
    }
    {
      std::lock_guard lock(m_state->mutex);
      if (m_state->nextCookie != 0) {
        *pdwCookie = m_state->nextCookie++;
        m_state->connections.push_back({*pdwCookie, sink, apartment});
        return S_OK;
      }
    }
    sink->Release();
    CoApartmentRelease(apartment);
    return CONNECT_E_ADVISELIMIT;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override {
    Connection gone{};
    {
      std::lock_guard lock(m_state->mutex);
      auto& list = m_state->connections;
      auto it = std::find_if(list.begin(), list.end(), [&](const Connection& c) { return c.cookie == dwCookie; });
      if (it == list.end()) return CONNECT_E_NOCONNECTION;
      gone = *it;
      list.erase(it);
    }
    gone.sink->Release();
    CoApartmentRelease(gone.apartment);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    std::vector<CONNECTDATA> items;
    {
      std::lock_guard lock(m_state->mutex);
      for (const Connection& c : m_state->connections) {
        c.sink->AddRef();
        items.push_back({c.sink, c.cookie});
      }
    }
    return CreateObject<ConnectionEnumerator>(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum),
                                              std::move(items));
  }

  // Posts Invoke(dispid) with the positional arguments args[0..count) (first argument first) to every sink, in
  // connection order, each into the apartment that advised it. Callable from any thread. S_FALSE when no sink is
  // connected; E_OUTOFMEMORY when the arguments could not be copied for some sink (that sink misses the event).
  HRESULT Fire(DISPID dispid, const VARIANT* args = nullptr, UINT count = 0) {
    HRESULT result = S_FALSE;
    // Holding the state lock across the whole loop gives every sink the same order of events.
    std::lock_guard lock(m_state->mutex);
    for (const Connection& c : m_state->connections) {
      auto* task = new (std::nothrow) FireTask(m_state, c.cookie, dispid);
      if (!task || !task->CopyArguments(args, count)) {
        delete task;
        result = E_OUTOFMEMORY;
        continue;
      }
      COTASK post{&FireTask::Run, &FireTask::Discard, task};
      if (SUCCEEDED(CoPostToApartment(c.apartment, &post)) && result == S_FALSE) result = S_OK;
    }
    return result;
  }

  size_t ConnectionCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->connections.size();
  }

  // Drops every connection; events still queued for them are dropped when they run.
  void DisconnectAll() {
    std::vector<Connection> gone;
    {
      std::lock_guard lock(m_state->mutex);
      m_state->open = false;
      gone.swap(m_state->connections);
    }
    for (Connection& c : gone) {
      c.sink->Release();
      CoApartmentRelease(c.apartment);
    }
  }

 private:
  struct Connection {
    DWORD cookie;
    IDispatch* sink;          // one reference
    CoApartment* apartment;   // one reference
  };
  struct State {
    mutable std::mutex mutex;
    bool open = true;
    DWORD nextCookie = 1;
    std::vector<Connection> connections;
  };

  // One event for one connection, queued in the sink's apartment.
  class FireTask {
   public:
    FireTask(std::shared_ptr<State> state, DWORD cookie, DISPID dispid)
        : m_state(std::move(state)), m_cookie(cookie), m_dispid(dispid) {
      Module::Lock();
    }
    ~FireTask() {
      for (VARIANT& v : m_args) VariantClear(&v);
      m_state.reset();
      Module::Unlock();
    }
    FireTask(const FireTask&) = delete;
    FireTask& operator=(const FireTask&) = delete;

    // Stores the arguments last to first, as DISPPARAMS wants them.
    bool CopyArguments(const VARIANT* args, UINT count) {
      try {
        m_args.resize(count);
      } catch (const std::bad_alloc&) {
        return false;
      }
      for (VARIANT& v : m_args) VariantInit(&v);
      for (UINT i = 0; i < count; ++i) {
        if (FAILED(VariantCopy(&m_args[count - 1 - i], &args[i]))) return false;
      }
      return true;
    }

    static void Run(void* ctx) {
      std::unique_ptr<FireTask> task(static_cast<FireTask*>(ctx));
      IDispatch* sink = nullptr;
      {
        std::lock_guard lock(task->m_state->mutex);
        if (!task->m_state->open) return;  // the source is gone
        for (const Connection& c : task->m_state->connections) {
          if (c.cookie == task->m_cookie) sink = c.sink;
        }
        if (!sink) return;  // unadvised since
        sink->AddRef();
      }
      DISPPARAMS params{task->m_args.data(), nullptr, UINT(task->m_args.size()), 0};
      sink->Invoke(task->m_dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                   nullptr);
      sink->Release();
    }
    static void Discard(void* ctx) { delete static_cast<FireTask*>(ctx); }

   private:
    std::shared_ptr<State> m_state;
    DWORD m_cookie;
    DISPID m_dispid;
    std::vector<VARIANT> m_args;
  };

  IConnectionPointContainer& m_owner;
  IID m_sinkIid;
  std::shared_ptr<State> m_state;
};

// The container side, as a base of a source object: ComObject<CSource, IFoo, ConnectionPointContainer>. The source
// adds each of its connection points in its constructor.
class ConnectionPointContainer : public IConnectionPointContainer {
 public:
  using ComInterface = IConnectionPointContainer;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    std::vector<IConnectionPoint*> items(m_points.begin(), m_points.end());
    for (IConnectionPoint* point : items) point->AddRef();
    return CreateObject<ConnectionPointEnumerator>(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum),
                                                   std::move(items));
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    for (ConnectionPoint* point : m_points) {
      IID iid;
      point->GetConnectionInterface(&iid);
      if (iid == riid) {
        point->AddRef();
        *ppCP = point;
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }

 protected:
  void AddConnectionPoint(ConnectionPoint& point) { m_points.push_back(&point); }

 private:
  std::vector<ConnectionPoint*> m_points;
};

}  // namespace comrt

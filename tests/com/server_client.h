// A client of the registered engine inside a test: a sink that records events with the thread they ran on, a main
// object activated by ProgID with that sink connected, and pumping of the test's apartment.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/com/TarnwickLib.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"
#include "tests/platform/com/test_support.h"
#include "tests/support/program_run.h"

namespace server_client {

using comrt::ComPtr;
using testing_support::ThreadsNamed;

inline std::string LibraryPath() { return std::filesystem::canonical(TARNWICK_LIBRARY).string(); }

// A client's sink: records each event with whether it ran on the thread that connected it.
struct SeenEvent {
  DISPID dispid;
  uint32_t value;
  bool onClientThread;
  bool operator==(const SeenEvent&) const = default;
};

class CSink final : public comrt::ComObject<CSink, comrt::DispatchStub<IDispatch>> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT& arg = params->rgvarg[0];
    const VARTYPE expected = dispid == DISPID_OnErrorEvents ? VT_UI4 : VT_UI1;
    EXPECT_EQ(arg.vt, expected);
    m_events.push_back({dispid, arg.vt == VT_UI1 ? arg.bVal : arg.ulVal, pthread_equal(pthread_self(), m_client) != 0});
    if (m_onEvent) m_onEvent(m_events.back());
    return S_OK;
  }
  std::vector<SeenEvent> m_events;
  std::function<void(const SeenEvent&)> m_onEvent;  // a client's handler, run after the event is recorded

 private:
  pthread_t m_client = pthread_self();
};

inline SeenEvent Error(uint32_t code) { return {DISPID_OnErrorEvents, code, true}; }

// A main object created by ProgID with a sink connected.
struct Main {
  ComPtr<IFlashMain> main;
  ComPtr<IConnectionPoint> point;
  CSink* sink = nullptr;
  ComPtr<IDispatch> sinkRef;
  DWORD cookie = 0;

  Main() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Tarnwick.FlashMain", &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFlashMain, main.PutVoid()), S_OK);
    if (!main) return;
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(main.As(container), S_OK);
    EXPECT_EQ(container->FindConnectionPoint(DIID__IFlashMainEvents, point.Put()), S_OK);
    sink = new CSink;
    sinkRef = ComPtr<IDispatch>(sink);
    EXPECT_EQ(point->Advise(sinkRef.Get(), &cookie), S_OK);
  }
  ~Main() {
    if (point) point->Unadvise(cookie);
  }
};

// Pumps the calling thread's apartment until `done` holds or two minutes have passed (a long parse under
// ThreadSanitizer on a loaded machine takes well over ten seconds).
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CoPumpApartment(20, nullptr);
  }
  return true;
}

// Runs the apartment's tasks until none has come for a while.
inline void PumpQuiet() {
  ULONG ran = 0;
  do {
    ran = 0;
    CoPumpApartment(100, &ran);
  } while (ran != 0);
}

inline bool LibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string library = LibraryPath();
  for (std::string line; std::getline(maps, line);) {
    if (line.find(library) != std::string::npos) return true;
  }
  return false;
}

inline int EngineThreads() { return ThreadsNamed("tarnwick-notify"); }

// A registry with the engine registered, and the test's thread in an apartment.
class Activated : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0); }
  void TearDown() override { CoFreeUnusedLibraries(); }

  comrt_test::ScratchRegistry m_registry;
  comrt_test::Apartment m_apartment;
};

}  // namespace server_client

/*
 * Tests connection-point events from the test source: worker threads fire them, and each is queued
 * to the apartment of the thread that advised the sink, running only while that thread pumps with
 * CoPumpApartment. Sink records every Invoke under a mutex with the thread it ran on, so tests
 * compare order and thread afterwards. CreateSource, EventsPoint and NewSink set up a test;
 * PumpUntil and the apartment's event descriptor are the two ways a test pumps. Further tests
 * cover unadvising, releasing a source with events still queued, enumerating points and
 * connections, and discarding queued tasks when an apartment closes.
 */
#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"
#include "tests/platform/com/test_support.h"
#include "tests/platform/com/testserver/test_server.h"

namespace {

using comrt::ComPtr;
using Events = comrt_test::RegisteredServer;

// thread and sequence stay -1 unless the call was OnValue; text is set only for OnText; ranOn is
// the thread that ran Invoke.
struct Event {
  DISPID dispid;
  LONG thread;
  LONG sequence;
  std::string text;
  std::thread::id ranOn;
};

// A client's sink for _ITestSourceEvents: records every call with the thread it ran on.
class Sink final : public comrt::ComObject<Sink, comrt::DispatchStub<IDispatch>> {
 public:
  // OnValue needs exactly two VT_I4 arguments and OnText one BSTR; anything else fails the test
  // but is still recorded, so counts include it. The mutex guards m_events because the recording
  // thread and the reading thread can differ.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    EXPECT_EQ(flags, DISPATCH_METHOD);
    Event e{dispid, -1, -1, {}, std::this_thread::get_id()};
    if (dispid == DISPID_OnValue && params->cArgs == 2 && params->rgvarg[0].vt == VT_I4 &&
        params->rgvarg[1].vt == VT_I4) {
      e.thread = params->rgvarg[1].lVal;  // positional arguments are stored last to first
      e.sequence = params->rgvarg[0].lVal;
    } else if (dispid == DISPID_OnText && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
      e.text = comrt::Utf8FromBstr(params->rgvarg[0].bstrVal);
    } else {
      ADD_FAILURE() << "unexpected event " << dispid;
    }
    std::lock_guard lock(m_mutex);
    m_events.push_back(e);
    return S_OK;
  }

  // Returns a copy taken under the lock, so callers iterate without holding it.
  std::vector<Event> Received() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  size_t Count() const { return Received().size(); }

 private:
  mutable std::mutex m_mutex;
  std::vector<Event> m_events;
};

ComPtr<ITestSource> CreateSource() {
  ComPtr<ITestSource> source;
  EXPECT_EQ(CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_ITestSource, source.PutVoid()),
            S_OK);
  return source;
}

ComPtr<IConnectionPoint> EventsPoint(const ComPtr<ITestSource>& source) {
  ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(source.As(container), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIID__ITestSourceEvents, point.Put()), S_OK);
  return point;
}

ComPtr<Sink> NewSink() {
  ComPtr<Sink> sink;
  sink.Attach(new Sink);
  sink->AddRef();
  return sink;
}

// A zero timeout makes poll only check and never block; true only when POLLIN is reported.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Pumps until `done` or a generous timeout.
template <class Done>
void PumpUntil(Done done) {
  // At most 200 rounds of 50 ms, about 10 seconds; on timeout it returns quietly and the caller's
  // assertions report the failure.
  for (int i = 0; i < 200 && !done(); ++i) CoPumpApartment(50, nullptr);
}

void SendText(const ComPtr<ITestSource>& source, const char* text) {
  EXPECT_EQ(source->FireText(comrt::Bstr(text).Get()), S_OK);
}

TEST_F(Events, WorkerEventsArriveOnTheClientThreadInFiringOrderOnlyWhilePumping) {
  // 4 workers times 2500 events gives 10000 events, each delivered to both sinks.
  constexpr LONG kThreads = 4, kPerThread = 2500, kTotal = kThreads * kPerThread;
  ComPtr<ITestSource> source = CreateSource();
  ComPtr<IConnectionPoint> point = EventsPoint(source);
  ComPtr<Sink> first = NewSink(), second = NewSink();
  DWORD cookie1 = 0, cookie2 = 0;
  ASSERT_EQ(point->Advise(first.Get(), &cookie1), S_OK);
  ASSERT_EQ(point->Advise(second.Get(), &cookie2), S_OK);

  // The client blocks on the workers while they fire: firing never waits for the client.
  ASSERT_EQ(source->StartFiring(kThreads, kPerThread), S_OK);
  // Every event has been fired, yet none has run because the client has not pumped; the readable
  // descriptor shows work is waiting.
  ASSERT_EQ(source->WaitFiring(), S_OK);
  EXPECT_EQ(first->Count(), 0u);
  const int fd = CoGetApartmentEventFd();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(Readable(fd));

  // A main loop watching the descriptor.
  while (first->Count() < size_t(kTotal) || second->Count() < size_t(kTotal)) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "events stopped after " << first->Count();
    ASSERT_EQ(CoPumpApartment(0, nullptr), S_OK);
  }
  EXPECT_FALSE(Readable(fd));

  const std::vector<Event> a = first->Received(), b = second->Received();
  ASSERT_EQ(a.size(), size_t(kTotal));
  ASSERT_EQ(b.size(), size_t(kTotal));
  // next[t] is the sequence number expected next from worker t; workers interleave, but each
  // worker's events must arrive as 0, 1, 2 and so on.
  std::vector<LONG> next(kThreads, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].ranOn, std::this_thread::get_id());
    ASSERT_EQ(b[i].ranOn, std::this_thread::get_id());
    ASSERT_GE(a[i].thread, 0);
    ASSERT_LT(a[i].thread, kThreads);
    ASSERT_EQ(a[i].sequence, next[a[i].thread]++) << "worker " << a[i].thread;
    // Every sink sees the one order in which the events were fired.
    ASSERT_EQ(a[i].thread, b[i].thread);
    ASSERT_EQ(a[i].sequence, b[i].sequence);
  }
  EXPECT_EQ(point->Unadvise(cookie1), S_OK);
  EXPECT_EQ(point->Unadvise(cookie2), S_OK);
}

TEST_F(Events, EachSinkIsCalledInTheApartmentThatAdvisedIt) {
  ComPtr<ITestSource> source = CreateSource();
  ComPtr<IConnectionPoint> point = EventsPoint(source);
  ComPtr<Sink> mine = NewSink(), theirs = NewSink();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(mine.Get(), &cookie), S_OK);

  std::atomic<int> stage{0};
  std::thread::id otherId;
  // The other thread opens its own apartment and advises its sink there, so that sink's event must
  // run on that thread while it pumps.
  std::thread other([&] {
    comrt_test::Apartment apartment;
    otherId = std::this_thread::get_id();
    DWORD theirCookie = 0;
    EXPECT_EQ(point->Advise(theirs.Get(), &theirCookie), S_OK);
    stage = 1;
    PumpUntil([&] { return theirs->Count() == 1; });
    EXPECT_EQ(point->Unadvise(theirCookie), S_OK);
    stage = 2;
  });
  while (stage < 1) std::this_thread::yield();
  SendText(source, "both");
  PumpUntil([&] { return mine->Count() == 1; });
  // Joining before reading theirs, so the other thread has finished pumping and recording.
  other.join();

  ASSERT_EQ(mine->Count(), 1u);
  ASSERT_EQ(theirs->Count(), 1u);
  EXPECT_EQ(mine->Received()[0].ranOn, std::this_thread::get_id());
  EXPECT_EQ(theirs->Received()[0].ranOn, otherId);
  EXPECT_EQ(theirs->Received()[0].text, "both");
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(Events, AnUnadvisedSinkGetsNothingMore) {
  ComPtr<ITestSource> source = CreateSource();
  ComPtr<IConnectionPoint> point = EventsPoint(source);
  ComPtr<Sink> sink = NewSink();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  SendText(source, "delivered");
  PumpUntil([&] { return sink->Count() == 1; });
  // This event is queued before the unadvise, and the later pump must drop it; a second unadvise
  // of the same cookie fails, and firing with no sinks returns S_FALSE.
  SendText(source, "queued, then unadvised");
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(source->FireText(nullptr), S_FALSE);  // nobody connected
  // 100 ms of pumping gives any queued call the chance to run, so a count still at 1 shows it was
  // dropped.
  CoPumpApartment(100, nullptr);
  ASSERT_EQ(sink->Count(), 1u);
  EXPECT_EQ(sink->Received()[0].text, "delivered");
}

// The source is released with one event still queued: the queued task keeps the library loaded,
// and pumping runs exactly that one task, which delivers nothing to the sink; only then may the
// library unload. dlclose gives back the RTLD_NOLOAD reference.
TEST_F(Events, AReleasedSourceDeliversNothingAndKeepsItsLibraryUntilTheQueueDrains) {
  ComPtr<Sink> sink = NewSink();
  {
    ComPtr<ITestSource> source = CreateSource();
    DWORD cookie = 0;
    ASSERT_EQ(EventsPoint(source)->Advise(sink.Get(), &cookie), S_OK);
    SendText(source, "queued, then released");
  }
  void* server = dlopen(COMRT_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(server, nullptr);
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllCanUnloadNow"));
  ASSERT_NE(canUnloadNow, nullptr);
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // the queued event holds the library
  ULONG ran = 0;
  EXPECT_EQ(CoPumpApartment(0, &ran), S_OK);
  EXPECT_EQ(ran, 1u);
  EXPECT_EQ(sink->Count(), 0u);
  EXPECT_EQ(canUnloadNow(), S_OK);
  dlclose(server);
}

TEST_F(Events, EnumeratesConnectionPointsAndConnectionsInOrder) {
  ComPtr<ITestSource> source = CreateSource();
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(source.As(container), S_OK);
  ComPtr<IConnectionPoint> missing;
  // Asking for an interface the source does not fire fails with CONNECT_E_NOCONNECTION.
  EXPECT_EQ(container->FindConnectionPoint(IID_ITestCalc, missing.Put()), CONNECT_E_NOCONNECTION);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
  IConnectionPoint* fetched[2] = {};
  ULONG count = 0;
  // Asking for two points when there is one gives S_FALSE with a count of 1; Attach adopts the
  // fetched reference so it is released once.
  EXPECT_EQ(points->Next(2, fetched, &count), S_FALSE);
  ASSERT_EQ(count, 1u);
  ComPtr<IConnectionPoint> point;
  point.Attach(fetched[0]);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__ITestSourceEvents);
  ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(point->GetConnectionPointContainer(back.Put()), S_OK);
  EXPECT_EQ(back.Get(), container.Get());

  ComPtr<Sink> sinks[3] = {NewSink(), NewSink(), NewSink()};
  DWORD cookies[3] = {};
  // Cookies start at 1; removing the middle connection checks that enumeration skips the gap.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(point->Advise(sinks[i].Get(), &cookies[i]), S_OK);
  EXPECT_EQ(cookies[0], 1u);
  EXPECT_EQ(point->Unadvise(cookies[1]), S_OK);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
  // The clone is taken after Skip(1), so it stands on the second remaining connection, the one for
  // cookies[2]; Reset rewinds only the original, which then returns both connections in advise
  // order with S_FALSE for asking 3. Each returned pUnk carries a reference the caller releases.
  EXPECT_EQ(connections->Skip(1), S_OK);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.Put()), S_OK);
  EXPECT_EQ(connections->Reset(), S_OK);
  CONNECTDATA data[3] = {};
  ASSERT_EQ(connections->Next(3, data, &count), S_FALSE);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(data[0].dwCookie, cookies[0]);
  EXPECT_EQ(data[1].dwCookie, cookies[2]);
  for (ULONG i = 0; i < count; ++i) data[i].pUnk->Release();
  ASSERT_EQ(clone->Next(1, data, nullptr), S_OK);  // the clone kept its position
  EXPECT_EQ(data[0].dwCookie, cookies[2]);
  data[0].pUnk->Release();
  // The clone has returned its last element, so skipping further reports S_FALSE.
  EXPECT_EQ(clone->Skip(1), S_FALSE);
  // The source disconnects the remaining sinks when it goes.
}

// Without the fixture this thread starts with no apartment, so the calls fail and the descriptor
// is -1. COTASK carries a run callback, a discard callback and their context. Two posted tasks
// never run because nobody pumps; CoUninitialize discards both, making the count 2, and posting to
// the closed apartment fails with RPC_E_DISCONNECTED and discards that task at once, making it 3.
// The handle is still used after CoUninitialize and is dropped last with CoApartmentRelease.
TEST(Apartment, QueuedTasksAreDiscardedWhenTheApartmentCloses) {
  struct Counts {
    int ran = 0, discarded = 0;
  } counts;
  COTASK task{[](void* c) { static_cast<Counts*>(c)->ran++; }, [](void* c) { static_cast<Counts*>(c)->discarded++; },
              &counts};
  CoApartment* apartment = nullptr;
  EXPECT_EQ(CoGetCurrentApartment(&apartment), CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoPumpApartment(0, nullptr), CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoGetApartmentEventFd(), -1);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  ASSERT_EQ(CoGetCurrentApartment(&apartment), S_OK);
  EXPECT_TRUE(CoIsCurrentApartment(apartment));
  // Pumping an empty queue returns S_FALSE.
  EXPECT_EQ(CoPumpApartment(0, nullptr), S_FALSE);
  EXPECT_EQ(CoPostToApartment(apartment, &task), S_OK);
  EXPECT_EQ(CoPostToApartment(apartment, &task), S_OK);
  EXPECT_EQ(counts.ran, 0);
  CoUninitialize();
  EXPECT_EQ(counts.discarded, 2);
  EXPECT_EQ(CoPostToApartment(apartment, &task), RPC_E_DISCONNECTED);
  EXPECT_EQ(counts.discarded, 3);
  EXPECT_EQ(counts.ran, 0);
  CoApartmentRelease(apartment);
}

}  // namespace

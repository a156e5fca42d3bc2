/*
 * CProbeSession owns the apartment, the engine object, its connection point and the event sink.
 * Start builds them in that order, and the destructor takes them down in reverse. Events reach the
 * sink only while this thread pumps the apartment: Call pumps once without waiting, WaitUntil
 * pumps until a predicate on Seen() holds, and Drain pumps until the apartment goes quiet. The
 * sink records what it sees in SeenEvents, which commands compare before and after a call to learn
 * what that call caused.
 */
#include "tools/comprobe/session.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/com/dispatch_stub.h"
#include "platform/com/hresult.h"
#include "platform/com/object.h"
#include "tools/comprobe/item_dump.h"

namespace {

// Set during static initialisation, on the thread that runs main and creates the session. The sink
// compares against it to print "main" or "other".
const pthread_t g_mainThread = pthread_self();

}  // namespace

// The sink of _IFlashMainEvents: prints every event and keeps what it saw.
class CEventSink final : public comrt::ComObject<CEventSink, comrt::DispatchStub<IDispatch>> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Each of the three events carries exactly one argument; any other count is rejected before
    // anything is printed.
    if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT& arg = params->rgvarg[0];
    // A VT_UI1 argument is read from bVal; any other type is read from ulVal.
    const uint32_t value = arg.vt == VT_UI1 ? arg.bVal : arg.ulVal;
    const char* where = pthread_equal(pthread_self(), g_mainThread) ? "main" : "other";
    switch (dispid) {
      case DISPID_OnParseProcess:
        std::printf("event parse %u %s\n", value, where);
        m_seen.lastParse = static_cast<int>(value);
        break;
      case DISPID_OnExportProcess:
        std::printf("event export %u %s\n", value, where);
        m_seen.lastExport = static_cast<int>(value);
        break;
      case DISPID_OnErrorEvents:
        std::printf("event error %u %s\n", value, where);
        m_seen.errors.push_back(value);
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // Only recognised events are counted, because the default case returns before this line.
    ++m_seen.count;
    return S_OK;
  }

  SeenEvents m_seen;
};

namespace {

// The comparison ignores case, so "MOVIE.EXE" counts; names shorter than four characters never do.
bool EndsWithExe(const std::string& file) {
  if (file.size() < 4) return false;
  std::string tail = file.substr(file.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

}  // namespace

CProbeSession::CProbeSession(const ProbeOptions& options) : m_options(options) {}

CProbeSession::~CProbeSession() {
  // The sink is disconnected while the connection point is still held. CoUninitialize comes last,
  // after every pointer is released, and only when Start got past CoInitializeEx.
  if (m_point && m_nCookie) m_point->Unadvise(m_nCookie);
  m_point.Reset();
  m_main.Reset();
  m_sink.Reset();
  if (m_bInitialised) CoUninitialize();
}

// Each failing step prints an "activate" line and returns false, leaving whatever was built to the
// destructor.
bool CProbeSession::Start() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    std::printf("activate CoInitializeEx %s\n", ResultText(hr).c_str());
    return false;
  }
  m_bInitialised = true;
  CLSID clsid{};
  hr = CLSIDFromProgID(u"Tarnwick.FlashMain", &clsid);
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFlashMain, m_main.PutVoid());
  if (FAILED(hr)) {
    std::printf("activate Tarnwick.FlashMain %s %s\n", ResultText(hr).c_str(), comrt::HResultMessage(hr).c_str());
    return false;
  }
  comrt::ComPtr<IConnectionPointContainer> container;
  hr = m_main.As(container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IFlashMainEvents, m_point.Put());
  if (SUCCEEDED(hr)) {
    // m_pSink lets Seen() reach m_seen directly, while m_sink holds the reference that keeps the
    // object alive. Seen() needs Start to have reached this point.
    m_pSink = new CEventSink;
    m_sink = comrt::ComPtr<IDispatch>(m_pSink);
    hr = m_point->Advise(m_sink.Get(), &m_nCookie);
  }
  if (FAILED(hr)) {
    std::printf("activate Advise %s\n", ResultText(hr).c_str());
    return false;
  }
  return true;
}

const SeenEvents& CProbeSession::Seen() const { return m_pSink->m_seen; }

HRESULT CProbeSession::Call(const char* member, HRESULT hr) {
  std::printf("call %s %s\n", member, ResultText(hr).c_str());
  // A zero wait runs only the calls already queued, without blocking.
  CoPumpApartment(0, nullptr);
  return hr;
}

bool CProbeSession::WaitUntil(const std::function<bool()>& done) {
  // The deadline is fixed once, so the timeout bounds the whole wait, not each pump.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_options.timeoutSeconds);
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      std::printf("timeout\n");
      return false;
    }
    // Pumps at most 100 ms at a time so the predicate is rechecked often; for example, with 250 ms
    // left it pumps 100 ms.
    CoPumpApartment(static_cast<DWORD>(std::min<int64_t>(left.count(), 100)), nullptr);
  }
  return true;
}

void CProbeSession::Drain() {
  ULONG ran = 0;
  do {
    ran = 0;
    // Any round that ran something starts a new quiet period, so a steady stream of events keeps
    // the drain going.
    CoPumpApartment(static_cast<DWORD>(m_options.quietMs), &ran);
  } while (ran != 0);
  std::fflush(stdout);
}

bool CProbeSession::OpenAndParse(const std::string& file) {
  const comrt::Bstr path(file);
  HRESULT hr = EndsWithExe(file) ? Call("OpenFileFromEXE", m_main->OpenFileFromEXE(path.Get()))
                                 : Call("OpenFileFromSWF", m_main->OpenFileFromSWF(path.Get()));
  if (hr != S_OK) return false;
  // Taken after the open, so only errors posted by the parse can end the wait.
  const size_t errorsBefore = Seen().errors.size();
  if (Call("ParseSWF", m_main->ParseSWF()) != S_OK) return false;
  // A missing file ends with error 2 and no 100.
  auto ended = [&] {
    const SeenEvents& seen = Seen();
    if (seen.lastParse == 100) return true;
    for (size_t i = errorsBefore; i < seen.errors.size(); ++i) {
      if (seen.errors[i] == ErrFileMissing) return true;
    }
    return false;
  };
  // Fails on a timeout or on the missing-file error. Any other error does not end the wait, which
  // then lasts until progress 100 or the timeout.
  if (!WaitUntil(ended) || Seen().lastParse != 100) return false;
  BOOL ready = 0;
  Call("IsReady", m_main->get_IsReady(&ready));
  std::printf("isReady %d\n", ready);
  return ready != 0;
}

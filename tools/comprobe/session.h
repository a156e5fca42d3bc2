// comprobe's client session: the engine activated by ProgID as any client activates it, an event sink connected
// to it, and the calling thread's apartment pumped so events arrive.
//
// Output: every member a command calls prints "call MEMBER RESULT" (S_OK, S_FALSE, or the code in hex), every event
// "event parse|export|error N main|other", the last word telling whether it ran on the thread that connected the
// sink (the main thread) or another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/com/TarnwickLib.h"
#include "platform/com/com_ptr.h"

struct ProbeOptions {
  std::vector<std::string> positional;
  int timeoutSeconds = 120;  // how long a wait for parse or export progress 100 may take
  int quietMs = 200;         // how long the apartment must stay quiet before a command ends
};

// What the sink has seen so far.
struct SeenEvents {
  int lastParse = -1;
  int lastExport = -1;
  std::vector<uint32_t> errors;
  size_t count = 0;
};

class CEventSink;

class CProbeSession {
 public:
  explicit CProbeSession(const ProbeOptions& options);
  ~CProbeSession();
  CProbeSession(const CProbeSession&) = delete;
  CProbeSession& operator=(const CProbeSession&) = delete;

  // Initialises the apartment, activates "Tarnwick.FlashMain" and connects the sink; prints what failed.
  bool Start();
  IFlashMain* Main() const { return m_main.Get(); }
  const SeenEvents& Seen() const;

  // Prints the call's line, runs the events already waiting and returns hr.
  HRESULT Call(const char* member, HRESULT hr);
  // Pumps until `done` holds (true) or the timeout passes (false, printed as "timeout").
  bool WaitUntil(const std::function<bool()>& done);
  // Pumps until the apartment has been quiet for the quiet time.
  void Drain();

  // Opens FILE (a projector when it ends in ".exe") and parses it, waiting for progress 100; true when the parse
  // reached 100 with IsReady set.
  bool OpenAndParse(const std::string& file);

 private:
  const ProbeOptions& m_options;
  bool m_bInitialised = false;
  comrt::ComPtr<IFlashMain> m_main;
  comrt::ComPtr<IConnectionPoint> m_point;
  comrt::ComPtr<IDispatch> m_sink;
  CEventSink* m_pSink = nullptr;  // m_sink's object
  DWORD m_nCookie = 0;
};

/*
 * Becomes the engine's event target for its lifetime and stores each event under one mutex as the
 * notification thread delivers it. Every reader flushes the queue first, so it sees every event
 * posted before the call.
 */
#include "tests/support/event_recorder.h"

namespace testing_support {

CEventRecorder::CEventRecorder() {
  StartNotifyThread(DispatchNotify);
  // Events an earlier test left queued go to whoever was the target then, not into this recording.
  FlushNotify();
  SetEventTarget(this);
}

CEventRecorder::~CEventRecorder() {
  // Flushing first lets events already posted reach this recorder before it stops being the
  // target.
  FlushNotify();
  RetireEventTarget(this);
}

void CEventRecorder::OnErrorEvents(uint32_t code) {
  std::lock_guard lock(m_mutex);
  m_vecErrors.push_back(code);
}

void CEventRecorder::OnParseProcess(uint8_t percent) {
  std::lock_guard lock(m_mutex);
  m_vecParse.push_back(percent);
}

void CEventRecorder::OnExportProcess(uint8_t percent) {
  std::lock_guard lock(m_mutex);
  m_vecExport.push_back(percent);
}

std::vector<uint32_t> CEventRecorder::Errors() {
  FlushNotify();
  std::lock_guard lock(m_mutex);
  return m_vecErrors;
}

std::vector<uint8_t> CEventRecorder::ParseProgress() {
  FlushNotify();
  std::lock_guard lock(m_mutex);
  return m_vecParse;
}

std::vector<uint8_t> CEventRecorder::ExportProgress() {
  FlushNotify();
  std::lock_guard lock(m_mutex);
  return m_vecExport;
}

void CEventRecorder::Clear() {
  FlushNotify();
  std::lock_guard lock(m_mutex);
  m_vecErrors.clear();
  m_vecParse.clear();
  m_vecExport.clear();
}

}  // namespace testing_support

#include "tests/support/event_recorder.h"

namespace testing_support {

CEventRecorder::CEventRecorder() {
  StartNotifyThread(DispatchNotify);
  // Events an earlier test left queued go to whoever was the target then, not into this recording.
  FlushNotify();
  SetEventTarget(this);
}

CEventRecorder::~CEventRecorder() {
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

void CEventRecorder::OnExportProcess(uint8_t) {}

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

void CEventRecorder::Clear() {
  FlushNotify();
  std::lock_guard lock(m_mutex);
  m_vecErrors.clear();
  m_vecParse.clear();
}

}  // namespace testing_support

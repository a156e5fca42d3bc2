// Records the engine's events for a test: starts the notification thread and becomes the event target.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/com/core/notify.h"

namespace testing_support {

class CEventRecorder : public INotifyTarget {
 public:
  CEventRecorder();
  ~CEventRecorder() override;

  void OnErrorEvents(uint32_t code) override;
  void OnParseProcess(uint8_t percent) override;
  void OnExportProcess(uint8_t percent) override;

  // Every event posted so far, after it was delivered.
  std::vector<uint32_t> Errors();
  std::vector<uint8_t> ParseProgress();
  std::vector<uint8_t> ExportProgress();
  void Clear();

 private:
  std::mutex m_mutex;
  std::vector<uint32_t> m_vecErrors;
  std::vector<uint8_t> m_vecParse;
  std::vector<uint8_t> m_vecExport;
};

}  // namespace testing_support

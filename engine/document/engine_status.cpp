/*
 * Resets status flags, supplies the shared default status, and holds the process-wide notification
 * sink atomically so posts and sink changes may come from different threads.
 */
#include "engine/document/engine_status.h"

void EngineStatus::Clear() {
  bParseRunning = 0;
  bParseAbort = 0;
  bExportRunning = 0;
  bExportAbort = 0;
  nParsePercent = 0;
  nExportPercent = 0;
}

EngineStatus& DefaultEngineStatus() {
  static EngineStatus status;
  return status;
}

namespace {

std::atomic<NotifySink> g_notifySink{nullptr};

}  // namespace

bool PostNotify(uint32_t message, uint32_t value) {
  // The sink is read once per post, so a post uses either the old sink or the new one.
  const NotifySink sink = g_notifySink.load();
  return sink != nullptr && sink(message, value);
}

void SetNotifySink(NotifySink sink) { g_notifySink.store(sink); }

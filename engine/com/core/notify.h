// Engine status, error codes and the notification thread.
//
// Everything the engine tells its client after a method has returned travels one way: a sender posts a message
// with one number to the process's notification thread, which turns it into an event of the event target.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/com/engine_error.h"

enum NotifyMessage : uint32_t {
  NotifyError = 256,           // value: an EngineError code        -> OnErrorEvents, dispatch id 3
  NotifyParseProgress = 257,   // value: parse percentage 0-100     -> OnParseProcess, dispatch id 1
  NotifyExportProgress = 258,  // value: export percentage 0-100    -> OnExportProcess, dispatch id 2
  NotifyQuit = 0xFFFFFFFFu,    // ends the notification thread
};

// The status values that the worker threads and the main object share. Each flag has one writer at a time;
// readers tolerate a value that is one tag or one item old.
struct EngineStatus {
  std::atomic<uint8_t> bParseRunning{0};
  std::atomic<uint8_t> bParseAbort{0};
  std::atomic<uint8_t> bExportRunning{0};
  std::atomic<uint8_t> bExportAbort{0};
  std::atomic<uint8_t> nParsePercent{0};
  std::atomic<uint8_t> nExportPercent{0};

  void Clear();
};

// The status used by documents that were given none of their own.
EngineStatus& DefaultEngineStatus();

// What the notification thread delivers events to. The COM main object implements it; tests register fakes.
class INotifyTarget {
 public:
  virtual ~INotifyTarget() = default;
  virtual void OnErrorEvents(uint32_t uErrorCode) = 0;
  virtual void OnParseProcess(uint8_t bProcess) = 0;
  virtual void OnExportProcess(uint8_t bProcess) = 0;
};

// Makes `target` the one target of every event of the process (null: none). A target that is about to be
// destroyed calls SetEventTarget(nullptr) or RetireEventTarget first; once either has returned, the
// notification thread no longer calls it.
void SetEventTarget(INotifyTarget* target);
// Clears the target only when it is still `target`; waits until no event is being delivered to it.
void RetireEventTarget(INotifyTarget* target);

using DispatchRoutine = void (*)(uint32_t message, uint32_t value);

// Posts a message to the notification thread and returns at once. Lost (false) when no thread runs.
bool PostNotify(uint32_t message, uint32_t value);

// Makes sure the notification thread runs; true when it runs. A second call while it runs starts nothing.
bool StartNotifyThread(DispatchRoutine dispatch);

// Posts NotifyQuit: the thread finishes the messages queued before it and ends.
void StopNotifyThread();

// After StopNotifyThread: waits until the thread has dispatched what was queued before the quit and joins it, so
// no thread of the engine is left. Returns at once when no stopped thread is left to join. Not from a handler.
void JoinNotifyThread();

// Waits until every message posted before the call has been dispatched (or the thread has ended).
void FlushNotify();

// True while a notification thread runs and takes messages (false from the moment its quit is posted, while it
// may still finish the messages queued before the quit).
bool NotifyThreadRunning();

// The routine the notification thread calls for every message: 256, 257 and 258 become events of the event
// target; any other message is consumed without an event.
void DispatchNotify(uint32_t message, uint32_t value);

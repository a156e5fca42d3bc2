// The notification thread and the event target.
//
// Everything the engine tells its client after a method has returned travels one way: a sender posts a message
// with one number (PostNotify) to the process's notification thread, which turns it into an event of the event
// target.
#pragma once

#include <cstdint>

#include "engine/document/engine_status.h"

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

// Engine status and the messages the engine's workers post for their client.
//
// A document, a decompiler or an exporter posts a message with one number and goes on; whoever delivers the
// messages (the notification thread of the server) registers itself as the sink. With no sink, a message is lost.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/document/engine_error.h"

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

// Posts a message and returns at once. Lost (false) when no sink takes it.
bool PostNotify(uint32_t message, uint32_t value);

// Where posted messages go (null: nowhere). The sink answers whether it took the message.
using NotifySink = bool (*)(uint32_t message, uint32_t value);
void SetNotifySink(NotifySink sink);

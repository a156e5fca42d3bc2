// What a launcher of a worker thread did.
#pragma once

enum class ThreadStart {
  Started,         // the thread runs
  AlreadyRunning,  // a thread of the same kind runs already; nothing new was started
  Failed,          // nothing was started; error 24 was posted when the thread could not be created
};

#include "platform/sys/thread.h"

#include <pthread.h>

#include <climits>

namespace sys {

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the stored handle");

CWorkerThread::~CWorkerThread() { Join(); }

bool CWorkerThread::Start(std::function<void()> body, size_t stackSize) {
  if (m_bStarted) return false;  // one thread per object at a time
  m_body = std::move(body);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  if (stackSize < minimum) stackSize = minimum;
  bool ok = pthread_attr_setstacksize(&attr, stackSize) == 0;
  pthread_t thread{};
  ok = ok && pthread_create(&thread, &attr, &CWorkerThread::Trampoline, this) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) {
    m_body = nullptr;
    return false;
  }
  m_hThread = static_cast<unsigned long>(thread);
  m_bStarted = true;
  return true;
}

void CWorkerThread::Join() {
  if (!m_bStarted) return;
  pthread_t thread = static_cast<pthread_t>(m_hThread);
  if (pthread_equal(thread, pthread_self())) {
    // A thread cannot wait for itself (this happens only when it ends the process itself): let it go.
    pthread_detach(thread);
  } else {
    pthread_join(thread, nullptr);
    m_body = nullptr;  // whatever the body captured is released on the joining thread
  }
  m_bStarted = false;
  m_hThread = 0;
}

void* CWorkerThread::Trampoline(void* arg) {
  auto* self = static_cast<CWorkerThread*>(arg);
  self->m_body();
  return nullptr;
}

}  // namespace sys

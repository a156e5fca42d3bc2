#include "platform/sys/thread.h"

#include <pthread.h>

#include <climits>

namespace sys {

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the stored handle");

namespace {

thread_local bool t_bWorkerThread = false;

}  // namespace

CWorkerThread::~CWorkerThread() { Join(); }

bool CWorkerThread::Start(std::function<void()> body, size_t stackSize, const char* name) {
  if (m_bStarted) return false;  // one thread per object at a time
  m_body = std::move(body);
  m_pszName = name;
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
  t_bWorkerThread = true;
  if (self->m_pszName) {
    char name[16] = {};
    for (size_t i = 0; i + 1 < sizeof name && self->m_pszName[i]; ++i) name[i] = self->m_pszName[i];
    pthread_setname_np(pthread_self(), name);
  }
  self->m_body();
  return nullptr;
}

bool IsWorkerThread() { return t_bWorkerThread; }

bool RunOnWorkerStack(const std::function<void()>& body) {
  if (t_bWorkerThread) {
    body();
    return true;
  }
  CWorkerThread helper;
  if (!helper.Start([&body] { body(); }, kWorkerStackSize, "tarnwick-helper")) return false;
  helper.Join();
  return true;
}

}  // namespace sys

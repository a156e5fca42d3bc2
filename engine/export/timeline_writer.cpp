#include "engine/export/timeline_writer.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {

void TracePointer(const char* what, const void* object, uint32_t count) {
  std::ostringstream line;
  line << what << object << " (count = " << count << ")...\n";
  DebugOutput(line.str().c_str());
}

}  // namespace

CTimelinePtr::CTimelinePtr(CTimeline* object) : CRefCountPtr<CTimeline>(object) {
  if (object) TracePointer("CTimelinePtr::CTimelinePtr: constructed for pointer ", object, Count());
}

void CTimelinePtr::Release() {
  if (m_pBlock) TracePointer("CTimelinePtr::Release(): pointer ", m_pBlock->m_pObject, m_pBlock->m_nCount);
}

void CTimelinePtr::Attach(CTimeline* object) {
  Reset(object);
  if (object) TracePointer("CTimelinePtr::CTimelinePtr: constructed for pointer ", object, Count());
}

void CreateTimeline(CTimelinePtr& pointer) { pointer.Attach(new (std::nothrow) CTimeline); }

void DebugOutput(const char* line) {
  static const bool enabled = std::getenv("TARNWICK_DEBUG_OUTPUT") != nullptr;
  if (enabled && line) std::fputs(line, stderr);
}

/*
 * Loads and resets the timeline writer and sends its script to the part file. The Reset methods
 * store the path, frames, removals and type, and ResetFrames and ResetType also call
 * StartTimeline. FlushToFile clears the script, runs PerformFrames and then creates or appends to
 * the file. Line adds each statement with CR LF, and Fail records why a step returned false.
 * CTimelinePtr traces its construction and Release through DebugOutput.
 */
#include "engine/export/timeline_writer.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "engine/document/engine_status.h"
#include "platform/sys/file_io.h"

namespace {

void TracePointer(const char* what, const void* object, uint32_t count) {
  std::ostringstream line;
  line << what << object << " (count = " << count << ")...\n";
  DebugOutput(line.str().c_str());
}

}  // namespace

// This default sink posts each percent as an export-progress notification until SetProgressSink
// replaces it.
CTimeline::CTimeline()
    : m_ProgressSink([](uint32_t percent) { PostNotify(NotifyExportProgress, percent); }) {}

CTimeline::~CTimeline() = default;

// The level passed in is ignored.
int CTimeline::ResetAnalysisDeep(uint8_t) {
  m_nAnalysisDeep = 1;
  return 0;
}

int CTimeline::ResetFileName(const char* szFileName) {
  if (!szFileName) return kTimelineNoPath;
  m_strFileName = szFileName;
  return 0;
}

int CTimeline::ResetFrames(const std::vector<TimelineFrame*>& vecFrames) {
  if (vecFrames.empty()) return kTimelineNoFrames;
  m_vecFrames = vecFrames;
  StartTimeline();
  return 0;
}

// Only raw pointers are copied here; the caller's vector keeps ownership and must outlive the
// analysis.
int CTimeline::ResetFrames(const std::vector<std::unique_ptr<TimelineFrame>>& vecFrames) {
  std::vector<TimelineFrame*> frames;
  frames.reserve(vecFrames.size());
  for (const auto& frame : vecFrames) frames.push_back(frame.get());
  return ResetFrames(frames);
}

int CTimeline::ResetRemoveObject(const std::vector<RemovalCopy*>& vecRemoveObject) {
  m_vecRemoveObject = vecRemoveObject;
  return 0;
}

int CTimeline::ResetRemoveObject(const std::vector<std::unique_ptr<RemovalCopy>>& vecRemoveObject) {
  // Clearing first means the removals of an earlier timeline do not stay in the list.
  m_vecRemoveObject.clear();
  m_vecRemoveObject.reserve(vecRemoveObject.size());
  for (const auto& removal : vecRemoveObject) m_vecRemoveObject.push_back(removal.get());
  return 0;
}

int CTimeline::ResetType(int nType) {
  m_nType = nType;
  StartTimeline();
  return 0;
}

void CTimeline::StartTimeline() {
  // Layer names repeat from timeline to timeline ("d1" ...): nothing recorded for one may reach the next.
  m_bSoundLayer = m_bLabelLayer = m_bActionLayer = false;
  m_nExtraLayer = 0;
  m_vecExtraLayer.clear();
  m_mapShapeTween.clear();
  m_mapBreakApart.clear();
  m_pCurSymbol = nullptr;
  m_nLabelSeed = 1;
}

bool CTimeline::HasPathAndFrames() const { return !m_strFileName.empty() && !m_vecFrames.empty(); }

int CTimeline::FlushToFile(bool bNew) {
  m_strScript.clear();  // a failed timeline before this one leaves nothing behind
  if (!HasPathAndFrames()) return kTimelineNoPathOrFrames;
  const int code = PerformFrames();
  if (code != kTimelineDone) {
    DebugOutput(("FATAL ERROR: PerformFrames " + std::to_string(code) + ": " + m_strFailure + "\n").c_str());
    return code;
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(m_strScript.data()), m_strScript.size());
  // A new file counts as written on WriteExportFile's result. An append counts as written only
  // when AppendExportFile returns 1.
  const bool written =
      bNew ? sys::WriteExportFile(m_strFileName, bytes) : sys::AppendExportFile(m_strFileName, bytes) == 1;
  if (!written) {
    m_strFailure = "the part file " + m_strFileName + " could not be written";
    DebugOutput(("FlushToFile: " + m_strFailure + "\n").c_str());
    return kTimelineWriteFailed;
  }
  // Only a successful write empties the script here. On a failed write the text stays until the
  // next flush.
  m_strScript.clear();
  return kTimelineDone;
}

// A sprite (m_nType nonzero) gets no prologue, because the stage's prologue already declared doc,
// tl, lib and newSel, which later statements use.
bool CTimeline::InitLine() {
  if (m_nType != 0) return true;
  Line("// fl.enableImmediateUpdates();");
  Line("var doc=fl.getDocumentDOM();");
  Line("var tl=doc.getTimeline();");
  Line("var lib=doc.library;");
  Line("var newSel=new Array();");
  Line("var lyin,plyin,lb,si,ta,tx,r0;");
  return true;
}

void CTimeline::Line(std::string_view statement) {
  m_strScript += statement;
  m_strScript += "\r\n";
}

bool CTimeline::Fail(std::string reason) {
  m_strFailure = std::move(reason);
  return false;
}

void CTimeline::Progress(uint32_t percent) {
  if (m_ProgressSink) m_ProgressSink(percent);
}

uint32_t CTimeline::NextLabelNumber() {
  // A generator of our own with a fixed start for every timeline, so a rebuild writes the same names each time.
  m_nLabelSeed = m_nLabelSeed * 1103515245u + 12345u;
  return (m_nLabelSeed >> 16) & 0x7FFFu;
}

CTimelinePtr::CTimelinePtr(CTimeline* object) : CRefCountPtr<CTimeline>(object) {
  if (object) TracePointer("CTimelinePtr::CTimelinePtr: constructed for pointer ", object, Count());
}

void CTimelinePtr::Release() {
  // Only traces. The count and block stay, so the base destructor's own Release is what drops the
  // reference.
  if (m_pBlock) TracePointer("CTimelinePtr::Release(): pointer ", m_pBlock->m_pObject, m_pBlock->m_nCount);
}

void CTimelinePtr::Attach(CTimeline* object) {
  Reset(object);
  if (object) TracePointer("CTimelinePtr::CTimelinePtr: constructed for pointer ", object, Count());
}

// With nothrow a failed allocation yields null, so the pointer ends up holding nothing and nothing
// is traced.
void CreateTimeline(CTimelinePtr& pointer) { pointer.Attach(new (std::nothrow) CTimeline); }

void DebugOutput(const char* line) {
  // The environment is read once, on the first call.
  static const bool enabled = std::getenv("TARNWICK_DEBUG_OUTPUT") != nullptr;
  if (enabled && line) std::fputs(line, stderr);
}

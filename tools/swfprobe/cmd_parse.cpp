// swfprobe parse: a movie parsed on the parse thread, as the COM server parses it; and the handle that the other
// engine-operation commands work on.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/com/core/file_kind.h"
#include "engine/com/core/parse_thread.h"
#include "tools/swfprobe/probe.h"

namespace {

// Opens and parses; the handle whatever the parse gave.
HandlePtr OpenAndParse(const ProbeArgs& args, size_t index, bool detectKind) {
  // With no path at that index, the result is null. CmdParse turns this into exit 2.
  if (args.positional.size() <= index) return nullptr;
  const std::string& path = args.positional[index];
  int kind = args.exe ? OpenExe : OpenSwf;
  // Detection overrides --exe: only a file sniffed as a projector opens as one.
  if (detectKind) kind = GetFlashFileKind(path) == FileKindProjector ? OpenExe : OpenSwf;
  HandlePtr handle(CreateDocumentHandle(path.c_str(), kind, std::make_shared<EngineStatus>()));
  // Cancellation targets this handle's status only while the parse runs, and is cleared after, so
  // nothing is left pointing at it.
  SetCancelTarget(&handle->Status());
  sys::CWorkerThread thread;
  // Join happens only when the thread started. The handle is returned either way, even if not
  // ready.
  if (StartParseThread(handle.get(), thread) == ThreadStart::Started) thread.Join();
  FlushEvents();
  SetCancelTarget(nullptr);
  return handle;
}

}  // namespace

HandlePtr ParseMovie(const ProbeArgs& args, size_t index, bool detectKind) {
  HandlePtr handle = OpenAndParse(args, index, detectKind);
  if (!handle) return nullptr;
  // Unlike OpenAndParse, this rejects a handle whose parse did not complete, and prints why.
  if (!handle->m_bReady) {
    std::printf("parse failed: the movie was not parsed completely\n");
    return nullptr;
  }
  return handle;
}

bool ParseId(const std::string& text, uint32_t& id) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // The minus test is needed because strtoull accepts "-1" and wraps it to a huge value. errno and
  // the UINT32_MAX bound reject "4294967296".
  if (text.empty() || *end != '\0' || errno != 0 || value > UINT32_MAX || text[0] == '-') {
    std::fprintf(stderr, "not a character id: %s\n", text.c_str());
    return false;
  }
  id = static_cast<uint32_t>(value);
  return true;
}

int CmdParse(const ProbeArgs& args) {
  HandlePtr handle = OpenAndParse(args, 0, false);
  if (!handle) return 2;
  std::string name;
  {
    // The file name is copied under the document lock; the ready flag and tag count are atomics,
    // read with load.
    std::lock_guard lock(handle->DocLock());
    name = handle->m_strFileName;
  }
  std::printf("ready=%d\nfileName=%s\ntagCount=%d\n", handle->m_bReady.load(), name.c_str(),
              handle->m_nTagCount.load());
  return handle->m_bReady ? 0 : 1;
}

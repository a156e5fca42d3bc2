// swfprobe save-as and edit-text: a parsed movie written by the save thread, as the COM server saves it; an edit
// text's initial text and colour replaced first.
#include <cstdio>
#include <cstdlib>

#include "engine/com/core/edit_text.h"
#include "engine/com/core/save_thread.h"
#include "tools/swfprobe/probe.h"

namespace {

// Saves the handle's movie to `target` on the save thread; true when it was written (the thread posts why not).
bool SaveOnThread(CDocumentHandle* handle, const std::string& target, bool exe) {
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = handle;
  params->strTargetPath = target;
  params->bIsExe = exe ? 1 : 0;
  const size_t errors = ErrorsPrinted();
  sys::CWorkerThread thread;
  if (StartSaveThread(std::move(params), thread) != ThreadStart::Started) {
    FlushEvents();
    return false;
  }
  thread.Join();
  FlushEvents();
  return ErrorsPrinted() == errors;
}

// RRGGBBAA as the packed colour the engine takes (red in the lowest byte).
bool ParseColor(const std::string& text, uint32_t& packed) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (text.size() != 8 || *end != '\0') {
    std::fprintf(stderr, "not an RRGGBBAA colour: %s\n", text.c_str());
    return false;
  }
  const uint32_t rgba = static_cast<uint32_t>(value);
  packed = (rgba >> 24) | ((rgba >> 16) & 0xFF) << 8 | ((rgba >> 8) & 0xFF) << 16 | (rgba & 0xFF) << 24;
  return true;
}

}  // namespace

int CmdSaveAs(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  HandlePtr handle = ParseMovie(args, 0, true);
  if (!handle) return 1;
  return SaveOnThread(handle.get(), args.positional[1], args.exe) ? 0 : 1;
}

int CmdEditText(const ProbeArgs& args) {
  if (args.positional.size() < 5) return 2;
  uint32_t id = 0, color = 0;
  if (!ParseId(args.positional[1], id) || !ParseColor(args.positional[3], color)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  bool changed = false;
  {
    std::lock_guard lock(handle->DocLock());
    changed = SetEditText(handle.get(), args.positional[2], id, 0, color);
  }
  if (!changed) {
    std::printf("edit-text failed: character %u is no edit text\n", id);
    return 1;
  }
  return SaveOnThread(handle.get(), args.positional[4], false) ? 0 : 1;
}

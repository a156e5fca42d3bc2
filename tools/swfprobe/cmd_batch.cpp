// swfprobe export-all, export-group, export-list and replace-image: the batch export of a parsed movie into a
// folder tree on the export thread, and the replacement of a bitmap by a picture file, saved to OUT.
//
// KIND is a resource kind by number (1 image ... 14 frame label) or by name; --format KIND=CODE sets the export
// format the batch uses for a kind (2 native image, 3 SVG, 4 native sound, 5 FLV, 6 text, 8 XML; others: SWF).
// --progress prints the export progress events.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/com/core/config.h"
#include "engine/com/core/export_thread.h"
#include "engine/document/engine_failure.h"
#include "engine/export/class_files.h"
#include "engine/export/image_replace.h"
#include "tools/swfprobe/probe.h"

namespace {

// The names of the resource kinds 1 to 14, and the configuration kind of each (-1: none).
const struct {
  const char* name;
  int configKind;
} kKinds[] = {
    {"image", ConfigImage}, {"shape", ConfigShape}, {"morph", ConfigMorph},  {"sound", ConfigSound},
    {"video", ConfigVideo}, {"font", ConfigFont},   {"text", ConfigText},    {"button", ConfigButton},
    {"sprite", ConfigSprite}, {"script", ConfigScript}, {"frame", ConfigFrame}, {"other", -1},
    {"as3", -1},            {"label", ConfigLabel},
};

bool ParseKind(const std::string& text, int& kind) {
  for (int k = 0; k < 14; ++k) {
    if (text == kKinds[k].name) {
      kind = k + 1;
      return true;
    }
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 255) {
    std::fprintf(stderr, "not a resource kind: %s\n", text.c_str());
    return false;
  }
  kind = static_cast<int>(value);
  return true;
}

// The formats of --format KIND=CODE, applied to `config`.
bool ApplyFormats(const ProbeArgs& args, CConfig& config) {
  for (const std::string& item : args.formats) {
    const size_t equals = item.find('=');
    int kind = 0;
    if (equals == std::string::npos || !ParseKind(item.substr(0, equals), kind) || kind < 1 || kind > 14 ||
        kKinds[kind - 1].configKind < 0) {
      std::fprintf(stderr, "not a KIND=CODE format: %s\n", item.c_str());
      return false;
    }
    config.SetCurExportType(kKinds[kind - 1].configKind,
                            static_cast<uint8_t>(std::strtoul(item.c_str() + equals + 1, nullptr, 10)));
  }
  return true;
}

const char* StartText(ThreadStart start) {
  switch (start) {
    case ThreadStart::Started: return "started";
    case ThreadStart::AlreadyRunning: return "an export runs already";
    case ThreadStart::Failed: return "the export could not start";
  }
  return "";
}

// Runs the export the launcher starts and waits for it; 0 when it ran to its end and wrote every file, else 1
// after a line "export failed: REASON" (and "not written PATH" for each file that could not be written).
template <typename Params>
int RunExport(HandlePtr handle, std::unique_ptr<Params> params, const CConfig& config,
              ThreadStart (*launch)(std::unique_ptr<Params>, sys::CWorkerThread&)) {
  params->pConfig = &config;
  params->pDocument = handle.get();
  const std::shared_ptr<CExportRun> run = std::make_shared<CExportRun>();
  params->pRun = run;
  sys::CWorkerThread thread;
  const ThreadStart start = launch(std::move(params), thread);
  thread.Join();
  FlushEvents();
  if (start != ThreadStart::Started) {
    std::printf("export failed: %s\n", StartText(start));
    return 1;
  }
  if (!run->Unwritten().empty()) {
    for (size_t i = 0; i < run->Unwritten().size(); ++i) {
      const std::string& reason = run->Reasons()[i];
      std::printf("not written %s%s%s\n", run->Unwritten()[i].c_str(), reason.empty() ? "" : ": ", reason.c_str());
    }
    std::printf("export failed: %zu files could not be written\n", run->Unwritten().size());
    return 1;
  }
  return handle->Status().nExportPercent == 100 ? 0 : 1;
}

}  // namespace

int CmdExportAll(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  CConfig formats;
  if (!ApplyFormats(args, formats)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  auto params = std::make_unique<ExportThreadParams>();
  params->strFolder = args.positional[1];
  return RunExport(std::move(handle), std::move(params), formats, &StartExportAllThread);
}

int CmdExportGroup(const ProbeArgs& args) {
  if (args.positional.size() < 3) return 2;
  int kind = 0;
  CConfig formats;
  if (!ParseKind(args.positional[1], kind) || !ApplyFormats(args, formats)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  auto params = std::make_unique<ExportThreadParams>();
  params->strFolder = args.positional[2];
  params->nGroup = static_cast<uint8_t>(kind);
  return RunExport(std::move(handle), std::move(params), formats, &StartExportAllThread);
}

int CmdExportList(const ProbeArgs& args) {
  if (args.positional.size() < 3) return 2;
  CConfig formats;
  if (!ApplyFormats(args, formats)) return 2;
  auto params = std::make_unique<ExportBatchParams>();
  params->strFolder = args.positional[1];
  for (size_t i = 2; i < args.positional.size(); ++i) {
    const std::string& pair = args.positional[i];
    const size_t colon = pair.find(':');
    uint32_t id = 0;
    int kind = 0;
    if (colon == std::string::npos || !ParseId(pair.substr(0, colon), id) || !ParseKind(pair.substr(colon + 1), kind)) {
      std::fprintf(stderr, "not an ID:KIND pair: %s\n", pair.c_str());
      return 2;
    }
    params->vecIDs.push_back(id);
    params->vecKinds.push_back(static_cast<uint8_t>(kind));
  }
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  return RunExport(std::move(handle), std::move(params), formats, &StartExportListThread);
}

int CmdReplaceImage(const ProbeArgs& args) {
  if (args.positional.size() < 4) return 2;
  uint32_t id = 0;
  if (!ParseId(args.positional[1], id)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  bool replaced = false;
  EngineFailure failure = EngineFailure::kNone;
  {
    std::lock_guard lock(handle->DocLock());
    failure = GuardEngineWork([&] { replaced = ReplaceImageCharacter(handle.get(), args.positional[2].c_str(), id); });
  }
  FlushEvents();
  if (!ReportFailure("replace", failure)) return 1;
  if (!replaced) {
    std::printf("replace failed: the picture could not be read or fitted\n");
    return 1;
  }
  std::lock_guard lock(handle->DocLock());
  if (!handle->Document()->SaveSwf(args.positional[3].c_str())) {
    std::printf("error 23\ncannot write %s\n", args.positional[3].c_str());
    return 1;
  }
  return 0;
}

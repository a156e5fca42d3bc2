#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/com/core/notify.h"
#include "tools/swfprobe/probe.h"

namespace {

class CEventPrinter : public INotifyTarget {
 public:
  explicit CEventPrinter(const ProbeArgs& args) : m_args(args) {}
  void OnErrorEvents(uint32_t code) override { std::printf("error %u\n", code); }
  void OnParseProcess(uint8_t percent) override {
    if (m_args.progress) std::printf("progress %u\n", percent);
    if (m_args.cancelAfter >= 0 && ++m_nSeen >= m_args.cancelAfter) {
      DefaultEngineStatus().bParseAbort.store(1);
    }
  }
  void OnExportProcess(uint8_t percent) override {
    if (m_args.progress) std::printf("export %u\n", percent);
  }

 private:
  const ProbeArgs& m_args;
  long m_nSeen = 0;
};

std::unique_ptr<CEventPrinter> g_printer;

int Usage() {
  std::fprintf(stderr, "usage: swfprobe COMMAND [options] ARGS\ncommands:\n");
  for (const ProbeCommand& c : ProbeCommands()) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
  std::fprintf(stderr, "options: --exe (projector input), --progress, --cancel-after N\n");
  return 2;
}

}  // namespace

void StartEventPrinter(const ProbeArgs& args) {
  if (g_printer) return;
  g_printer = std::make_unique<CEventPrinter>(args);
  SetEventTarget(g_printer.get());
  StartNotifyThread(DispatchNotify);
}

void FlushEvents() {
  FlushNotify();
  std::fflush(stdout);
}

std::unique_ptr<CInputScript> LoadMovie(const ProbeArgs& args, size_t index) {
  if (args.positional.size() <= index) return nullptr;
  auto doc = std::make_unique<CInputScript>();
  doc->ResetScript(nullptr, args.positional[index].c_str());
  const LoadResult result = doc->Load(args.exe ? OpenExe : OpenSwf);
  FlushEvents();
  if (result != LoadResult::Loaded) {
    std::printf("load failed: %s\n", LoadResultText(result));
    return nullptr;
  }
  return doc;
}

bool ReportFailure(const std::string& what, EngineFailure failure) {
  if (failure == EngineFailure::kNone) return true;
  std::printf("%s failed: %s\n", what.c_str(), EngineFailureText(failure));
  return false;
}

std::unique_ptr<CInputScript> LoadMovieOrReport(const ProbeArgs& args) {
  auto doc = LoadMovie(args);
  if (!doc) std::printf("load=0\n");
  return doc;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  ProbeArgs args;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--exe")) {
      args.exe = true;
    } else if (!std::strcmp(argv[i], "--progress")) {
      args.progress = true;
    } else if (!std::strcmp(argv[i], "--cancel-after") && i + 1 < argc) {
      args.cancelAfter = std::strtol(argv[++i], nullptr, 10);
    } else {
      args.positional.emplace_back(argv[i]);
    }
  }
  for (const ProbeCommand& c : ProbeCommands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    StartEventPrinter(args);
    const int rc = c.run(args);
    FlushEvents();
    RetireEventTarget(g_printer.get());
    StopNotifyThread();
    FlushNotify();
    return rc;
  }
  return Usage();
}

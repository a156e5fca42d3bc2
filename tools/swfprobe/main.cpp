/*
 * Runs swfprobe: gathers the options after the command name into ProbeArgs, finds the command by
 * name, applies the file-size limit, installs an event printer and starts the notify thread, runs
 * the command, then drains and stops event delivery. Engine events reach CEventPrinter, which
 * prints errors and progress and, for --cancel-after, raises the abort flag of the current cancel
 * target. The load, error-printing and flushing helpers used by the commands also live here.
 */
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/com/core/notify.h"
#include "tools/swfprobe/probe.h"

namespace {

// Atomic so the printer's callbacks and a command calling SetCancelTarget can read and swap it
// without a data race.
std::atomic<EngineStatus*> g_pCancelTarget{&DefaultEngineStatus()};
std::atomic<size_t> g_nErrorsPrinted{0};

class CEventPrinter : public INotifyTarget {
 public:
  CEventPrinter(const ProbeArgs& args, bool progress) : m_args(args), m_bProgress(progress) {}
  void OnErrorEvents(uint32_t code) override {
    PrintEngineError(code);
    ++g_nErrorsPrinted;
  }
  void OnParseProcess(uint8_t percent) override {
    if (m_bProgress) std::printf("progress %u\n", percent);
    // With --cancel-after 3 the third progress event and every later one request the abort; 0
    // aborts on the first; the default -1 never cancels.
    if (m_args.cancelAfter >= 0 && ++m_nSeen >= m_args.cancelAfter) {
      g_pCancelTarget.load()->bParseAbort.store(1);
    }
  }
  void OnExportProcess(uint8_t percent) override {
    if (m_bProgress) std::printf("export %u\n", percent);
  }

 private:
  const ProbeArgs& m_args;
  const bool m_bProgress;
  long m_nSeen = 0;
};

std::unique_ptr<CEventPrinter> g_printer;

int Usage() {
  std::fprintf(stderr, "usage: swfprobe COMMAND [options] ARGS\ncommands:\n");
  for (const ProbeCommand& c : ProbeCommands()) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
  std::fprintf(stderr, "options: --exe (projector input), --progress, --cancel-after N, --fsize-limit BYTES, --image bmp|pcx|png, --format KIND=CODE\n");
  return 2;
}

// --fsize-limit: writes past the limit fail (EFBIG) instead of ending the process.
bool LimitFileSize(long long bytes) {
  // A negative limit, the default, leaves the process limit untouched and counts as success.
  if (bytes < 0) return true;
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  // The soft limit may not exceed a finite hard limit, so a larger request is clamped to the hard
  // limit instead of making setrlimit fail.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void StartEventPrinter(const ProbeArgs& args, bool progress) {
  // Only the first call installs a printer; later calls keep the first printer's settings.
  if (g_printer) return;
  g_printer = std::make_unique<CEventPrinter>(args, progress);
  SetEventTarget(g_printer.get());
  StartNotifyThread(DispatchNotify);
}

}  // namespace

void PrintEngineError(uint32_t code) { std::printf("error %u: %s\n", code, EngineErrorText(code)); }

void StartEventPrinter(const ProbeArgs& args) { StartEventPrinter(args, args.progress); }

size_t ErrorsPrinted() { return g_nErrorsPrinted.load(); }

// Null restores the default status, so the cancel target is never null.
void SetCancelTarget(EngineStatus* status) { g_pCancelTarget.store(status ? status : &DefaultEngineStatus()); }

void FlushEvents() {
  FlushNotify();
  std::fflush(stdout);
}

std::unique_ptr<CInputScript> LoadMovie(const ProbeArgs& args, size_t index) {
  if (args.positional.size() <= index) return nullptr;
  auto doc = std::make_unique<CInputScript>();
  doc->ResetScript(nullptr, args.positional[index].c_str());
  const LoadResult result = doc->Load(args.exe ? OpenExe : OpenSwf);
  // Load events are flushed before the result is checked, so their error lines print ahead of
  // "load failed".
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
  // Options may come anywhere after the command name, and everything else is positional in order.
  // A value-taking option given as the last argument has no value and falls through to positional.
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--exe")) {
      args.exe = true;
    } else if (!std::strcmp(argv[i], "--progress")) {
      args.progress = true;
    } else if (!std::strcmp(argv[i], "--cancel-after") && i + 1 < argc) {
      args.cancelAfter = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--fsize-limit") && i + 1 < argc) {
      args.fsizeLimit = std::strtoll(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
      args.formats.emplace_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--image") && i + 1 < argc) {
      static const char* const kFormats[] = {"bmp", "pcx", "png"};
      const char* format = argv[++i];
      args.imageFormat = -1;
      // Maps bmp, pcx and png to 0, 1 and 2; any other word ends with the usage text.
      for (int f = 0; f < 3; ++f) {
        if (!std::strcmp(format, kFormats[f])) args.imageFormat = f;
      }
      if (args.imageFormat < 0) return Usage();
    } else {
      args.positional.emplace_back(argv[i]);
    }
  }
  for (const ProbeCommand& c : ProbeCommands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    // The limit and the printer are set up only after a name matches, so an unknown command just
    // prints usage.
    if (!LimitFileSize(args.fsizeLimit)) {
      std::fprintf(stderr, "cannot set the file size limit\n");
      return 2;
    }
    // A command flagged printsProgress prints progress events even without --progress.
    StartEventPrinter(args, args.progress || c.printsProgress);
    const int rc = c.run(args);
    // Teardown runs in order: flush pending events, retire the printer as event target, stop the
    // notify thread, then flush once more before returning the command's code.
    FlushEvents();
    RetireEventTarget(g_printer.get());
    StopNotifyThread();
    FlushNotify();
    return rc;
  }
  return Usage();
}

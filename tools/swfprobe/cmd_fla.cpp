// swfprobe fla: the FLA rebuild of a parsed movie into OUTDIR on the rebuild thread, as the COM server runs it.
// Prints the events (export progress with --progress), then "log ..." for each item the scripts name but could
// not make and for what failed. 0 once progress 100 came.
#include <cstdio>

#include "engine/com/core/fla_thread.h"
#include "engine/export/library_items.h"
#include "tools/swfprobe/probe.h"

int CmdFla(const ProbeArgs& args) {
  if (args.positional.size() < 2) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  auto params = std::make_unique<FlaThreadParams>();
  params->pDocument = handle.get();
  params->strFolder = args.positional[1];
  params->pReport = std::make_shared<FlaReport>();
  const std::shared_ptr<FlaReport> report = params->pReport;
  const size_t errors = ErrorsPrinted();
  sys::CWorkerThread thread;
  const ThreadStart started = StartExportFlaThread(std::move(params), thread);
  thread.Join();
  FlushEvents();
  for (const std::string& line : report->m_vecLog) std::printf("log %s\n", line.c_str());
  if (started != ThreadStart::Started) return 1;
  return ErrorsPrinted() == errors && handle->Status().nExportPercent.load() == 100 ? 0 : 1;
}

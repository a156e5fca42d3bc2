// What an export-all costs beyond its CPU: the export-all of each of the five corpus movies with the most items
// (the most files written), run on the benchmark's thread into a new folder on the disk of the temporary folder.
// Exported files are written without a sync each, so the wall time should be at most 1.5 times the CPU time the
// export takes (counter "wall/cpu"). On a loaded machine the thread also waits for a CPU; "unloaded/cpu" leaves
// that wait (the thread's run-queue time) out of the wall time.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/com/core/batch_export.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "engine/export/document_handle.h"
#include "tests/support/corpus.h"

namespace {

using testing_support::CorpusMovie;
namespace fs = std::filesystem;

// The files an export-all writes, as the catalogue counts them: one per item.
size_t ItemCount(const CorpusMovie& movie) {
  CInputScript doc;
  doc.ResetScript(nullptr, movie.path.c_str());
  if (doc.Load(OpenSwf) != LoadResult::Loaded) return 0;
  const auto& items = doc.m_Items;
  return items.m_vecImages.size() + items.m_vecSounds.size() + items.m_vecShapes.size() + items.m_vecMorphs.size() +
         items.m_vecFonts.size() + items.m_vecTexts.size() + items.m_vecButtons.size() + items.m_vecSprites.size() +
         items.m_vecVideos.size() + items.m_vecScripts.size() + items.m_vecFrames.size() + items.m_vecOthers.size();
}

std::vector<CorpusMovie> MostItems(size_t count) {
  std::vector<std::pair<size_t, CorpusMovie>> ranked;
  for (const CorpusMovie& movie : testing_support::CorpusMovies()) {
    if ((movie.signature != "FWS" && movie.signature != "CWS") || movie.parseStatus != "ok") continue;
    ranked.emplace_back(ItemCount(movie), movie);
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<CorpusMovie> movies;
  for (size_t i = 0; i < ranked.size() && i < count; ++i) movies.push_back(ranked[i].second);
  return movies;
}

// The time this thread has run and the time it has waited, runnable, for a CPU (its schedstat), in seconds.
struct ThreadTimes {
  double cpu = 0;
  double waited = 0;
};

ThreadTimes ThreadNow() {
  ThreadTimes times;
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  times.cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
  std::ifstream schedstat("/proc/thread-self/schedstat");
  double ran = 0, waited = 0;
  if (schedstat >> ran >> waited) times.waited = waited / 1e9;
  return times;
}

void ExportAllOf(benchmark::State& state, const CorpusMovie& movie) {
  CDocumentHandle* handle = CreateDocumentHandle(movie.path.c_str(), OpenSwf);
  if (handle->Document()->LoadSwf(handle, OpenSwf) != 1) {
    state.SkipWithError("the movie does not load");
    FreeDocumentHandle(handle);
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/export-files-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no folder to export into");
    FreeDocumentHandle(handle);
    return;
  }
  const std::string folder = pattern + "/out";
  double wall = 0, cpu = 0, waited = 0;
  size_t files = 0;
  for (auto _ : state) {
    auto params = std::make_unique<ExportThreadParams>();
    params->pDocument = handle;
    params->strFolder = folder;
    handle->Status().bExportRunning = 1;
    const ThreadTimes before = ThreadNow();
    const auto start = std::chrono::steady_clock::now();
    ExportAllThreadProc(std::move(params));  // the export runs on this thread
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const ThreadTimes after = ThreadNow();
    state.SetIterationTime(elapsed.count());
    wall += elapsed.count();
    cpu += after.cpu - before.cpu;
    waited += after.waited - before.waited;
    state.PauseTiming();
    files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  fs::remove_all(pattern);
  FreeDocumentHandle(handle);
  state.counters["files"] = static_cast<double>(files);
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["wall/cpu"] = cpu > 0 ? wall / cpu : 0;
  // What the wall time would be on a machine with a CPU free for it: the time spent waiting for one left out.
  state.counters["unloaded/cpu"] = cpu > 0 ? (wall - waited) / cpu : 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<CorpusMovie> movies = MostItems(5);
  for (const CorpusMovie& m : movies) {
    benchmark::RegisterBenchmark(("export-all/" + m.localPath).c_str(), ExportAllOf, m)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// SVG export of generated shapes of growing size: N outlines of four edges in eight fills and two lines, each
// outline's edges given out of order, some double sided. A shape of 4 N edges should take at most 5 times as long
// as one of N edges (the growth counter of the larger sizes says it, in processor time); the complexity fit should
// be about N.
//
// Then shapes of N boxes, each in a fill of its own: grouping the edges by fill must not compare each fill with
// every one met before. A shape of 2 N fills should take at most 2.2 times as long as one of N fills
// (growth_vs_half).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/export/svg_export.h"
#include "tests/support/movie_builder.h"
#include "tests/support/shape_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::Outline;

// A movie of one DefineShape3 with `outlines` boxes on a grid. Each box is drawn as two halves from opposite
// corners, so its edges only chain up through the start-point lookup.
Bytes GridShapeMovie(int outlines) {
  std::vector<FillStyleRecord> fills;
  for (int i = 0; i < 8; ++i) fills.push_back(testing_support::Solid(static_cast<uint8_t>(30 * i), 100, 200));
  const std::vector<LineStyleRecord> lines = {testing_support::Line(20, 0, 0, 0), testing_support::Line(40, 0, 0, 0)};
  constexpr int32_t kSide = 200;
  const int columns = 256;
  std::vector<Outline> drawn;
  for (int i = 0; i < outlines; ++i) {
    const int32_t x = (i % columns) * kSide, y = (i / columns) * kSide;
    const uint32_t fill = static_cast<uint32_t>(i % 8) + 1, other = i % 3 == 0 ? (fill % 8) + 1 : 0;
    const uint32_t line = static_cast<uint32_t>(i % 2) + 1;
    drawn.push_back({0, fill, line, {{x + kSide, y + kSide}, {x, y + kSide}, {x, y}}});
    drawn.push_back({other, fill, line, {{x, y}, {x + kSide, y}, {x + kSide, y + kSide}}});
  }
  const int rows = outlines / columns + 1;
  return testing_support::Movie(
      {testing_support::Shape(1, testing_support::Rect(0, columns * kSide, 0, rows * kSide), fills, lines, drawn)});
}

// A movie of one DefineShape3 of `count` boxes on a grid, each filled with a colour of its own.
Bytes DistinctFillsMovie(int count) {
  std::vector<FillStyleRecord> fills;
  std::vector<Outline> boxes;
  constexpr int32_t kSide = 200;
  const int columns = 256;
  for (int i = 0; i < count; ++i) {
    fills.push_back(testing_support::Solid(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7));
    const int32_t x = (i % columns) * kSide, y = (i / columns) * kSide;
    boxes.push_back(testing_support::Box(x, y, x + kSide, y + kSide, static_cast<uint32_t>(i) + 1));
  }
  const int rows = count / columns + 1;
  return testing_support::Movie(
      {testing_support::Shape(1, testing_support::Rect(0, columns * kSide, 0, rows * kSide), fills, {}, boxes)});
}

std::string OutputFolder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/svg-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern + "/" : std::string();
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The growth is that of the work, not of taking fresh memory from the system: on a virtual machine a page fault
// costs more than the work on the page, and only the largest sizes (past the allocator's mmap threshold, and
// with one timed run) would pay them. The heap keeps what it took, so a warmed-up export faults no more.
[[maybe_unused]] const bool g_bHeapKept = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;

// Seconds a run per size, for the growth counter.
std::map<std::string, double>& SecondsPerRun() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Seconds a run of one export of the shape the movie defines as 1, its growth against the size `smaller` in the
// counter `growth`.
void TimeExport(benchmark::State& state, const Bytes& movie, const std::string& series, int64_t size, int64_t smaller,
                const char* growth) {
  testing_support::Loaded loaded = testing_support::LoadBytes(movie);
  const std::string folder = OutputFolder();
  if (loaded.result != LoadResult::Loaded || folder.empty() || !loaded.doc->m_vecDictionary[1]) {
    state.SkipWithError("the generated movie did not load");
    return;
  }
  CInputScript& doc = *loaded.doc;
  const std::string path = folder + "shape.svg";
  doc.SetOutputPath(path.c_str());
  // One export first, untimed: with the heap kept (below) the timed ones reuse the memory it took.
  if (!Wrote(ExportShapeSvg(doc, *doc.m_vecDictionary[1]))) state.SkipWithError("export failed");
  // Processor time, which other work on a shared machine disturbs less than the clock on the wall.
  const double start = CpuSeconds();
  for (auto _ : state) {
    if (!Wrote(ExportShapeSvg(doc, *doc.m_vecDictionary[1]))) state.SkipWithError("export failed");
  }
  const double seconds =
      (CpuSeconds() - start) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  unlink(path.c_str());
  rmdir(folder.c_str());
  SecondsPerRun()[series + std::to_string(size)] = seconds;
  const auto before = SecondsPerRun().find(series + std::to_string(smaller));
  if (before != SecondsPerRun().end()) state.counters[growth] = seconds / before->second;
}

void ExportShape(benchmark::State& state) {
  const int64_t outlines = state.range(0);
  // Against the size a quarter as large: at most 5.
  TimeExport(state, GridShapeMovie(static_cast<int>(outlines)), "grid", outlines, outlines / 4, "growth_vs_quarter");
  state.SetComplexityN(outlines * 4);
  state.counters["edges"] = static_cast<double>(outlines * 4);
}

void ExportDistinctFills(benchmark::State& state) {
  const int64_t fills = state.range(0);
  // Against half as many fills: at most 2.2.
  TimeExport(state, DistinctFillsMovie(static_cast<int>(fills)), "fills", fills, fills / 2, "growth_vs_half");
  state.counters["fills"] = static_cast<double>(fills);
}

}  // namespace

BENCHMARK(ExportShape)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Complexity(benchmark::oN);

BENCHMARK(ExportDistinctFills)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();

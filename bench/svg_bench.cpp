// SVG export of generated shapes of growing size: N outlines of four edges in eight fills and two lines, each
// outline's edges given out of order, some double sided. A shape of 4 N edges should take at most 5 times as long
// as one of N edges (the growth counter of the larger sizes says it, in processor time); the complexity fit should
// be about N.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/document/document.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_codecs.h"
#include "engine/export/svg_export.h"
#include "tests/support/movie_builder.h"

namespace {

using testing_support::Bytes;

StraightEdgeRecord EdgeBy(int32_t dx, int32_t dy) {
  StraightEdgeRecord edge;
  edge.m_nNumBits = 14;
  edge.m_bGeneralLine = 1;
  edge.m_nDeltaX = dx;
  edge.m_nDeltaY = dy;
  return edge;
}

StyleChangeRecord MoveTo(int32_t x, int32_t y, uint32_t fill0, uint32_t fill1, uint32_t line) {
  StyleChangeRecord move;
  move.m_bStateMoveTo = move.m_bStateFillStyle0 = move.m_bStateFillStyle1 = move.m_bStateLineStyle = 1;
  move.m_nMoveBits = 26;
  move.m_nMoveDeltaX = x, move.m_nMoveDeltaY = y;
  move.m_nFillStyle0 = fill0, move.m_nFillStyle1 = fill1, move.m_nLineStyle = line;
  return move;
}

// A movie of one DefineShape3 with `outlines` boxes on a grid. Each box is drawn as two halves from opposite
// corners, so its edges only chain up through the start-point lookup.
Bytes GridShapeMovie(int outlines) {
  DefineShapeTag shape;
  shape.m_Header.m_nTagCode = 32;
  shape.m_nCharacterID = 1;
  shape.m_Shape.m_nFillBits = 4;
  shape.m_Shape.m_nLineBits = 2;
  for (int i = 0; i < 8; ++i) {
    FillStyleRecord fill;
    fill.m_Color = {static_cast<uint8_t>(30 * i), 100, 200, 255};
    shape.m_Shape.m_vecFillStyles.push_back(fill);
  }
  for (int i = 0; i < 2; ++i) {
    LineStyleRecord line;
    line.m_nWidth = static_cast<uint16_t>(20 + 20 * i);
    shape.m_Shape.m_vecLineStyles.push_back(line);
  }
  constexpr int32_t kSide = 200;
  const int columns = 256;
  for (int i = 0; i < outlines; ++i) {
    const int32_t x = (i % columns) * kSide, y = (i / columns) * kSide;
    const uint32_t fill = static_cast<uint32_t>(i % 8) + 1, other = i % 3 == 0 ? (fill % 8) + 1 : 0;
    const uint32_t line = static_cast<uint32_t>(i % 2) + 1;
    shape.m_Shape.m_vecRecords.emplace_back(MoveTo(x + kSide, y + kSide, 0, fill, line));
    shape.m_Shape.m_vecRecords.emplace_back(EdgeBy(-kSide, 0));
    shape.m_Shape.m_vecRecords.emplace_back(EdgeBy(0, -kSide));
    shape.m_Shape.m_vecRecords.emplace_back(MoveTo(x, y, other, fill, line));
    shape.m_Shape.m_vecRecords.emplace_back(EdgeBy(kSide, 0));
    shape.m_Shape.m_vecRecords.emplace_back(EdgeBy(0, kSide));
  }
  const int rows = outlines / columns + 1;
  shape.m_Bounds = testing_support::Rect(0, columns * kSide, 0, rows * kSide);
  CInputScript doc;
  doc.m_FileHeader[3] = 10;
  CBitstream body;
  FindTagCodec(shape.Code()).Write(doc, shape, body);
  const auto bytes = body.Written();
  return testing_support::Movie({testing_support::Tag(shape.Code(), Bytes(bytes.begin(), bytes.end()), true)});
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

// Seconds a run per size, for the growth counter.
std::map<int64_t, double>& SecondsPerRun() {
  static std::map<int64_t, double> seconds;
  return seconds;
}

void ExportShape(benchmark::State& state) {
  const int64_t outlines = state.range(0);
  testing_support::Loaded loaded = testing_support::LoadBytes(GridShapeMovie(static_cast<int>(outlines)));
  const std::string folder = OutputFolder();
  if (loaded.result != LoadResult::Loaded || folder.empty() || !loaded.doc->m_vecDictionary[1]) {
    state.SkipWithError("the generated movie did not load");
    return;
  }
  CInputScript& doc = *loaded.doc;
  const std::string path = folder + "shape.svg";
  doc.SetOutputPath(path.c_str());
  // Processor time, which other work on a shared machine disturbs less than the clock on the wall.
  const double start = CpuSeconds();
  for (auto _ : state) {
    if (!Wrote(ExportShapeSvg(doc, *doc.m_vecDictionary[1]))) state.SkipWithError("export failed");
  }
  const double seconds =
      (CpuSeconds() - start) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  unlink(path.c_str());
  rmdir(folder.c_str());
  SecondsPerRun()[outlines] = seconds;
  // Against the size a quarter as large: at most 5.
  const auto smaller = SecondsPerRun().find(outlines / 4);
  if (smaller != SecondsPerRun().end()) state.counters["growth_vs_quarter"] = seconds / smaller->second;
  state.SetComplexityN(outlines * 4);
  state.counters["edges"] = static_cast<double>(outlines * 4);
}

}  // namespace

BENCHMARK(ExportShape)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Complexity(benchmark::oN);

BENCHMARK_MAIN();

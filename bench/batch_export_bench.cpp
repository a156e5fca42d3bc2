// The all-kinds batch export of a movie whose every frame holds a SoundStreamBlock, a DoAction and a move of one
// shape, at 200 and at 2 000 frames: ten times the frames should take at most twelve times as long (the stream
// sound and the main timeline's script are each one file, written once per run). The files go to a folder in
// memory when there is one (/dev/shm).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/com/core/notify.h"
#include "engine/export/batch_export.h"
#include "engine/export/document_handle.h"
#include "tests/support/movie_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::Tag;

// PlaceObject2 moving depth 1 to (x, 0) twips: a MATRIX of 8-bit translations only.
Bytes Move(uint8_t x) {
  const uint32_t bits = (0u << 22) | (0u << 21) | (8u << 16) | (uint32_t{x} << 8);  // 23 bits, then 1 bit of padding
  return Tag(26, {0x05, 0x01, 0x00, static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                  static_cast<uint8_t>(bits)});
}

Bytes FramesMovie(uint32_t frames) {
  std::vector<Bytes> tags = {Tag(9, {0xFF, 0xFF, 0xFF}), testing_support::ShapeTag(1, testing_support::Rect(0, 200, 0, 200)),
                             Tag(26, {0x02, 0x01, 0x00, 0x01, 0x00}),  // place shape 1 at depth 1
                             Tag(18, {0x2A, 0x22, 0x40, 0x00})};       // MP3 stream head
  for (uint32_t f = 0; f < frames; ++f) {
    tags.push_back(Tag(19, {0x40, 0x00, 0x00, 0x00, 0xFF, 0xF3, 0x14, 0xC4}));
    tags.push_back(Tag(12, {0x07, 0x00}));
    tags.push_back(Move(static_cast<uint8_t>(f % 100)));
    tags.push_back(Tag(1, {}));
  }
  tags.push_back(Tag(0, {}));
  return testing_support::Movie(tags, 10, static_cast<uint16_t>(frames));
}

std::string OutputFolder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/batch-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void ExportAllFrames(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  testing_support::CTempFolder source;
  const std::string path = source.Write("frames.swf", FramesMovie(frames));
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
  if (handle->Document()->LoadSwf(handle, OpenSwf) != 1) {
    state.SkipWithError("the movie does not load");
    FreeDocumentHandle(handle);
    return;
  }
  const std::string folder = OutputFolder();
  for (auto _ : state) {
    auto params = std::make_unique<ExportThreadParams>();
    params->pDocument = handle;
    params->strFolder = folder;
    handle->Status().bExportRunning = 1;
    ExportAllThreadProc(std::move(params));
  }
  state.counters["frames"] = frames;
  std::filesystem::remove_all(folder);
  FreeDocumentHandle(handle);
}

BENCHMARK(ExportAllFrames)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The engine operations against the plain work they wrap: the parse thread (launcher, thread, events, the
// document lock handed over between tags, and the free on that thread that closing the document does) against a
// plain load and free of the five largest corpus movies, which should cost at most 1.1 times as much
// (parse-thread/, the thread kept from one parse to the next as the COM object keeps it; parse-new-thread/ makes
// the thread for each parse, as a new object's first parse does; parse-thread-one-cpu/ keeps the caller and the
// parse thread on one CPU, which leaves out what handing work between two CPUs costs); and the projector conversions of a 64 MB movie
// against a plain copy of the file, which they should not take more than twice as long as.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/com/core/parse_thread.h"
#include "engine/com/core/projector.h"
#include "engine/document/document.h"
#include "engine/export/document_handle.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

void PlainLoad(benchmark::State& state, const CorpusMovie* movie) {
  for (auto _ : state) {
    CInputScript doc;
    doc.ResetScript(nullptr, movie->path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.m_vecTags.data());
  }
}

// A parse and a close as the COM object does them: CloseFile joins the parse thread and frees the document on it.
void ParseOn(benchmark::State& state, const CorpusMovie* movie, sys::CWorkerThread& thread) {
  CDocumentHandle* handle = CreateDocumentHandle(movie->path.c_str(), OpenSwf, std::make_shared<EngineStatus>());
  if (StartParseThread(handle, thread) != ThreadStart::Started) state.SkipWithError("no thread");
  thread.Join();
  if (!handle->m_bReady) state.SkipWithError("parse failed");
  FreeParsedDocument(handle, thread);
}

// The parse thread as the COM object keeps it: one thread object for every parse, made before the first.
void ParseThread(benchmark::State& state, const CorpusMovie* movie) {
  sys::CWorkerThread thread(kParseThreadReuse);
  for (auto _ : state) ParseOn(state, movie, thread);
}

// As ParseThread, with this thread and the parse thread made here bound to the CPU this thread runs on.
void ParseThreadOneCpu(benchmark::State& state, const CorpusMovie* movie) {
  cpu_set_t before;
  cpu_set_t one;
  CPU_ZERO(&one);
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof before, &before) != 0) {
    state.SkipWithError("no CPU affinity");
    return;
  }
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    state.SkipWithError("no CPU affinity");
    return;
  }
  {
    sys::CWorkerThread thread(kParseThreadReuse);  // made after the binding, so it inherits it
    for (auto _ : state) ParseOn(state, movie, thread);
  }
  sched_setaffinity(0, sizeof before, &before);
}

// The first parse of a new COM object, which makes its parse thread.
void ParseNewThread(benchmark::State& state, const CorpusMovie* movie) {
  for (auto _ : state) {
    sys::CWorkerThread thread(kParseThreadReuse);
    ParseOn(state, movie, thread);
  }
}

void ParseHere(benchmark::State& state, const CorpusMovie* movie) {
  for (auto _ : state) {
    CDocumentHandle* handle = CreateDocumentHandle(movie->path.c_str(), OpenSwf, std::make_shared<EngineStatus>());
    ParseDocument(handle);
    FreeDocumentHandle(handle);
  }
}

// A 64 MB movie and a stub, written once into a temporary folder.
struct BigFiles {
  CTempFolder folder;
  std::string swf, exe, stub;
  BigFiles() {
    Bytes body(64u << 20);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    swf = folder.Write("big.swf", Movie({Tag(77, body, true), Tag(0, {})}));
    stub = folder.Write("player.dll", Bytes(1u << 20, 0x4D));
    exe = folder.Path() + "big.exe";
    BuildProjectorExeWith(exe, swf, stub);
  }
};

BigFiles& Files() {
  static BigFiles files;
  return files;
}

void PlainCopy(benchmark::State& state) {
  const std::string target = Files().folder.Path() + "copy.swf";
  for (auto _ : state) {
    std::filesystem::copy_file(Files().swf, target, std::filesystem::copy_options::overwrite_existing);
  }
}

void SwfToExe(benchmark::State& state) {
  const std::string target = Files().folder.Path() + "out.exe";
  for (auto _ : state) {
    if (!BuildProjectorExeWith(target, Files().swf, Files().stub)) state.SkipWithError("swf2exe failed");
  }
}

void ExeToSwf(benchmark::State& state) {
  const std::string target = Files().folder.Path() + "out.swf";
  for (auto _ : state) {
    if (!ExtractSwfFromExe(target, Files().exe)) state.SkipWithError("exe2swf failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<CorpusMovie> movies = LargestMovies(5);
  for (const CorpusMovie& m : movies) {
    // The parse runs on another thread: the CPU time of the whole process is what compares.
    benchmark::RegisterBenchmark(("load/" + m.localPath).c_str(), PlainLoad, &m)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("parse-here/" + m.localPath).c_str(), ParseHere, &m)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("parse-thread/" + m.localPath).c_str(), ParseThread, &m)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("parse-thread-one-cpu/" + m.localPath).c_str(), ParseThreadOneCpu, &m)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("parse-new-thread/" + m.localPath).c_str(), ParseNewThread, &m)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
  }
  benchmark::RegisterBenchmark("copy/64MB", PlainCopy)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("swf2exe/64MB", SwfToExe)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("exe2swf/64MB", ExeToSwf)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

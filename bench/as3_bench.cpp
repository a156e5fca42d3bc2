// Decompiling every class of the corpus's AS3 movies with the most ABC bytes: parse and text of every block,
// reported as ABC bytes a second (target: 2 MB/s on one core), and two made blocks of 1 600 classes, in one script
// and one script each (the first within 10 % of the second's time), and the same in one script with constructors
// that name a local the way debug builds do and read the global object. The movie is loaded once, outside the timing;
// peak_rss_mb tells the process's peak memory (the corpus scan that picks the movies included); peak_per_movie_byte
// the peak of making every class text of the parsed blocks against the movie's uncompressed size (target: under 20).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/document/document.h"
#include "tests/support/corpus.h"

namespace {

struct Movie {
  std::string name;
  std::vector<std::vector<uint8_t>> blocks;  // the ABC blocks, names stripped
  size_t abcBytes = 0;
  size_t bodyBytes = 0;
};

std::vector<std::unique_ptr<Movie>> LargestAs3Movies(size_t count) {
  std::vector<std::unique_ptr<Movie>> movies;
  for (const testing_support::CorpusMovie& movie : testing_support::CorpusMovies()) {
    if (movie.script != "AS3" || movie.signature == "none") continue;
    auto m = std::make_unique<Movie>();
    m->name = movie.localPath;
    CInputScript doc;  // only the ABC blocks are kept
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) continue;
    m->bodyBytes = static_cast<size_t>(movie.headerLength);
    for (const auto& model : doc.m_vecAbcModels) {
      const auto bytes = model->m_Stream.Bytes();
      const size_t block = model->BlockSize();
      m->blocks.emplace_back(bytes.end() - static_cast<long>(block), bytes.end());
      m->abcBytes += block;
    }
    movies.push_back(std::move(m));
    std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) { return a->abcBytes > b->abcBytes; });
    if (movies.size() > count) movies.resize(count);
  }
  return movies;
}

// An ABC block of `classes` classes, each with a variable, a constructor that stores into it and reads another
// class, and a class initialiser: all in one script (`oneScript`, set up by its initialiser as a compiler writes
// it), or one script each. The work per class should not depend on how many classes share its script. With
// `debugNames` each constructor also names a local and reads the global object (whose names are the script's).
std::vector<uint8_t> ManyClassesBlock(uint32_t classes, bool oneScript, bool debugNames = false) {
  std::vector<uint8_t> out;
  auto u8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u30 = [&](uint32_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      if (v) b |= 0x80;
      out.push_back(b);
    } while (v);
  };
  auto str = [&](const std::string& text) {
    u30(static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  };
  auto code = [&](const std::vector<uint8_t>& bytes) {
    u30(static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  auto code30 = [](std::vector<uint8_t>& bytes, uint32_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      if (v) b |= 0x80;
      bytes.push_back(b);
    } while (v);
  };
  // strings: 1 "", 2 "Object", 3 "value", 4 + i "Ci"; namespace 1: the unnamed package; multinames: 1 Object,
  // 2 value, 3 + i Ci
  const auto className = [](uint32_t i) { return 3 + i; };
  const auto op = [](Avm2Op o) { return static_cast<uint8_t>(o); };
  u8(16), u8(0), u8(46), u8(0);  // minor, major
  u30(0), u30(0), u30(0);        // ints, uints, doubles
  u30(4 + classes);
  str(""), str("Object"), str("value");
  for (uint32_t i = 0; i < classes; ++i) str("C" + std::to_string(i));
  u30(2), u8(0x16), u30(1);  // one namespace: the unnamed package
  u30(0);                    // namespace sets
  u30(3 + classes);
  u8(0x07), u30(1), u30(2);
  u8(0x07), u30(1), u30(3);
  for (uint32_t i = 0; i < classes; ++i) u8(0x07), u30(1), u30(4 + i);
  const uint32_t scripts = oneScript ? 1 : classes;
  u30(2 * classes + scripts);  // methods: constructor 2i, class initialiser 2i + 1, then the scripts'
  for (uint32_t m = 0; m < 2 * classes + scripts; ++m) u30(0), u30(0), u30(0), u8(0);
  u30(0);  // metadata
  u30(classes);
  for (uint32_t i = 0; i < classes; ++i) {
    u30(className(i)), u30(1), u8(0x01), u30(0), u30(2 * i);  // sealed, extends Object
    u30(1), u30(2), u8(0), u30(1), u30(0), u30(0);              // var value
  }
  for (uint32_t i = 0; i < classes; ++i) u30(2 * i + 1), u30(0);
  u30(scripts);
  for (uint32_t s = 0; s < scripts; ++s) {
    const uint32_t first = oneScript ? 0 : s, count = oneScript ? classes : 1;
    u30(2 * classes + s), u30(count);
    for (uint32_t i = first; i < first + count; ++i) u30(className(i)), u8(4), u30(i - first + 1), u30(i);
  }
  u30(2 * classes + scripts);  // bodies
  for (uint32_t i = 0; i < classes; ++i) {
    std::vector<uint8_t> ctor = {op(Avm2Op::GetLocal0), op(Avm2Op::PushScope), op(Avm2Op::GetLocal0),
                                 op(Avm2Op::ConstructSuper), 0, op(Avm2Op::GetLocal0), op(Avm2Op::PushByte),
                                 static_cast<uint8_t>(i & 0x7F), op(Avm2Op::SetProperty), 2, op(Avm2Op::GetLex)};
    code30(ctor, className((i + 1) % classes));
    ctor.push_back(op(Avm2Op::Pop));
    if (debugNames)  // debug: a local (1) named "value" (string 3), register 1; then the global object, dropped
      ctor.insert(ctor.end(), {op(Avm2Op::Debug), 1, 3, 0, 0, op(Avm2Op::GetGlobalScope), op(Avm2Op::Pop)});
    ctor.push_back(op(Avm2Op::ReturnVoid));
    u30(2 * i), u30(2), u30(1), u30(0), u30(1), code(ctor), u30(0), u30(0);
    u30(2 * i + 1), u30(1), u30(1), u30(0), u30(1);
    code({op(Avm2Op::GetLocal0), op(Avm2Op::PushScope), op(Avm2Op::ReturnVoid)}), u30(0), u30(0);
  }
  for (uint32_t s = 0; s < scripts; ++s) {
    const uint32_t first = oneScript ? 0 : s, count = oneScript ? classes : 1;
    std::vector<uint8_t> init = {op(Avm2Op::GetLocal0), op(Avm2Op::PushScope)};
    for (uint32_t i = first; i < first + count; ++i) {
      init.insert(init.end(), {op(Avm2Op::GetScopeObject), 0, op(Avm2Op::GetLex), 1, op(Avm2Op::PushScope),
                               op(Avm2Op::GetLex), 1, op(Avm2Op::NewClass)});
      code30(init, i);
      init.insert(init.end(), {op(Avm2Op::PopScope), op(Avm2Op::InitProperty)});
      code30(init, className(i));
    }
    init.push_back(op(Avm2Op::ReturnVoid));
    u30(2 * classes + s), u30(3), u30(1), u30(1), u30(3), code(init), u30(0), u30(0);
  }
  return out;
}

std::unique_ptr<Movie> ManyClassesMovie(uint32_t classes, bool oneScript, bool debugNames = false) {
  auto m = std::make_unique<Movie>();
  m->name = std::to_string(classes) + (oneScript ? "_classes_one_script" : "_classes_a_script_each") +
            (debugNames ? "_debug_names" : "");
  m->blocks.push_back(ManyClassesBlock(classes, oneScript, debugNames));
  m->abcBytes = m->bodyBytes = m->blocks.back().size();
  return m;
}

// Every class text of the movie's blocks; models parsed from the blocks (the document parses them as it loads).
size_t ClassTexts(const std::vector<std::unique_ptr<CAbcModel>>& models) {
  size_t textBytes = 0;
  for (const auto& model : models) {
    for (const auto& script : model->m_vecScripts) {
      for (const auto& trait : script->m_vecTraits) {
        const std::string text = As3ScriptText(*model, *trait);
        textBytes += text.size();
        benchmark::DoNotOptimize(text.data());
      }
    }
  }
  return textBytes;
}

std::vector<std::unique_ptr<CAbcModel>> ParseBlocks(const Movie& movie) {
  std::vector<std::unique_ptr<CAbcModel>> models;
  for (const auto& block : movie.blocks) {
    auto model = std::make_unique<CAbcModel>();
    model->AttachBlock(block.data(), block.size());
    model->Parse();
    models.push_back(std::move(model));
  }
  return models;
}

void Decompile(benchmark::State& state, const Movie* movie) {
  size_t textBytes = 0;
  for (auto _ : state) textBytes += ClassTexts(ParseBlocks(*movie));
  // The decompiler's own peak, as the AS1/2 benchmark measures it: in a child process of its own (so that
  // earlier work does not count) the models are parsed first, as the document does while it loads, the memory
  // freed so far goes back to the system, the high-water mark restarts, and then every class text is made.
  const long peak = bench_support::ChildPeakKilobytes([&](auto parsed) {
    const auto models = ParseBlocks(*movie);
    parsed();
    ClassTexts(models);
  });
  if (peak >= 0 && movie->bodyBytes > 0) {
    state.counters["peak_per_movie_byte"] = 1024.0 * static_cast<double>(peak) / static_cast<double>(movie->bodyBytes);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(movie->abcBytes));
  state.counters["abc_kb"] = static_cast<double>(movie->abcBytes) / 1024.0;
  state.counters["movie_mb"] = static_cast<double>(movie->bodyBytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["text_kb"] = static_cast<double>(textBytes) / 1024.0 / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::unique_ptr<Movie>> movies = LargestAs3Movies(6);
  movies.push_back(ManyClassesMovie(1600, true));
  movies.push_back(ManyClassesMovie(1600, false));
  movies.push_back(ManyClassesMovie(1600, true, true));
  for (const auto& m : movies) {
    benchmark::RegisterBenchmark(("as3/" + m->name).c_str(), Decompile, m.get())->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

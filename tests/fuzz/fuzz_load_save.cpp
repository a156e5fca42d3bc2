// A movie loaded, dumped and saved. The saved file loads again with the same values (the same dump), and saving
// it again writes the same bytes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/document/document_dump.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto doc = fuzz_support::LoadMovieBytes(data, size);
  if (!doc) return 0;
  EngineFailure failure = EngineFailure::kNone;
  const std::string dump = DumpDocument(*doc, &failure);
  const std::string& saved = fuzz_support::ScratchPath("saved.swf");
  if (failure != EngineFailure::kNone || !doc->SaveSwf(saved.c_str())) return 0;
  CInputScript again;
  again.ResetScript(nullptr, saved.c_str());
  if (again.Load(OpenSwf) != LoadResult::Loaded) {
    // the loader takes no body under 21 bytes, and a movie of next to nothing (a header, an End tag) that was
    // read from a longer file saves as one
    if (FileBytes(saved).size() < 8 + 21) return 0;
    Fault("the saved movie does not load");
  }
  if (DumpDocument(again, &failure) != dump) Fault("the saved movie loads with other values");
  const std::string& resaved = fuzz_support::ScratchPath("resaved.swf");
  if (!again.SaveSwf(resaved.c_str())) Fault("the reloaded movie cannot be saved");
  if (FileBytes(saved) != FileBytes(resaved)) Fault("saving the reloaded movie writes other bytes");
  return 0;
}

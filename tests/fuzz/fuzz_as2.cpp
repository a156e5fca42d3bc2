// A movie loaded and every AS1/2 script of it decompiled: timelines, class scripts, buttons, clip actions.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto doc = fuzz_support::LoadMovieBytes(data, size);
  if (doc) fuzz_support::DecompileAs2(*doc);
  return 0;
}

// A movie loaded into the catalogue, and every item read as a client reads it: the objects of every frame item of
// the main timeline and of every sprite.
#include "engine/document/items/items.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto doc = fuzz_support::LoadMovieBytes(data, size);
  if (!doc) return 0;
  size_t objects = 0;
  for (const auto& frame : doc->m_Items.m_vecFrames) objects += frame->Placements().size();
  for (const auto& sprite : doc->m_Items.m_vecSprites) {
    for (const auto& frame : sprite->m_vecSubFrames) objects += frame->Placements().size();
  }
  return objects == size_t(-1) ? 1 : 0;
}

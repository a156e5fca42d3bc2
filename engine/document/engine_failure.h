// The engine's entry points (load, decompile, dump, save) let no exception out: what one could not finish says
// why with one of these.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

enum class EngineFailure : uint8_t {
  kNone,
  kOutOfMemory,  // memory ran out (or a size grew past what a container holds)
  kInternal,     // any other exception: a fault of the engine
};

// "out of memory", "internal error"; "" for kNone.
const char* EngineFailureText(EngineFailure failure);

// Runs work(); an exception it throws becomes its failure.
template <class Work>
EngineFailure GuardEngineWork(Work&& work) noexcept {
  try {
    work();
    return EngineFailure::kNone;
  } catch (const std::bad_alloc&) {
    return EngineFailure::kOutOfMemory;
  } catch (const std::length_error&) {
    return EngineFailure::kOutOfMemory;
  } catch (...) {
    return EngineFailure::kInternal;
  }
}

// Runs make(), which returns a text: that text, or "" when it failed, and then `failure` (when given) says why.
template <class Make>
std::string GuardedText(Make&& make, EngineFailure* failure) noexcept {
  std::string text;
  const EngineFailure result = GuardEngineWork([&] { text = make(); });
  if (failure) *failure = result;
  if (result != EngineFailure::kNone) std::string().swap(text);
  return text;
}

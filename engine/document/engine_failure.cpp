/*
 * Gives each failure its text: kNone and any value outside the enum give "".
 */
#include "engine/document/engine_failure.h"

const char* EngineFailureText(EngineFailure failure) {
  switch (failure) {
    case EngineFailure::kNone: return "";
    case EngineFailure::kOutOfMemory: return "out of memory";
    case EngineFailure::kInternal: return "internal error";
  }
  return "";
}

// The values of every record of a document as stable text (see CRecordDump).
#pragma once

#include <string>

#include "engine/document/engine_failure.h"

class CInputScript;

// The text; "" when it could not be made, and then `failure` (when given) says why.
std::string DumpDocument(const CInputScript& doc, EngineFailure* failure = nullptr);

// The message text of a result code, as the system would show it.
#pragma once

#include <string>

#include "platform/com/comrt.h"

namespace comrt {

// The text of a known code; "Unknown error 0x%08X" for any other.
COMRT_API std::string HResultMessage(HRESULT hr);

}  // namespace comrt

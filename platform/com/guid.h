// GUID text in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/comrt.h"

namespace comrt {

COMRT_API std::string GuidToString(const GUID& guid);

// Accepts the braced form in either case; nullopt for anything else.
COMRT_API std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace comrt

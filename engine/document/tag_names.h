// Names of the tag codes as the engine shows them in an item's tag type name.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kTagTypeNameCount = 85;

// Names of codes 0 to 84; a code without a name holds its number as text.
extern const char* const TagTypeNames[kTagTypeNameCount];

// The name of any code: the table entry for 0 to 84, the number as text above that.
std::string GetTagTypeName(uint32_t code);

// The filter settings of a placed instance as timeline statements, and the value texts they share with the
// library's button filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/filters.h"

// A colour as "#rrggbbaa" (lowercase hexadecimal).
std::string FilterColorText(const RgbaRecord& color);
// The quality word of a pass count: 1 "low", 2 "medium", 3 "high", any other count "".
const char* FilterQualityWord(uint8_t passes);

// A filter strength (8.8 bits) as the tool's whole percent, 0 to 25500.
int FilterStrengthPercent(uint16_t bits);
// A filter angle (16.16 radians) as whole degrees from 0 to 359.
int FilterAngleDegrees(uint32_t bits);
// The type word of a bevel or gradient filter: "full" on top, else "inner" or "outer".
const char* FilterTypeWord(uint8_t onTop, uint8_t inner);

// The tool's name of a blend mode (0 and 1 "normal" ... 14 "hardlight"); null for a mode it does not have.
const char* BlendModeName(uint8_t mode);

// A gradient filter's colours as a list of quoted colour texts ("'#ff0000ff','#0000ff80'"), and its ratios in
// decimal ("0,255").
std::string FilterColorList(const GradientFilter& gradient, char quote);
std::string FilterRatioList(const GradientFilter& gradient);

// The statements that add one filter to the selection and set its properties, which address the filter as
// fs[index]. Empty for a filter that has no counterpart in the authoring tool (convolution, unknown ids).
std::vector<std::string> TimelineFilterLines(const FilterRecord& filter, int index);

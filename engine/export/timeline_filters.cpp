/*
 * Turns one filter of a placed instance into script statements and provides the helpers that
 * render raw colour, strength, angle, quality and blend values as script text. TimelineFilterLines
 * picks a branch by filter id. Each branch emits doc.addFilter, then refetches the list into fs,
 * then sets properties through CFilterLines on fs[index], and ends with doc.setFilters(fs). The
 * caller passes as index the number of filters it has already added, so each filter's lines
 * address the entry just appended. FilterColorText and BlendModeName also serve the text field and
 * button writers.
 */
#include "engine/export/timeline_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/document/document.h"
#include "engine/export/timeline_writer.h"

namespace {

// Builds the property lines of one filter, each addressing fs[index].
class CFilterLines {
 public:
  // For index 2 the prefix is "fs[2].", which every Property line starts with.
  explicit CFilterLines(int index) : m_strTarget("fs[" + std::to_string(index) + "].") {}

  void Statement(std::string text) { m_vecLines.push_back(std::move(text)); }
  void Property(const char* name, const std::string& value) { Statement(m_strTarget + name + "=" + value + ";"); }
  void Quoted(const char* name, const std::string& value) { Property(name, "'" + value + "'"); }
  // The raw field is reinterpreted as signed before FixedToFloat, so a high bit gives a negative
  // value.
  void Fixed(const char* name, uint32_t bits) {
    Property(name, CTimeline::NumberToText(FixedToFloat(static_cast<int32_t>(bits))));
  }
  void Strength(uint16_t bits) { Property("strength", CTimeline::NumberToText(FilterStrengthPercent(bits))); }
  // Pass counts outside 1 to 3 write no quality line at all.
  void Quality(uint8_t passes) {
    if (*FilterQualityWord(passes) != '\0') Quoted("quality", FilterQualityWord(passes));
  }
  void Angle(uint32_t bits) { Property("angle", CTimeline::NumberToText(FilterAngleDegrees(bits))); }
  // Only a flag of exactly 1 prints true; any other value prints false.
  void Flag(const char* name, uint8_t flag) { Property(name, flag == 1 ? "true" : "false"); }

  // Shared by gradient glow and gradient bevel, which differ only in the text that closes the
  // colour-array statement.
  void Gradient(const GradientFilter& g, const char* colorArrayEnd) {
    Fixed("blurX", g.m_nBlurX);
    Fixed("blurY", g.m_nBlurY);
    Strength(g.m_nStrength);
    Quality(g.m_nPasses);
    Angle(g.m_nAngle);
    Fixed("distance", g.m_nDistance);
    Flag("knockout", g.m_bKnockout);
    Quoted("type", FilterTypeWord(g.m_bOnTop, g.m_bInnerShadow));
    // With a single quote, two colours give "fs[0].colorArray=['#ff0000ff','#0000ff80']" followed
    // by colorArrayEnd.
    Statement(m_strTarget + "colorArray=[" + FilterColorList(g, '\'') + colorArrayEnd);
    Statement(m_strTarget + "posArray=[" + FilterRatioList(g) + "];");
  }

  // Public so that TimelineFilterLines can move the lines out once the branch is done.
  std::vector<std::string> m_vecLines;

 private:
  std::string m_strTarget;
};

}  // namespace

// Red 255, green 0, blue 0 and alpha 128 give "#ff000080", which is 9 characters plus the NUL in
// the 16-byte buffer.
std::string FilterColorText(const RgbaRecord& color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.m_nRed, color.m_nGreen, color.m_nBlue, color.m_nAlpha);
  return text;
}

// An empty gradient gives an empty list; commas go only between entries.
std::string FilterColorList(const GradientFilter& gradient, char quote) {
  std::string list;
  for (size_t i = 0; i < gradient.m_vecColors.size(); ++i) {
    if (i) list += ",";
    list += quote + FilterColorText(gradient.m_vecColors[i]) + quote;
  }
  return list;
}

std::string FilterRatioList(const GradientFilter& gradient) {
  std::string list;
  for (size_t i = 0; i < gradient.m_vecRatios.size(); ++i) {
    if (i) list += ",";
    list += std::to_string(gradient.m_vecRatios[i]);
  }
  return list;
}

// The fixed value times 100 is rounded and then clamped, so a value of 1.5 gives 150 and a
// negative one gives 0.
int FilterStrengthPercent(uint16_t bits) {
  return std::clamp(static_cast<int>(std::lround(Fixed8ToFloat(bits) * 100)), 0, 25500);
}

// C++ % keeps the sign, so a negative result is moved up by 360. For example, -90.4 rounds to -90
// and gives 270, while 360.2 rounds to 360 and gives 0.
int FilterAngleDegrees(uint32_t bits) {
  // Rounded to the nearest degree on both sides of 0, then into one turn.
  const double degrees = static_cast<double>(FixedToFloat(static_cast<int32_t>(bits))) * 180.0 / 3.1415927f;
  const int whole = static_cast<int>(std::lround(degrees) % 360);
  return whole < 0 ? whole + 360 : whole;
}

// A mode past the table's 15 entries gives null, and BlendMode then writes no statement.
const char* BlendModeName(uint8_t mode) {
  static const char* const kModes[] = {"normal",  "normal", "layer",      "multiply", "screen",
                                       "lighten", "darken", "difference", "add",      "subtract",
                                       "invert",  "alpha",  "erase",      "overlay",  "hardlight"};
  return mode < std::size(kModes) ? kModes[mode] : nullptr;
}

// onTop set to 1 wins over inner.
const char* FilterTypeWord(uint8_t onTop, uint8_t inner) {
  return onTop == 1 ? "full" : inner == 1 ? "inner" : "outer";
}

const char* FilterQualityWord(uint8_t passes) {
  switch (passes) {
    case 1: return "low";
    case 2: return "medium";
    case 3: return "high";
    default: return "";
  }
}

// A branch whose record pointer is empty, and any id with no case, returns no lines. The caller
// then skips the filter without counting it, so later filters keep their positions.
std::vector<std::string> TimelineFilterLines(const FilterRecord& filter, int index) {
  CFilterLines out(index);
  // The refetch after addFilter puts the new filter in fs before its properties are set.
  const auto open = [&out](const char* kind, const char* getFilters) {
    out.Statement(std::string("doc.addFilter('") + kind + "');");
    out.Statement(getFilters);
  };
  switch (filter.m_nFilterID) {
    case 0:
      if (!filter.m_DropShadow) break;
      open("dropShadowFilter", "fs=doc.getFilters();");
      out.Fixed("blurX", filter.m_DropShadow->m_nBlurX);
      out.Fixed("blurY", filter.m_DropShadow->m_nBlurY);
      out.Strength(filter.m_DropShadow->m_nStrength);
      out.Quality(filter.m_DropShadow->m_nPasses);
      out.Quoted("color", FilterColorText(filter.m_DropShadow->m_Color));
      out.Angle(filter.m_DropShadow->m_nAngle);
      out.Fixed("distance", filter.m_DropShadow->m_nDistance);
      out.Flag("knockout", filter.m_DropShadow->m_bKnockout);
      out.Flag("inner", filter.m_DropShadow->m_bInnerShadow);
      // hideObject is always written as false, whatever the record holds.
      out.Property("hideObject", "false");
      out.Statement("doc.setFilters(fs);");
      break;
    case 1:
      if (!filter.m_Blur) break;
      open("blurFilter", "fs=doc.getFilters();");
      out.Fixed("blurX", filter.m_Blur->m_nBlurX);
      out.Fixed("blurY", filter.m_Blur->m_nBlurY);
      out.Quality(filter.m_Blur->m_nPasses);
      out.Statement("doc.setFilters(fs); ");
      break;
    case 2:
      if (!filter.m_Glow) break;
      open("glowFilter", "fs=doc.getFilters();");
      out.Fixed("blurX", filter.m_Glow->m_nBlurX);
      out.Fixed("blurY", filter.m_Glow->m_nBlurY);
      out.Strength(filter.m_Glow->m_nStrength);
      out.Quality(filter.m_Glow->m_nPasses);
      out.Quoted("color", FilterColorText(filter.m_Glow->m_Color));
      out.Flag("knockout", filter.m_Glow->m_bKnockout);
      out.Flag("inner", filter.m_Glow->m_bInnerGlow);
      out.Statement("doc.setFilters(fs); ");
      break;
    case 3:
      if (!filter.m_Bevel) break;
      open("bevelFilter", "fs=doc.getFilters(); ");
      out.Fixed("blurX", filter.m_Bevel->m_nBlurX);
      out.Fixed("blurY", filter.m_Bevel->m_nBlurY);
      out.Strength(filter.m_Bevel->m_nStrength);
      out.Quality(filter.m_Bevel->m_nPasses);
      out.Quoted("shadowColor", FilterColorText(filter.m_Bevel->m_ShadowColor));
      out.Quoted("highlightColor", FilterColorText(filter.m_Bevel->m_HighlightColor));
      out.Angle(filter.m_Bevel->m_nAngle);
      out.Fixed("distance", filter.m_Bevel->m_nDistance);
      out.Flag("knockout", filter.m_Bevel->m_bKnockout);
      out.Quoted("type", FilterTypeWord(filter.m_Bevel->m_bOnTop, filter.m_Bevel->m_bInnerShadow));
      out.Statement("doc.setFilters(fs); ");
      break;
    case 4:
    case 7:
      if (!filter.m_Gradient) break;
      // Ids 4 and 7 share the gradient record; the id alone picks the filter kind and the
      // colour-array ending.
      open(filter.m_nFilterID == 4 ? "gradientGlowFilter" : "gradientBevelFilter", "fs=doc.getFilters();");
      out.Gradient(*filter.m_Gradient, filter.m_nFilterID == 4 ? "]; " : "];");
      out.Statement("doc.setFilters(fs);");
      break;
    case 6:
      // Writes fixed property values and reads nothing from the record.
      open("adjustColorFilter", "fs=doc.getFilters();");
      out.Property("brightness", "0");
      out.Property("contrast", "0");
      out.Property("saturation", "-1.0842021724855E-17");
      out.Property("hue", "0");
      out.Statement("doc.setFilters(fs);");
      break;
    default:
      break;  // convolution and unknown ids have no counterpart
  }
  return std::move(out.m_vecLines);
}

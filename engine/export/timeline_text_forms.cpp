// The text forms every statement of a timeline script is made of: numbers, escaped script text, positions and
// the tidied matrix numbers.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/document/document.h"
#include "engine/export/jsfl_literal.h"
#include "engine/export/timeline_writer.h"

namespace {

// to_chars writes the exponent with at least two digits (1e-05); the script's form has three (1e-005).
std::string WithThreeExponentDigits(std::string text) {
  const size_t e = text.find('e');
  if (e == std::string::npos || e + 2 >= text.size()) return text;
  const size_t digits = e + 2;  // after the sign
  while (text.size() - digits < 3) text.insert(digits, "0");
  return text;
}

}  // namespace

std::string CTimeline::NumberToText(int value) { return std::to_string(value); }

std::string CTimeline::NumberToText(uint16_t value) { return std::to_string(value); }

std::string CTimeline::NumberToText(const uint32_t* value) { return value ? std::to_string(*value) : "0"; }

std::string CTimeline::NumberToText(float value) { return NumberToText(static_cast<double>(value)); }

std::string CTimeline::NumberToText(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return WithThreeExponentDigits(std::string(buffer, result.ptr));
}

std::string CTimeline::PreciseText(double value) {
  // Ten digits hold a position to far below a twip and a matrix term to far below 1/65536; what is left of a
  // difference of equal values is 0.
  if (!std::isfinite(value) || std::fabs(value) < 1e-9) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  return std::string(buffer, result.ptr);
}

std::string CTimeline::ScaleText(double value) {
  std::string fixed = FixedText(value);
  return std::fabs(std::strtod(fixed.c_str(), nullptr) - value) < 1e-9 ? fixed : PreciseText(value);
}

std::string CTimeline::FixedText(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[400];  // the longest double in fixed notation with six decimals fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string CTimeline::ProcessActionScriptCode(const char* text) {
  if (!text) return {};
  return JsflLiteral(text);
}

void CTimeline::NormalizeTsfmSelArgs(std::string& a, std::string& b, std::string& c, std::string& d) {
  for (std::string* text : {&a, &b, &c, &d}) {
    if (*text == "-0") *text = "0";
    if (*text == "1.000000") *text = "1";
  }
}

int CTimeline::FixedRadiansToDegrees(int32_t value) {
  const double degrees = static_cast<double>(FixedToFloat(value)) * 180.0 / 3.1415927f + 0.5;
  return static_cast<int>(degrees);  // an int16.16 value in radians stays far inside int
}

ItemBox CTimeline::BoxOf(const PlacementCopy& placement) { return MeasuredBox(placement.m_Box, placement.m_Bounds); }

bool CTimeline::CalcXYByOffset(const PlacementCopy* placement, double& x, double& y) {
  if (!placement) return false;
  const ItemBox box = BoxOf(*placement);
  ElementTranslation(box, placement->m_Matrix, x, y);
  x += box.CentreX();
  y += box.CentreY();
  return true;
}

bool CTimeline::CalcXYByOffset(const PlacementCopy* placement, std::string& x, std::string& y) {
  double px = 0, py = 0;
  if (!CalcXYByOffset(placement, px, py)) return false;
  x = PreciseText(px);
  y = PreciseText(py);
  return true;
}

bool CTimeline::CalcXYByOffset(const PlacementCopy* placement, const PlacementCopy* earlier, std::string& x,
                               std::string& y) {
  double px = 0, py = 0, ex = 0, ey = 0;
  if (!CalcXYByOffset(placement, px, py) || !CalcXYByOffset(earlier, ex, ey)) return false;
  x = PreciseText(px - ex);
  y = PreciseText(py - ey);
  return true;
}

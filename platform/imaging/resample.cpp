// Resampling: a separable triangle filter. Enlarging interpolates between the two nearest pixels; reducing widens
// the filter to the scale, so every source pixel counts. Colours are weighted by their alpha, so transparent
// pixels lend no colour to their neighbours.
#include <algorithm>
#include <cmath>

#include "platform/imaging/codecs.h"

namespace imaging {

namespace {

// The source pixels and weights of every target pixel along one axis.
struct CFilterAxis {
  std::vector<uint32_t> first;   // first source pixel of each target pixel
  std::vector<uint32_t> count;   // number of source pixels
  std::vector<float> weights;    // count weights each, in order, summing to 1
  std::vector<size_t> offset;    // where each target pixel's weights start

  CFilterAxis(uint32_t from, uint32_t to) {
    const double scale = static_cast<double>(from) / to;
    const double support = std::max(1.0, scale);
    first.resize(to);
    count.resize(to);
    offset.resize(to);
    for (uint32_t x = 0; x < to; ++x) {
      const double center = (x + 0.5) * scale - 0.5;
      const auto low = static_cast<int64_t>(std::max(0.0, std::floor(center - support + 1)));
      const auto high = static_cast<int64_t>(std::min<double>(from - 1, std::ceil(center + support - 1)));
      offset[x] = weights.size();
      double sum = 0;
      for (int64_t i = low; i <= high; ++i) sum += std::max(0.0, 1 - std::abs(i - center) / support);
      if (sum <= 0) {
        // The target pixel lies beyond every source pixel's reach: take the nearest one.
        const auto nearest = static_cast<int64_t>(std::clamp<double>(std::round(center), 0, from - 1));
        first[x] = static_cast<uint32_t>(nearest);
        count[x] = 1;
        weights.push_back(1.0f);
        continue;
      }
      first[x] = static_cast<uint32_t>(low);
      count[x] = static_cast<uint32_t>(high - low + 1);
      for (int64_t i = low; i <= high; ++i) {
        weights.push_back(static_cast<float>(std::max(0.0, 1 - std::abs(i - center) / support) / sum));
      }
    }
  }
};

uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

}  // namespace

void ResampleRgba(const RgbaPicture& from, uint32_t width, uint32_t height, RgbaPicture& to) {
  const CFilterAxis across(from.width, width);
  const CFilterAxis down(from.height, height);
  // Rows scaled across, in premultiplied floats.
  std::vector<float> wide(size_t{width} * from.height * 4);
  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.rgba.data() + size_t{y} * from.width * 4;
    float* out = wide.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const float* w = across.weights.data() + across.offset[x];
      float r = 0, g = 0, b = 0, a = 0;
      for (uint32_t i = 0; i < across.count[x]; ++i) {
        const uint8_t* p = in + size_t{across.first[x] + i} * 4;
        const float alpha = p[3] * w[i];
        r += p[0] * alpha, g += p[1] * alpha, b += p[2] * alpha, a += alpha;
      }
      out[0] = r, out[1] = g, out[2] = b, out[3] = a;
    }
  }
  to.width = width;
  to.height = height;
  to.rgba.assign(size_t{width} * height * 4, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const float* w = down.weights.data() + down.offset[y];
    uint8_t* out = to.rgba.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (uint32_t i = 0; i < down.count[y]; ++i) {
        const float* p = wide.data() + (size_t{down.first[y] + i} * width + x) * 4;
        r += p[0] * w[i], g += p[1] * w[i], b += p[2] * w[i], a += p[3] * w[i];
      }
      if (a <= 0) continue;
      out[0] = ToByte(r / a), out[1] = ToByte(g / a), out[2] = ToByte(b / a), out[3] = ToByte(a);
    }
  }
}

}  // namespace imaging

/*
 * Picks round tick positions for an axis range and labels them. Ticks are whole multiples of a
 * step, so each position is one multiplication, with no error adding up along the axis, and zero
 * is exact.
 */
#include "app/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/conversions.h"

namespace {

typedef long double Extended;

// Today's labels, and the digits that set any two extended values apart.
constexpr int LeastLabelDigits = 6, MostLabelDigits = 21;

std::vector<std::string> LabelsWithDigits(const Ticks& ticks, int digits) {
  std::vector<std::string> labels;
  char text[48];
  for (long long k = ticks.first; k <= ticks.last; ++k) {
    std::snprintf(text, sizeof text, "%.*Lg", digits, k * ticks.step);
    labels.push_back(text);
  }
  return labels;
}

}  // namespace

Ticks NiceTicks(Extended low, Extended high, int pixels, int spacing) {
  // For 0 to 1 over 430 pixels with spacing 90, raw is 0.25, residual 2.5 and step 0.5: k runs
  // from 0 to 2.
  const Extended raw = (high - low) / std::max(2, pixels / spacing);
  const Extended magnitude = std::pow(10.0L, std::floor(std::log10(raw)));
  const Extended residual = raw / magnitude;
  const Extended step = magnitude * (residual > 5 ? 10 : residual > 2 ? 5 : residual > 1 ? 2 : 1);
  return {static_cast<long long>(std::ceil(low / step)), static_cast<long long>(std::floor(high / step)), step};
}

std::vector<std::string> TickLabels(const Ticks& ticks) {
  std::vector<std::string> labels;
  for (int digits = LeastLabelDigits; digits <= MostLabelDigits; ++digits) {
    labels = LabelsWithDigits(ticks, digits);
    // Ticks ascend, so equal labels can only be neighbours.
    if (std::adjacent_find(labels.begin(), labels.end()) == labels.end()) break;
  }
  for (std::string& label : labels) {
    const std::size_t point = label.find('.');
    if (point != std::string::npos) label.replace(point, 1, DecimalSeparator);
  }
  return labels;
}

#include "app/curve_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fpu.h"

namespace {

typedef long double Extended;

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double DoubleMax = std::numeric_limits<double>::max();

// On an infinite side, the span reaches as far as |f| keeps this share of its largest value.
constexpr double VisibleShare = 1e-3;

int recorded_count;
bool last_point_recorded;  // the last RecordPoint found room
CurvePoint record[RecordCapacity];

// Quiet tests: a NaN makes them false instead of trapping.
bool Finite(double v) { return std::isfinite(v); }
bool Below(double a, double b) { return __builtin_isless(a, b); }

struct Sample {
  Integrand f;
  double x;
  double y;
};

// The store into a double traps on a value beyond its range; the fwait makes it trap here,
// inside the sample's guard.
void TakeSample(void* context) {
  Sample& sample = *static_cast<Sample*>(context);
  sample.y = static_cast<double>(sample.f(sample.x));
  __asm__ volatile("fwait");
}

// The value of f at x, NaN when it faults or is not finite.
double GuardedValue(Integrand f, double x) {
  Sample sample{f, x, NoValue};
  if (RunGuarded(TakeSample, &sample) != NoFpuFault) return NoValue;
  return Finite(sample.y) ? sample.y : NoValue;
}

}  // namespace

void ClearRecord() {
  recorded_count = 0;
  last_point_recorded = false;
}

namespace {

// value as the record keeps it: NaN beyond the double range, whose store would trap.
double Recordable(long double value) {
  return __builtin_islessequal(std::fabs(value), Extended(DoubleMax)) ? static_cast<double>(value) : NoValue;
}

}  // namespace

void RecordPoint(double x, long double value) {
  last_point_recorded = recorded_count < RecordCapacity;
  if (last_point_recorded) record[recorded_count++] = {x, Recordable(value)};
}

void RecordValue(long double value) {
  if (last_point_recorded) record[recorded_count - 1].y = Recordable(value);
}

int RecordedCount() { return recorded_count; }

const CurvePoint* RecordedPoints() { return record; }

void PlotSpan(double lower, double upper, const CurvePoint* recorded, int count, double* from, double* to) {
  const double low_end = std::min(lower, upper), high_end = std::max(lower, upper);
  *from = low_end;
  *to = high_end;
  if (!Finite(low_end) || !Finite(high_end)) {
    double largest = 0;
    for (int k = 0; k < count; ++k)
      if (Finite(recorded[k].x) && Finite(recorded[k].y)) largest = std::max(largest, std::fabs(recorded[k].y));
    const double threshold = largest * VisibleShare;
    double low = Infinity, high = -Infinity;
    for (int k = 0; k < count; ++k) {
      const CurvePoint& p = recorded[k];
      if (!Finite(p.x) || !Finite(p.y) || Below(std::fabs(p.y), threshold)) continue;
      if (Below(p.x, low_end) || Below(high_end, p.x)) continue;
      low = std::min(low, p.x);
      high = std::max(high, p.x);
    }
    if (low > high) low = high = Finite(low_end) ? low_end : Finite(high_end) ? high_end : 0;
    if (!Finite(low_end)) *from = low;
    if (!Finite(high_end)) *to = high;
  }
  if (__builtin_isgreater(*to, *from)) return;
  // Widened to the sides on which the interval goes on, within the double range; to both when
  // it goes on to neither (the interval is one point), as a view of the point's surroundings.
  const double centre = *from;
  bool down = Below(std::max(low_end, -DoubleMax), centre), up = Below(centre, std::min(high_end, DoubleMax));
  if (!down && !up) down = up = true;
  const Extended half = std::max<Extended>(1, std::fabs(Extended(centre)) * VisibleShare);
  if (down) *from = static_cast<double>(std::max<Extended>(centre - half, -DoubleMax));
  if (up) *to = static_cast<double>(std::min<Extended>(centre + half, DoubleMax));
}

namespace {

// The samples of each span OscillationReach looks at, and the span it starts from, a share of
// the anchor's magnitude (at least 1); it doubles the span up to a span of 2^64 of that.
constexpr int ReachSamples = 128;
constexpr double FirstReach = 0x1p-10;
constexpr int ReachDoublings = 74;

// Where in points f changes its sign for the count-th time, or NaN where it changes less often.
double SignChange(const CurvePoint* points, int samples, int count) {
  int changes = 0;
  double last_sign = 0;
  for (int k = 0; k < samples; ++k) {
    const double y = points[k].y;
    if (std::isnan(y) || y == 0) continue;
    const double sign = y > 0 ? 1 : -1;
    if (last_sign != 0 && sign != last_sign && ++changes == count) return points[k].x;
    last_sign = sign;
  }
  return NoValue;
}

}  // namespace

double OscillationReach(Integrand f, double anchor, int direction, double reach) {
  CurvePoint points[ReachSamples];
  const Extended unit = std::max<Extended>(1, std::fabs(Extended(anchor))) * FirstReach;
  for (int doubling = 0; doubling < ReachDoublings; ++doubling) {
    // In the extended format: a span across the double range exceeds it.
    const Extended span = unit * std::ldexp(1.0L, doubling);
    if (!__builtin_isless(span, std::fabs(Extended(reach) - anchor))) break;
    const Extended end = anchor + direction * span;
    if (!__builtin_isless(std::fabs(end), Extended(DoubleMax))) break;
    SampleCurve(f, anchor, static_cast<double>(end), points, ReachSamples);
    const double change = SignChange(points, ReachSamples, ShownSignChanges);
    if (!std::isnan(change)) return change;
  }
  return reach;
}

void SampleCurve(Integrand f, double from, double to, CurvePoint* points, int count) {
  // In the extended format, so that a span wider than the double range does not overflow.
  const Extended step = count > 1 ? (Extended(to) - from) / (count - 1) : 0;
  for (int k = 0; k < count; ++k) {
    const double x = k == count - 1 ? to : static_cast<double>(from + step * k);
    points[k] = {x, GuardedValue(f, x)};
  }
}

void BuildCurve(Integrand f, double lower, double upper, const CurvePoint* recorded, int recorded_count,
                Curve* curve) {
  PlotSpan(lower, upper, recorded, recorded_count, &curve->from, &curve->to);
  const double low_end = std::min(lower, upper), high_end = std::max(lower, upper);
  const double anchor = Finite(low_end) ? low_end : Finite(high_end) ? high_end : 0;
  if (!Finite(low_end) && Below(curve->from, anchor)) curve->from = OscillationReach(f, anchor, -1, curve->from);
  if (!Finite(high_end) && Below(anchor, curve->to)) curve->to = OscillationReach(f, anchor, +1, curve->to);
  curve->goes_on_below = Below(low_end, curve->from);
  curve->goes_on_above = Below(curve->to, high_end);
  // The curve stays within the interval where the span shows more.
  const double first = std::max(curve->from, low_end);
  const double last = std::min(curve->to, high_end);
  curve->count = __builtin_isless(first, last) ? CurveSampleCount : 1;
  SampleCurve(f, first, last, curve->points, curve->count);
  curve->sample_low = curve->sample_high = NoValue;
  for (int k = 0; k < curve->count; ++k) {
    const double y = curve->points[k].y;
    if (std::isnan(y)) continue;
    if (std::isnan(curve->sample_low)) curve->sample_low = curve->sample_high = y;
    curve->sample_low = std::min(curve->sample_low, y);
    curve->sample_high = std::max(curve->sample_high, y);
  }
  curve->abscissa_count = 0;
  curve->cut_count = 0;
  for (int k = 0; k < recorded_count; ++k) {
    const CurvePoint& p = recorded[k];
    if (!__builtin_isgreaterequal(p.x, first) || !__builtin_islessequal(p.x, last)) continue;
    curve->points[curve->count++] = {p.x, Finite(p.y) ? p.y : NoValue};
    curve->abscissas[curve->abscissa_count++] = p.x;
  }
  std::sort(curve->points, curve->points + curve->count,
            [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
}

void MarkCuts(const double* cuts, int count, Curve* curve) {
  curve->cut_count = 0;
  for (int k = 0; k < count; ++k)
    if (__builtin_isgreaterequal(cuts[k], curve->from) && __builtin_islessequal(cuts[k], curve->to))
      curve->cuts[curve->cut_count++] = cuts[k];
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/curve_sampler.h"
#include "platform/fpu.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

long double Square(double x) { return static_cast<long double>(x) * x; }

// Under the program's control word each of these traps at one abscissa: a division by zero at
// 0.5, an invalid operation below 0.25, an overflow of the double beyond 0.875.
long double Faulting(double x) {
  volatile long double zero = 0;
  if (x == 0.5) return 1 / zero;
  if (x < 0.25) return std::sqrt(static_cast<long double>(x - 0.25));
  if (x > 0.875) return 1e300L * 1e300L;  // fine as an extended value, traps when stored as a double
  return x;
}

TEST(CurveSampler, SamplesAreEvenlySpacedValuesEndsIncluded) {
  CurvePoint points[5];
  SampleCurve(Square, 0, 1, points, 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(points[k].x, k * 0.25);
    EXPECT_EQ(points[k].y, k * 0.25 * k * 0.25);
  }
  // A span wider than the double range does not overflow in its step.
  SampleCurve(Square, -1e308, 1e308, points, 3);
  EXPECT_EQ(points[0].x, -1e308);
  EXPECT_EQ(points[1].x, 0);
  EXPECT_EQ(points[2].x, 1e308);
  EXPECT_TRUE(std::isnan(points[0].y));  // the square overflows: a gap
  EXPECT_EQ(points[1].y, 0);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

TEST(CurveSampler, AFaultAtASampleLeavesAGapAndTheFpuAsItWas) {
  CurvePoint points[9];  // x = 0, 0.125, ..., 1
  SampleCurve(Faulting, 0, 1, points, 9);
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(points[k].x);
    const bool faults = k < 2 || k == 4 || k > 7;
    if (faults)
      EXPECT_TRUE(std::isnan(points[k].y));
    else
      EXPECT_EQ(points[k].y, points[k].x);
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  EXPECT_EQ(FpuStackDepth(), 0);
}

TEST(CurveSampler, TheRecordKeepsPointsInCallOrderAValueBeyondDoublesAsAGap) {
  ClearRecord();
  RecordPoint(0.5, 2);
  RecordPoint(-3, 1e400L);
  ASSERT_EQ(RecordedCount(), 2);
  EXPECT_EQ(RecordedPoints()[0].x, 0.5);
  EXPECT_EQ(RecordedPoints()[0].y, 2);
  EXPECT_EQ(RecordedPoints()[1].x, -3);
  EXPECT_TRUE(std::isnan(RecordedPoints()[1].y));
  for (int k = 0; k < RecordCapacity; ++k) RecordPoint(k, k);
  EXPECT_EQ(RecordedCount(), RecordCapacity);
  ClearRecord();
  EXPECT_EQ(RecordedCount(), 0);
}

struct SpanCase {
  double lower, upper;
  double from, to;
};

TEST(CurveSampler, TheSpanIsTheIntervalOrOnAnInfiniteSideWhereTheIntegrandIsNotNegligible) {
  // |f| peaks at 2; a thousandth of it is 0.002.
  const CurvePoint recorded[] = {
      {-40, 0.0001}, {-7, 0.002}, {-1, -2}, {0, 1}, {3, 0.5}, {9, -0.0025}, {50, 0.001},
      {1e300, 0}, {Infinity, 5}, {12, std::nan("")},
  };
  const int count = sizeof recorded / sizeof recorded[0];
  const SpanCase cases[] = {
      {0,          1,         0,     1},
      {1,          0,         0,     1},
      {2,          2,         1,     3},   // an empty interval is widened to both sides
      {3000,       3000,      2997,  3003},
      {-5,         Infinity,  -5,    9},
      {-Infinity,  4,         -7,    4},
      {-Infinity,  Infinity,  -7,    9},
      {-Infinity,  -3,        -7,    -3},
      // Nothing counts on the infinite side: the end alone, widened into the interval.
      {20,         Infinity,  20,    21},
      {-Infinity,  -8,        -9,    -8},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " to " << c.upper);
    double from, to;
    PlotSpan(c.lower, c.upper, recorded, count, &from, &to);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
  double from, to;
  PlotSpan(-Infinity, Infinity, recorded, 0, &from, &to);
  EXPECT_EQ(from, -1);
  EXPECT_EQ(to, 1);
}

TEST(CurveSampler, TheCurveMergesSamplesAndTheRecordedPointsInItsSpan) {
  const CurvePoint recorded[] = {{0.3, 0.09}, {2, 4}, {0.7, std::nan("")}, {-0.1, 0.01}};
  auto curve = std::make_unique<Curve>();
  BuildCurve(Square, 0, 1, recorded, 4, curve.get());
  EXPECT_EQ(curve->from, 0);
  EXPECT_EQ(curve->to, 1);
  ASSERT_EQ(curve->count, CurveSampleCount + 2);
  ASSERT_EQ(curve->abscissa_count, 2);
  EXPECT_EQ(curve->abscissas[0], 0.3);
  EXPECT_EQ(curve->abscissas[1], 0.7);
  for (int k = 1; k < curve->count; ++k) EXPECT_LE(curve->points[k - 1].x, curve->points[k].x);
  int gaps = 0;
  for (int k = 0; k < curve->count; ++k) gaps += std::isnan(curve->points[k].y);
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(curve->sample_low, 0);
  EXPECT_EQ(curve->sample_high, 1);

  // An interval of one point is shown with its surroundings, its curve the point alone.
  const CurvePoint at_two[] = {{2, 4}, {2, 4}};
  BuildCurve(Square, 2, 2, at_two, 2, curve.get());
  EXPECT_EQ(curve->from, 1);
  EXPECT_EQ(curve->to, 3);
  ASSERT_EQ(curve->count, 3);
  for (int k = 0; k < curve->count; ++k) EXPECT_EQ(curve->points[k].x, 2);
  EXPECT_EQ(curve->sample_low, 4);
  EXPECT_EQ(curve->sample_high, 4);

  // Nothing counts beyond 20: samples from 20 on only.
  BuildCurve(Faulting, 20, Infinity, recorded, 0, curve.get());
  EXPECT_EQ(curve->from, 20);
  EXPECT_EQ(curve->to, 21);
  EXPECT_EQ(curve->points[0].x, 20);
}

long double Sine(double x) { return std::sin(static_cast<long double>(x)); }
long double SineOverX(double x) { return std::sin(static_cast<long double>(x)) / x; }
long double DecayingSine(double x) { return std::exp(-static_cast<long double>(x)) * std::sin(static_cast<long double>(x)); }

struct ReachCase {
  Integrand f;
  double anchor;
  int direction;
  double reach;
  double low, high;  // where the reach must lie
};

// An oscillating tail is shown over its first eight periods, wherever the span from the record
// would have ended; one that does not oscillate within that span keeps it.
TEST(CurveSampler, AnOscillatingTailIsShownOverItsFirstPeriods) {
  const double Pi = std::acos(-1.0);
  const ReachCase cases[] = {
      {Sine,         0,    +1, 3e166,  15.5 * Pi,        16.5 * Pi},
      {SineOverX,    0,    +1, 7e226,  15.5 * Pi,        16.5 * Pi},
      {Sine,         0,    -1, -1e300, -16.5 * Pi,       -15.5 * Pi},
      {Sine,         1000, +1, 1e20,   1000 + 15 * Pi,   1000 + 17 * Pi},
      {DecayingSine, 0,    +1, 8,      8,                8},
      {Square,       0,    +1, 30,     30,               30},
      // A span across the double range: the reach stays within it, and nothing traps.
      {Sine,         -1.7e308, +1, 1.7e308, -1.7e308,      1.7e308},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << " towards " << c.reach);
    const double reach = OscillationReach(c.f, c.anchor, c.direction, c.reach);
    EXPECT_GE(reach, c.low);
    EXPECT_LE(reach, c.high);
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

TEST(CurveSampler, TheCurveOfAnInfiniteSideIsMarkedAsGoingOn) {
  auto curve = std::make_unique<Curve>();
  const CurvePoint recorded[] = {{1, 0.84}, {1e100, -0.5}, {-1e100, 0.5}};
  BuildCurve(Sine, 0, Infinity, recorded, 3, curve.get());
  EXPECT_EQ(curve->from, 0);
  EXPECT_LT(curve->to, 17 * std::acos(-1.0));
  EXPECT_FALSE(curve->goes_on_below);
  EXPECT_TRUE(curve->goes_on_above);
  BuildCurve(Sine, -Infinity, Infinity, recorded, 3, curve.get());
  EXPECT_GT(curve->from, -17 * std::acos(-1.0));
  EXPECT_LT(curve->to, 17 * std::acos(-1.0));
  EXPECT_TRUE(curve->goes_on_below);
  EXPECT_TRUE(curve->goes_on_above);
  BuildCurve(Sine, 0, 1, recorded, 3, curve.get());
  EXPECT_FALSE(curve->goes_on_below);
  EXPECT_FALSE(curve->goes_on_above);
}

// At the top of the double range the widening stays within it, and traps nowhere: each of these
// overflowed the double under the program's control word.
TEST(CurveSampler, AnEmptySpanAtTheEdgeOfTheDoubleRangeIsWidenedWithinIt) {
  constexpr double Max = std::numeric_limits<double>::max();
  const SpanCase cases[] = {
      {1.796e308,   1.796e308,  1.796e308 * (1 - 1e-3),  Max},
      {-1.796e308,  -1.796e308, -Max,                    -1.796e308 * (1 - 1e-3)},
      {Max,         Max,        Max * (1 - 1e-3),        Max},
      {1.796e308,   Infinity,   1.796e308,               Max},
      {-Infinity,   -1.796e308, -Max,                    -1.796e308},
      // The interval holds one double: its surroundings below.
      {Max,         Infinity,   Max * (1 - 1e-3),        Max},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " to " << c.upper);
    double from, to;
    PlotSpan(c.lower, c.upper, nullptr, 0, &from, &to);
    EXPECT_DOUBLE_EQ(from, c.from);
    EXPECT_DOUBLE_EQ(to, c.to);
    EXPECT_LT(from, to);
    EXPECT_EQ(FpuStackDepth(), 0);
  }
  auto curve = std::make_unique<Curve>();
  BuildCurve(Square, Max, Infinity, nullptr, 0, curve.get());
  ASSERT_EQ(curve->count, 1);
  EXPECT_EQ(curve->points[0].x, Max);
  EXPECT_TRUE(std::isnan(curve->points[0].y));  // the square overflows: a gap
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

}  // namespace

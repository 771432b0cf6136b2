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
      {2,          2,         1,     3},   // an empty interval is widened
      {3000,       3000,      2997,  3003},
      {-5,         Infinity,  -5,    9},
      {-Infinity,  4,         -7,    4},
      {-Infinity,  Infinity,  -7,    9},
      {20,         Infinity,  19,    21},  // nothing beyond 20 counts: the end alone, widened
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

  // Over [-0.5, 1.5], the widened empty interval, the samples outside [0.25, 0.875] fault: the
  // value range is that of the others.
  BuildCurve(Faulting, 0.5, 0.5, recorded, 0, curve.get());
  EXPECT_EQ(curve->count, CurveSampleCount);
  EXPECT_GE(curve->sample_low, 0.25);
  EXPECT_LT(curve->sample_low, 0.26);
  EXPECT_GT(curve->sample_high, 0.86);
  EXPECT_LE(curve->sample_high, 0.875);
}

}  // namespace

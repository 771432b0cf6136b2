// The curve of an integrand as the Plot window draws it: the points at which the quadrature
// evaluated it, recorded while it runs, and evenly spaced samples taken afterwards, each under its
// own fault guard, so that a fault leaves a gap instead of ending the command.
#pragma once

#include "quadrature/quadrature.h"
#include "quadrature/robust.h"

// One point of a curve; y is NaN where the integrand faulted or gave no finite value.
struct CurvePoint {
  double x, y;
};

constexpr int CurveSampleCount = 512;

// The quadrature points one command may record: every evaluation of the quadrature's budget, its
// searches and checks included; points beyond it are evaluated but not recorded.
constexpr int RecordCapacity = 131072;

// Empties the record of quadrature points.
void ClearRecord();

// Adds the integrand's value at x to the record; a value beyond the double range is kept as NaN.
void RecordPoint(double x, long double value);

// Gives the point that RecordPoint added last its value, as RecordPoint keeps it: an abscissa is
// recorded before its integrand runs, so that one where it faults stays, with NaN.
void RecordValue(long double value);

// The points recorded since ClearRecord, in the order of the calls.
int RecordedCount();
const CurvePoint* RecordedPoints();

// A curve shown over [from, to]: its points in increasing x, and the recorded abscissas among
// them, all within the integral's interval.
struct Curve {
  double from, to;
  // The least and the largest value of the evenly spaced samples, NaN when none has a value: the
  // quadrature's points crowd where the integrand may grow without bound.
  double sample_low, sample_high;
  int count;
  CurvePoint points[CurveSampleCount + RecordCapacity];
  int abscissa_count;
  double abscissas[RecordCapacity];
  // The points within the span at which the quadrature cut the interval into parts.
  int cut_count;
  double cuts[PartLimit];
  // Whether the interval goes on past the span below it and above it (an infinite side).
  bool goes_on_below, goes_on_above;
};

// The span to show for an integral from lower to upper (either may be infinite): the interval
// itself, its ends in increasing order, when both are finite; on an infinite side, the farthest
// recorded abscissa within the interval at which |f| reaches a thousandth of the largest |f|
// recorded. An empty span is widened by a thousandth of its place (at least 1), within the double
// range, to the sides on which the interval goes on, or to both when the interval is one point
// there, so that from < to always.
void PlotSpan(double lower, double upper, const CurvePoint* recorded, int recorded_count,
              double* from, double* to);

// The sign changes of f that OscillationReach looks for: eight periods of an oscillating tail.
constexpr int ShownSignChanges = 16;

// How far from anchor, in direction (+1 or -1), f changes its sign ShownSignChanges times, where
// that is nearer than reach: the stretch of an oscillating tail that shows its lobes, where they
// are largest, with a few periods of the tail. Found on spans that double from a small one, each
// sampled evenly (so that a period holds several samples); reach where f does not oscillate so
// within it.
double OscillationReach(Integrand f, double anchor, int direction, double reach);

// count values of f at evenly spaced abscissas from `from` to `to`, the one value at `to` when
// count is 1, each run under its own fault guard: a fault, or a value that is not finite, gives a
// NaN.
void SampleCurve(Integrand f, double from, double to, CurvePoint* points, int count);

// Fills curve for an integral from lower to upper: the span (PlotSpan, shortened on an infinite
// side to OscillationReach from the finite end, or from 0 on the whole line), CurveSampleCount
// samples of f over the part of it within the interval (one sample where that part is a point),
// and the recorded points that lie in that part, merged in increasing x.
void BuildCurve(Integrand f, double lower, double upper, const CurvePoint* recorded,
                int recorded_count, Curve* curve);

// Keeps the cuts that lie within the curve's span, for the thin lines the Plot window draws there.
void MarkCuts(const double* cuts, int count, Curve* curve);

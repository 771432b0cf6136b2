// A finite part whose integrand is singular at an end: the doubles next to a limit other than 0
// stop a spacing short of it, so the rule's run leaves out a stretch (1/sqrt(3-x) on [0, 3] misses
// 4e-8), or rounds its abscissas there by more than the tolerance allows. Integrated as pieces
// whose distance from the end halves from one to the next, every piece well clear of the end's
// rounding, the sequence of their partial sums converges towards the integral as a sum of
// geometric sequences does where the integrand behaves like a power of the distance (with or
// without a logarithm), and the epsilon algorithm extrapolates it to the end.
#include <algorithm>
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// The pieces stop this many spacings of the doubles from the end: the rounding of their abscissas
// moves a piece's value by at most about the spacing over its distance, 4e-9 of it.
constexpr double ClosestRung = 268435456;  // 2^28
// Too few partial sums for the epsilon algorithm to tell an extrapolation from noise.
constexpr int FewestRungs = 12;
constexpr int RungLimit = 64;
// The second fit leaves out this many of the closest pieces.
constexpr int IndependentRungs = 4;
// The extrapolation's error is taken as this many times the disagreement of its last estimates.
constexpr Extended ExtrapolationSafety = 4;
// Differences below this are no differences: the epsilon algorithm's next column would overflow.
constexpr Extended NoDifference = 1e-4900L;

// The limit of the sequence sums[0, n) by Wynn's epsilon algorithm: the estimate of its even
// columns whose last three values agree best, and the sum of their two differences as its error.
void Extrapolate(const Extended* sums, int n, Extended* limit, Extended* error) {
  Extended before[RungLimit + 1] = {}, column[RungLimit], next[RungLimit];
  std::copy(sums, sums + n, column);
  *limit = sums[n - 1];
  *error = std::fabs(sums[n - 1] - sums[n - 2]) + std::fabs(sums[n - 2] - sums[n - 3]);
  for (int k = 1; k < n; ++k) {
    const int m = n - k;
    for (int j = 0; j < m; ++j) {
      const Extended difference = column[j + 1] - column[j];
      if (!(std::fabs(difference) > NoDifference)) return;
      next[j] = before[j + 1] + 1 / difference;
    }
    std::copy(column, column + m + 1, before);
    std::copy(next, next + m, column);
    if (k % 2 == 0 && m >= 3) {
      const Extended disagreement =
          std::fabs(column[m - 1] - column[m - 2]) + std::fabs(column[m - 2] - column[m - 3]);
      if (disagreement < *error) {
        *limit = column[m - 1];
        *error = disagreement;
      }
    }
  }
}

// How the integrand must behave next to the end for the extrapolation to hold there: at the
// exact distances of 1, 2, 4, ... spacings of the doubles up to the closest piece, the ratio of
// the differences of successive values, 2^exponent for c·t^-exponent + d and 1 for a logarithm,
// stays within this share of the one the farthest of them show (a logarithm's powers beside the
// power move it by a few per cent), and the exponent is no lower than LeastExponent. A singular point just beyond the end (1/sqrt(1.00000000001-x) on [0, 1]) shows
// a smooth integrand within its distance, and a narrow peak near the end one beyond it.
constexpr Extended RatioAgreement = 0.25;
constexpr Extended LeastExponent = -0.5;

// Whether the integrand grows towards the end as a power of the distance or a logarithm does,
// down to nearest from it; the calls run under one guard, and a fault says no.
bool GrowsLikeAPowerToTheEnd(IntegrationState* s, double end, double inward, double nearest, double closest) {
  const Integrand& f = s->f;
  bool behaves = false;
  auto judge = [&] {
    // From the farthest distance inwards: values at 4t, 2t and t.
    double t = nearest;
    while (2 * t <= 4 * closest) t *= 2;
    Extended far = f(end + inward * t), middle = f(end + inward * t / 2), expected = 0;
    s->evaluations += 2;
    for (t /= 4; t >= nearest; t /= 2) {
      const Extended near = f(end + inward * t);
      ++s->evaluations;
      const Extended step = middle - far;
      if (step == 0) return;
      const Extended ratio = (near - middle) / step;
      if (expected == 0) {
        if (!(ratio > std::exp2(LeastExponent))) return;
        expected = ratio;
      } else if (!(std::fabs(ratio - expected) <= RatioAgreement * expected)) {
        return;
      }
      far = middle;
      middle = near;
    }
    behaves = true;
  };
  return WithoutFault(judge) && behaves;
}

// What one singular end gave: the integral over the stretch and its error.
struct Climb {
  bool taken;
  Extended value, error;
};

// A cut at the double next to a singular point that is no double has the point within a spacing
// of it: its growth is judged from this many spacings on.
constexpr double CutGrowthFrom = 16;

// The integral over [lo, hi] as pieces towards its upper end when at_upper, else its lower end.
FpuFault ClimbTowards(IntegrationState* s, double lo, double hi, bool at_upper, Climb* climb) {
  climb->taken = false;
  const double end = at_upper ? hi : lo, other = at_upper ? lo : hi, inward = at_upper ? -1 : 1;
  const double unit = std::fabs(std::nextafter(end, other) - end);
  const double closest = ClosestRung * unit;
  // The distances are powers of two times the spacing at the end, so that the cuts there are exact.
  double distance = unit;
  while (distance * 4 <= hi - lo) distance *= 2;
  Extended sums[RungLimit], partial = 0, error = 0, rounding_squares = 0;
  int n = 0;
  double from = other;
  for (; distance >= closest && n < RungLimit; distance /= 2) {
    if (s->evaluations + FiniteRunCost > EvaluationBudget) break;
    const double to = end + inward * distance;
    Part piece = FinitePart(std::min(from, to), std::max(from, to));
    if (const FpuFault fault = IntegratePart(s, &piece); fault != NoFpuFault) return fault;
    // A piece that is singular itself (where the end's singular point is not the only one) ends
    // the climb.
    if (!piece.converged || piece.divergent || piece.left_out_error > 0 || piece.tail != TailByItsRule) return NoFpuFault;
    partial += piece.value;
    error += piece.error;
    rounding_squares += piece.rounding_error * piece.rounding_error;  // independent from piece to piece
    sums[n++] = partial;
    from = to;
  }
  const bool at_limit = end == s->interval[0] || end == s->interval[1];
  if (n < FewestRungs || !GrowsLikeAPowerToTheEnd(s, end, inward, at_limit ? unit : CutGrowthFrom * unit, closest))
    return NoFpuFault;
  // Two independent fits: the extrapolation of every sum, and that of all but the closest
  // IndependentRungs; where the growth is no power of the distance, they disagree.
  Extended limit, extrapolation_error, shorter_limit, shorter_error;
  Extrapolate(sums, n, &limit, &extrapolation_error);
  Extrapolate(sums, n - IndependentRungs, &shorter_limit, &shorter_error);
  extrapolation_error = std::max(extrapolation_error, std::fabs(limit - shorter_limit));
  *climb = {true, limit, error + std::sqrt(rounding_squares) + ExtrapolationSafety * extrapolation_error};
  return NoFpuFault;
}

}  // namespace

FpuFault Ladder(IntegrationState* s, int index) {
  const Part whole = s->parts[index];
  // A part singular at both ends climbs towards each from its middle.
  const bool both = whole.singular_end[0] && whole.singular_end[1];
  const double middle = whole.from + (whole.to - whole.from) / 2;
  Climb lower{true, 0, 0}, upper{true, 0, 0};
  if (whole.singular_end[0])
    if (const FpuFault fault = ClimbTowards(s, whole.from, both ? middle : whole.to, false, &lower); fault != NoFpuFault)
      return fault;
  if (whole.singular_end[1])
    if (const FpuFault fault = ClimbTowards(s, both ? middle : whole.from, whole.to, true, &upper); fault != NoFpuFault)
      return fault;
  if (!lower.taken || !upper.taken) return NoFpuFault;
  const Extended error = lower.error + upper.error;
  if (!(error < whole.error + Irreducible(whole))) return NoFpuFault;
  Part& p = s->parts[index];
  p.value = static_cast<double>(lower.value + upper.value);
  p.error = 0;
  p.rounding_error = 0;
  p.left_out_error = error;  // what the doubles next to the end leave: cutting cannot reduce it
  p.splittable = false;
  p.laddered = true;
  return NoFpuFault;
}

}  // namespace robust

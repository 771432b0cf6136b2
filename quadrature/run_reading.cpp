// What the samples of one run show: faults at or next to a limit, far out and inside; the rounding
// of x next to a limit; a steep end; where the samples bend; where a half line's mass lies.
#include <algorithm>
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// A fault this close to a finite limit (in units of the part's scale, beyond two spacings of the
// doubles there) is a fault at the limit: the rule's distance has rounded or underflowed away.
constexpr double NearLimitShare = 1e-15;

// A finite interval whose integrand is this many times its mean within PeakedEndShare of an end
// has a steep feature there (a singular point at or just beyond the end), where the rule's
// levels can agree on a wrong value: 1/sqrt(x+1e-15) on [0, 1] is off by 1e-9 with an estimate
// of 4e-14. Such a part is evaluated a second time, cut elsewhere.
constexpr double PeakedEndShare = 1e-3;
constexpr Extended PeakedEndRatio = 1e3;

// Samples this close to a limit (in units of the scale) are the ones whose rounding is counted.
constexpr double RoundingZoneShare = 1e-3;

// The rounding of x inside a part below this share of the acceptance of the run's value is not
// worth counting sample by sample.
constexpr Extended NegligibleRounding = 1e-3;
// An exponent of the values next to a limit at or above this makes the integral diverge there.
constexpr double DivergentExponent = 0.99999;

// A stretch left out next to a limit this many times longer than the limit's distance from 0.
constexpr double FarBeyondLimit = 1048576;
// The samples that estimate a growth towards a limit lie at least this factor farther out each.
constexpr double GrowthChainFactor = 4;

// The far terms of a half line count as negligible when the largest of them, over the last
// FarTermsShare of the range that was evaluated, is this many times below the acceptance of the
// value: even a rule that stopped short of many such terms misses less than the tolerance.
constexpr double FarTermsShare = 1.0 / 8;
constexpr Extended NegligibleRatio = 1000;

// A fault of a half line farther than this from its end, beyond the last success, is a far fault.
constexpr double FarFaultDistance = 1;

// A cut stays this share of a part's width (of its scale on a half line) away from its ends.
constexpr double CutMargin = 1e-9;

// A sample whose curvature (second divided difference) is this many times that of the samples two
// places away on either side marks a kink, a jump or a peak narrower than the samples' spacing: a
// smooth integrand's curvature changes little over four spacings wherever its bends can be told
// from rounding, and the rule's levels agree on a wrong value next to such a feature.
constexpr Extended SpikeRatio = 64;
// A bend counts only where it exceeds this many roundings of the values around it.
constexpr Extended ResolvableBend = 64 * std::numeric_limits<double>::epsilon();

// The scale of a run's distances: its width, or at least 1 on a half line.
double ScaleOf(RuleKind kind, double a, double b) { return kind == FiniteRule ? b - a : std::max(1.0, std::fabs(a)); }

// The exponent of the growth of |f| towards a limit between two samples, from their distances:
// c·t^-exponent through both; never below 0.
Extended GrowthExponent(const Sample& nearer, double nearer_distance, const Sample& farther, double farther_distance) {
  if (nearer.value == 0 || farther.value == 0) return 0;
  const Extended exponent = std::log(std::fabs(nearer.value) / std::fabs(farther.value)) /
                            std::log(Extended(farther_distance) / nearer_distance);
  return std::max(exponent, Extended(0));
}

// The part [0, closest] left out next to a limit, from the closest sample and the exponent of
// the values' growth towards the limit, taken over the samples at four and sixteen times its
// distance. The integral diverges there when both exponents reach DivergentExponent and the
// closest value times its distance is not negligible; otherwise (an integrand that oscillates
// towards the limit, say) the estimate takes the larger exponent, held below DivergentExponent.
// A limit other than 0 that lies far closer to 0 than the stretch left out is no singular point of
// the growth: 1/x from 4.9e-324 overflows the double up to 5.6e-309 and grows like 1/x there, but
// its integral from the limit is finite.
void EstimateLeftOut(const Sample* const chain[3], const double distances[3], int known, double limit,
                     LimitSide* side) {
  side->truncated = true;
  side->closest = distances[0];
  Extended exponent = 0;
  if (known >= 2) {
    const Extended first = GrowthExponent(*chain[0], distances[0], *chain[1], distances[1]);
    Extended second = first;
    if (known == 3) second = GrowthExponent(*chain[1], distances[1], *chain[2], distances[2]);
    const Extended closest_share = std::fabs(chain[0]->value) * distances[0];
    const bool limit_is_the_point = limit == 0 || distances[0] <= FarBeyondLimit * std::fabs(limit);
    if (std::min(first, second) >= DivergentExponent && closest_share >= Acceptance(0) && limit_is_the_point) {
      side->divergent = true;
      return;
    }
    exponent = std::min(std::max(first, second), Extended(DivergentExponent));
  }
  // The integral of c·t^-exponent from 0 to the closest distance.
  side->left_out = std::fabs(chain[0]->value) * distances[0] / (1 - exponent);
}

// Sorted samples [first, last) in increasing distance from a limit: the closest successful one
// beyond every fault, and the first successful ones at least GrowthChainFactor times as far as the
// one before.
template <class Distance>
void JudgeLimit(const Sample* const* sorted, int first, int last, int step, Distance distance, double reach,
                double limit, LimitSide* side) {
  const Sample* chain[3] = {};
  double distances[3] = {};
  int known = 0;
  for (int i = first; i != last && known < 3; i += step) {
    const Sample& s = *sorted[i];
    if (s.fault != NoFpuFault || !(distance(s) > reach)) continue;
    if (known == 0 || distance(s) >= GrowthChainFactor * distances[known - 1]) {
      chain[known] = &s;
      distances[known++] = distance(s);
    }
  }
  if (known > 0) EstimateLeftOut(chain, distances, known, limit, side);
  else side->divergent = true;  // nothing next to the limit could be evaluated
}

// Judges the faults among the count sorted samples of a run: those at or next to a limit, those
// far out on a half line and those inside.
void JudgeFaults(const Sample* const* sorted, int count, bool finite, double a, double b, double scale, Run* run) {
  const double near_a = 2 * Spacing(a) + NearLimitShare * scale;
  const double near_b = finite ? 2 * Spacing(b) + NearLimitShare * scale : 0;
  double reach_a = -1, reach_b = -1, farthest_success = 0;
  for (int i = 0; i < count; ++i) {
    const Sample& s = *sorted[i];
    if (s.fault == NoFpuFault) {
      farthest_success = std::max(farthest_success, s.x - a);
      continue;
    }
    if (s.x - a <= near_a) reach_a = std::max(reach_a, s.x - a);
    else if (finite && b - s.x <= near_b) reach_b = std::max(reach_b, b - s.x);
  }
  for (int i = 0; i < count; ++i) {
    const Sample& s = *sorted[i];
    if (s.fault == NoFpuFault || s.x - a <= near_a || (finite && b - s.x <= near_b)) continue;
    if (!finite && s.x - a > FarFaultDistance && s.x - a > farthest_success) {
      run->far_faults = true;
      continue;
    }
    const int n = run->interior_count;
    if (n > 0 && run->interior[n - 1] == s.x) continue;
    if (n == InteriorFaultLimit) {
      run->region_fault = true;
      break;
    }
    run->interior[run->interior_count++] = s.x;
  }
  if (reach_a >= 0)
    JudgeLimit(sorted, 0, count, 1, [a](const Sample& s) { return s.x - a; }, reach_a, a, &run->lower);
  if (reach_b >= 0)
    JudgeLimit(sorted, count - 1, -1, -1, [b](const Sample& s) { return b - s.x; }, reach_b, b, &run->upper);

  if (run->far_faults) {
    Extended largest = 0;
    for (int i = 0; i < count; ++i) {
      const Sample& s = *sorted[i];
      if (s.fault == NoFpuFault && s.x - a >= farthest_success * FarTermsShare)
        largest = std::max(largest, std::fabs(s.value * (s.x - a)));
    }
    run->far_negligible = largest <= Acceptance(run->value) / NegligibleRatio;
  }
}

}  // namespace

void ReadRun(IntegrationState* state, RuleKind kind, double a, double b, Run* run) {
  SampleStore& store = state->store;
  const int count = store.count;
  run->nonzero = store.nonzero;
  run->incomplete = store.overflowed;
  // The first fault in the order of the calls: the one the rule alone would have raised.
  run->first_fault = store.first_fault;
  run->faulted = run->first_fault != NoFpuFault;
  const Sample** sorted = store.sorted;
  for (int i = 0; i < count; ++i) sorted[i] = &store.samples[i];
  std::sort(sorted, sorted + count, [](const Sample* p, const Sample* q) { return __builtin_isless(p->x, q->x); });
  const bool finite = kind == FiniteRule;
  const double scale = ScaleOf(kind, a, b);
  int n = count;
  if (run->faulted) {
    JudgeFaults(sorted, count, finite, a, b, scale, run);
    // From here on, the samples that were evaluated.
    n = static_cast<int>(
        std::remove_if(sorted, sorted + count, [](const Sample* s) { return s->fault != NoFpuFault; }) - sorted);
  }
  run->evaluated = sorted;
  run->evaluated_count = n;
  const Sample* const* const evaluated = sorted;

  // Sorted, the samples within a distance of a and of b are a run of the first and one of the
  // last ones: the first beyond a's, and the first of b's.
  auto end_near_a = [&](double distance) {
    int k = 0;
    while (k < n && evaluated[k]->x - a <= distance) ++k;
    return k;
  };
  auto start_near_b = [&](double distance) {
    int k = n;
    while (finite && k > 0 && b - evaluated[k - 1]->x <= distance) --k;
    return k;
  };
  Extended mass = 0, variation = 0;
  for (int k = 1; k < n; ++k) {
    mass += std::fabs(evaluated[k]->value) * (Extended(evaluated[k]->x) - evaluated[k - 1]->x);
    variation += std::fabs(evaluated[k]->value - evaluated[k - 1]->value);
  }
  run->mass = mass;
  // Rounding: each sample next to a finite limit may sit up to half a spacing of the doubles off
  // the abscissa the rule meant, which moves its value by about that share of the change of the
  // values between neighbours.
  const double zone = RoundingZoneShare * scale;
  const Extended half_a = Spacing(a) / 2, half_b = finite ? Spacing(b) / 2 : 0;
  // Next to a limit of 0 the doubles come arbitrarily close and nothing rounds.
  if (half_a > 0)
    for (int k = 1, end = end_near_a(zone); k < end; ++k)
      run->rounding_a += std::fabs(evaluated[k]->value - evaluated[k - 1]->value) * half_a;
  if (half_b > 0)
    for (int k = std::max(1, start_near_b(zone) + 1); k < n; ++k)
      run->rounding_b += std::fabs(evaluated[k]->value - evaluated[k - 1]->value) * half_b;
  // Inside, the same moves of the samples are independent of each other, and their effects add
  // up as a random walk does: a narrow peak whose values change by much from one double to the
  // next (a width of 1e-8 at x = 1, say) is limited by them wherever it lies.
  // Their sum is at most the variation times the largest half spacing: only where that could
  // matter are they counted one by one.
  if (finite && variation * (std::max(Spacing(a), Spacing(b)) / 2) > Acceptance(run->value) * NegligibleRounding) {
    Extended squares = 0, largest = 0;
    for (int k = 1; k < n; ++k) {
      // Where the spacing is subnormal, so small that no move there counts, it is not multiplied:
      // the x87 takes a hundred times longer over a subnormal operand.
      const double spacing = Spacing(evaluated[k]->x);
      if (spacing < std::numeric_limits<double>::min()) continue;
      const Extended move = std::fabs(evaluated[k]->value - evaluated[k - 1]->value) * (spacing / 2);
      squares += move * move;
      if (move > largest) {
        largest = move;
        run->rounding_point = evaluated[k]->x;
      }
    }
    run->rounding_inside = std::sqrt(squares);
  }
  // A finite part is peaked at an end where its largest value within PeakedEndShare of it, times
  // the width, exceeds PeakedEndRatio times the mass.
  Extended largest_near_end = 0;
  if (finite) {
    const double end_zone = PeakedEndShare * scale;
    for (int k = 0, end = end_near_a(end_zone); k < end; ++k)
      largest_near_end = std::max(largest_near_end, Extended(std::fabs(evaluated[k]->value)));
    for (int k = start_near_b(end_zone); k < n; ++k)
      largest_near_end = std::max(largest_near_end, Extended(std::fabs(evaluated[k]->value)));
  }
  run->peaked_end = finite && largest_near_end * scale > PeakedEndRatio * mass;
  // Where half of that mass lies.
  run->median = Infinity;
  if (finite) return;
  Extended cumulative = 0;
  for (int k = 1; k < n && run->median == Infinity; ++k) {
    cumulative += std::fabs(evaluated[k]->value) * (Extended(evaluated[k]->x) - evaluated[k - 1]->x);
    if (cumulative >= mass / 2) run->median = evaluated[k]->x - a;
  }
}

// A sample's bend (how far it lies from the line through its neighbours), its curvature, and the
// curvature that rounding alone could show there.
// Without a division, which would cost more than the rest: with the neighbours' distances l and r,
// the bend times l + r, the rounding bound of that, and (l + r)·l·r; the curvature is twice the
// first over the third, the rounding's twice the second over it.
struct Curvature {
  Extended scaled_bend, scaled_noise, denominator;
};

// None where two of the samples share their abscissa.
bool CurvatureAt(const Sample* const* evaluated, int k, Curvature* c) {
  const Sample &p = *evaluated[k - 1], &q = *evaluated[k], &r = *evaluated[k + 1];
  const Extended left = Extended(q.x) - p.x, right = Extended(r.x) - q.x;
  if (!(left > 0 && right > 0)) return false;
  const Extended width = left + right;
  const Extended rounding = ResolvableBend * (std::fabs(p.value) + std::fabs(q.value) + std::fabs(r.value));
  *c = {q.value * width - p.value * right - r.value * left, rounding * width, width * left * right};
  return true;
}

// Whether the curvature here exceeds factor times there's with there's rounding.
bool Exceeds(const Curvature& here, Extended factor, const Curvature& there) {
  return std::fabs(here.scaled_bend) * there.denominator >
         factor * (std::fabs(there.scaled_bend) + there.scaled_noise) * here.denominator;
}

// The bend at a sample: how far it lies from the line through its neighbours, times their
// distance. The largest marks a jump, a kink or a peak.
void FindBend(RuleKind kind, double a, double b, Run* run) {
  const bool finite = kind == FiniteRule;
  const double margin = CutMargin * ScaleOf(kind, a, b);
  const Sample* const* const evaluated = run->evaluated;
  Extended largest_bend = -1;
  for (int k = 1; k + 1 < run->evaluated_count; ++k) {
    const Sample &p = *evaluated[k - 1], &q = *evaluated[k], &r = *evaluated[k + 1];
    const Extended width = Extended(r.x) - p.x;
    if (!(width > 0) || q.x - a < margin || (finite && b - q.x < margin)) continue;
    const Extended line = (p.value * (Extended(r.x) - q.x) + r.value * (Extended(q.x) - p.x)) / width;
    const Extended bend = std::fabs(q.value - line) * width;
    if (bend > largest_bend) {
      largest_bend = bend;
      run->bend = q.x;
      run->bend_before = p.x;
      run->bend_after = r.x;
    }
  }
}

// A sample is a spike where its bend can be told from rounding and its curvature exceeds
// SpikeRatio times what the samples two places away on both sides show (their rounding included):
// towards a limit the curvature of a smooth integrand may grow without bound, which the samples
// closest to it, with a neighbour on one side only, would take for a spike.
Extended FindSpike(Run* run) {
  const Sample* const* evaluated = run->evaluated;
  const int n = run->evaluated_count;
  // The curvatures of the samples k - 2, k - 1, k, k + 1 and k + 2, and whether each has one.
  Curvature window[5];
  bool known[5] = {};
  for (int k = 1; k < 5 && k + 1 < n; ++k) known[k] = CurvatureAt(evaluated, k, &window[k]);
  Extended largest = 0;
  for (int k = 3; k + 3 < n; ++k) {
    std::copy(window + 1, window + 5, window);
    std::copy(known + 1, known + 5, known);
    known[4] = CurvatureAt(evaluated, k + 2, &window[4]);
    const Curvature &here = window[2], &before = window[0], &after = window[4];
    if (!known[2] || !known[0] || !known[4] || !(std::fabs(here.scaled_bend) > here.scaled_noise)) continue;
    const bool spike = Exceeds(here, SpikeRatio, before) && Exceeds(here, SpikeRatio, after);
    const Extended measure = std::fabs(here.scaled_bend);  // the bend times the neighbours' distance
    if (spike && measure > largest) {
      largest = measure;
      run->bend = evaluated[k]->x;
      run->bend_before = evaluated[k - 1]->x;
      run->bend_after = evaluated[k + 1]->x;
    }
  }
  return largest;
}

}  // namespace robust

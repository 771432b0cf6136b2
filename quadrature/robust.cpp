#include "quadrature/robust.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef long double Extended;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Pi = 3.141592653589793;

// A result counts as converged when its estimate stays below this share of its value, or below
// the floor for a value near 0: the estimates of the rules, and the disagreements of parts, stay
// several times above the errors they stand for, and the normal colour promises 1e-12.
constexpr double RelativeAcceptance = 5e-13;
constexpr double AbsoluteAcceptance = 5e-15;
// Where parts cancel (an odd integrand over the whole line), the floor is this share of the sum
// of their magnitudes, the least that the rules' own estimates reach.
constexpr double MagnitudeAcceptance = 5e-14;

// The most one run of a rule may cost: its eight levels of the longest runs.
constexpr long FiniteRunCost = 7000;
constexpr long HalfLineRunCost = 8500;
constexpr long OscillatoryRunCost = 16000;
constexpr long SearchCost = 20000;
constexpr long FrequencySearchCost = 3300;  // the windows of the zeros and of the decay

// A fault this close to a finite limit (in units of the part's scale, beyond two spacings of the
// doubles there) is a fault at the limit: the rule's distance has rounded or underflowed away.
constexpr double NearLimitShare = 1e-15;
// The finite rule guards each of its calls this close to a limit, in units of the width: an
// integrand singular at a limit faults there, and a run ended by a fault is made again.
constexpr double GuardedLimitShare = 1e-12;

// A finite interval whose integrand is this many times its mean within PeakedEndShare of an end
// has a steep feature there (a singular point at or just beyond the end), where the rule's
// levels can agree on a wrong value: 1/sqrt(x+1e-15) on [0, 1] is off by 1e-9 with an estimate
// of 4e-14. Such a part is evaluated a second time, cut elsewhere.
constexpr double PeakedEndShare = 1e-3;
constexpr Extended PeakedEndRatio = 1e3;
// Samples this close to a limit (in units of the scale) are the ones whose rounding is counted.
constexpr double RoundingZoneShare = 1e-3;
// The rounding estimate is a sum of worst cases of one sample each; the error it stands for
// has been seen up to a few times larger where the rule also resolves a steep feature badly.
constexpr double RoundingSafety = 4;
// An exponent of the values next to a limit at or above this makes the integral diverge there.
constexpr double DivergentExponent = 0.99999;
// Faults at more distinct interior points than this are faults of a region: no integral.
constexpr int InteriorFaultLimit = 4;
constexpr int ForcedSplitLimit = 32;
// A cut stays this share of a part's width (of its scale on a half line) away from its ends.
constexpr double CutMargin = 1e-9;

constexpr int SampleCapacity = 32768;
// Beyond this many scales from its finite end, a fault of the half-line rule marks where its far
// tail ends.
constexpr double FarFaultScale = 1000;

struct Sample {
  double x;
  Extended value;  // 0 where the integrand faulted
  FpuFault fault;
};

// The integrand of the current integral and the samples of the rule that runs now.
struct Session {
  Integrand f;
  bool mirrored;  // the rule integrates f(-x)
  // Calls strictly between these two run without a guard of their own: a fault there ends the rule.
  double unguarded_from, unguarded_to;
  bool faulted;   // a fault ended a run of this integral: every later run guards every call
  bool first_runs;  // the rules run on the interval as the caller gave it, before any cut
  // A half-line rule's far abscissas beyond this one are taken as faulting like it, without a
  // call: each fault costs a signal, and the runs go on far out while their near abscissas need it.
  double far_start, far_faults_from;
  FpuFault far_fault;
  long evaluations;
  int sample_count;
  Sample samples[SampleCapacity];
  int nonzero;               // samples with a value that is not zero
  FpuFault first_fault;      // of the samples, in the order of the calls
};

Session session;

// Keeps a sample of the rule that runs now, as far as there is room.
void Record(double x, Extended value, FpuFault fault) {
  if (session.sample_count == SampleCapacity) return;
  session.samples[session.sample_count++] = {x, value, fault};
  if (fault == NoFpuFault) {
    if (value != 0) ++session.nonzero;
  } else if (session.first_fault == NoFpuFault) {
    session.first_fault = fault;
  }
}

struct GuardedCall {
  Integrand f;
  double x;
  Extended value;
};

// The integrand as every rule here sees it. Guarded, a call runs under its own guard, a fault
// noted with its abscissa and answered with 0, so that the rule runs on and the fault is judged
// afterwards by where it lies; the wait makes a fault pending from the integrand's last store its
// own. Unguarded, a fault ends the rule that runs.
long double Sampled(double x) {
  if (__builtin_isgreaterequal(x, session.far_faults_from)) {
    Record(x, 0, session.far_fault);
    return 0;
  }
  ++session.evaluations;
  if (__builtin_isgreater(x, session.unguarded_from) && __builtin_isless(x, session.unguarded_to)) {
    const Extended value = session.f(session.mirrored ? -x : x);
    Record(x, value, NoFpuFault);
    return value;
  }
  GuardedCall call{session.f, session.mirrored ? -x : x, 0};
  const FpuFault fault = RunGuarded(
      [](void* context) {
        auto* c = static_cast<GuardedCall*>(context);
        c->value = c->f(c->x);
        __asm__ volatile("fwait");
      },
      &call);
  const Extended value = fault == NoFpuFault ? call.value : 0;
  if (fault != NoFpuFault && __builtin_isgreater(x, session.far_start) && __builtin_isless(x, session.far_faults_from)) {
    session.far_faults_from = x;
    session.far_fault = fault;
  }
  Record(x, value, fault);
  return value;
}

// Empties the samples for the next rule or search, on f(-x) when mirrored, with a guard for every
// call outside (unguarded_from, unguarded_to); far faults beyond far_start end the far tail.
void StartSampling(bool mirrored, double far_start, double unguarded_from = Infinity, double unguarded_to = -Infinity) {
  session.mirrored = mirrored;
  session.unguarded_from = unguarded_from;
  session.unguarded_to = unguarded_to;
  session.sample_count = 0;
  session.nonzero = 0;
  session.first_fault = NoFpuFault;
  session.far_start = far_start;
  session.far_faults_from = Infinity;
}

Extended Acceptance(Extended value, Extended magnitude = 0) {
  return std::max({Extended(RelativeAcceptance) * std::fabs(value), Extended(MagnitudeAcceptance) * magnitude,
                   Extended(AbsoluteAcceptance)});
}

// The spacing of the doubles just below |x| in magnitude: how far a rounding can move an
// abscissa next to x.
double Spacing(double x) {
  const double magnitude = std::fabs(x);
  return magnitude - std::nextafter(magnitude, 0.0);
}

enum RuleKind { FiniteRule, HalfLineRule, OscillatoryRule };

// What faults next to one finite limit of a run left out.
struct LimitSide {
  bool truncated;
  bool divergent;
  double closest;    // distance from the limit of the closest abscissa evaluated beyond the faults
  Extended left_out;  // estimate of the integral over the stretch up to it
};

// One run of a rule over [a, b] (b = +inf for the half-line and the oscillatory rule), as the
// rule sees it: the mirrored runs in the variable -x.
struct Run {
  double value, estimate;
  FpuFault aborted;      // a fault of the rule's own arithmetic ended it
  FpuFault first_fault;  // of the integrand
  bool faulted;
  int interior_count;
  double interior[InteriorFaultLimit];
  bool region_fault;
  LimitSide lower, upper;
  bool far_faults, far_negligible;
  int nonzero;
  Extended rounding_a, rounding_b;  // worst case of the rounding of x next to a and next to b
  double bend;        // the abscissa where the samples bend most; NaN when there is none
  double bend_before, bend_after;  // its neighbours among the samples: the feature lies between
  double median;      // half line: where half of the integrand's mass lies
  bool peaked_end;    // finite: next to an end the integrand is far larger than its mean
};

// The samples of the run classified last, in increasing x: pointers, which sort faster.
const Sample* sorted[SampleCapacity];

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
void EstimateLeftOut(const Sample* const chain[3], const double distances[3], int known, LimitSide* side) {
  side->truncated = true;
  side->closest = distances[0];
  Extended exponent = 0;
  if (known >= 2) {
    const Extended first = GrowthExponent(*chain[0], distances[0], *chain[1], distances[1]);
    Extended second = first;
    if (known == 3) second = GrowthExponent(*chain[1], distances[1], *chain[2], distances[2]);
    const Extended closest_share = std::fabs(chain[0]->value) * distances[0];
    if (std::min(first, second) >= DivergentExponent && closest_share >= AbsoluteAcceptance) {
      side->divergent = true;
      return;
    }
    exponent = std::min(std::max(first, second), Extended(DivergentExponent));
  }
  // The integral of c·t^-exponent from 0 to the closest distance.
  side->left_out = std::fabs(chain[0]->value) * distances[0] / (1 - exponent);
}

// Samples [first, last) in increasing distance from a limit: the closest successful one beyond
// every fault, and the first successful ones at least four times as far as the one before.
template <class Distance>
void JudgeLimit(int first, int last, int step, Distance distance, double reach, LimitSide* side) {
  const Sample* chain[3] = {};
  double distances[3] = {};
  int known = 0;
  for (int i = first; i != last && known < 3; i += step) {
    const Sample& s = *sorted[i];
    if (s.fault != NoFpuFault || !(distance(s) > reach)) continue;
    if (known == 0 || distance(s) >= 4 * distances[known - 1]) {
      chain[known] = &s;
      distances[known++] = distance(s);
    }
  }
  if (known > 0) EstimateLeftOut(chain, distances, known, side);
  else side->divergent = true;  // nothing next to the limit could be evaluated
}

// Judges the faults among the sorted samples of a run: those at or next to a limit, those far
// out on a half line and those inside.
void JudgeFaults(Run* run, bool finite, double a, double b, double scale) {
  const int count = session.sample_count;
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
    if (!finite && s.x - a > 1 && s.x - a > farthest_success) {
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
    JudgeLimit(0, count, 1, [a](const Sample& s) { return s.x - a; }, reach_a, &run->lower);
  if (reach_b >= 0)
    JudgeLimit(count - 1, -1, -1, [b](const Sample& s) { return b - s.x; }, reach_b, &run->upper);

  // The far terms f(x)·(x - a) of the last eighth of the half line's range, against the value.
  if (run->far_faults) {
    Extended largest = 0;
    for (int i = 0; i < count; ++i) {
      const Sample& s = *sorted[i];
      if (s.fault == NoFpuFault && s.x - a >= farthest_success / 8)
        largest = std::max(largest, std::fabs(s.value * (s.x - a)));
    }
    run->far_negligible = largest <= Acceptance(run->value) / 1000;
  }
}

// The samples of the run classified last, evaluated ones only, in increasing x.
int evaluated_count;

// Sorts the run's samples and judges its faults, its zeros and its rounding; where it bends is
// FindBend's, while its samples are the ones classified last.
void Classify(Run* run, RuleKind kind, double a, double b) {
  const int count = session.sample_count;
  run->nonzero = session.nonzero;
  // The first fault in the order of the calls: the one the rule alone would have raised.
  run->first_fault = session.first_fault;
  run->faulted = run->first_fault != NoFpuFault;
  for (int i = 0; i < count; ++i) sorted[i] = &session.samples[i];
  std::sort(sorted, sorted + count, [](const Sample* p, const Sample* q) { return __builtin_isless(p->x, q->x); });
  const bool finite = kind == FiniteRule;
  const double scale = finite ? b - a : std::max(1.0, std::fabs(a));
  int n = count;
  if (run->faulted) {
    JudgeFaults(run, finite, a, b, scale);
    // From here on, the samples that were evaluated.
    n = static_cast<int>(
        std::remove_if(sorted, sorted + count, [](const Sample* s) { return s->fault != NoFpuFault; }) - sorted);
  }
  evaluated_count = n;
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
  Extended mass = 0;
  for (int k = 1; k < n; ++k) mass += std::fabs(evaluated[k]->value) * (Extended(evaluated[k]->x) - evaluated[k - 1]->x);
  // Rounding: each sample next to a finite limit may sit up to half a spacing of the doubles off
  // the abscissa the rule meant, which moves its value by about that share of the change of the
  // values between neighbours.
  const double zone = RoundingZoneShare * scale;
  const Extended half_a = Spacing(a) / 2, half_b = finite ? Spacing(b) / 2 : 0;
  for (int k = 1, end = end_near_a(zone); k < end; ++k)
    run->rounding_a += std::fabs(evaluated[k]->value - evaluated[k - 1]->value) * half_a;
  if (finite)
    for (int k = std::max(1, start_near_b(zone) + 1); k < n; ++k)
      run->rounding_b += std::fabs(evaluated[k]->value - evaluated[k - 1]->value) * half_b;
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

// The bend at a sample of the run classified last: how far it lies from the line through its
// neighbours, times their distance: the trapezoid's local error there. The largest marks a jump,
// a kink or a peak.
void FindBend(Run* run, RuleKind kind, double a, double b) {
  const bool finite = kind == FiniteRule;
  const double scale = finite ? b - a : std::max(1.0, std::fabs(a));
  const double margin = CutMargin * scale;
  const Sample* const* const evaluated = sorted;
  Extended largest_bend = -1;
  for (int k = 1; k + 1 < evaluated_count; ++k) {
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

struct RuleCall {
  RuleKind kind;
  double a, b_or_omega;
  double value, estimate;
};

// Runs a rule on [a, b] (on [a, +inf) with frequency omega for the oscillatory rule), in the
// variable -x when mirrored, with calls strictly between unguarded_from and unguarded_to
// unguarded, and classifies its samples; a half line's bend is found too, since other runs may
// follow before its part is settled.
Run RunOnce(RuleKind kind, double a, double b_or_omega, bool mirrored, double unguarded_from = Infinity,
            double unguarded_to = -Infinity) {
  StartSampling(mirrored, kind == HalfLineRule ? a + FarFaultScale * std::max(1.0, std::fabs(a)) : Infinity,
                unguarded_from, unguarded_to);
  RuleCall call{kind, a, b_or_omega, 0, 0};
  Run run{};
  run.aborted = RunGuarded(
      [](void* context) {
        auto* c = static_cast<RuleCall*>(context);
        switch (c->kind) {
          case FiniteRule:
            c->value = IntegrateFinite(Sampled, c->a, c->b_or_omega, RobustTolerance, &c->estimate);
            break;
          case HalfLineRule:
            IntegrateSemiInfinite(Sampled, c->a, RobustTolerance, &c->value, &c->estimate);
            break;
          case OscillatoryRule:
            IntegrateOscillatory(Sampled, c->a, c->b_or_omega, RobustTolerance, &c->value, &c->estimate);
            break;
        }
        __asm__ volatile("fwait");
      },
      &call);
  run.value = call.value;
  run.estimate = call.estimate;
  run.bend = std::numeric_limits<double>::quiet_NaN();
  if (run.aborted != NoFpuFault) return run;
  const double b = kind == FiniteRule ? b_or_omega : Infinity;
  Classify(&run, kind, a, b);
  if (kind != FiniteRule) FindBend(&run, kind, a, b);
  return run;
}

// A guard per call costs about as much as a cheap integrand: the finite rule guards only its calls
// next to a limit, where an integrand that faults mostly does, until a fault elsewhere has ended
// such a run; that run is made again guarding every call, and so is every later one.
Run RunRule(RuleKind kind, double a, double b_or_omega, bool mirrored) {
  if (kind != FiniteRule || session.faulted) return RunOnce(kind, a, b_or_omega, mirrored);
  const double next_to_limit = GuardedLimitShare * (b_or_omega - a);
  const Run run = RunOnce(kind, a, b_or_omega, mirrored, a + next_to_limit, b_or_omega - next_to_limit);
  if (run.aborted == NoFpuFault) return run;
  session.faulted = true;
  return RunOnce(kind, a, b_or_omega, mirrored);
}

// One piece of the interval: a finite [from, to], or a half line from its finite end `from`
// towards +inf, or towards -inf when toward_minus.
struct Part {
  bool half_line, toward_minus;
  double from, to;
  double value;
  Extended error;     // what splitting can reduce
  Extended left_out_error, rounding_error;  // what it cannot
  bool divergent;
  bool converged;     // the rule's own estimate was positive
  bool clean;         // no fault, no zero samples, no rounding that matters: the rule as designed
  bool zero;          // fewer than three nonzero samples
  bool searched;
  bool nothing_found;  // searched, and not one nonzero value turned up: its zero proves nothing
  bool verified;      // compared with the part it was cut from
  bool splittable;
  bool forced;        // to be cut whatever the estimates: at an interior fault, or to check a rule
                      // whose rounding next to a limit matters
  FpuFault fault;     // the first fault of its integrand
  double cut;         // where to cut it, in x
  double bracket[2];  // the samples around the bend, ascending: cut at both, the bend between
  bool oscillatory;   // a half line that the oscillatory rule took
  bool oscillation_unresolved;
  bool tail_unknown;  // only the stretch before the unresolved oscillation is in its value
  double omega;
  double limit_point;  // where its left_out_error or its rounding arose
  double limit_distance;
  double median;      // half line: where half its mass lies, as a distance from its finite end
  bool peaked_end;    // finite: see PeakedEndShare
};

Part parts[PartLimit];
int part_count;
int forced_splits;

double ToX(const Part& p, double y) { return p.half_line && p.toward_minus ? -y : y; }

// Locates a zero of the integrand between lo and hi, whose values differ in sign, to the last bit.
double Zero(double lo, double hi, bool lo_negative) {
  for (int i = 0; i < 64; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;
    const Extended value = Sampled(mid);
    if (value == 0) return mid;
    if ((value < 0) == lo_negative) lo = mid;
    else hi = mid;
  }
  return lo + (hi - lo) / 2;
}

constexpr int WindowSamples = 512;

// The largest magnitude of the integrand over WindowSamples even samples of [from, from + length];
// -1 when a sample faulted.
Extended PeakMagnitude(double from, double length) {
  Extended peak = 0;
  for (int k = 0; k < WindowSamples; ++k) {
    const Extended magnitude = std::fabs(Sampled(from + k * (length / (WindowSamples - 1))));
    if (session.samples[session.sample_count - 1].fault != NoFpuFault) return -1;
    if (__builtin_isgreater(magnitude, peak)) peak = magnitude;
  }
  return peak;
}

// An oscillation is integrable only where its size tends to 0: its peaks a million and a million
// million windows farther out must each be smaller by DecayNeeded. One that tends to a constant
// size (sin(x), or sin(x)*(1+1/x)) has no integral, whatever the oscillatory rule's sum says; a
// decay as slow as x^-0.01 still shows.
constexpr double DecayDistance = 1048576;
constexpr Extended DecayNeeded = 0.9;

bool Decays(double a, double window) {
  Extended previous = PeakMagnitude(a + window, window);
  for (double distance : {DecayDistance, DecayDistance * DecayDistance}) {
    if (previous == 0) return true;
    const Extended peak = PeakMagnitude(a + distance * window, window);
    if (__builtin_isless(peak, 0.0L) || !__builtin_isless(peak, DecayNeeded * previous)) return false;
    previous = peak;
  }
  return true;
}

// What the windows of the half line from a show of the integrand's oscillation.
struct Oscillation {
  double omega;     // its angular frequency where it oscillates regularly and decays; 0 otherwise
  double oscillates_from;  // the start of the first window with ChangesNeeded sign changes; 0 when none
};

// The angular frequency of an integrand that oscillates regularly on the half line from a, and
// decays, from the spacing of its zeros over windows farther and farther out.
Oscillation Frequency(double a, bool mirrored) {
  Oscillation found{0, 0};
  constexpr int ChangesNeeded = 8;
  constexpr int GapResolution = 4;
  for (double window : {2.0, 32.0, 512.0}) {
    StartSampling(mirrored, Infinity);
    const double step = window / (WindowSamples - 1);
    int changes = 0, previous_change = -1, least_gap = WindowSamples, largest_gap = 0;
    double first_x = 0, last_x = 0;
    int sign = 0;
    bool faulted = false;
    for (int k = 0; k < WindowSamples && !faulted; ++k) {
      const double x = a + window + k * step;
      const Extended value = Sampled(x);
      faulted = session.samples[session.sample_count - 1].fault != NoFpuFault;
      if (value == 0) continue;
      const int s = value < 0 ? -1 : 1;
      if (sign != 0 && s != sign) {
        if (previous_change >= 0) {
          least_gap = std::min(least_gap, k - previous_change);
          largest_gap = std::max(largest_gap, k - previous_change);
        }
        previous_change = k;
        if (changes == 0) first_x = a + window + (k - 1) * step;
        last_x = a + window + (k - 1) * step;
        ++changes;
      }
      sign = s;
    }
    if (!faulted && changes >= ChangesNeeded && found.oscillates_from == 0) found.oscillates_from = window;
    if (faulted || changes < ChangesNeeded || least_gap < GapResolution || largest_gap > 2 * least_gap) continue;
    const bool first_negative = Sampled(first_x) < 0;
    const double z_first = Zero(first_x, first_x + step, first_negative);
    const bool last_negative = Sampled(last_x) < 0;
    const double z_last = Zero(last_x, last_x + step, last_negative);
    if (!Decays(a, window)) return found;
    found.omega = static_cast<double>(Pi * Extended(changes - 1) / (Extended(z_last) - z_first));
    return found;
  }
  return found;
}

// Fills the part's value and errors from one run of its rule; returns the fault that leaves it
// without an integral.
FpuFault IntegratePart(Part* p) {
  const bool mirrored = p->half_line && p->toward_minus;
  const double a = mirrored ? -p->from : p->from;
  const double b = p->half_line ? Infinity : p->to;
  Run run = RunRule(p->half_line ? HalfLineRule : FiniteRule, a, b, mirrored);
  // A half line whose far terms stay large (the rule ran out of range, faulted there, or did not
  // converge) goes to the oscillatory rule when the integrand oscillates regularly.
  if (p->half_line && (run.aborted != NoFpuFault || (run.far_faults && !run.far_negligible) ||
                       __builtin_isless(run.estimate, 0.0))) {
    const Run half_line = run;
    const Oscillation oscillation = session.evaluations + FrequencySearchCost + OscillatoryRunCost <= EvaluationBudget
                                        ? Frequency(a, mirrored)
                                        : Oscillation{0, 0};
    const double omega = oscillation.omega;
    bool taken = false;
    if (omega != 0) {
      run = RunRule(OscillatoryRule, a, omega, mirrored);
      taken = run.aborted == NoFpuFault && !run.region_fault && run.interior_count == 0 && !run.far_faults &&
              !__builtin_isless(run.estimate, 0.0) && std::isfinite(run.value);
    }
    if (taken) {
      p->splittable = false;
      p->oscillatory = true;
    } else {
      run = half_line;
      // An oscillation that no rule resolves is no fault of a single point: the stretch up to where
      // it was seen is integrated, and what lies beyond is unknown.
      if (run.aborted != NoFpuFault && oscillation.oscillates_from > 0) {
        run = RunRule(FiniteRule, a, a + oscillation.oscillates_from, mirrored);
        p->tail_unknown = true;
        p->splittable = false;
      }
      if (run.aborted != NoFpuFault) return run.aborted;
      if (p->tail_unknown || (run.far_faults && !run.far_negligible)) {
        p->oscillation_unresolved = true;
        p->omega = omega;
      }
    }
  }
  if (run.aborted != NoFpuFault) return run.aborted;
  if (run.region_fault) return run.first_fault;
  p->value = run.value;
  p->converged = !__builtin_isless(run.estimate, 0.0);
  p->error = std::fabs(Extended(run.estimate));
  if (!std::isfinite(run.value)) return FpuInvalidOperation;
  p->zero = run.nonzero < 3 && !run.faulted;
  p->left_out_error = 0;
  p->divergent = false;
  for (const LimitSide* side : {&run.lower, &run.upper}) {
    if (!side->truncated && !side->divergent) continue;
    const double limit = side == &run.lower ? ToX(*p, a) : p->to;
    if (side->divergent) {
      p->divergent = true;
    } else {
      p->left_out_error += std::fabs(side->left_out);
    }
    p->limit_point = limit;
    p->limit_distance = side->closest;
  }
  p->rounding_error = RoundingSafety * (run.rounding_a + run.rounding_b);
  if (p->rounding_error > p->left_out_error && !p->divergent)
    p->limit_point = run.rounding_a >= run.rounding_b ? ToX(*p, a) : p->to;
  p->fault = run.first_fault;
  p->clean = !run.faulted && p->converged && !p->zero && !p->oscillation_unresolved &&
             p->rounding_error <= Acceptance(run.value) / 4;
  // Where the rounding next to a limit matters, the rule may also have missed a steep feature
  // there while its own estimate stayed small: a part not yet compared with its halves is cut.
  p->forced = run.interior_count > 0 || (!p->verified && p->rounding_error > Acceptance(run.value) / 4);
  // A finite part of the first runs that its rule settled is taken as it is, and needs no bend.
  if (!p->half_line && (!session.first_runs || !p->clean || p->error > Acceptance(run.value)))
    FindBend(&run, FiniteRule, a, b);
  p->cut = run.interior_count > 0 ? ToX(*p, run.interior[0]) : ToX(*p, run.bend);
  p->bracket[0] = ToX(*p, run.bend_before);
  p->bracket[1] = ToX(*p, run.bend_after);
  if (__builtin_isgreater(p->bracket[0], p->bracket[1])) std::swap(p->bracket[0], p->bracket[1]);
  p->median = run.median;
  p->peaked_end = run.peaked_end;
  if (p->oscillation_unresolved) p->splittable = false;
  return NoFpuFault;
}

// A part's error as its rule signs it: negative when the rule did not converge.
double SignedError(const Part& p) { return p.converged ? double(p.error) : -double(p.error); }

// A part whose rule ran from scratch: finite [from, to], or a half line from `from`.
Part FinitePart(double from, double to) {
  Part p{};
  p.from = from;
  p.to = to;
  p.splittable = true;
  return p;
}

Part HalfLinePart(double from, bool toward_minus) {
  Part p{};
  p.half_line = true;
  p.toward_minus = toward_minus;
  p.from = from;
  p.to = toward_minus ? -Infinity : Infinity;
  p.splittable = true;
  return p;
}

// The ends of p in increasing x, an infinite one included.
double LeftEnd(const Part& p) { return p.half_line && p.toward_minus ? -Infinity : p.from; }
double RightEnd(const Part& p) { return !p.half_line ? p.to : p.toward_minus ? p.from : Infinity; }

// The parts p falls into at the cuts (ascending, strictly inside p): the finite stretches between
// them and, on a half line, the half line beyond the outermost one. Returns their number.
int Pieces(const Part& p, const double* cuts, int count, Part* pieces) {
  double start = LeftEnd(p);
  for (int i = 0; i <= count; ++i) {
    const double end = i < count ? cuts[i] : RightEnd(p);
    pieces[i] = start == -Infinity ? HalfLinePart(end, true)
                : end == Infinity  ? HalfLinePart(start, false)
                                   : FinitePart(start, end);
    pieces[i].searched = p.searched;
    pieces[i].verified = true;
    start = end;
  }
  return count + 1;
}

// Whether c lies strictly inside p, so that cutting there gives two parts.
bool Inside(const Part& p, double c) {
  if (!std::isfinite(c)) return false;
  if (!p.half_line) return __builtin_isgreater(c, p.from) && __builtin_isless(c, p.to);
  return p.toward_minus ? __builtin_isless(c, p.from) : __builtin_isgreater(c, p.from);
}

Extended Irreducible(const Part& p) { return p.left_out_error + p.rounding_error; }

// Replaces parts[index] by the parts it falls into at the cuts (one or two, ascending), all
// integrated; the disagreement of their sum with the part's value is counted in the estimate of
// each: a rule that converged falsely on a kink or a steep feature shows there, whether the
// part's own run converged or not, and a piece that holds the kink may keep an error of the same
// size as the whole had.
FpuFault Split(int index, const double* cuts, int count) {
  const Part parent = parts[index];
  Part pieces[3];
  const int n = Pieces(parent, cuts, count, pieces);
  Extended sum = 0, explained = Irreducible(parent);
  for (int i = 0; i < n; ++i) {
    if (const FpuFault fault = IntegratePart(&pieces[i]); fault != NoFpuFault) return fault;
    sum += pieces[i].value;
    explained += Irreducible(pieces[i]);
  }
  // The share of the disagreement that the parts' stretches left out and their rounding do not
  // explain: cutting cannot reduce those, and they are counted on their own.
  if (!parent.divergent) {
    const Extended excess = std::max(std::fabs(sum - parent.value) - explained, Extended(0));
    for (int i = 0; i < n; ++i) pieces[i].error += excess;
  }
  parts[index] = pieces[0];
  for (int i = 1; i < n; ++i) parts[part_count++] = pieces[i];
  return NoFpuFault;
}

// Where the search for a nonzero value looks on a part whose samples were all zero: an even grid
// on a finite part and, on both, distances from each end at 16 a factor of 2 within DenseOctaves
// of the part's own scale (its width, or 1 on a half line), and at 2 a factor of 2 beyond, as far
// as the doubles reach: a peak at 1000 in [0, 1e6] is found, and exp(-x) on [0, 1e300].
constexpr int EvenGrid = 1024;
constexpr int DenseOctaves = 52;
constexpr int DenseSteps = 16, SparseSteps = 2;

// Calls probe(d) for the distances d from longest down to shortest, in the steps above.
template <class Probe>
void ProbeDistances(double scale, double longest, double shortest, Probe probe) {
  const double top = std::log2(longest), bottom = std::log2(shortest), centre = std::log2(scale);
  for (double e = top; e >= bottom;) {
    probe(std::exp2(e));
    e -= std::fabs(e - centre) <= DenseOctaves ? 1.0 / DenseSteps : 1.0 / SparseSteps;
  }
}

// The least distance from end at which an abscissa is not end itself, and above the smallest
// normal double.
double ShortestDistance(double end) {
  return std::max(2 * Spacing(end), std::numeric_limits<double>::min());
}

// Finds where a part whose samples were all zero is not, and replaces it by the stretch between
// the zeros around what it found and the parts on either side. A part on which nothing is found
// stays as it is.
FpuFault Search(int index) {
  Part& p = parts[index];
  p.searched = true;
  StartSampling(false, Infinity);
  double low = Infinity, high = -Infinity;
  auto probe = [&](double x) {
    if (!Inside(p, x)) return;
    const Extended value = Sampled(x);
    if (value == 0 || session.samples[session.sample_count - 1].fault != NoFpuFault) return;
    low = std::min(low, x);
    high = std::max(high, x);
  };
  if (!p.half_line) {
    const double w = p.to - p.from;
    for (int k = 1; k < EvenGrid; ++k) probe(p.from + w * k / EvenGrid);
    ProbeDistances(w, w / 2, ShortestDistance(p.from), [&](double d) { probe(p.from + d); });
    ProbeDistances(w, w / 2, ShortestDistance(p.to), [&](double d) { probe(p.to - d); });
  } else {
    const double direction = p.toward_minus ? -1 : 1;
    ProbeDistances(1, std::numeric_limits<double>::max() / 2, ShortestDistance(p.from),
                   [&](double d) { probe(p.from + direction * d); });
  }
  if (low == Infinity) {
    p.nothing_found = true;
    return NoFpuFault;
  }
  // The probes just outside what was found, all zero, bound the stretch to integrate.
  const Part whole = p;
  const double lower_end = LeftEnd(whole), upper_end = RightEnd(whole);
  double below, above;
  auto bound = [&] {
    below = lower_end;
    above = upper_end;
    for (int i = 0; i < session.sample_count; ++i) {
      const double x = session.samples[i].x;
      if (x < low) below = std::max(below, x);
      if (x > high) above = std::min(above, x);
    }
  };
  bound();
  // The even grid is coarse: outwards from what it found, at every scale, to where the integrand
  // ends, so that the stretch fits what is there (exp(-(x^2)) on [-1e300, 1e300]).
  if (!whole.half_line) {
    const double found_low = low, found_high = high, reach_below = low - below, reach_above = above - high;
    ProbeDistances(reach_below, reach_below, ShortestDistance(found_low), [&](double d) { probe(found_low - d); });
    ProbeDistances(reach_above, reach_above, ShortestDistance(found_high), [&](double d) { probe(found_high + d); });
    bound();
  }
  if (!std::isfinite(below)) below = low;
  if (!std::isfinite(above)) above = high;
  double cuts[2];
  int cut_count = 0;
  if (below > lower_end) cuts[cut_count++] = below;
  if (above < upper_end && above > below) cuts[cut_count++] = above;
  if (cut_count == 0 || part_count + cut_count > PartLimit) return NoFpuFault;
  Part pieces[3];
  const int count = Pieces(whole, cuts, cut_count, pieces);
  for (int i = 0; i < count; ++i) {
    pieces[i].searched = true;
    const FpuFault fault = IntegratePart(&pieces[i]);
    if (fault != NoFpuFault) return fault;
  }
  parts[index] = pieces[0];
  for (int i = 1; i < count; ++i) parts[part_count++] = pieces[i];
  return NoFpuFault;
}

// The most a split of p into three may cost.
long RunCost(const Part& p) { return 2 * FiniteRunCost + (p.half_line ? HalfLineRunCost : FiniteRunCost); }

// The sum of term(part) over the parts, in their order.
template <class Term>
Extended Total(Term term) {
  Extended total = 0;
  for (int i = 0; i < part_count; ++i) total += term(parts[i]);
  return total;
}

Extended TotalValue() { return Total([](const Part& p) { return Extended(p.value); }); }
Extended TotalMagnitude() { return Total([](const Part& p) { return std::fabs(Extended(p.value)); }); }
Extended TotalError() { return Total([](const Part& p) { return p.error; }); }
Extended TotalIrreducible() { return Total(Irreducible); }

// The second evaluation of a part that its rule integrated cleanly: on a half line, the finite
// stretch up to three times the distance that holds half its mass and the half line beyond; on a
// finite part, its two stretches at the golden section. A step, a kink or a steep end that fooled
// the rule's estimate shows as a disagreement of the two.
FpuFault Check(int index) {
  const Part& p = parts[index];
  if (p.oscillatory || session.evaluations + RunCost(p) > EvaluationBudget) return NoFpuFault;
  constexpr double GoldenSection = 0.3819660112501051;
  const double distance = !p.half_line                              ? GoldenSection * (p.to - p.from)
                          : std::isfinite(p.median) && p.median > 0 ? 3 * p.median
                                                                    : 3.0;
  const double c = p.toward_minus ? p.from - distance : p.from + distance;
  if (!Inside(p, c)) return NoFpuFault;
  return Split(index, &c, 1);
}

// x as a double, held at the largest double in magnitude beyond the double range (where storing
// it would trap).
double ClampedDouble(Extended x) {
  constexpr Extended Largest = std::numeric_limits<double>::max();
  if (x > Largest) return std::numeric_limits<double>::max();
  if (x < -Largest) return -std::numeric_limits<double>::max();
  return static_cast<double>(x);
}

void Finish(double sign, RobustOutcome* outcome) {
  const Extended value = TotalValue();
  bool divergent = false, unresolved = false, nothing_found = false, tail_unknown = false;
  Extended left_out_error = 0, rounding_error = 0;
  const Part* worst_limit = nullptr;
  for (int i = 0; i < part_count; ++i) {
    const Part& p = parts[i];
    divergent = divergent || p.divergent;
    unresolved = unresolved || p.oscillation_unresolved;
    nothing_found = nothing_found || p.nothing_found;
    tail_unknown = tail_unknown || p.tail_unknown;
    left_out_error += p.left_out_error;
    rounding_error += p.rounding_error;
    if (p.divergent || p.left_out_error + p.rounding_error > 0) {
      if (!worst_limit || (p.divergent && !worst_limit->divergent) ||
          (p.divergent == worst_limit->divergent &&
           p.left_out_error + p.rounding_error > worst_limit->left_out_error + worst_limit->rounding_error))
        worst_limit = &p;
    }
    if (p.oscillation_unresolved) outcome->omega = p.omega;
  }
  const Extended reducible = TotalError();
  const Extended total = reducible + left_out_error + rounding_error;
  const bool converged =
      !divergent && !unresolved && !nothing_found && total <= Acceptance(value, TotalMagnitude());
  outcome->value = ClampedDouble(sign * value);
  // Samples that were all zero bound nothing that lies between them, and a tail left out bounds
  // nothing beyond: the error is unknown.
  outcome->error_estimate = divergent || nothing_found || tail_unknown ? -Infinity
                            : converged               ? ClampedDouble(total)
                                                      : -ClampedDouble(total);
  if (!converged) {
    if (divergent) outcome->limitation = DivergentAtLimit;
    else if (nothing_found) outcome->limitation = EveryValueZero;
    else if (unresolved) outcome->limitation = OscillationUnresolved;
    else if (worst_limit && worst_limit->left_out_error + worst_limit->rounding_error >= reducible)
      outcome->limitation = worst_limit->left_out_error >= worst_limit->rounding_error ? SingularAtLimit : RoundingAtLimit;
    else outcome->limitation = BudgetSpent;
    if (worst_limit && outcome->limitation != BudgetSpent && outcome->limitation != OscillationUnresolved) {
      outcome->limit_point = worst_limit->limit_point;
      outcome->limit_distance = worst_limit->limit_distance;
    }
  }
  // The cuts: the ends that two parts share.
  double ends[2 * PartLimit];
  int n = 0;
  for (int i = 0; i < part_count; ++i)
    for (double end : {parts[i].from, parts[i].to})
      if (std::isfinite(end)) ends[n++] = end;
  std::sort(ends, ends + n, [](double p, double q) { return __builtin_isless(p, q); });
  outcome->split_count = 0;
  for (int i = 1; i < n; ++i)
    if (ends[i] == ends[i - 1] && (outcome->split_count == 0 || outcome->splits[outcome->split_count - 1] != ends[i]))
      outcome->splits[outcome->split_count++] = ends[i];
}

// The error estimate of a sum of two integrals: the larger in magnitude, negative when either
// did not converge.
double CombinedEstimate(double first, double second) {
  const double larger = __builtin_isgreater(std::fabs(second), std::fabs(first)) ? std::fabs(second) : std::fabs(first);
  return __builtin_isless(first, 0.0) || __builtin_isless(second, 0.0) ? -larger : larger;
}

// Stores a double sum as the program's doubles are stored: rounded once.
double StoredSum(double x, double y) {
  volatile double sum = x + y;
  return sum;
}

}  // namespace

void IntegrateRobustly(Integrand f, double lower, double upper, RobustOutcome* outcome) {
  // Every field but the cuts, of which only the first split_count are read: 8 KiB not cleared.
  outcome->value = outcome->error_estimate = 0;
  outcome->evaluations = 0;
  outcome->fault = NoFpuFault;
  outcome->limitation = NoLimitation;
  outcome->limit_point = outcome->limit_distance = outcome->omega = 0;
  outcome->limit_place = InsidePoint;
  outcome->split_count = 0;
  session.f = f;
  session.evaluations = 0;
  session.faulted = false;
  part_count = 0;
  forced_splits = 0;
  const bool lower_infinite = lower == -Infinity, upper_infinite = upper == Infinity;
  // Limits that are not a proper interval (equal, NaN, or infinite the wrong way) go to the finite
  // rule as they are.
  if (!(lower_infinite || upper_infinite) && !(__builtin_isless(lower, upper) || __builtin_isgreater(lower, upper))) {
    const Run run = RunRule(FiniteRule, lower, upper, false);
    outcome->evaluations = session.evaluations;
    outcome->fault = run.aborted != NoFpuFault ? run.aborted : run.faulted ? run.first_fault : NoFpuFault;
    outcome->value = run.value;
    outcome->error_estimate = run.estimate;
    return;
  }
  double sign = 1;
  if (!lower_infinite && !upper_infinite && lower > upper) {
    std::swap(lower, upper);
    sign = -1;
  }
  if (lower_infinite && upper_infinite) {
    parts[part_count++] = HalfLinePart(0, false);
    parts[part_count++] = HalfLinePart(0, true);
  } else if (upper_infinite) {
    parts[part_count++] = HalfLinePart(lower, false);
  } else if (lower_infinite) {
    parts[part_count++] = HalfLinePart(upper, true);
  } else {
    parts[part_count++] = FinitePart(lower, upper);
  }
  bool clean = true;
  session.first_runs = true;
  for (int i = 0; i < part_count; ++i) {
    outcome->fault = IntegratePart(&parts[i]);
    if (outcome->fault != NoFpuFault) {
      outcome->evaluations = session.evaluations;
      return;
    }
    clean = clean && parts[i].clean;
  }
  session.first_runs = false;
  const int designed_parts = part_count;
  const double designed_value =
      part_count == 2 ? StoredSum(parts[0].value, parts[1].value) : parts[0].value;
  const double designed_estimate =
      part_count == 2 ? CombinedEstimate(SignedError(parts[0]), SignedError(parts[1])) : SignedError(parts[0]);
  // Every half line that its rule integrated is evaluated a second time, split elsewhere.
  for (int i = 0; i < designed_parts && outcome->fault == NoFpuFault; ++i)
    if ((parts[i].half_line || (parts[i].peaked_end && parts[i].clean)) && parts[i].converged && !parts[i].zero)
      outcome->fault = Check(i);
  if (outcome->fault != NoFpuFault) {
    outcome->evaluations = session.evaluations;
    return;
  }
  if (clean) {
    bool agree = true;
    for (int i = 0; i < part_count && agree; ++i) agree = parts[i].clean;
    agree = agree && TotalError() <= Acceptance(designed_value, TotalMagnitude());
    if (agree) {
      outcome->value = sign * designed_value;
      outcome->error_estimate = designed_estimate;
      outcome->evaluations = session.evaluations;
      return;
    }
  }
  for (int i = 0; i < part_count && outcome->fault == NoFpuFault; ++i)
    if (parts[i].zero && !parts[i].searched && session.evaluations + SearchCost <= EvaluationBudget)
      outcome->fault = Search(i);
  while (outcome->fault == NoFpuFault) {
    const Extended value = TotalValue();
    int worst = -1;
    bool diverges = false;
    for (int i = 0; i < part_count; ++i) {
      const Part& p = parts[i];
      diverges = diverges || p.divergent;
      if (!p.splittable || p.divergent) continue;
      if (worst < 0 || p.forced > parts[worst].forced ||
          (p.forced == parts[worst].forced && p.error > parts[worst].error))
        worst = i;
    }
    if (worst < 0 || part_count + 2 > PartLimit || diverges) break;
    Part& p = parts[worst];
    // Cutting stops once the estimate meets the tolerance, and once what cutting cannot reduce
    // fails it by more than what cutting could.
    const Extended reducible = TotalError(), irreducible = TotalIrreducible();
    const Extended acceptance = Acceptance(value, TotalMagnitude());
    if (!p.forced && (reducible <= acceptance || (irreducible > acceptance && reducible <= irreducible)))
      break;
    if (session.evaluations + RunCost(p) > EvaluationBudget) break;
    if (p.forced && p.fault != NoFpuFault && ++forced_splits > ForcedSplitLimit) {
      outcome->fault = p.fault;
      break;
    }
    // A fault is cut at; a bend is bracketed by the samples around it, so that the kink or the
    // jump lies inside a part of its own rather than next to the end of a large one, where the
    // rule and the comparison of the halves would both miss it.
    double cuts[2] = {p.cut, 0};
    int cut_count = 1;
    if (!p.forced && Inside(p, p.bracket[0]) && Inside(p, p.bracket[1]) && p.bracket[0] < p.bracket[1]) {
      cuts[0] = p.bracket[0];
      cuts[1] = p.bracket[1];
      cut_count = 2;
    } else if (!Inside(p, cuts[0])) {
      cuts[0] = p.half_line ? (p.toward_minus ? p.from - 1 : p.from + 1) : p.from + (p.to - p.from) / 2;
    }
    if (!Inside(p, cuts[0]) || part_count + cut_count > PartLimit) {
      p.splittable = false;
      continue;
    }
    outcome->fault = Split(worst, cuts, cut_count);
  }
  outcome->evaluations = session.evaluations;
  if (outcome->fault != NoFpuFault) return;
  Finish(sign, outcome);
  if (outcome->limitation != NoLimitation && outcome->limitation != BudgetSpent &&
      outcome->limitation != OscillationUnresolved && outcome->limitation != EveryValueZero) {
    const double caller_lower = sign < 0 ? upper : lower, caller_upper = sign < 0 ? lower : upper;
    outcome->limit_place = outcome->limit_point == caller_lower   ? LowerEnd
                           : outcome->limit_point == caller_upper ? UpperEnd
                                                                  : InsidePoint;
  }
}

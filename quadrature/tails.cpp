// Half lines whose far terms do not decay: whether the integrand oscillates regularly there, at
// which frequency, whether the oscillation shrinks, and the rule that then takes the half line.
#include <algorithm>
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

constexpr double Pi = 3.141592653589793;

// The most the windows of the zeros and of the decay, and one oscillatory run, may cost: eight
// levels of the longest runs.
constexpr long FrequencySearchCost = 5300;
constexpr long OscillatoryRunCost = 16000;

// The samples of one window of the half line.
constexpr int WindowSamples = 512;

// Bisection steps that locate a zero to the last bit of a double.
constexpr int ZeroBisections = 64;

// Locates a zero of the integrand between lo and hi, whose values differ in sign, to the last bit.
double Zero(IntegrationState* s, double lo, double hi, bool lo_negative) {
  for (int i = 0; i < ZeroBisections; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;
    const Extended value = Probe(s, mid).value;
    if (value == 0) return mid;
    if ((value < 0) == lo_negative) lo = mid;
    else hi = mid;
  }
  return lo + (hi - lo) / 2;
}

// The largest magnitude of the integrand over WindowSamples even samples of [from, from + length];
// -1 when a sample faulted.
Extended PeakMagnitude(IntegrationState* s, double from, double length) {
  Extended peak = 0;
  for (int k = 0; k < WindowSamples; ++k) {
    const Sample sample = Probe(s, from + k * (length / (WindowSamples - 1)));
    if (sample.fault != NoFpuFault) return -1;
    const Extended magnitude = std::fabs(sample.value);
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

bool Decays(IntegrationState* s, double a, double window) {
  Extended previous = PeakMagnitude(s, a + window, window);
  for (double distance : {DecayDistance, DecayDistance * DecayDistance}) {
    if (previous == 0) return true;
    const Extended peak = PeakMagnitude(s, a + distance * window, window);
    if (__builtin_isless(peak, 0.0L) || !__builtin_isless(peak, DecayNeeded * previous)) return false;
    previous = peak;
  }
  return true;
}

// Zeros counted between samples too far apart for the oscillation alias a lower frequency: the
// integrand at the next RecurringZeros zeros the frequency predicts must be this small a share of
// the window's peak (sin(1000*x)/x sampled every 0.004 shows a frequency of 3.35).
constexpr int RecurringZeros = 3;
constexpr Extended ZeroShare = 1e-2;

bool ZerosRecur(IntegrationState* s, double zero, double omega, Extended peak) {
  for (int k = 1; k <= RecurringZeros; ++k) {
    const Sample sample = Probe(s, zero + k * (Pi / omega));
    if (sample.fault != NoFpuFault || !(std::fabs(sample.value) <= ZeroShare * peak)) return false;
  }
  return true;
}

// What the windows of the half line from a show of the integrand's oscillation.
struct Oscillation {
  double omega;     // its angular frequency where it oscillates regularly and decays; 0 otherwise
  double oscillates_from;  // the start of the first window with ChangesNeeded sign changes; 0 when none
};

// The windows where the zeros are counted, in turn: the first three for frequencies about 1, then
// short ones for frequencies up to about a thousand, whose zeros the first ones cannot resolve,
// and long ones for frequencies down to about a thousandth, which show no eight zeros in them.
constexpr double FrequencyWindows[] = {2, 32, 512, 1.0 / 4, 1.0 / 32, 8192, 131072};

// The angular frequency of an integrand that oscillates regularly on the half line from a, and
// decays, from the spacing of its zeros over windows farther and farther out: a window counts
// with ChangesNeeded sign changes, each gap between them resolved by GapResolution samples and
// none over twice the least.
Oscillation Frequency(IntegrationState* s, double a, bool mirrored) {
  Oscillation found{0, 0};
  constexpr int ChangesNeeded = 8;
  constexpr int GapResolution = 4;
  for (double window : FrequencyWindows) {
    StartSampling(s, mirrored, Infinity);
    const double step = window / (WindowSamples - 1);
    int changes = 0, previous_change = -1, least_gap = WindowSamples, largest_gap = 0;
    double first_x = 0, last_x = 0;
    int sign = 0;
    bool faulted = false;
    Extended peak = 0;
    for (int k = 0; k < WindowSamples && !faulted; ++k) {
      const double x = a + window + k * step;
      const Sample sample = Probe(s, x);
      faulted = sample.fault != NoFpuFault;
      if (sample.value == 0) continue;
      peak = std::max(peak, std::fabs(sample.value));
      const int sample_sign = sample.value < 0 ? -1 : 1;
      if (sign != 0 && sample_sign != sign) {
        if (previous_change >= 0) {
          least_gap = std::min(least_gap, k - previous_change);
          largest_gap = std::max(largest_gap, k - previous_change);
        }
        previous_change = k;
        if (changes == 0) first_x = a + window + (k - 1) * step;
        last_x = a + window + (k - 1) * step;
        ++changes;
      }
      sign = sample_sign;
    }
    if (!faulted && changes >= ChangesNeeded && found.oscillates_from == 0) found.oscillates_from = window;
    if (faulted || changes < ChangesNeeded || least_gap < GapResolution || largest_gap > 2 * least_gap) continue;
    const bool first_negative = Probe(s, first_x).value < 0;
    const double z_first = Zero(s, first_x, first_x + step, first_negative);
    const bool last_negative = Probe(s, last_x).value < 0;
    const double z_last = Zero(s, last_x, last_x + step, last_negative);
    const double omega = static_cast<double>(Pi * Extended(changes - 1) / (Extended(z_last) - z_first));
    if (!ZerosRecur(s, z_first, omega, peak)) continue;
    if (!Decays(s, a, window)) return found;
    found.omega = omega;
    return found;
  }
  return found;
}

}  // namespace

void ResolveTail(IntegrationState* s, Part* p, double a, bool mirrored, Run* run) {
  const Run half_line = *run;
  const Oscillation oscillation = s->evaluations + FrequencySearchCost + OscillatoryRunCost <= EvaluationBudget
                                      ? Frequency(s, a, mirrored)
                                      : Oscillation{0, 0};
  const double omega = oscillation.omega;
  if (omega != 0) {
    *run = RunRule(s, {OscillatoryRule, a, Infinity, omega, mirrored});
    // Its result counts only where the rule converged on the whole half line.
    if (run->aborted == NoFpuFault && !run->region_fault && run->interior_count == 0 && !run->far_faults &&
        !__builtin_isless(run->estimate, 0.0) && std::isfinite(run->value)) {
      p->splittable = false;
      p->tail = TailByOscillatory;
      return;
    }
  }
  *run = half_line;
  // An oscillation that no rule resolves is no fault of a single point: the stretch up to where
  // it was seen is integrated, and what lies beyond is unknown.
  if (run->aborted != NoFpuFault && oscillation.oscillates_from > 0) {
    *run = RunRule(s, {FiniteRule, a, a + oscillation.oscillates_from, 0, mirrored});
    p->tail = TailUnknown;
    p->splittable = false;
  }
  if (run->aborted != NoFpuFault) return;
  if (p->tail == TailUnknown || (run->far_faults && !run->far_negligible)) {
    if (p->tail != TailUnknown) p->tail = oscillation.oscillates_from > 0 ? TailUnresolved : TailTooSlow;
    p->omega = omega;
  }
}

}  // namespace robust

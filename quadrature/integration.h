// One integration of the checking driver (quadrature/robust.h) as one value, and what its rooms
// share:
// - sampling.cpp: the integrand as every rule sees it, guarded where it may fault, each call kept
//   as a sample of the run;
// - convergence.cpp: whether a finite run that converged can be believed;
// - run_reading.cpp: what a run's samples show (faults at the limits and inside, rounding of x next to
//   a limit, a steep end, where they bend, where a half line's mass lies);
// - ladder.cpp: a finite part singular at an end, as pieces approaching it;
// - steps.cpp: a jump between two samples, located to two adjacent doubles;
// - tails.cpp: half lines whose terms do not decay: the frequency of an oscillation, its decay, and
//   the rule that takes it;
// - zero_search.cpp: where an integrand whose samples were all zero is not;
// - robust.cpp: the driver itself: its parts, how they are cut, the budget, the outcome.
// Every function takes the integration it works on first and reads nothing an earlier
// integration left; two integrations at once need two states.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/fpu.h"
#include "quadrature/quadrature.h"

struct RobustOutcome;

// The most parts an interval is cut into.
constexpr int PartLimit = 1024;

namespace robust {

typedef long double Extended;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The samples one run keeps: twice what the longest run of a rule takes at the designed
// RefinementLimit. A run that makes more calls says so (SampleStore::overflowed) and is trusted no
// further than its value.
constexpr int SampleCapacity = 32768;

struct Sample {
  double x;
  Extended value;  // 0 where the integrand faulted
  FpuFault fault;
};

// The samples of the run that runs now, in the order of the calls, and their sorted view.
struct SampleStore {
  int count;
  int nonzero;             // kept samples with a value that is not zero
  FpuFault first_fault;    // of every call of the run, kept or not
  bool overflowed;         // calls beyond SampleCapacity were made and not kept
  Sample samples[SampleCapacity];
  const Sample* sorted[SampleCapacity];  // pointers, which sort faster; valid until the next run
};

enum RuleKind { FiniteRule, HalfLineRule, OscillatoryRule };

// One run of a rule: over [a, b] for the finite rule, from a towards +inf for the others (omega
// the oscillatory rule's frequency), in the variable -x when mirrored.
struct RuleCall {
  RuleKind kind;
  double a, b, omega;
  bool mirrored;
  // Abscissas from here on are taken as faulting without a call (far faults of a half line).
  double far_limit = Infinity;
};

// What faults next to one finite limit of a run left out.
struct LimitSide {
  bool truncated;
  bool divergent;
  double closest;     // distance from the limit of the closest abscissa evaluated beyond the faults
  Extended left_out;  // estimate of the integral over the stretch up to it
};

// Faults at more distinct interior points than this are faults of a region: no integral.
constexpr int InteriorFaultLimit = 4;

// One run of a rule as the rule sees it (the mirrored runs in the variable -x), and what its
// samples show.
struct Run {
  double value, estimate;
  FpuFault aborted;      // a fault of the rule's own arithmetic ended it
  bool by_integrand;     // or a fault of an unguarded call of the integrand did
  FpuFault first_fault;  // of the integrand
  bool faulted;
  bool incomplete;       // the store overflowed: not every sample was read
  int interior_count;
  double interior[InteriorFaultLimit];
  bool region_fault;
  LimitSide lower, upper;
  bool far_faults, far_negligible;
  int nonzero;
  Extended rounding_a, rounding_b;  // worst case of the rounding of x next to a and next to b
  Extended rounding_inside;  // finite: the rounding of x everywhere else, as independent errors
  double rounding_point;     // where the largest of those lies
  double bend;        // the abscissa where the samples bend most; NaN when there is none
  double bend_before, bend_after;  // its neighbours among the samples: the feature lies between
  Extended mass;      // the integral of |f| as the trapezoid over the samples gives it
  double median;      // half line: where half of the integrand's mass lies
  bool peaked_end;    // finite: next to an end the integrand is far larger than its mean
  LevelSums levels;   // finite and half-line rule: the integral after each level
  // The samples that were evaluated, in increasing x: the store's sorted view, valid until the
  // integration's next run starts.
  const Sample* const* evaluated;
  int evaluated_count;
};

// Which stretch of x a part covers.
enum PartShape {
  FiniteStretch,   // [from, to]
  HalfLineUp,      // [from, +inf)
  HalfLineDown,    // (-inf, from]
};

// How far the search for a nonzero value has gone on a part whose samples were all zero.
enum ZeroSearch {
  NotSearched,
  Searched,
  SearchFoundNothing,  // not one nonzero value turned up: the part's zero proves nothing
};

// Which rule integrated a half line's tail, and how far its value reaches.
enum TailState {
  TailByItsRule,      // the part's own rule (every finite part)
  TailByOscillatory,  // the oscillatory rule, which converged
  TailUnresolved,     // the far terms stayed large and no rule resolved them
  TailTooSlow,        // the far terms stayed large, and the integrand does not oscillate there
  TailUnknown,        // only the stretch before an unresolved oscillation is in the value
};

// One piece of the interval.
struct Part {
  PartShape shape;
  double from, to;    // a half line's `to` is its infinity
  double value;
  Extended error;     // what cutting can reduce
  Extended left_out_error, rounding_error;  // what it cannot
  bool divergent;
  bool converged;     // the rule's own estimate was positive
  bool clean;         // no fault, no zero samples, no rounding that matters: the rule as designed
  bool zero;          // fewer than ZeroSampleCount nonzero samples
  bool verified;      // compared with the part it was cut from
  bool splittable;
  bool forced;        // to be cut whatever the estimates: at an interior fault, or to check a rule
                      // whose rounding next to a limit matters
  bool peaked_end;    // finite: see Run::peaked_end
  // Finite: the ends, lower and upper, where the integrand is singular as far as its samples tell:
  // faults there left a stretch out, or the rounding of x next to them matters.
  bool singular_end[2];
  bool laddered;      // its value comes from pieces that approach its singular end
  bool settled;       // its run converged with levels that settle: a half line needs no second run
  ZeroSearch search;
  TailState tail;
  FpuFault fault;     // the first fault of its integrand
  double cut;         // where to cut it, in x
  double bracket[2];  // the samples around the bend, ascending: cut at both, the bend between
  double omega;       // the frequency tried on an unresolved tail, 0 if none was found
  double limit_point;  // where its left_out_error or its rounding arose
  double limit_distance;
  double median;      // half line: where half its mass lies, as a distance from its finite end
};

}  // namespace robust

// Everything one integration keeps.
struct IntegrationState {
  Integrand f;
  double interval[2];  // the caller's limits, in increasing order
  long evaluations;  // every call of f, the budget's measure
  // The sampling of the run that runs now: calls strictly between unguarded_from and
  // unguarded_to run without a guard of their own, so that a fault there ends the run. A half
  // line's far abscissas from far_faults_from on are taken as faulting with far_fault without a
  // call: each fault costs a signal, and the runs go on far out while their near abscissas need it.
  bool mirrored;     // the rule integrates f(-x)
  double unguarded_from, unguarded_to;
  double far_start, far_faults_from;
  FpuFault far_fault;
  bool faulted;      // a fault ended a run: every later run guards every call
  bool in_unguarded_call;  // set while an unguarded call runs: a fault then is the integrand's
  bool first_runs;   // the rules run on the interval as the caller gave it, before any cut
  robust::SampleStore store;
  int part_count;
  int forced_splits;
  robust::Part parts[PartLimit];
};

namespace robust {

// Runs body() under one fault guard, with the wait that makes a fault pending from its last store
// its own however body returns; whether it ran without a fault. A fault skips body's frames, so
// they own nothing that needs a destructor, and what body wrote before it is not to be trusted.
template <class Body>
bool WithoutFault(Body& body) {
  return RunGuarded(
             [](void* context) {
               (*static_cast<Body*>(context))();
               __asm__ volatile("fwait");
             },
             &body) == NoFpuFault;
}

// sampling.cpp

// Empties the store for the next run or search, on f(-x) when mirrored, with a guard for every
// call outside (unguarded_from, unguarded_to); far faults beyond far_start end the far tail.
void StartSampling(IntegrationState* s, bool mirrored, double far_start, double unguarded_from = Infinity,
                   double unguarded_to = -Infinity);
// The integrand at x (at -x when mirrored), kept as a sample: 0 where it faulted under a guard.
Sample Probe(IntegrationState* s, double x);
// Runs the rule and reads its samples. The finite and the half-line rule guard only their calls
// next to a finite limit (and the half line's far ones) until a fault elsewhere has ended such a
// run; that run is made again with every call guarded.
Run RunRule(IntegrationState* s, const RuleCall& call);

// run_reading.cpp

// Sorts the run's samples and reads its faults, its zeros, its rounding and, on a half line, where
// it bends and where its mass lies.
void ReadRun(IntegrationState* s, RuleKind kind, double a, double b, Run* run);
// Where the run's evaluated samples bend most: the trapezoid's local error is largest there.
void FindBend(RuleKind kind, double a, double b, Run* run);
// The largest bend, times its samples' distance, among the samples whose curvature stands out
// from that of their neighbours (a kink, a jump or a peak narrower than their spacing), 0 where
// none does; the run's bend is set there.
Extended FindSpike(Run* run);

// convergence.cpp

// 0 where a finite run that converged can be believed: its last levels differ by no more than the
// tolerance bounds, its last three converge quadratically, or a Gauss-Legendre rule on [a, b]
// agrees; otherwise the difference of its last two levels, the size of the doubt.
Extended Disagreement(IntegrationState* s, const Run& run, double a, double b);
// Whether the run's levels settle as an analytic integrand's do: their last difference within what
// the tolerance bounds, or their last three converging quadratically.
bool LevelsSettle(const Run& run);

// tails.cpp

// A half line whose run left its far terms large: the oscillatory rule takes it where the
// integrand oscillates regularly and decays; otherwise the part says what was left unresolved.
// *run becomes the run the part's value comes from.
void ResolveTail(IntegrationState* s, Part* p, double a, bool mirrored, Run* run);

// ladder.cpp

// Integrates parts[index], singular at one end or both, as pieces that halve their distance from
// each singular end as far as the doubles there allow, their sums extrapolated to the end by the
// epsilon algorithm; takes that value where its error is smaller than the part's own.
FpuFault Ladder(IntegrationState* s, int index);

// steps.cpp

// Whether the integrand jumps between low and high, where the samples bend most; the two adjacent
// doubles between which it does into *jump_low and *jump_high.
bool LocateJump(IntegrationState* s, double low, double high, double* jump_low, double* jump_high);
// Whether |f| peaks sharply between low and high; the double where it is largest into *peak.
bool LocatePeak(IntegrationState* s, double low, double high, double* peak);

// zero_search.cpp

// Finds where a part whose samples were all zero is not, and replaces it by the stretch between
// the zeros around what it found and the parts on either side. A part on which nothing is found
// stays as it is, marked so.
FpuFault Search(IntegrationState* s, int index);

// robust.cpp: what the rooms above share of the driver.

// The least error a result of this value counts as converged with; magnitude, where parts
// cancel, is the sum of their magnitudes.
Extended Acceptance(Extended value, Extended magnitude = 0);
// The spacing of the doubles just below |x| in magnitude: how far a rounding can move an
// abscissa next to x. The double below a positive one is the one whose bits are one less:
// nextafter(|x|, 0) without a call, which every sample of a run pays for.
inline double Spacing(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude == 0) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  --bits;
  double below;
  std::memcpy(&below, &bits, sizeof below);
  return magnitude - below;
}
// The most one run of the finite rule may cost: its eight levels of the longest runs.
constexpr long FiniteRunCost = 7000;
// A finite part [from, to] whose rule runs from scratch.
Part FinitePart(double from, double to);
// Fills the part's value and errors from one run of its rule; returns the fault that leaves it
// without an integral.
FpuFault IntegratePart(IntegrationState* s, Part* p);
// The ends of p in increasing x, an infinite one included.
double LeftEnd(const Part& p);
double RightEnd(const Part& p);
// What cutting p cannot reduce: the stretches its runs left out, the rounding of x.
Extended Irreducible(const Part& p);
// Whether c lies strictly inside p, so that cutting there gives two parts.
bool Inside(const Part& p, double c);
// The parts p falls into at the cuts (ascending, strictly inside p); returns their number.
int Pieces(const Part& p, const double* cuts, int count, Part* pieces);

}  // namespace robust

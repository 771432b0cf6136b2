// The integral over any pair of limits, built from the three rules of quadrature.h so that an
// integral that exists ends in a number with an honest estimate rather than in a fault.
//
// The interval is integrated by the rule its limits call for (the finite rule, or the half-line
// rule from each finite end, from 0 both ways on the whole line). Where that rule converges with
// no fault, with samples that are not all zero, with no rounding of x next to a limit that matters
// at the tolerance and, on an infinite interval, in agreement with the same integral split at
// another point, its value is the result, to the bit. Otherwise the interval is cut into parts,
// each integrated by one of the three rules:
// - a fault at an abscissa that rounded onto a finite limit, or that lies next to it, leaves out
//   the stretch up to the closest abscissa that could be evaluated; the part left out is estimated
//   from the last values and added, its size counted in the estimate;
// - a fault at a far abscissa of the half-line rule, once the terms there are negligible, ends
//   that tail (the far abscissas beyond it are not evaluated again); while they are not, and the
//   integrand oscillates regularly, the oscillatory rule takes the half line, with omega found
//   from the integrand's zeros, and its result counts only when it converged;
// - a fault at a few interior points splits the interval there;
// - where every sample is zero, a search on a dense grid finds where the integrand is not; where
//   it finds nothing, the zero is shown as unconfirmed (the error is unknown);
// - where the rule does not converge, or two evaluations disagree, the part whose error is largest
//   is cut on both sides of the sample where the samples bend most, so that a jump or a kink lies
//   inside a part of its own, until the estimate meets the tolerance or the budget of evaluations
//   is spent; the disagreement of the parts with the whole counts in the estimate of each;
// - the rounding of x next to a limit, where the values there are large enough for it to matter,
//   counts in the estimate, and such a part is compared with its parts once.
// An integrand that faults at more points than that has no integral here: the outcome carries the
// fault, as the designed routines would have raised it.
//
// Everything one integration keeps is in the IntegrationState the caller passes
// (quadrature/integration.h): nothing is kept between calls, and two integrations at once need two
// states. The state is large (its samples): give it static storage.
#pragma once

#include "platform/fpu.h"
#include "quadrature/integration.h"
#include "quadrature/quadrature.h"

// The tolerance every rule is called with.
constexpr double RobustTolerance = 1e-14;

// The evaluations one integral may take in all, searches and checks included.
constexpr long EvaluationBudget = 100000;

// What limited the accuracy of a result, if anything did.
enum Limitation {
  NoLimitation,
  SingularAtLimit,      // faults next to limit_point: x came no closer than limit_distance
  DivergentAtLimit,     // the values next to limit_point grow too fast for an integral
  RoundingAtLimit,      // the rounding of x next to limit_point matters at the tolerance
  BudgetSpent,          // the parts still disagreed when the budget was spent
  OscillationUnresolved,  // a tail that neither the half-line nor the oscillatory rule resolved
  EveryValueZero,       // every sample, the search's included, was zero: a narrow feature between
                        // them would go unseen, so the error is unknown
  PartsCancel,          // parts far larger than their sum cancel: their rounding exceeds the tolerance
  SlowTail,             // a tail that decays too slowly for the half-line rule and does not oscillate
};

// Where limit_point lies: an end of the interval, as the caller's limits name them, or a cut.
enum LimitPlace { InsidePoint, LowerEnd, UpperEnd };

struct RobustOutcome {
  double value;
  double error_estimate;  // negative when the tolerance was not met
  long evaluations;       // every call of the integrand
  FpuFault fault;         // not NoFpuFault: the integrand faults where the integral needs it
  Limitation limitation;
  double limit_point;     // where a limitation at a limit arose: an end of the interval or a cut
  LimitPlace limit_place;
  double limit_distance;  // for SingularAtLimit
  double omega;           // for OscillationUnresolved: the frequency tried, 0 if none was found
  int split_count;        // the points at which the interval was cut, ascending
  double splits[PartLimit];
};

// The integral of f from lower to upper into *outcome; either limit may be infinite (-inf below,
// +inf above). state holds the integration's samples and parts while it runs.
void IntegrateRobustly(IntegrationState* state, Integrand f, double lower, double upper, RobustOutcome* outcome);

// The driver: the parts of the interval, how they are integrated, checked and cut within the
// budget, and the outcome they add up to.
#include "quadrature/robust.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace robust {
namespace {

// A result counts as converged when its estimate stays below this share of its value, or below
// the floor for a value near 0: the estimates of the rules, and the disagreements of parts, stay
// several times above the errors they stand for, and the normal colour promises 1e-12.
constexpr double RelativeAcceptance = 5e-13;
constexpr double AbsoluteAcceptance = 5e-15;
// Where parts cancel (an odd integrand over the whole line), the floor is this share of the sum
// of their magnitudes, the least that the rules' own estimates reach.
constexpr double MagnitudeAcceptance = 5e-14;
// That floor stands only while the rounding of parts that large stays within the tolerance: this
// many roundings of their magnitude must fit twice the acceptance of the value (x over
// [-1e10, 1e10] is 0 to within 4e3, not to 1e-14).
constexpr Extended PartsRounding = 16 * std::numeric_limits<double>::epsilon();

// The most one run of a rule may cost: its eight levels of the longest runs.
constexpr long HalfLineRunCost = 8500;
constexpr long SearchCost = 20000;

// The rounding estimate is a sum of worst cases of one sample each; the error it stands for
// has been seen up to a few times larger where the rule also resolves a steep feature badly.
constexpr double RoundingSafety = 4;
// Inside a part the samples' roundings are independent and spread evenly over half a spacing
// either way: the root sum of their worst cases is sqrt(3) of their deviation, and the estimate
// counts three deviations.
constexpr Extended InsideRoundingSigmas = 3 / 1.7320508075688772L;
// A rounding below this share of the acceptance leaves a run clean; above it the part is compared
// with its halves once.
constexpr Extended RoundingTolerated = 0.25;
// The disagreement of parts that did not settle has been seen up to twice their error (narrow
// peaks next to a limit, where the rounding of x inside the peak limits every part).
constexpr Extended UnsettledSafety = 4;
// A spike in a converged run's samples whose bend is below this share of the acceptance cannot
// move its value by the tolerance.
constexpr Extended SpikeSignificance = 1e-3;
// Samples whose mass is below this share of the absolute floor of the acceptance hold none.
constexpr Extended NegligibleMass = 1e-3;
// A run with fewer nonzero samples than this proves nothing by its zeros: the part is searched.
constexpr int ZeroSampleCount = 3;
// An interior fault may be cut at this many times in all before the fault counts as a region's.
constexpr int ForcedSplitLimit = 32;

// Where the second evaluation of a clean part cuts it: a finite part at its golden section; a half
// line at CheckMedianFactor times the distance that holds half its mass, or at CheckDistance where
// that is unknown.
constexpr double GoldenSection = 0.3819660112501051;
constexpr double CheckMedianFactor = 3;
constexpr double CheckDistance = 3;
// Where the run library's trigonometric routines stop reducing their argument.
constexpr double MeaningfulAbscissa = 9223372036854775808.0;  // 2^63
// A half line cut where its samples show no bend is cut this far from its end; a finite part at
// its middle.
constexpr double HalfLineCut = 1;

bool IsHalfLine(const Part& p) { return p.shape != FiniteStretch; }

double ToX(const Part& p, double y) { return p.shape == HalfLineDown ? -y : y; }

// A part whose rule runs from scratch: a half line from `from`.
Part HalfLinePart(double from, bool toward_minus) {
  Part p{};
  p.shape = toward_minus ? HalfLineDown : HalfLineUp;
  p.from = from;
  p.to = toward_minus ? -Infinity : Infinity;
  p.splittable = true;
  return p;
}

// The side of a run next to one finite limit of the part, as what it left out there counts.
void CountLimitSide(const LimitSide& side, double limit, Part* p) {
  if (!side.truncated && !side.divergent) return;
  if (side.divergent) p->divergent = true;
  else p->left_out_error += std::fabs(side.left_out);
  p->limit_point = limit;
  p->limit_distance = side.closest;
}

// Whether a total error estimate meets the tolerance of the value of parts whose magnitudes add
// up to magnitude.
bool Accepted(Extended total, Extended value, Extended magnitude) {
  return total <= Acceptance(value) ||
         (total <= Acceptance(value, magnitude) && PartsRounding * magnitude <= 2 * Acceptance(value));
}

// A part's error as its rule signs it: negative when the rule did not converge.
double SignedError(const Part& p) { return p.converged ? double(p.error) : -double(p.error); }


// Replaces parts[index] by the parts it falls into at the cuts (one or two, ascending), all
// integrated; the disagreement of their sum with the part's value is counted in the estimate of
// each: a rule that converged falsely on a kink or a steep feature shows there, whether the
// part's own run converged or not, and a piece that holds the kink may keep an error of the same
// size as the whole had.
FpuFault Split(IntegrationState* s, int index, const double* cuts, int count) {
  const Part parent = s->parts[index];
  Part pieces[3];
  const int n = Pieces(parent, cuts, count, pieces);
  Extended sum = 0, explained = Irreducible(parent);
  for (int i = 0; i < n; ++i) {
    if (const FpuFault fault = IntegratePart(s, &pieces[i]); fault != NoFpuFault) return fault;
    sum += pieces[i].value;
    explained += Irreducible(pieces[i]);
  }
  // The share of the disagreement that the parts' stretches left out and their rounding do not
  // explain: cutting cannot reduce those, and they are counted on their own.
  // A piece with no double inside (between the two sides of a jump) has none of it: the values
  // at its two ends are all there is to know of it, and it cannot be cut.
  if (!parent.divergent) {
    const Extended excess = std::max(std::fabs(sum - parent.value) - explained, Extended(0));
    for (int i = 0; i < n; ++i)
      if (IsHalfLine(pieces[i]) || std::nextafter(pieces[i].from, pieces[i].to) != pieces[i].to) pieces[i].error += excess;
  }
  s->parts[index] = pieces[0];
  for (int i = 1; i < n; ++i) s->parts[s->part_count++] = pieces[i];
  return NoFpuFault;
}

// The most a split of p into three may cost.
long RunCost(const Part& p) { return 2 * FiniteRunCost + (IsHalfLine(p) ? HalfLineRunCost : FiniteRunCost); }

// The sum of term(part) over the parts, in their order.
template <class Term>
Extended Total(const IntegrationState& s, Term term) {
  Extended total = 0;
  for (int i = 0; i < s.part_count; ++i) total += term(s.parts[i]);
  return total;
}

Extended TotalValue(const IntegrationState& s) { return Total(s, [](const Part& p) { return Extended(p.value); }); }
Extended TotalMagnitude(const IntegrationState& s) {
  return Total(s, [](const Part& p) { return std::fabs(Extended(p.value)); });
}
Extended TotalError(const IntegrationState& s) { return Total(s, [](const Part& p) { return p.error; }); }
Extended TotalIrreducible(const IntegrationState& s) { return Total(s, Irreducible); }

// The second evaluation of a part that its rule integrated cleanly: on a half line, the finite
// stretch up to CheckMedianFactor times the distance that holds half its mass and the half line
// beyond; on a finite part, its two stretches at the golden section. A step, a kink or a steep end
// that fooled the rule's estimate shows as a disagreement of the two.
FpuFault Check(IntegrationState* s, int index) {
  const Part& p = s->parts[index];
  if (p.tail == TailByOscillatory || s->evaluations + RunCost(p) > EvaluationBudget) return NoFpuFault;
  const double distance = !IsHalfLine(p)                             ? GoldenSection * (p.to - p.from)
                          : std::isfinite(p.median) && p.median > 0 ? CheckMedianFactor * p.median
                                                                    : CheckDistance;
  const double c = p.shape == HalfLineDown ? p.from - distance : p.from + distance;
  if (!Inside(p, c)) return NoFpuFault;
  return Split(s, index, &c, 1);
}

// x as a double, held at the largest double in magnitude beyond the double range (where storing
// it would trap).
double ClampedDouble(Extended x) {
  constexpr Extended Largest = std::numeric_limits<double>::max();
  if (x > Largest) return std::numeric_limits<double>::max();
  if (x < -Largest) return -std::numeric_limits<double>::max();
  return static_cast<double>(x);
}

// The outcome of the parts as they stand: their sum, its estimate, what limited it, the cuts.
void Finish(const IntegrationState& s, double sign, RobustOutcome* outcome) {
  const Extended value = TotalValue(s);
  bool divergent = false, unresolved = false, too_slow = false, nothing_found = false, tail_unknown = false;
  Extended left_out_error = 0, rounding_error = 0;
  const Part* worst_limit = nullptr;
  for (int i = 0; i < s.part_count; ++i) {
    const Part& p = s.parts[i];
    divergent = divergent || p.divergent;
    unresolved = unresolved || p.tail == TailUnresolved || p.tail == TailUnknown;
    too_slow = too_slow || p.tail == TailTooSlow;
    nothing_found = nothing_found || p.search == SearchFoundNothing;
    tail_unknown = tail_unknown || p.tail == TailUnknown;
    left_out_error += p.left_out_error;
    rounding_error += p.rounding_error;
    if (p.divergent || p.left_out_error + p.rounding_error > 0) {
      if (!worst_limit || (p.divergent && !worst_limit->divergent) ||
          (p.divergent == worst_limit->divergent &&
           p.left_out_error + p.rounding_error > worst_limit->left_out_error + worst_limit->rounding_error))
        worst_limit = &p;
    }
    if (p.tail == TailUnresolved || p.tail == TailUnknown) outcome->omega = p.omega;
  }
  const Extended reducible = TotalError(s);
  const Extended total = reducible + left_out_error + rounding_error, magnitude = TotalMagnitude(s);
  // A part where nothing was found beside parts that hold the integral's mass is a part without
  // mass, as the stretch beyond a peak is; only where no other part holds any is the zero
  // unconfirmed.
  const Extended held = Total(s, [](const Part& p) {
    return p.search == SearchFoundNothing ? Extended(0) : std::fabs(Extended(p.value));
  });
  nothing_found = nothing_found && held == 0;
  const bool converged = !divergent && !unresolved && !too_slow && !nothing_found && Accepted(total, value, magnitude);
  outcome->value = ClampedDouble(sign * value);
  // Samples that were all zero bound nothing that lies between them, and a tail left out bounds
  // nothing beyond: the error is unknown.
  // Parts that still disagree when the cutting stops disagree by about their error, not by a
  // bound of it: shown as not converged, the estimate is widened by UnsettledSafety.
  outcome->error_estimate = divergent || nothing_found || tail_unknown ? -Infinity
                            : converged ? ClampedDouble(total)
                                        : -ClampedDouble(UnsettledSafety * reducible + left_out_error + rounding_error);
  if (!converged) {
    if (divergent) outcome->limitation = DivergentAtLimit;
    else if (nothing_found) outcome->limitation = EveryValueZero;
    else if (unresolved) outcome->limitation = OscillationUnresolved;
    else if (too_slow) outcome->limitation = SlowTail;
    else if (total <= Acceptance(value, magnitude)) outcome->limitation = PartsCancel;
    else if (worst_limit && worst_limit->left_out_error + worst_limit->rounding_error >= reducible)
      outcome->limitation = worst_limit->left_out_error >= worst_limit->rounding_error ? SingularAtLimit : RoundingAtLimit;
    else outcome->limitation = BudgetSpent;
    if (worst_limit && outcome->limitation != BudgetSpent && outcome->limitation != OscillationUnresolved &&
        outcome->limitation != SlowTail && outcome->limitation != PartsCancel) {
      outcome->limit_point = worst_limit->limit_point;
      outcome->limit_distance = worst_limit->limit_distance;
    }
  }
  // The cuts: the ends that two parts share.
  double ends[2 * PartLimit];
  int n = 0;
  for (int i = 0; i < s.part_count; ++i)
    for (double end : {s.parts[i].from, s.parts[i].to})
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

// Cuts the part with the largest error (a part to be cut whatever the estimates first) until the
// estimate meets the tolerance, what cutting cannot reduce fails it by more than what cutting
// could, or the budget or the parts run out; returns the fault that leaves the integral without a
// value.
FpuFault CutWorstParts(IntegrationState* s) {
  for (;;) {
    const Extended value = TotalValue(*s);
    int worst = -1;
    bool diverges = false;
    for (int i = 0; i < s->part_count; ++i) {
      const Part& p = s->parts[i];
      diverges = diverges || p.divergent;
      if (!p.splittable || p.divergent) continue;
      if (worst < 0 || p.forced > s->parts[worst].forced ||
          (p.forced == s->parts[worst].forced && p.error > s->parts[worst].error))
        worst = i;
    }
    if (worst < 0 || s->part_count + 2 > PartLimit || diverges) return NoFpuFault;
    Part& p = s->parts[worst];
    const Extended reducible = TotalError(*s), irreducible = TotalIrreducible(*s);
    const Extended acceptance = Acceptance(value, TotalMagnitude(*s));
    if (!p.forced && (reducible <= acceptance || (irreducible > acceptance && reducible <= irreducible)))
      return NoFpuFault;
    if (s->evaluations + RunCost(p) > EvaluationBudget) return NoFpuFault;
    if (p.forced && p.fault != NoFpuFault && ++s->forced_splits > ForcedSplitLimit) return p.fault;
    // A fault is cut at; a bend is bracketed by the samples around it, so that the kink or the
    // jump lies inside a part of its own rather than next to the end of a large one, where the
    // rule and the comparison of the halves would both miss it.
    double cuts[2] = {p.cut, 0};
    int cut_count = 1;
    if (!p.forced && Inside(p, p.bracket[0]) && Inside(p, p.bracket[1]) && p.bracket[0] < p.bracket[1]) {
      cuts[0] = p.bracket[0];
      cuts[1] = p.bracket[1];
      cut_count = 2;
      // A jump between them is cut at exactly, where no double lies between the two sides.
      // A sharp peak between them (a singular point that is no double) is cut at its top, where
      // the pieces on either side approach it.
      double low, high, peak;
      if (!IsHalfLine(p) && LocateJump(s, cuts[0], cuts[1], &low, &high) && Inside(p, low) && Inside(p, high)) {
        cuts[0] = low;
        cuts[1] = high;
      } else if (!IsHalfLine(p) && LocatePeak(s, cuts[0], cuts[1], &peak) && Inside(p, peak)) {
        cuts[0] = peak;
        cut_count = 1;
      }
    } else if (!Inside(p, cuts[0])) {
      cuts[0] = !IsHalfLine(p)            ? StoredSum(p.from, (p.to - p.from) / 2)
                : p.shape == HalfLineDown ? p.from - HalfLineCut
                                          : p.from + HalfLineCut;
    }
    if (!Inside(p, cuts[0]) || s->part_count + cut_count > PartLimit) {
      p.splittable = false;
      continue;
    }
    if (const FpuFault fault = Split(s, worst, cuts, cut_count); fault != NoFpuFault) return fault;
  }
}

// Integrates as pieces approaching them the finite parts singular at an end whose irreducible
// error fails the tolerance.
FpuFault ClimbSingularEnds(IntegrationState* s) {
  for (int i = 0; i < s->part_count; ++i) {
    const Part& p = s->parts[i];
    if (IsHalfLine(p) || p.divergent || p.laddered || !(p.singular_end[0] || p.singular_end[1]) ||
        !(Irreducible(p) > Acceptance(p.value)))
      continue;
    if (const FpuFault fault = Ladder(s, i); fault != NoFpuFault) return fault;
  }
  return NoFpuFault;
}

// The integral of a proper interval, sign its orientation.
void IntegrateInterval(IntegrationState* s, double lower, double upper, double sign, RobustOutcome* outcome) {
  const bool lower_infinite = lower == -Infinity, upper_infinite = upper == Infinity;
  if (lower_infinite && upper_infinite) {
    s->parts[s->part_count++] = HalfLinePart(0, false);
    s->parts[s->part_count++] = HalfLinePart(0, true);
  } else if (upper_infinite) {
    s->parts[s->part_count++] = HalfLinePart(lower, false);
  } else if (lower_infinite) {
    s->parts[s->part_count++] = HalfLinePart(upper, true);
  } else {
    s->parts[s->part_count++] = FinitePart(lower, upper);
  }
  bool clean = true;
  s->first_runs = true;
  for (int i = 0; i < s->part_count; ++i) {
    if ((outcome->fault = IntegratePart(s, &s->parts[i])) != NoFpuFault) return;
    clean = clean && s->parts[i].clean;
  }
  s->first_runs = false;
  const int designed_parts = s->part_count;
  const Part* const parts = s->parts;
  const double designed_value = designed_parts == 2 ? StoredSum(parts[0].value, parts[1].value) : parts[0].value;
  const double designed_estimate = designed_parts == 2 ? CombinedEstimate(SignedError(parts[0]), SignedError(parts[1]))
                                                       : SignedError(parts[0]);
  // A half line that its rule integrated is evaluated a second time, split elsewhere, unless its
  // levels settled as an analytic integrand's do (a kink or a step makes them converge slowly), and
  // so is a clean finite part with a steep end.
  for (int i = 0; i < designed_parts && outcome->fault == NoFpuFault; ++i)
    if (((IsHalfLine(parts[i]) && !parts[i].settled) || (parts[i].peaked_end && parts[i].clean)) &&
        parts[i].converged && !parts[i].zero)
      outcome->fault = Check(s, i);
  if (outcome->fault != NoFpuFault) return;
  if (clean) {
    bool agree = true;
    for (int i = 0; i < s->part_count && agree; ++i) agree = parts[i].clean;
    agree = agree && Accepted(TotalError(*s), designed_value, TotalMagnitude(*s));
    if (agree) {
      outcome->value = sign * designed_value;
      outcome->error_estimate = designed_estimate;
      return;
    }
  }
  for (int i = 0; i < s->part_count && outcome->fault == NoFpuFault; ++i)
    if (parts[i].zero && parts[i].search == NotSearched && s->evaluations + SearchCost <= EvaluationBudget)
      outcome->fault = Search(s, i);
  // Singular ends are approached before the cutting, and those that the cutting made after it.
  outcome->fault = ClimbSingularEnds(s);
  if (outcome->fault == NoFpuFault) outcome->fault = CutWorstParts(s);
  if (outcome->fault == NoFpuFault) outcome->fault = ClimbSingularEnds(s);
  if (outcome->fault == NoFpuFault) Finish(*s, sign, outcome);
}

}  // namespace

Extended Acceptance(Extended value, Extended magnitude) {
  return std::max({Extended(RelativeAcceptance) * std::fabs(value), Extended(MagnitudeAcceptance) * magnitude,
                   Extended(AbsoluteAcceptance)});
}


FpuFault IntegratePart(IntegrationState* s, Part* p) {
  const bool mirrored = p->shape == HalfLineDown;
  const double a = mirrored ? -p->from : p->from;
  const double b = IsHalfLine(*p) ? Infinity : p->to;
  Run run = RunRule(s, {IsHalfLine(*p) ? HalfLineRule : FiniteRule, a, b, 0, mirrored});
  // A half line whose far terms stay large (the rule ran out of range, faulted there, or did not
  // converge) goes to the oscillatory rule when the integrand oscillates regularly.
  if (IsHalfLine(*p) && (run.aborted != NoFpuFault || (run.far_faults && !run.far_negligible) ||
                         __builtin_isless(run.estimate, 0.0)))
    ResolveTail(s, p, a, mirrored, &run);
  // A half line whose rule faulted far out, and that no other rule took, may have met values no
  // function of x has there: the run library's sine returns its argument beyond 2^63, so that
  // sin(x)^2/(1+x^2) looks like 1 from there on. Its tail is taken to end where they begin.
  if (IsHalfLine(*p) && run.aborted != NoFpuFault && p->tail == TailByItsRule) {
    run = RunRule(s, {HalfLineRule, a, Infinity, 0, mirrored, MeaningfulAbscissa});
    if (run.aborted == NoFpuFault && run.far_faults && !run.far_negligible) {
      p->tail = TailTooSlow;
      p->omega = 0;
    }
  }
  if (run.aborted != NoFpuFault) return run.aborted;
  if (run.region_fault) return run.first_fault;
  p->value = run.value;
  p->converged = !__builtin_isless(run.estimate, 0.0);
  p->error = std::fabs(Extended(run.estimate));
  if (!std::isfinite(run.value)) return FpuInvalidOperation;
  // Samples whose mass the tolerance cannot see are no more proof than zeros: a peak narrower
  // than their spacing shows only in the far tails of a few of them.
  p->zero = (run.nonzero < ZeroSampleCount || (!IsHalfLine(*p) && run.mass <= Acceptance(0) * NegligibleMass)) &&
            !run.faulted;
  p->left_out_error = 0;
  p->divergent = false;
  CountLimitSide(run.lower, ToX(*p, a), p);
  CountLimitSide(run.upper, p->to, p);
  p->rounding_error = RoundingSafety * (run.rounding_a + run.rounding_b) + InsideRoundingSigmas * run.rounding_inside;
  if (p->rounding_error > p->left_out_error && !p->divergent)
    p->limit_point = run.rounding_inside > run.rounding_a + run.rounding_b ? run.rounding_point
                     : run.rounding_a >= run.rounding_b                  ? ToX(*p, a)
                                                                         : p->to;
  if (!IsHalfLine(*p)) {
    const Extended matters = Acceptance(run.value) * RoundingTolerated;
    p->singular_end[0] = run.lower.truncated || RoundingSafety * run.rounding_a > matters;
    p->singular_end[1] = run.upper.truncated || RoundingSafety * run.rounding_b > matters;
  }
  p->fault = run.first_fault;
  p->settled = !run.faulted && p->converged && LevelsSettle(run);
  const bool unresolved = p->tail == TailUnresolved || p->tail == TailUnknown || p->tail == TailTooSlow;
  p->clean = !run.faulted && p->converged && !p->zero && !unresolved &&
             p->rounding_error <= Acceptance(run.value) * RoundingTolerated;
  // Where the rounding next to a limit matters, the rule may also have missed a steep feature
  // there while its own estimate stayed small: a part not yet compared with its halves is cut.
  p->forced = run.interior_count > 0 || (!p->verified && p->rounding_error > Acceptance(run.value) * RoundingTolerated);
  // A run whose samples were not all kept is trusted no further than its value: the part is cut.
  if (run.incomplete) {
    p->clean = p->converged = false;
    p->error = std::max(p->error, std::fabs(Extended(run.value)));
  }
  // The rule's levels agree on a wrong value next to a kink or a narrow peak, where they crowd
  // their abscissas: a finite part whose samples show one, or whose levels did not converge as an
  // analytic integrand's do, is cut where it bends.
  Extended doubt = 0;
  if (!IsHalfLine(*p) && p->converged) {
    doubt = FindSpike(&run);
    if (doubt <= Acceptance(run.value) * SpikeSignificance) {
      doubt = p->clean ? Disagreement(s, run, a, b) : 0;
      if (doubt > 0) FindBend(FiniteRule, a, b, &run);
    }
  }
  if (doubt > 0) {
    p->clean = false;
    p->error = std::max(p->error, doubt);
  } else if (!IsHalfLine(*p) && (!s->first_runs || !p->clean || p->error > Acceptance(run.value))) {
    // A finite part of the first runs that its rule settled is taken as it is, and needs no bend.
    FindBend(FiniteRule, a, b, &run);
  }
  p->cut = run.interior_count > 0 ? ToX(*p, run.interior[0]) : ToX(*p, run.bend);
  p->bracket[0] = ToX(*p, run.bend_before);
  p->bracket[1] = ToX(*p, run.bend_after);
  if (__builtin_isgreater(p->bracket[0], p->bracket[1])) std::swap(p->bracket[0], p->bracket[1]);
  p->median = run.median;
  p->peaked_end = run.peaked_end;
  if (unresolved) p->splittable = false;
  return NoFpuFault;
}

Part FinitePart(double from, double to) {
  Part p{};
  p.shape = FiniteStretch;
  p.from = from;
  p.to = to;
  p.splittable = true;
  return p;
}

double LeftEnd(const Part& p) { return p.shape == HalfLineDown ? -Infinity : p.from; }
double RightEnd(const Part& p) { return p.shape == FiniteStretch ? p.to : p.shape == HalfLineDown ? p.from : Infinity; }

Extended Irreducible(const Part& p) { return p.left_out_error + p.rounding_error; }

bool Inside(const Part& p, double c) {
  if (!std::isfinite(c)) return false;
  if (!IsHalfLine(p)) return __builtin_isgreater(c, p.from) && __builtin_isless(c, p.to);
  return p.shape == HalfLineDown ? __builtin_isless(c, p.from) : __builtin_isgreater(c, p.from);
}

// The finite stretches between the cuts and, on a half line, the half line beyond the outermost
// one; each has been compared with p, and a search of p counts for it.
int Pieces(const Part& p, const double* cuts, int count, Part* pieces) {
  double start = LeftEnd(p);
  for (int i = 0; i <= count; ++i) {
    const double end = i < count ? cuts[i] : RightEnd(p);
    pieces[i] = start == -Infinity ? HalfLinePart(end, true)
                : end == Infinity  ? HalfLinePart(start, false)
                                   : FinitePart(start, end);
    pieces[i].search = p.search == NotSearched ? NotSearched : Searched;
    pieces[i].verified = true;
    start = end;
  }
  return count + 1;
}

}  // namespace robust

void IntegrateRobustly(IntegrationState* state, Integrand f, double lower, double upper, RobustOutcome* outcome) {
  using namespace robust;
  // Every field but the cuts, of which only the first split_count are read: 8 KiB not cleared.
  outcome->value = outcome->error_estimate = 0;
  outcome->evaluations = 0;
  outcome->fault = NoFpuFault;
  outcome->limitation = NoLimitation;
  outcome->limit_point = outcome->limit_distance = outcome->omega = 0;
  outcome->limit_place = InsidePoint;
  outcome->split_count = 0;
  state->f = f;
  state->interval[0] = std::fmin(lower, upper);
  state->interval[1] = std::fmax(lower, upper);
  state->evaluations = 0;
  state->faulted = false;
  state->part_count = 0;
  state->forced_splits = 0;
  // Limits that are not a proper interval (equal, NaN, or infinite the wrong way) go to the finite
  // rule as they are.
  if (!(lower == -Infinity || upper == Infinity) && !(__builtin_isless(lower, upper) || __builtin_isgreater(lower, upper))) {
    const Run run = RunRule(state, {FiniteRule, lower, upper, 0, false});
    outcome->evaluations = state->evaluations;
    outcome->fault = run.aborted != NoFpuFault ? run.aborted : run.faulted ? run.first_fault : NoFpuFault;
    outcome->value = run.value;
    outcome->error_estimate = run.estimate;
    return;
  }
  double sign = 1;
  if (lower != -Infinity && upper != Infinity && lower > upper) {
    std::swap(lower, upper);
    sign = -1;
  }
  IntegrateInterval(state, lower, upper, sign, outcome);
  outcome->evaluations = state->evaluations;
  if (outcome->fault != NoFpuFault || outcome->limitation == NoLimitation || outcome->limitation == BudgetSpent ||
      outcome->limitation == OscillationUnresolved || outcome->limitation == SlowTail ||
      outcome->limitation == EveryValueZero ||
      outcome->limitation == PartsCancel)
    return;
  const double caller_lower = sign < 0 ? upper : lower, caller_upper = sign < 0 ? lower : upper;
  outcome->limit_place = outcome->limit_point == caller_lower   ? LowerEnd
                         : outcome->limit_point == caller_upper ? UpperEnd
                                                                : InsidePoint;
}

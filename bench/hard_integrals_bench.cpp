// The hard integrals of the quadrature's test table (tests/quadrature/robust_cases.inc), each run
// three ways on the program's own compiled integrand: the whole Evaluate command as the window
// runs it; the rule its limits call for alone (the finite rule, or the half-line rule from each
// finite end), as the command ran before it integrated by parts; and Boost.Math's tanh_sinh,
// exp_sinh or sinh_sinh at the same tolerance. For each: what a user sees (a value in the normal
// colour that is right, one that is wrong, a red value, or the error box), the evaluations, the
// time and the error against the mpmath reference. A plain program, never run as a test; the
// figures of mpmath.quad come from hard_integrals_mpmath.py. The tables go to standard error:
// standard output carries the half-line rule's trace (send it to /dev/null).
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/evaluate_command.h"
#include "bench/compiled_formula.h"
#include "platform/fpu.h"
#include "platform/trace.h"
#include "quadrature/quadrature.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

enum Due { Exists, Diverges, NoIntegral };

struct RobustCase {
  const char* kind;
  const char *lower, *upper, *integrand;
  Due due;
  double reference;
};

#include "tests/quadrature/robust_cases.inc"

// What a user sees of one result.
enum Seen { RightInNormalColour, WrongInNormalColour, Red, Box };
const char* const SeenName[] = {"right", "WRONG", "red", "box"};

struct Measured {
  Seen seen;
  double value;
  long evaluations;
  double seconds;   // per run
  double estimate;  // the command's signed estimate; 0 for the others
};

Seen Judge(const RobustCase& c, bool box, bool converged, double value) {
  if (box) return Box;
  if (!converged) return Red;
  if (c.due != Exists) return WrongInNormalColour;
  const double error = std::fabs(value - c.reference);
  return error <= std::max(1e-12 * std::fabs(c.reference), 1.5e-14) ? RightInNormalColour : WrongInNormalColour;
}

// Runs f repeatedly for at least 20 ms and returns the seconds of one run.
template <class F>
double SecondsPerRun(F&& f) {
  using Clock = std::chrono::steady_clock;
  int runs = 0;
  const Clock::time_point start = Clock::now();
  Clock::duration spent{};
  do {
    f();
    ++runs;
    spent = Clock::now() - start;
  } while (spent < std::chrono::milliseconds(20));
  return std::chrono::duration<double>(spent).count() / runs;
}

Measured Command(const RobustCase& c) {
  const CommandOutcome outcome = EvaluateCommand(c.lower, c.upper, c.integrand);
  const bool box = outcome.end != CommandResult;
  const bool converged = !box && !std::signbit(outcome.integral.error_estimate);
  Measured m{Judge(c, box, converged, outcome.integral.value), outcome.integral.value, outcome.integral.evaluations, 0,
             outcome.integral.error_estimate};
  m.seconds = SecondsPerRun([&] { EvaluateCommand(c.lower, c.upper, c.integrand); });
  return m;
}

// The limits as the command computes them.
double LimitValue(const char* text) {
  if (std::strcmp(text, "inf") == 0) return Infinity;
  if (std::strcmp(text, "-inf") == 0) return -Infinity;
  CompiledFormula limit(text);
  *FindVariable("x") = 1.0;
  limit.MakeCurrent();
  CurrentCode();
  return ResultSlot;
}

long calls;

long double Counted(double x) {
  ++calls;
  return EvaluateIntegrand(x);
}

long double CountedMirrored(double x) { return Counted(-x); }

struct RuleRun {
  double lower, upper, value, estimate;
};

// The rule the limits call for, alone, as the command ran it before.
void RunRulesAlone(void* context) {
  RuleRun& run = *static_cast<RuleRun*>(context);
  if (run.lower == -Infinity && run.upper == Infinity) {
    double right, right_estimate, left, left_estimate;
    IntegrateSemiInfinite(Counted, 0, CommandTolerance, &right, &right_estimate);
    IntegrateSemiInfinite(CountedMirrored, 0, CommandTolerance, &left, &left_estimate);
    run.value = right + left;
    run.estimate = std::signbit(right_estimate) || std::signbit(left_estimate) ? -1 : 1;
  } else if (run.upper == Infinity) {
    IntegrateSemiInfinite(Counted, run.lower, CommandTolerance, &run.value, &run.estimate);
  } else if (run.lower == -Infinity) {
    IntegrateSemiInfinite(CountedMirrored, -run.upper, CommandTolerance, &run.value, &run.estimate);
  } else {
    run.value = IntegrateFinite(Counted, run.lower, run.upper, CommandTolerance, &run.estimate);
  }
  __asm__ volatile("fwait");
}

Measured RulesAlone(const RobustCase& c) {
  RuleRun run{LimitValue(c.lower), LimitValue(c.upper), 0, 0};
  const CompiledFormula f(c.integrand);
  f.MakeCurrent();
  calls = 0;
  const bool box = RunGuarded(RunRulesAlone, &run) != NoFpuFault || !std::isfinite(run.value);
  Measured m{Judge(c, box, !std::signbit(run.estimate), run.value), run.value, calls, 0, 0};
  m.seconds = SecondsPerRun([&] { RunGuarded(RunRulesAlone, &run); });
  return m;
}

// Boost's rule for the limits, with the x87 exceptions masked as Boost needs: a fault of the
// integrand gives an infinity or a NaN, which Boost refuses by throwing, the box of its caller.
// Its result counts as converged when its own estimate meets the tolerance against its L1 norm.
Measured Boost(const RobustCase& c) {
  const double lower = LimitValue(c.lower), upper = LimitValue(c.upper);
  const CompiledFormula formula(c.integrand);
  formula.MakeCurrent();
  auto f = [](double x) -> double {
    ++calls;
    return EvaluateIntegrand(x);
  };
  double value = 0, error = 0, l1 = 0;
  auto integrate = [&] {
    return Quietly([&] {
      try {
        if (std::isinf(lower) && std::isinf(upper)) {
          static boost::math::quadrature::sinh_sinh<double> rule;
          value = rule.integrate(f, CommandTolerance, &error, &l1);
        } else if (std::isinf(lower) || std::isinf(upper)) {
          static boost::math::quadrature::exp_sinh<double> rule;
          value = rule.integrate(f, lower, upper, CommandTolerance, &error, &l1);
        } else {
          static boost::math::quadrature::tanh_sinh<double> rule;
          value = rule.integrate(f, lower, upper, CommandTolerance, &error, &l1);
        }
        return std::isfinite(value);
      } catch (const std::exception&) {
        return false;
      }
    });
  };
  calls = 0;
  const bool box = !integrate();
  const long evaluations = calls;
  const bool converged = Quietly([&] { return error <= CommandTolerance * l1; });
  Measured m{Judge(c, box, converged, value), value, evaluations, 0, 0};
  m.seconds = SecondsPerRun(integrate);
  return m;
}

double Error(const RobustCase& c, const Measured& m) {
  if (c.due != Exists || m.seen == Box) return std::numeric_limits<double>::quiet_NaN();
  return Quietly([&] { return std::fabs(m.value - c.reference); });
}

void PrintCell(const RobustCase& c, const Measured& m) {
  std::fprintf(stderr, " | %-5s %7ld %9.1f us %9.1e", SeenName[m.seen], m.evaluations, m.seconds * 1e6, Error(c, m));
}

}  // namespace

int main() {
  std::fprintf(stderr, "%-24s %-34s | %-36s | %-36s | %s\n", "kind", "integral", "command: seen, evaluations, time, error",
              "the rule alone", "Boost | the command's estimate");
  struct Tally {
    int count = 0;
    int seen[3][4] = {};
  };
  std::map<std::string, Tally> tallies;
  Tally all;
  for (const RobustCase& c : robust_cases) {
    FlushTrace();
    const Measured ours = Command(c), alone = RulesAlone(c), boost = Boost(c);
    char integral[96];
    std::snprintf(integral, sizeof integral, "%s on [%s, %s]", c.integrand, c.lower, c.upper);
    std::fprintf(stderr, "%-24s %-34s", c.kind, integral);
    PrintCell(c, ours);
    PrintCell(c, alone);
    PrintCell(c, boost);
    std::fprintf(stderr, " | estimate %9.1e\n", ours.estimate);
    for (Tally* t : {&tallies[c.kind], &all}) {
      ++t->count;
      ++t->seen[0][ours.seen];
      ++t->seen[1][alone.seen];
      ++t->seen[2][boost.seen];
    }
  }
  std::fprintf(stderr, "\n%-24s %5s | %-23s | %-23s | %-23s\n", "kind", "cases", "command right/WRONG/red/box",
              "rule alone", "Boost");
  tallies["all"] = all;
  for (const auto& [kind, t] : tallies) {
    std::fprintf(stderr, "%-24s %5d", kind.c_str(), t.count);
    for (const auto& seen : t.seen) std::fprintf(stderr, " | %5d %5d %5d %5d", seen[0], seen[1], seen[2], seen[3]);
    std::fprintf(stderr, "\n");
  }
  return 0;
}

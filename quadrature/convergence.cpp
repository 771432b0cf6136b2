// Whether a finite run that its rule took as converged can be believed.
//
// The rule stops once two levels agree to about the square root of the tolerance, trusting that
// each further level doubles the digits, as it does for an integrand analytic near the interval.
// Next to a kink, a jump or a narrow peak that lies where the rule crowds its abscissas (within a
// few per cent of a limit, say) the levels converge slowly instead, and agree on a value that is
// wrong by about their last difference: abs(x-1e-4) on [0, 1] stops after two levels that differ
// by 4e-9, 1.8e-9 from the integral. So a converged run stands where its last difference is within
// the tolerance, where its last three levels converge quadratically, or where a Gauss-Legendre rule,
// exact for polynomials and blind to where the double-exponential rule crowds, agrees with it.
#include <cmath>
#include <utility>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// A last difference this many acceptances wide still bounds the error of a run that converged
// only linearly (the error is then about half the difference).
constexpr Extended TrustedDifference = 4;
// Quadratic convergence: the last difference, relative to the value, is within this factor of the
// square of the one before (the rule's levels show 0.2 at most on analytic integrands; a run that
// converges linearly shows a million).
constexpr Extended QuadraticFactor = 100;

struct Node {
  Extended abscissa, weight;  // on [-1, 1]; each node stands for itself and its mirror
};

// The positive nodes of the 10- and the 20-point Gauss-Legendre rules.
constexpr Node Gauss10[] = {
    {9.73906528517171720078e-1L, 6.66713443086881375936e-2L},
    {8.65063366688984510732e-1L, 1.49451349150580593146e-1L},
    {6.79409568299024406234e-1L, 2.19086362515982043996e-1L},
    {4.33395394129247190799e-1L, 2.69266719309996355091e-1L},
    {1.48874338981631210885e-1L, 2.95524224714752870174e-1L},
};
constexpr Node Gauss20[] = {
    {9.93128599185094924786e-1L, 1.76140071391521183119e-2L},
    {9.63971927277913791268e-1L, 4.06014298003869413310e-2L},
    {9.12234428251325905868e-1L, 6.26720483341090635695e-2L},
    {8.39116971822218823395e-1L, 8.32767415767047487248e-2L},
    {7.46331906460150792614e-1L, 1.01930119817240435037e-1L},
    {6.36053680726515025453e-1L, 1.18194531961518417312e-1L},
    {5.10867001950827098004e-1L, 1.31688638449176626898e-1L},
    {3.73706088715419560673e-1L, 1.42096109318382051329e-1L},
    {2.27785851141645078080e-1L, 1.49172986472603746788e-1L},
    {7.65265211334973337546e-2L, 1.52753387130725850698e-1L},
};

// The Gauss-Legendre rule over [a, b], its calls under one guard: a fault leaves no second opinion.
bool GaussLegendre(IntegrationState* s, const Node* nodes, int count, double a, double b, Extended* sum) {
  *sum = 0;
  auto rule = [&] {
    const Extended centre = (Extended(a) + b) / 2, half = (Extended(b) - a) / 2;
    for (int i = 0; i < count; ++i) {
      const Extended offset = half * nodes[i].abscissa;
      *sum += nodes[i].weight * (s->f(static_cast<double>(centre - offset)) + s->f(static_cast<double>(centre + offset)));
    }
    *sum *= half;
  };
  const bool clean = WithoutFault(rule);
  s->evaluations += 2 * count;
  return clean;
}

}  // namespace

namespace {

// The difference of the run's last two levels, and whether its levels settle: that difference
// within what the tolerance bounds, or the last three converging quadratically.
Extended LastDifference(const Run& run, bool* settles) {
  const LevelSums& levels = run.levels;
  *settles = false;
  if (levels.count < 2) return 0;
  const Extended value = run.value;
  const Extended last = std::fabs(levels.sums[levels.count - 1] - levels.sums[levels.count - 2]);
  if (last <= TrustedDifference * Acceptance(value)) {
    *settles = true;
  } else if (levels.count >= 3) {
    const Extended before = std::fabs(levels.sums[levels.count - 2] - levels.sums[levels.count - 3]);
    *settles = last * std::fabs(value) <= QuadraticFactor * before * before;
  }
  return last;
}

}  // namespace

bool LevelsSettle(const Run& run) {
  bool settles;
  LastDifference(run, &settles);
  return settles;
}

Extended Disagreement(IntegrationState* s, const Run& run, double a, double b) {
  const LevelSums& levels = run.levels;
  if (levels.count < 2) return 0;
  bool settles;
  const Extended last = LastDifference(run, &settles);
  if (settles) return 0;
  if (levels.count >= 3) return last;
  const Extended value = run.value, trusted = TrustedDifference * Acceptance(value);
  // Two levels only: a second rule decides, the shorter one first.
  for (const auto& [nodes, count] : {std::pair{Gauss10, 5}, std::pair{Gauss20, 10}}) {
    Extended gauss;
    if (!GaussLegendre(s, nodes, count, a, b, &gauss)) return last;
    if (std::fabs(gauss - value) <= trusted) return 0;
  }
  return last;
}

}  // namespace robust

// A jump of the integrand between two samples, located to two adjacent doubles: bisection keeps
// the half whose ends differ most, and at a jump they still differ by about the whole step when
// no double lies between them (int(x*x) steps at sqrt(k+0.5), which no double is). Cut there, the
// parts on either side are smooth up to their ends, where the rule converges fast.
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// Bisections that bring any two doubles of a part to adjacent ones.
constexpr int JumpBisections = 70;
// At the end the two doubles differ by at least this share of what the samples did: a step; a
// steep but continuous feature leaves them next to equal.
constexpr Extended StepShare = 0.5;

}  // namespace

bool LocateJump(IntegrationState* s, double low, double high, double* jump_low, double* jump_high) {
  const Integrand& f = s->f;
  bool step = false;
  auto bisect = [&] {
    Extended at_low = f(low), at_high = f(high);
    s->evaluations += 2;
    const Extended sampled = std::fabs(at_high - at_low);
    for (int i = 0; i < JumpBisections; ++i) {
      const double middle = low + (high - low) / 2;
      if (middle == low || middle == high) break;
      const Extended at_middle = f(middle);
      ++s->evaluations;
      if (std::fabs(at_middle - at_low) >= std::fabs(at_high - at_middle)) {
        high = middle;
        at_high = at_middle;
      } else {
        low = middle;
        at_low = at_middle;
      }
    }
    step = sampled > 0 && std::fabs(at_high - at_low) >= StepShare * sampled;
  };
  if (!WithoutFault(bisect) || !step || std::nextafter(low, high) != high) return false;
  *jump_low = low;
  *jump_high = high;
  return true;
}

namespace {

// Ternary steps that bring any two doubles of a part to adjacent ones.
constexpr int PeakSteps = 110;
// A peak counts where |f| at its top is this many times its values at the ends of the search.
constexpr Extended PeakRatio = 16;

}  // namespace

bool LocatePeak(IntegrationState* s, double low, double high, double* peak) {
  const Integrand& f = s->f;
  bool sharp = false;
  auto search = [&] {
    const Extended ends = std::fmax(std::fabs(f(low)), std::fabs(f(high)));
    s->evaluations += 2;
    // |f| of a peak rises towards its top from both sides: of two inner points the lower one's
    // outer stretch holds no top.
    for (int i = 0; i < PeakSteps; ++i) {
      const double third = (high - low) / 3;
      const double left = low + third, right = high - third;
      if (!(left > low && right < high && left < right)) break;
      const Extended at_left = std::fabs(f(left)), at_right = std::fabs(f(right));
      s->evaluations += 2;
      if (at_left < at_right) low = left;
      else high = right;
    }
    const Extended at_low = std::fabs(f(low)), at_high = std::fabs(f(high));
    s->evaluations += 2;
    *peak = at_low >= at_high ? low : high;
    sharp = std::fmax(at_low, at_high) > PeakRatio * ends;
  };
  return WithoutFault(search) && sharp;
}

}  // namespace robust

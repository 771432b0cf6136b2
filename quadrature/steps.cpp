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

struct Bisection {
  IntegrationState* state;
  double low, high;
  Extended step;
};

}  // namespace

bool LocateJump(IntegrationState* s, double low, double high, double* jump_low, double* jump_high) {
  Bisection b{s, low, high, 0};
  const FpuFault fault = RunGuarded(
      [](void* context) {
        Bisection& b = *static_cast<Bisection*>(context);
        const Integrand& f = b.state->f;
        Extended at_low = f(b.low), at_high = f(b.high);
        b.state->evaluations += 2;
        const Extended sampled = std::fabs(at_high - at_low);
        for (int i = 0; i < JumpBisections; ++i) {
          const double middle = b.low + (b.high - b.low) / 2;
          if (middle == b.low || middle == b.high) break;
          const Extended at_middle = f(middle);
          ++b.state->evaluations;
          if (std::fabs(at_middle - at_low) >= std::fabs(at_high - at_middle)) {
            b.high = middle;
            at_high = at_middle;
          } else {
            b.low = middle;
            at_low = at_middle;
          }
        }
        b.step = std::fabs(at_high - at_low) >= StepShare * sampled && sampled > 0 ? sampled : 0;
        __asm__ volatile("fwait");
      },
      &b);
  if (fault != NoFpuFault || b.step == 0 || std::nextafter(b.low, b.high) != b.high) return false;
  *jump_low = b.low;
  *jump_high = b.high;
  return true;
}

namespace {

// Ternary steps that bring any two doubles of a part to adjacent ones.
constexpr int PeakSteps = 110;
// A peak counts where |f| at its top is this many times its values at the ends of the search.
constexpr Extended PeakRatio = 16;

struct PeakSearch {
  IntegrationState* state;
  double low, high, top;
  bool sharp;
};

}  // namespace

bool LocatePeak(IntegrationState* s, double low, double high, double* peak) {
  PeakSearch search{s, low, high, 0, false};
  const FpuFault fault = RunGuarded(
      [](void* context) {
        PeakSearch& p = *static_cast<PeakSearch*>(context);
        const Integrand& f = p.state->f;
        const Extended ends = std::fmax(std::fabs(f(p.low)), std::fabs(f(p.high)));
        p.state->evaluations += 2;
        // |f| of a peak rises towards its top from both sides: of two inner points the lower
        // one's outer stretch holds no top.
        for (int i = 0; i < PeakSteps; ++i) {
          const double third = (p.high - p.low) / 3;
          const double left = p.low + third, right = p.high - third;
          if (!(left > p.low && right < p.high && left < right)) break;
          const Extended at_left = std::fabs(f(left)), at_right = std::fabs(f(right));
          p.state->evaluations += 2;
          if (at_left < at_right) p.low = left;
          else p.high = right;
        }
        const Extended at_low = std::fabs(f(p.low)), at_high = std::fabs(f(p.high));
        p.state->evaluations += 2;
        p.top = at_low >= at_high ? p.low : p.high;
        p.sharp = std::fmax(at_low, at_high) > PeakRatio * ends;
        __asm__ volatile("fwait");
      },
      &search);
  if (fault != NoFpuFault || !search.sharp) return false;
  *peak = search.top;
  return true;
}

}  // namespace robust

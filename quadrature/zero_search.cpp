// The search of a part whose samples were all zero: something narrower than their spacing may
// lie between them, or the integrand may live far from where the rule looked.
#include <algorithm>
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// Where the search looks: an even grid on a finite part and, on both, distances from each end at
// 16 a factor of 2 within DenseOctaves of the part's own scale (its width, or 1 on a half line),
// and at 2 a factor of 2 beyond, as far as the doubles reach: a peak at 1000 in [0, 1e6] is found,
// and exp(-x) on [0, 1e300].
constexpr int EvenGrid = 1024;
constexpr int DenseOctaves = 52;
constexpr int DenseSteps = 16, SparseSteps = 2;
// A half line, which has no even grid, is probed at FineSteps a factor of 2 within FineOctaves of
// its scale: a Gaussian of width w at a distance c is not zero in a double within 27 w of its
// centre, so one of width 3e-4 of its distance is found (exp(-(((x-42.6)/0.0128)^2)) over the whole
// line).
constexpr int FineOctaves = 10, FineSteps = 256;

// Calls probe(d) for the distances d from longest down to shortest, in the steps above (the fine
// ones where fine).
template <class Probe>
void ProbeDistances(double scale, double longest, double shortest, bool fine, Probe probe) {
  const double top = std::log2(longest), bottom = std::log2(shortest), centre = std::log2(scale);
  for (double e = top; e >= bottom;) {
    probe(std::exp2(e));
    const double octaves = std::fabs(e - centre);
    e -= fine && octaves <= FineOctaves ? 1.0 / FineSteps
         : octaves <= DenseOctaves      ? 1.0 / DenseSteps
                                        : 1.0 / SparseSteps;
  }
}

// The least distance from end at which an abscissa is not end itself, and above the smallest
// normal double.
double ShortestDistance(double end) { return std::max(2 * Spacing(end), std::numeric_limits<double>::min()); }

}  // namespace

FpuFault Search(IntegrationState* s, int index) {
  Part& p = s->parts[index];
  p.search = Searched;
  StartSampling(s, false, Infinity);
  double low = Infinity, high = -Infinity;
  auto probe = [&](double x) {
    if (!Inside(p, x)) return;
    const Sample sample = Probe(s, x);
    if (sample.value == 0 || sample.fault != NoFpuFault) return;
    low = std::min(low, x);
    high = std::max(high, x);
  };
  if (p.shape == FiniteStretch) {
    const double w = p.to - p.from;
    for (int k = 1; k < EvenGrid; ++k) probe(p.from + w * k / EvenGrid);
    ProbeDistances(w, w / 2, ShortestDistance(p.from), false, [&](double d) { probe(p.from + d); });
    ProbeDistances(w, w / 2, ShortestDistance(p.to), false, [&](double d) { probe(p.to - d); });
  } else {
    const double direction = p.shape == HalfLineDown ? -1 : 1;
    ProbeDistances(1, std::numeric_limits<double>::max() / 2, ShortestDistance(p.from), true,
                   [&](double d) { probe(p.from + direction * d); });
  }
  if (low == Infinity) {
    p.search = SearchFoundNothing;
    return NoFpuFault;
  }
  // The probes just outside what was found, all zero, bound the stretch to integrate.
  const Part whole = p;
  const double lower_end = LeftEnd(whole), upper_end = RightEnd(whole);
  double below, above;
  auto bound = [&] {
    below = lower_end;
    above = upper_end;
    for (int i = 0; i < s->store.count; ++i) {
      const double x = s->store.samples[i].x;
      if (x < low) below = std::max(below, x);
      if (x > high) above = std::min(above, x);
    }
  };
  bound();
  // The even grid is coarse: outwards from what it found, at every scale, to where the integrand
  // ends, so that the stretch fits what is there (exp(-(x^2)) on [-1e300, 1e300]).
  if (whole.shape == FiniteStretch) {
    const double found_low = low, found_high = high, reach_below = low - below, reach_above = above - high;
    ProbeDistances(reach_below, reach_below, ShortestDistance(found_low), false, [&](double d) { probe(found_low - d); });
    ProbeDistances(reach_above, reach_above, ShortestDistance(found_high), false, [&](double d) { probe(found_high + d); });
    bound();
  }
  if (!std::isfinite(below)) below = low;
  if (!std::isfinite(above)) above = high;
  double cuts[2];
  int cut_count = 0;
  if (below > lower_end) cuts[cut_count++] = below;
  if (above < upper_end && above > below) cuts[cut_count++] = above;
  if (cut_count == 0 || s->part_count + cut_count > PartLimit) return NoFpuFault;
  Part pieces[3];
  const int count = Pieces(whole, cuts, cut_count, pieces);
  for (int i = 0; i < count; ++i) {
    pieces[i].search = Searched;
    const FpuFault fault = IntegratePart(s, &pieces[i]);
    if (fault != NoFpuFault) return fault;
  }
  s->parts[index] = pieces[0];
  for (int i = 1; i < count; ++i) s->parts[s->part_count++] = pieces[i];
  return NoFpuFault;
}

}  // namespace robust

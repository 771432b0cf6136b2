// The checking driver on integrals that are hard next to a limit or at a point that is not a
// double (tests/quadrature/hard_integrals.inc), and on seeded random sweeps of kinks, corners
// and peaks near a limit and of features on the whole line, with closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "tests/quadrature/compiled_integral.h"

namespace {

#include "tests/quadrature/hard_integrals.inc"

// Each row is right in the normal colour, or honest in red, and never a box where it exists.
TEST(HardIntegrals, EveryRowIsRightOrHonest) {
  for (const IntegralCase& c : hard_integral_cases) ExpectRightOrHonest(c, Integrate(c));
}

// Each row shows the colour it states: normal wherever double precision reaches the tolerance.
TEST(HardIntegrals, EveryRowShowsItsColour) {
  for (const IntegralCase& c : hard_integral_cases) ExpectColour(c, Integrate(c));
}

constexpr long double Pi = 3.14159265358979323846L;

// Both sweeps take about 1.5 s in the release build and 4 s in the debug build.
constexpr int NearLimitCount = 1200;
constexpr int WholeLineCount = 200;

// A family of integrands: its formula, with %1$.17g for c (where the feature lies) and %2$.17g
// for w (its width), and the integral from a to b in closed form.
struct Family {
  const char* name;
  const char* formula;
  long double (*integral)(long double c, long double w, long double a, long double b);
};

long double RoundedCorner(long double q, long double u) { return (u * std::sqrt(q + u * u) + q * std::asinh(u / std::sqrt(q))) / 2; }

const Family near_limit_families[] = {
    {"kink",              "abs(x-%1$.17g)",
     [](long double c, long double, long double a, long double b) { return ((c - a) * (c - a) + (b - c) * (b - c)) / 2; }},
    {"ramp",              "(x-%1$.17g+abs(x-%1$.17g))/2",
     [](long double c, long double, long double, long double b) { return (b - c) * (b - c) / 2; }},
    {"rounded corner",    "sqrt(%2$.17g^2+(x-%1$.17g)^2)",
     [](long double c, long double w, long double a, long double b) {
       return RoundedCorner(w * w, b - c) - RoundedCorner(w * w, a - c);
     }},
    {"Lorentzian",        "%2$.17g/((x-%1$.17g)^2+%2$.17g^2)",
     [](long double c, long double w, long double a, long double b) { return std::atan((b - c) / w) - std::atan((a - c) / w); }},
    {"Gaussian",          "exp(-(((x-%1$.17g)/%2$.17g)^2))",
     [](long double c, long double w, long double a, long double b) {
       return std::sqrt(Pi) * w / 2 * (std::erf((b - c) / w) - std::erf((a - c) / w));
     }},
    {"two-sided decay",   "exp(-abs(x-%1$.17g)/%2$.17g)",
     [](long double c, long double w, long double a, long double b) {
       return w * (2 - std::exp(-(c - a) / w) - std::exp(-(b - c) / w));
     }},
};

const Family whole_line_families[] = {
    {"Gaussian",          "exp(-(((x-%1$.17g)/%2$.17g)^2))",
     [](long double, long double w, long double, long double) { return std::sqrt(Pi) * w; }},
    {"Lorentzian",        "%2$.17g/((x-%1$.17g)^2+%2$.17g^2)",
     [](long double, long double, long double, long double) { return Pi; }},
};

// What a sweep's outcomes came to.
struct SweepCount {
  int integrals = 0, red = 0;

  void Add(const RobustOutcome& o) {
    ++integrals;
    red += ColourOf(o) == Red;
  }
  double RedShare() const { return integrals ? static_cast<double>(red) / integrals : 0; }
};

// One integral of a family, checked as a row of the table is; its outcome counted.
void SweepOne(const Family& family, double c, double w, double a, double b, SweepCount* count) {
  char formula[200], lower[40], upper[40];
  std::snprintf(formula, sizeof formula, family.formula, c, w);
  std::snprintf(lower, sizeof lower, "%.17g", a);
  std::snprintf(upper, sizeof upper, "%.17g", b);
  if (std::isinf(a)) std::snprintf(lower, sizeof lower, "-inf");
  if (std::isinf(b)) std::snprintf(upper, sizeof upper, "inf");
  const IntegralCase integral{family.name, lower, upper, formula, Exists,
                              static_cast<double>(family.integral(c, w, a, b))};
  const RobustOutcome o = Integrate(integral);
  ExpectRightOrHonest(integral, o);
  count->Add(o);
}

// Kinks, corners and peaks within 2 % of a limit (a fifth of them within 1e-4 of the interval's
// width) and, one in ten, inside, over intervals of any place and width from 0.1 to 10; widths
// of the corners and peaks from 1e-9 to 1e-2 of the interval's.
SweepCount SweepNearLimits() {
  std::mt19937 random(20270104);
  std::uniform_real_distribution<double> unit(0, 1);
  SweepCount count;
  for (int i = 0; i < NearLimitCount; ++i) {
    const Family& family = near_limit_families[i % std::size(near_limit_families)];
    const double a = -2 + 4 * unit(random), length = std::pow(10.0, -1 + 2 * unit(random)), b = a + length;
    const int place = i / std::size(near_limit_families) % 10;
    double offset;
    if (place == 0)
      offset = 0.02 + 0.96 * unit(random);
    else if (place <= 2)
      offset = 1e-4 * unit(random);
    else
      offset = 0.02 * unit(random);
    const double c = place % 2 ? b - offset * length : a + offset * length;
    const double width = length * std::pow(10.0, -9 + 7 * unit(random));
    SweepOne(family, c, width, a, b, &count);
  }
  return count;
}

// Gaussians and Lorentzians over the whole line, centred from 1 to 1000 away from 0 on either
// side, of widths from 0.01 to 100.
SweepCount SweepWholeLine() {
  std::mt19937 random(20270105);
  std::uniform_real_distribution<double> unit(0, 1);
  SweepCount count;
  for (int i = 0; i < WholeLineCount; ++i) {
    const Family& family = whole_line_families[i % std::size(whole_line_families)];
    const double c = (i / 2 % 2 ? 1 : -1) * std::pow(10.0, 3 * unit(random));
    const double width = std::pow(10.0, -2 + 4 * unit(random));
    SweepOne(family, c, width, -INFINITY, INFINITY, &count);
  }
  return count;
}

void Report(const char* sweep, const SweepCount& count) {
  std::printf("%s: %d of %d red (%.1f %%)\n", sweep, count.red, count.integrals, 100 * count.RedShare());
}

// No value of the sweeps is wrong in the normal colour and every red one covers its error.
TEST(HardIntegrals, SweepsOfFeaturesNearALimitAndOnTheWholeLineAreRightOrHonest) {
  Report("near a limit", SweepNearLimits());
  Report("whole line", SweepWholeLine());
}

// At most 1 % of each sweep is red: a goal the driver does not meet yet, run on request
// (--gtest_also_run_disabled_tests).
TEST(HardIntegrals, DISABLED_AtMostOnePercentOfEachSweepIsRed) {
  const SweepCount near_limits = SweepNearLimits(), whole_line = SweepWholeLine();
  Report("near a limit", near_limits);
  Report("whole line", whole_line);
  EXPECT_LE(near_limits.RedShare(), 0.01);
  EXPECT_LE(whole_line.RedShare(), 0.01);
}

}  // namespace

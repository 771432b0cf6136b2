#include "quadrature/quadrature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/conversions.h"
#include "platform/fpu.h"
#include "platform/trace.h"
#include "quadrature/set_up.h"

int RefinementLimit = 256;
double SafetyFactor = 0.1;

void (*QuadratureTrace)(const char* line, int length) = WriteTrace;

namespace {

typedef long double Extended;

constexpr double Pi = 3.141592653589793;  // the double nearest pi
constexpr Extended TwoOverPi = 2.0L / Pi;  // held in the extended format, not rounded to a double

constexpr double FiniteSpacingScale = 8.5;
constexpr double SemiInfiniteSpacingScale = 11;

// The oscillatory rule's own fixed constants.
constexpr int OscillatoryLevelLimit = 256;
constexpr int TailBlockLimit = 5;
constexpr double OscillatorySafetyFactor = 0.1;
constexpr double BlockSizeFactor = 0.4;
constexpr double TransformationFactor = 2.9;
constexpr double TransformationOffset = -0.72;

// A formula's extended value, rounded to the double it is stored as. The compiler may keep a
// double in an 80-bit register past an assignment; one store to memory (fstpl) forces the
// rounding, and the value is read back from there.
inline double Rounded(Extended value) {
  double stored;
  __asm__("fstpl %0" : "=m"(stored) : "t"(value) : "st");
  return stored;
}

// The library's exp, log and sqrt take and give doubles. The rounding of the result matters for
// log: the i386 C library leaves its result in the extended format.
inline double Ln(double x) { return Rounded(std::log(x)); }
inline double SquareRoot(double x) { return Rounded(std::sqrt(x)); }

// Beyond the double range exp must give +inf, as the runs that do not shrink rely on; under the
// program's control word the library call would trap instead. Below 709 it cannot overflow.
inline double Exp(double x) {
  if (__builtin_isless(x, 709.0)) return Rounded(std::exp(x));
  return Rounded(Quietly([x] { return std::exp(x); }));
}

// The quiet NaN of an invalid operation; under the program's control word the operation traps.
double InvalidOperation() {
  volatile Extended zero = 0;
  return Rounded(zero / zero);
}

bool PositiveAndFinite(double x) {
  return __builtin_isgreater(x, 0.0) && __builtin_isless(x, std::numeric_limits<double>::infinity());
}

// The discrepancy of a finished level: how far S and R moved from twice their values at its
// start, R's share weighted by r_weight.
double LevelDiscrepancy(double S, double S_start, double R, double R_start, Extended r_weight,
                        double h) {
  return Rounded((std::fabs(Rounded(S - 2.0L * S_start)) +
                  r_weight * std::fabs(Rounded(R - 2.0L * R_start))) *
                 h);
}

// The terms of a step with growing term P and decaying term M under the rule of Steps.
template <class Steps>
StepTerms TermsOf(double P, double M) {
  const double growth = Exp(Rounded(Extended(P) - M));
  return {P, M, growth, Steps::Fraction(growth)};
}

// Terms kept across calls: the runs in the order they are walked, good while the generation of
// their table is still the one this call started under. A call nested in an integrand may start
// the table afresh for another eps; the call around it then computes its remaining terms itself.
struct KeptTerms {
  CachedRun* runs;  // null: none
  const unsigned* generation;
  unsigned started_under;

  bool Valid() const { return runs && *generation == started_under; }
};

// The terms of one run, step by step: P = TermScale·E and M = TermScale/E at its first step,
// advanced by the products with q and r and never recomputed from t. The terms that an earlier
// call kept are read back, and those computed now are kept for the next call.
template <class Steps>
class RunTerms {
 public:
  RunTerms(const StepSetUp& c, double t, const KeptTerms& kept, int run)
      : c_(c), kept_(kept), cached_(kept.Valid() && run < CachedRunLimit ? &kept.runs[run] : nullptr) {
    if (cached_ && cached_->started) {
      E_ = cached_->E;
      return;
    }
    E_ = Exp(t);
    if (cached_) {
      cached_->E = E_;
      cached_->started = true;
    }
  }

  double E() const { return E_; }

  StepTerms Next() {
    if (cached_ && !kept_.Valid()) cached_ = nullptr;
    if (cached_ && step_ < cached_->known) {
      current_ = cached_->steps[step_];
    } else {
      if (step_ == 0)
        current_ = TermsOf<Steps>(Rounded(Steps::TermScale * Extended(E_)), Rounded(Steps::TermScale / Extended(E_)));
      else
        current_ = TermsOf<Steps>(Rounded(Extended(current_.P) * c_.q), Rounded(Extended(current_.M) * c_.r));
      if (cached_ && step_ < CachedStepLimit) cached_->steps[cached_->known++] = current_;
    }
    ++step_;
    return current_;
  }

 private:
  const StepSetUp& c_;
  const KeptTerms& kept_;
  CachedRun* cached_;
  double E_;
  int step_ = 0;
  StepTerms current_;
};

// One step of a run: its two weighted integrand values and the quantity that must fall to delta
// before the run may end.
struct Step {
  double first, second;
  double fraction;
};

// The finite rule: x = (a + b)/2 + ((b - a)/2)·tanh((pi/2)·sinh t), two abscissas a + d and
// b - d per step.
struct FiniteSteps {
  static constexpr double TermScale = Pi / 2;
  Integrand f;
  double a, b, w;

  // u = 1/(exp(P - M) + 1): the abscissa fraction, between 0 and 1/2.
  static double Fraction(double growth) { return Rounded(1.0L / (growth + 1.0L)); }

  void StartRun(double) const {}

  Step Take(const StepTerms& terms) const {
    const double u = terms.fraction;
    const double d = Rounded(Extended(w) * u);
    const double v = Rounded((1.0L - u) * d);
    // A double argument is stored to the stack as a double: the call itself rounds the abscissa.
    const double Fa = Rounded(f(static_cast<double>(Extended(a) + d)) * v);
    const double Fb = Rounded(f(static_cast<double>(Extended(b) - d)) * v);
    return {Fa, Fb, u};
  }
};

void AppendToLine(char* line, int* length, const char* text) {
  const int size = static_cast<int>(std::strlen(text));
  std::memcpy(line + *length, text, size);
  *length += size;
}

// A value as printf's "%lf" writes it.
void AppendToLine(char* line, int* length, double value) { *length += FormatFixed(value, 6, line + *length); }

// One trace line of the semi-infinite rule, of texts and at most two values, handed to
// QuadratureTrace.
template <class... Parts>
void Trace(const Parts&... parts) {
  if (!QuadratureTrace) return;  // nothing to format for
  char line[2 * FixedTextSize + 16];
  int length = 0;
  (AppendToLine(line, &length, parts), ...);
  QuadratureTrace(line, length);
}

// The semi-infinite rule: x = a + exp((pi/2)·sinh t), a far abscissa a + xp and a near one a + xm
// per step, each step traced.
struct SemiInfiniteSteps {
  static constexpr double TermScale = Pi / 4;
  Integrand f;
  double a;

  // xm = 1/xp = exp(M - P): the near abscissa's distance from a.
  static double Fraction(double growth) { return Rounded(1.0L / growth); }

  void StartRun(double E) const { Trace("em = ", E, "\n\n"); }

  Step Take(const StepTerms& terms) const {
    const double xp = terms.growth;
    const double xm = terms.fraction;
    const double Fp = Rounded(f(Rounded(Extended(a) + xp)) * xp);
    const double Fm = Rounded(f(Rounded(Extended(a) + xm)) * xm);
    Trace("xp = ", xp, ",  xm = ", xm, "\n");
    return {Fp, Fm, xm};
  }
};

// The levels of the finite and the semi-infinite rule, after the centre point: each level adds
// the midpoints of the previous grid, each run walks outwards from its offset until its
// contributions fall below the threshold. The terms of the runs are read from kept and added
// to it. *S holds the main sum and *T the threshold on
// entry and throughout; on return *S holds the integral and *T the error estimate.
template <class Steps>
void RefineLevels(const Steps& steps, const StepSetUp& c, const KeptTerms& kept, double R, double* S,
                  double* T, LevelSums* levels = nullptr) {
  const int level_limit = RefinementLimit;
  double h = Rounded(2.0L * c.h0);
  int m = 1;
  double Theta = 0, Delta;
  int run = 0;
  do {
    const double S_start = *S, R_start = R;
    double t = Rounded(h * 0.5L);
    do {
      RunTerms<Steps> terms(c, t, kept, run++);
      steps.StartRun(terms.E());
      double sigma;
      Step step;
      do {
        const StepTerms at = terms.Next();
        step = steps.Take(at);
        const Extended pair = Extended(step.first) + step.second;
        R = Rounded(pair + R);
        *S = Rounded(pair * (Extended(at.P) + at.M) + *S);
        sigma = Rounded((Extended(std::fabs(step.first)) + std::fabs(step.second)) *
                        (Extended(at.P) + at.M));
        if (m == 1) *T = Rounded(Extended(sigma) * c.tau + *T);
      } while (__builtin_isgreater(sigma, *T) || __builtin_isgreater(step.fraction, c.delta));
      t = Rounded(Extended(t) + h);
    } while (__builtin_isless(t, c.h0));
    if (m == 1) {
      Theta = Rounded(Extended(*T) / c.tau * c.delta * c.h0);
      Delta = Rounded(2.0L * Theta + 1.0L);
    } else {
      Delta = LevelDiscrepancy(*S, S_start, R, R_start, 4, h);
    }
    h = Rounded(h * 0.5L);
    m = m + m;
    if (levels && levels->count < LevelSums::Capacity) levels->sums[levels->count++] = Extended(*S) * h;
  } while (__builtin_isgreater(Delta, Theta) && m < level_limit);
  *S = Rounded(Extended(*S) * h);
  if (__builtin_isgreater(Delta, Theta))
    *T = Rounded(-Extended(Delta) * m);
  else
    *T = Rounded(Extended(Theta) * c.delta * m / (2.0L * c.safety));
}

// The tail of one oscillatory run beyond its main steps, and the sums it adds to.
struct OscillatoryRun {
  const FourierSetUp& c;
  Integrand f;
  double a;
  double* S;
  double* T;
  double R;
};

// The near tail: the near abscissas alone, while their weighted values exceed T. Fm is the last
// weighted near value of the main steps; P, M and k go on from where they stopped.
void NearTail(OscillatoryRun& run, double Fm, double P, double M, double k) {
  const FourierSetUp& c = run.c;
  while (__builtin_isgreater(std::fabs(Fm), *run.T)) {
    const double y = Exp(Rounded(Extended(c.alpha) - P - M));
    const double d = Rounded(Extended(y) / k * 0.5L);
    const double v = Rounded((2.0L * c.beta * (Extended(P) - M) + 1.0L / k) * d);
    Fm = Rounded(run.f(Rounded(Extended(run.a) + d)));
    run.R = Rounded(Extended(Fm) * y + run.R);
    Fm = Rounded(Extended(v) * Fm);
    *run.S = Rounded(Extended(Fm) + *run.S);
    P = Rounded(Extended(c.q) * P);
    M = Rounded(Extended(c.r) * M);
    k = Rounded(1.0L + k);
  }
}

// The far point at a + s·K and, while the samples beyond it stay large, up to TailBlockLimit
// blocks of n samples each, spaced s apart and combined with binomial weights. Fp is the last
// weighted far value of the main steps.
void FarTail(OscillatoryRun& run, double Fp, double K) {
  const FourierSetUp& c = run.c;
  const int n = c.n;
  double G = Rounded(run.f(Rounded(Extended(c.s) * K + run.a)));
  const double H = Rounded(Extended(c.s) * G);
  *run.S = Rounded(Extended(H) + *run.S);
  if (!(__builtin_isgreater(std::fabs(Fp), *run.T) || __builtin_isgreater(std::fabs(H), *run.T)))
    return;
  int l = 0;
  double U, Z, A, B;
  for (;;) {
    l = l + 1;
    K = Rounded(Extended(n) + K);
    U = G;
    G = Rounded(run.f(Rounded(Extended(c.s) * K + run.a)));
    A = G;
    B = G;
    U = Rounded(Extended(G) + U);
    double kappa = 1, W = 1;
    for (int j = 1; j <= n - 1; ++j) {
      kappa = Rounded(Extended(n + 1 - j) * kappa / j);
      W = Rounded(Extended(kappa) + W);
      const double F = Rounded(run.f(Rounded((Extended(K) - j) * c.s + run.a)));
      A = Rounded(Extended(F) + A);
      B = Rounded(Extended(F) * W + B);
      U = Rounded(Extended(F) * kappa + U);
    }
    Z = Rounded(Extended(n) * c.s / (Extended(n) * W + kappa));
    U = Rounded(Extended(std::fabs(U)) * Z);
    if (!(__builtin_isgreater(U, *run.T) && l < TailBlockLimit)) break;
    *run.S = Rounded(Extended(c.s) * A + *run.S);
  }
  *run.S = Rounded(Extended(Z) * B + *run.S);
  if (__builtin_isgreater(U, *run.T)) *run.T = U;
}

}  // namespace

StepSetUp DoubleExponentialSetUp(double eps, double spacing_scale) {
  StepSetUp c;
  c.safety = SafetyFactor;
  const double scaled_eps = Rounded(Extended(c.safety) * eps);
  c.lambda = Rounded(1.0L - Ln(scaled_eps));
  if (!PositiveAndFinite(c.lambda)) {
    const double nan = InvalidOperation();
    return {nan, nan, nan, nan, nan, nan, nan};
  }
  c.delta = SquareRoot(scaled_eps);
  c.h0 = Rounded(spacing_scale / Extended(c.lambda));
  c.q = Exp(c.h0);
  c.r = Rounded(1.0L / c.q);
  c.tau = Exp(Rounded(-Extended(c.r) * c.lambda));
  return c;
}

FourierSetUp OscillatorySetUp(double eps, double omega) {
  FourierSetUp c;
  const double scaled_eps = Rounded(Extended(OscillatorySafetyFactor) * eps);
  c.lambda = Rounded(1.0L - Ln(scaled_eps));
  if (PositiveAndFinite(c.lambda)) {
    c.delta = SquareRoot(scaled_eps);
    c.n = static_cast<int>(Extended(BlockSizeFactor) * c.lambda);
    c.phi = Rounded(Extended(std::fabs(omega)) * TwoOverPi);
    c.s = Rounded(Pi / Extended(std::fabs(omega)));
    if (PositiveAndFinite(c.s)) {
      c.beta = Rounded(TransformationFactor / Extended(c.lambda));
      c.alpha = Rounded(TransformationOffset - Extended(Ln(Rounded(Extended(c.beta) * c.beta * c.phi))));
      c.q = Exp(Rounded(2.0L * c.beta));
      c.r = Rounded(1.0L / c.q);
      return c;
    }
  }
  const double nan = InvalidOperation();
  return {nan, nan, 0, nan, nan, nan, nan, nan, nan};
}

namespace {

// A rule's set-up and terms for the eps, SafetyFactor and control word of the call that computed
// them. The terms of every step depend on these and on the rule alone, not on the interval or
// the integrand; the program asks for one eps, so one table per rule serves all its commands.
struct TermTable {
  bool valid;
  unsigned generation;  // counts the times the table was started afresh
  double eps, safety;
  unsigned short control_word;
  StepSetUp set_up;
  CachedRun runs[CachedRunLimit];
};

TermTable finite_terms, semi_infinite_terms;

// The rule's table for this call: kept when eps, SafetyFactor and the control word are those it
// was computed under, started afresh from a new set-up otherwise. A set-up that fails is not
// kept.
TermTable& TermsFor(TermTable& table, double eps, double spacing_scale) {
  const unsigned short control_word = FpuControlWord();
  if (table.valid && table.eps == eps && table.safety == SafetyFactor && table.control_word == control_word)
    return table;
  table.valid = false;
  ++table.generation;
  table.set_up = DoubleExponentialSetUp(eps, spacing_scale);
  if (std::isnan(table.set_up.lambda)) return table;
  for (CachedRun& run : table.runs) {
    run.started = false;
    run.known = 0;
  }
  table.eps = eps;
  table.safety = table.set_up.safety;
  table.control_word = control_word;
  table.valid = true;
  return table;
}

}  // namespace

double IntegrateFinite(Integrand f, double a, double b, double eps, double* err, LevelSums* levels) {
  if (levels) levels->count = 0;
  TermTable& table = TermsFor(finite_terms, eps, FiniteSpacingScale);
  // A call nested in f may start the table afresh: this call's set-up and terms are its own.
  const StepSetUp c = table.set_up;
  const KeptTerms kept{table.runs, &table.generation, table.generation};
  if (std::isnan(c.lambda)) return *err = c.lambda;
  const double w = Rounded(Extended(b) - a);
  const double R = Rounded(f(Rounded((Extended(a) + b) * 0.5L)) * (Extended(w) * 0.25L));
  double S = Rounded(Extended(R) * Pi);
  *err = Rounded(Extended(std::fabs(S)) * c.tau);
  RefineLevels(FiniteSteps{f, a, b, w}, c, kept, R, &S, err, levels);
  return S;
}

void IntegrateSemiInfinite(Integrand f, double a, double eps, double* i, double* err, LevelSums* levels) {
  if (levels) levels->count = 0;
  TermTable& table = TermsFor(semi_infinite_terms, eps, SemiInfiniteSpacingScale);
  // A call nested in f may start the table afresh: this call's set-up and terms are its own.
  const StepSetUp c = table.set_up;
  const KeptTerms kept{table.runs, &table.generation, table.generation};
  if (std::isnan(c.lambda)) {
    *i = *err = c.lambda;
    return;
  }
  const double R = Rounded(f(Rounded(Extended(a) + 1.0L)));
  *i = Rounded(Extended(R) * (Pi / 2));
  *err = Rounded(Extended(std::fabs(*i)) * c.tau);
  Trace("ehp = ", c.q, "\n");
  RefineLevels(SemiInfiniteSteps{f, a}, c, kept, R, i, err, levels);
}

void IntegrateOscillatory(Integrand f, double a, double omega, double eps, double* i, double* err) {
  const FourierSetUp c = OscillatorySetUp(eps, omega);
  if (std::isnan(c.lambda)) {
    *i = *err = c.lambda;
    return;
  }
  OscillatoryRun run{c, f, a, i, err, 0};
  double y = Exp(Rounded(Extended(c.alpha) - Pi / 2));
  *i = Rounded(f(Rounded(a + Extended(SquareRoot(Rounded(Extended(c.s) * 0.5L * y))))));
  run.R = Rounded(Extended(*i) * y);
  *i = Rounded(Extended(c.s) * 0.5L * *i);
  *err = std::fabs(*i);
  double h = 2;
  int m = 1;
  double Theta = 0, Delta;
  do {
    const double S_start = *i, R_start = run.R;
    double t = Rounded(h * 0.5L);
    do {
      const double E = Exp(Rounded(2.0L * c.beta * t));
      double P = Rounded(Pi / 4 * Extended(E));
      double M = Rounded(Pi / 4 / Extended(E));
      double k = t;
      double Fm, Fp;
      do {
        y = Exp(Rounded(Extended(c.alpha) - P - M));
        const double g = SquareRoot(Rounded(Extended(c.phi) * y + Extended(k) * k));
        const double d = Rounded(y / (Extended(k) + g));
        const double v = Rounded((Extended(c.beta) * y * (Extended(P) - M) + d) / g);
        Fm = Rounded(f(Rounded(Extended(a) + d)));
        Fp = Rounded(f(Rounded(Extended(a) + d + Extended(c.s) * k)));
        run.R = Rounded((Extended(Fp) + Fm) * y + run.R);
        Fm = Rounded(Extended(v) * Fm);
        Fp = Rounded((Extended(c.s) - v) * Fp);
        *i = Rounded(Extended(Fp) + Fm + *i);
        if (m == 1) *err = Rounded(Extended(std::fabs(Fm)) + std::fabs(Fp) + *err);
        P = Rounded(Extended(c.q) * P);
        M = Rounded(Extended(c.r) * M);
        k = Rounded(1.0L + k);
      } while (__builtin_isless(P, c.lambda));
      if (m == 1) {
        Theta = Rounded(Extended(*err) * c.delta);
        *err = Rounded(Extended(eps) * *err);
      }
      const double K = k;
      NearTail(run, Fm, P, M, k);
      FarTail(run, Fp, K);
      t = Rounded(Extended(h) + t);
    } while (__builtin_isless(t, 1.0));
    if (m == 1)
      Delta = Rounded(2.0L * Theta + 1.0L);
    else
      Delta = LevelDiscrepancy(*i, S_start, run.R, R_start, c.beta, h);
    h = Rounded(0.5L * h);
    m = m + m;
  } while (__builtin_isgreater(Delta, Theta) && m < OscillatoryLevelLimit);
  *i = Rounded(Extended(h) * *i);
  if (__builtin_isgreater(Delta, Theta))
    *err = Rounded(-Extended(Delta));
  else
    *err = Rounded(Extended(m) * 0.5L * *err);
}

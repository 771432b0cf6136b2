// Hard integrals by kind (singular points at and beyond the limits and inside, jumps and peaks,
// far features, oscillating and overflowing tails, divergent integrals): the whole Evaluate
// command as the user meets it, EvaluateCommand on the three texts, against Boost.Math's
// tanh_sinh, exp_sinh or sinh_sinh (by the limits) and GSL's qags, qagiu, qagil or qagi (by the
// limits) on the same integrand written as a one-argument C++ lambda, and beside them
// mpmath.quad's time and error from bench/hard_integrals_mpmath.py (read from the file named by
// HARD_INTEGRALS_MPMATH, when set). Each contender's value is compared with mpmath's reference at
// 40 digits (bench/hard_integrals.inc). Every integral is timed whatever its outcome, a box or a
// throw included: that is what the user waits for.
//
// With HARD_INTEGRALS_TABLE=tests the table is the tests' (tests/quadrature/hard_integrals.inc),
// whose rows have no C++ lambda: the peers then integrate the formula compiled by the program's
// compiler, called as the window calls it, with every x87 exception masked.
//
// Boost's tolerance is relative to the integral of |f|, its own stopping test (err <= tol·L1):
// it converged when that test passed. GSL is asked for no absolute error and a relative one of
// 1e-12 (GslRelativeTolerance says why), with a workspace of 1000 intervals: it converged when it
// returns GSL_SUCCESS. The command converged
// when its result is shown in the normal colour (an estimate that is not negative). A value is
// wrong when it misses the reference by more than max(1e-12 relative, 1.5e-14): in the normal
// colour, or from a peer's run that converged, that is a confident wrong value.
#include <benchmark/benchmark.h>

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/evaluate_command.h"
#include "bench/bench_table.h"
#include "bench/compiled_formula.h"
#include "compiler/compiler.h"
#include "platform/fpu.h"
#include "platform/trace.h"
#include "tests/quadrature/integral_case.h"

namespace tests_table {
#include "tests/quadrature/hard_integrals.inc"
}

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NoIntegral = std::numeric_limits<double>::quiet_NaN();  // divergent, or no integral at all
constexpr long EvaluationBudget = 100000;  // what one command may spend
constexpr double SlowestRatio = 3;  // the command against Boost, where Boost converges

// The program's sgn.
double Sign(double x) { return __builtin_isgreater(x, 0.0) ? 1.0 : __builtin_isless(x, 0.0) ? -1.0 : 0.0; }

struct HardIntegral {
  const char* kind;
  const char* lower;  // as typed into the window
  const char* upper;
  const char* integrand;
  double a, b;  // the limits' doubles, as the command computes them
  double (*native)(double);  // nullptr: the peers integrate the compiled formula
  double reference;
};

using std::cos, std::cosh, std::exp, std::fabs, std::log, std::pow, std::sin, std::sqrt, std::tan;
#include "bench/hard_integrals.inc"

// The table this run measures: the benchmark's own, or the tests' (HARD_INTEGRALS_TABLE=tests).
std::vector<HardIntegral> integrals;

// A limit's double as the command computes it: an infinity spelled out, or the formula's value.
double LimitValue(const char* text) {
  if (std::string(text) == "inf") return Infinity;
  if (std::string(text) == "-inf") return -Infinity;
  return CompiledFormula(text)(1.0);
}

void ChooseTable() {
  const char* chosen = std::getenv("HARD_INTEGRALS_TABLE");
  if (!chosen || std::string(chosen) != "tests") {
    integrals.assign(std::begin(hard_integrals), std::end(hard_integrals));
    return;
  }
  for (const IntegralCase& c : tests_table::hard_integral_cases)
    integrals.push_back({c.kind, c.lower, c.upper, c.integrand, LimitValue(c.lower), LimitValue(c.upper), nullptr,
                     c.reference});
}

// The integrand the peers call: the row's C++ lambda, or else its formula compiled (the code page
// is the process's one, so it is taken only while a peer integrates).
class PeerIntegrand {
 public:
  explicit PeerIntegrand(const HardIntegral& integral) : native_(integral.native) {
    if (!native_) compiled_.emplace(integral.integrand);
  }
  double operator()(double x) const { return native_ ? native_(x) : (*compiled_)(x); }

 private:
  double (*native_)(double);
  std::optional<CompiledFormula> compiled_;
};

bool Exists(const HardIntegral& integral) { return !std::isnan(integral.reference); }

// Whether value misses the reference beyond what a result in the normal colour may.
bool Wrong(double value, const HardIntegral& integral) {
  if (!Exists(integral)) return true;
  const double allowed = std::fmax(1e-12 * std::fabs(integral.reference), 1.5e-14);
  return !__builtin_islessequal(std::fabs(value - integral.reference), allowed);
}

// "1.2e-05", or "—" where no value or no reference is there to compare.
std::string ErrorText(double value, const HardIntegral& integral, bool has_value) {
  if (!has_value || !Exists(integral) || !std::isfinite(value)) return "—";
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", std::fabs(value - integral.reference));
  return text;
}

// ---- the command

void RunCommand(benchmark::State& state, const HardIntegral* integral) {
  for (auto _ : state)
    benchmark::DoNotOptimize(EvaluateCommand(integral->lower, integral->upper, integral->integrand).integral.value);
}

enum Shown { NormalColour, Red, Box };

struct CommandFigures {
  Shown shown;
  std::string box;  // the box's text
  double value;
  double estimate;  // its magnitude, as the tooltip shows it
  long evaluations;
};

CommandFigures MeasureCommand(const HardIntegral& integral) {
  const CommandOutcome outcome = EvaluateCommand(integral.lower, integral.upper, integral.integrand);
  // A box from the quadrature's fault: the evaluations up to the fault (every field compiles).
  if (outcome.end != CommandResult) return {Box, outcome.text, 0, 0, IntegrandEvaluations};
  const bool converged = !__builtin_isless(outcome.integral.error_estimate, 0.0);
  return {converged ? NormalColour : Red, "", outcome.integral.value, std::fabs(outcome.integral.error_estimate),
          outcome.integral.evaluations};
}

// ---- Boost

long boost_calls;

// Boost's integrators keep their abscissa tables: built once, as a user of them would.
template <class Integrator>
Integrator& BoostIntegrator() {
  static auto* integrator = Quietly([] { return new Integrator(); });
  return *integrator;
}

struct BoostRun {
  double value = 0, error = 0, l1 = 0;
  const char* thrown = nullptr;  // what Boost threw, or nullptr
};

// The rule the limits call for, with every x87 exception masked: Boost relies on IEEE's quiet
// results.
BoostRun IntegrateWithBoost(const HardIntegral& integral, const PeerIntegrand& peer) {
  namespace quadrature = boost::math::quadrature;
  static std::string thrown;
  BoostRun run;
  Quietly([&] {
    auto f = [&peer](double x) {
      ++boost_calls;
      return peer(x);
    };
    try {
      if (std::isinf(integral.a) && std::isinf(integral.b))
        run.value = BoostIntegrator<quadrature::sinh_sinh<double>>().integrate(f, CommandTolerance, &run.error, &run.l1);
      else if (std::isinf(integral.a) || std::isinf(integral.b))
        run.value = BoostIntegrator<quadrature::exp_sinh<double>>().integrate(f, integral.a, integral.b,
                                                                              CommandTolerance, &run.error, &run.l1);
      else
        run.value = BoostIntegrator<quadrature::tanh_sinh<double>>().integrate(f, integral.a, integral.b,
                                                                               CommandTolerance, &run.error, &run.l1);
    } catch (const std::exception& error) {
      thrown = error.what();
      run.thrown = thrown.c_str();
    }
  });
  return run;
}

void RunBoost(benchmark::State& state, const HardIntegral* integral) {
  const PeerIntegrand peer(*integral);
  for (auto _ : state) benchmark::DoNotOptimize(IntegrateWithBoost(*integral, peer).value);
}

enum BoostEnd { BoostConverged, BoostNotConverged, BoostThrew };

struct BoostFigures {
  BoostEnd end;
  double value;
  long evaluations;
};

BoostFigures MeasureBoost(const HardIntegral& integral) {
  boost_calls = 0;
  const BoostRun run = IntegrateWithBoost(integral, PeerIntegrand(integral));
  if (run.thrown) return {BoostThrew, 0, boost_calls};
  const bool converged = Quietly([&] { return std::isfinite(run.value) && run.error <= CommandTolerance * run.l1; });
  return {converged ? BoostConverged : BoostNotConverged, run.value, boost_calls};
}

// ---- GSL

constexpr size_t GslIntervals = 1000;
// The tolerance by which every value here is judged right. GSL refuses 1e-14 without an absolute
// tolerance, and at the least it accepts, 50 times the double's epsilon, it reports a roundoff
// error on most smooth integrals whose values are exact: its status would say nothing of them.
constexpr double GslRelativeTolerance = 1e-12;

long gsl_calls;

double GslIntegrand(double x, void* peer) {
  ++gsl_calls;
  return (*static_cast<const PeerIntegrand*>(peer))(x);
}

gsl_integration_workspace* GslWorkspace() {
  static gsl_integration_workspace* workspace = gsl_integration_workspace_alloc(GslIntervals);
  return workspace;
}

struct GslRun {
  int status;
  double value, error;
};

// QUADPACK's rule for the limits, with every x87 exception masked: GSL relies on IEEE's quiet
// results. The integral from b to a is the negated one from a to b.
GslRun IntegrateWithGsl(const HardIntegral& integral, const PeerIntegrand& peer) {
  GslRun run{};
  Quietly([&] {
    gsl_function function{GslIntegrand, const_cast<PeerIntegrand*>(&peer)};
    const double a = std::fmin(integral.a, integral.b), b = std::fmax(integral.a, integral.b);
    gsl_integration_workspace* w = GslWorkspace();
    if (std::isinf(a) && std::isinf(b))
      run.status = gsl_integration_qagi(&function, 0, GslRelativeTolerance, GslIntervals, w, &run.value, &run.error);
    else if (std::isinf(b))
      run.status = gsl_integration_qagiu(&function, a, 0, GslRelativeTolerance, GslIntervals, w, &run.value, &run.error);
    else if (std::isinf(a))
      run.status = gsl_integration_qagil(&function, b, 0, GslRelativeTolerance, GslIntervals, w, &run.value, &run.error);
    else
      run.status = gsl_integration_qags(&function, a, b, 0, GslRelativeTolerance, GslIntervals, w, &run.value,
                                        &run.error);
    if (integral.a > integral.b) run.value = -run.value;
  });
  return run;
}

void RunGsl(benchmark::State& state, const HardIntegral* integral) {
  const PeerIntegrand peer(*integral);
  for (auto _ : state) benchmark::DoNotOptimize(IntegrateWithGsl(*integral, peer).value);
}

enum GslEnd { GslConverged, GslNotConverged, GslFailed };

struct GslFigures {
  GslEnd end;
  double value;
  long evaluations;
  int status;
};

// Converged: GSL_SUCCESS; not converged: another status with a finite value; failed: no finite
// value.
GslFigures MeasureGsl(const HardIntegral& integral) {
  gsl_calls = 0;
  const GslRun run = IntegrateWithGsl(integral, PeerIntegrand(integral));
  const bool finite = Quietly([&] { return std::isfinite(run.value); });
  const GslEnd end = !finite ? GslFailed : run.status == GSL_SUCCESS ? GslConverged : GslNotConverged;
  return {end, run.value, gsl_calls, run.status};
}

// ---- mpmath, as measured by bench/hard_integrals_mpmath.py

struct MpmathFigures {
  Spread milliseconds;
  std::string error;  // its error against the reference, or what went wrong
};

// The lines of HARD_INTEGRALS_MPMATH: lower, upper, integrand, median, least and greatest
// seconds, and the error text, separated by tabs. Keyed by the three texts.
std::map<std::string, MpmathFigures> ReadMpmathFigures() {
  std::map<std::string, MpmathFigures> figures;
  const char* path = std::getenv("HARD_INTEGRALS_MPMATH");
  if (!path) return figures;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() != 7) continue;
    const Spread seconds{std::strtod(fields[3].c_str(), nullptr), std::strtod(fields[4].c_str(), nullptr),
                         std::strtod(fields[5].c_str(), nullptr)};
    figures[fields[0] + "\t" + fields[1] + "\t" + fields[2]] = {seconds.Scaled(1e3), fields[6]};
  }
  return figures;
}

// ---- the tables

std::string BenchmarkName(int index, const char* contender) { return "hard/" + std::to_string(index) + "/" + contender; }

// Whether a red value's estimate falls short of its error: a red value is honest only when its
// estimate covers what it misses.
bool RedUnderestimated(const CommandFigures& command, const HardIntegral& integral) {
  return command.shown == Red && Exists(integral) &&
         __builtin_isgreater(std::fabs(command.value - integral.reference), command.estimate);
}

std::string ShownText(const CommandFigures& command, const HardIntegral& integral) {
  switch (command.shown) {
    case NormalColour: return Wrong(command.value, integral) ? "**normal, wrong**" : "normal";
    case Red: return RedUnderestimated(command, integral) ? "**red, error above its estimate**" : "red";
    case Box: return "box: " + command.box;
  }
  return "";
}

std::string BoostEndText(const BoostFigures& boost, const HardIntegral& integral) {
  switch (boost.end) {
    case BoostConverged: return Wrong(boost.value, integral) ? "**converged, wrong**" : "converged";
    case BoostNotConverged: return "not converged";
    case BoostThrew: return "throws";
  }
  return "";
}

std::string GslEndText(const GslFigures& gsl, const HardIntegral& integral) {
  switch (gsl.end) {
    case GslConverged: return Wrong(gsl.value, integral) ? "**converged, wrong**" : "converged";
    case GslNotConverged: return std::string("not converged: ") + gsl_strerror(gsl.status);
    case GslFailed: return std::string("no value: ") + gsl_strerror(gsl.status);
  }
  return "";
}

// One contender's end on one integral, the same for all three: a right value that claims the
// tolerance, a wrong one that claims it, a value that does not claim it (red, not converged),
// or no value (the box, a throw, a value that is not finite).
enum Verdict { Right, WrongAsConverged, Unconverged, Failed, VerdictCount };

Verdict Judge(bool converged, bool has_value, double value, const HardIntegral& integral) {
  if (!has_value) return Failed;
  if (!converged) return Unconverged;
  return Wrong(value, integral) ? WrongAsConverged : Right;
}

enum Contender { TheCommand, Boost, Gsl, ContenderCount };

// One integral's figures.
struct Row {
  const HardIntegral* integral;
  const CommandFigures* command;
  const BoostFigures* boost;
  const GslFigures* gsl;
  Spread command_time, boost_time;

  Verdict VerdictOf(Contender contender) const {
    switch (contender) {
      case TheCommand:
        return Judge(command->shown == NormalColour, command->shown != Box, command->value, *integral);
      case Boost: return Judge(boost->end == BoostConverged, boost->end != BoostThrew, boost->value, *integral);
      case Gsl: return Judge(gsl->end == GslConverged, gsl->end != GslFailed, gsl->value, *integral);
      case ContenderCount: break;
    }
    return Failed;
  }
};

// What one kind's rows add up to.
struct KindSummary {
  const char* kind;
  int rows = 0, exist = 0, normal = 0, red = 0, box = 0, normal_wrong = 0, red_underestimated = 0;
  long most_evaluations = 0;
  int boost_converged = 0, boost_not_converged = 0, boost_threw = 0, boost_wrong = 0;
  int verdicts[ContenderCount][VerdictCount] = {};
  int compared = 0;  // rows where Boost converged to the integral and the command gave a value
  double log_ratio_sum = 0;  // of the compared rows
  double worst_ratio = 0;
  const char* worst_integrand = "";

  void Add(const Row& row) {
    const CommandFigures& command = *row.command;
    const BoostFigures& boost = *row.boost;
    ++rows;
    exist += Exists(*row.integral);
    normal += command.shown == NormalColour;
    red += command.shown == Red;
    box += command.shown == Box;
    normal_wrong += command.shown == NormalColour && Wrong(command.value, *row.integral);
    red_underestimated += RedUnderestimated(command, *row.integral);
    most_evaluations = std::max(most_evaluations, command.evaluations);
    boost_converged += boost.end == BoostConverged;
    boost_not_converged += boost.end == BoostNotConverged;
    boost_threw += boost.end == BoostThrew;
    boost_wrong += boost.end == BoostConverged && Wrong(boost.value, *row.integral);
    for (int contender = 0; contender < ContenderCount; ++contender)
      ++verdicts[contender][row.VerdictOf(static_cast<Contender>(contender))];
    // Boost's speed counts where it converged to the integral: a converged wrong value is no
    // pace to keep.
    if (boost.end != BoostConverged || Wrong(boost.value, *row.integral) || command.shown == Box ||
        !row.command_time.Measured() || !row.boost_time.Measured())
      return;
    const double ratio = row.command_time.median / row.boost_time.median;
    ++compared;
    log_ratio_sum += std::log(ratio);
    if (ratio > worst_ratio) {
      worst_ratio = ratio;
      worst_integrand = row.integral->integrand;
    }
  }
};

// "right / wrong as converged / unconverged / failed" of one contender.
std::string VerdictCells(const int (&counts)[VerdictCount]) {
  char text[80];
  std::snprintf(text, sizeof text, "%d / %d / %d / %d", counts[Right], counts[WrongAsConverged], counts[Unconverged],
                counts[Failed]);
  return text;
}

void PrintTables(const TableReporter& table) {
  const std::map<std::string, MpmathFigures> mpmath = ReadMpmathFigures();
  std::fprintf(stderr,
               "\n### Hard integrals by kind (µs per command or integral, ms for mpmath: median (min–max) of %d "
               "repetitions; |error| against mpmath at 40 digits)\n\n",
               RepetitionCount);
  std::fprintf(stderr,
               "| kind | integral | command evaluations | command µs | command error | command estimate | shown | Boost evaluations | Boost µs | Boost error | "
               "Boost | GSL evaluations | GSL µs | GSL error | GSL | mpmath.quad ms | mpmath error | command/Boost | "
               "command/GSL |\n");
  std::fprintf(stderr, "|---|---|---:|---:|---:|---:|---|---:|---:|---:|---|---:|---:|---:|---|---:|---:|---:|---:|\n");
  std::vector<KindSummary> kinds;
  KindSummary all_that_exist{"every integral that exists"};
  int index = 0;
  for (const HardIntegral& integral : integrals) {
    const CommandFigures command = MeasureCommand(integral);
    const BoostFigures boost = MeasureBoost(integral);
    const GslFigures gsl = MeasureGsl(integral);
    const Spread command_time = table.Seconds(BenchmarkName(index, "command")).Scaled(1e6);
    const Spread boost_time = table.Seconds(BenchmarkName(index, "boost")).Scaled(1e6);
    const Spread gsl_time = table.Seconds(BenchmarkName(index, "gsl")).Scaled(1e6);
    const auto found = mpmath.find(std::string(integral.lower) + "\t" + integral.upper + "\t" + integral.integrand);
    const MpmathFigures peer = found == mpmath.end() ? MpmathFigures{{}, "not run"} : found->second;
    char interval[160];
    std::snprintf(interval, sizeof interval, "`%s` on [%s, %s]", integral.integrand, integral.lower, integral.upper);
    char estimate[32] = "—";
    if (command.shown != Box) std::snprintf(estimate, sizeof estimate, "%.1e", command.estimate);
    std::fprintf(stderr,
                 "| %s | %s | %ld | %s | %s | %s | %s | %ld | %s | %s | %s | %ld | %s | %s | %s | %s | %s | %s | %s |\n",
                 integral.kind, interval, command.evaluations, Cell(command_time, 1).c_str(),
                 ErrorText(command.value, integral, command.shown != Box).c_str(), estimate,
                 ShownText(command, integral).c_str(), boost.evaluations, Cell(boost_time, 1).c_str(),
                 ErrorText(boost.value, integral, boost.end != BoostThrew).c_str(), BoostEndText(boost, integral).c_str(),
                 gsl.evaluations, Cell(gsl_time, 1).c_str(), ErrorText(gsl.value, integral, gsl.end != GslFailed).c_str(),
                 GslEndText(gsl, integral).c_str(), Cell(peer.milliseconds, 2).c_str(), peer.error.c_str(),
                 Ratio(command_time, boost_time).c_str(), Ratio(command_time, gsl_time).c_str());

    if (kinds.empty() || std::string(kinds.back().kind) != integral.kind) kinds.push_back({integral.kind});
    const Row row{&integral, &command, &boost, &gsl, command_time, boost_time};
    kinds.back().Add(row);
    if (Exists(integral)) all_that_exist.Add(row);
    ++index;
  }

  std::fprintf(stderr,
               "\n### Hard integrals: the goals by kind (budget %ld evaluations; the command within %.0fx Boost's "
               "time where Boost converges to the integral and the command gives a value, by the geometric mean of "
               "the kind's ratios)\n\n",
               EvaluationBudget, SlowestRatio);
  std::fprintf(stderr,
               "| kind | integrals | normal / red / box | wrong in the normal colour | red, error above its estimate | most evaluations | within "
               "budget | Boost converged / not / throws | Boost converged and wrong | command/Boost where Boost converges "
               "to the integral and the command gives a value: geometric mean (worst) | within 3x |\n");
  std::fprintf(stderr, "|---|---:|---|---:|---:|---:|---|---|---:|---|---|\n");
  kinds.push_back(all_that_exist);
  for (const KindSummary& kind : kinds) {
    std::string ratios = "none to compare", within = "—";
    if (kind.compared > 0) {
      const double mean = std::exp(kind.log_ratio_sum / kind.compared);
      char text[120];
      std::snprintf(text, sizeof text, "%.2f (%.2f, `%s`)", mean, kind.worst_ratio, kind.worst_integrand);
      ratios = text;
      within = mean <= SlowestRatio ? "yes" : "no";
    }
    std::fprintf(stderr, "| %s | %d | %d / %d / %d | %d | %d | %ld | %s | %d / %d / %d | %d | %s | %s |\n", kind.kind,
                 kind.rows, kind.normal, kind.red, kind.box, kind.normal_wrong, kind.red_underestimated,
                 kind.most_evaluations,
                 kind.most_evaluations <= EvaluationBudget ? "yes" : "no", kind.boost_converged,
                 kind.boost_not_converged, kind.boost_threw, kind.boost_wrong, ratios.c_str(), within.c_str());
  }

  std::fprintf(stderr,
               "\n### Hard integrals: right / wrong as converged / unconverged / failed, by kind (the command: normal "
               "and right / normal and wrong / red / box; Boost and GSL: converged and right / converged and wrong / "
               "not converged / a throw or no finite value)\n\n");
  std::fprintf(stderr, "| kind | integrals | command | Boost | GSL | the command right on more than Boost and GSL |\n");
  std::fprintf(stderr, "|---|---:|---|---|---|---|\n");
  for (const KindSummary& kind : kinds) {
    const int right = kind.verdicts[TheCommand][Right];
    const int best_peer = std::max(kind.verdicts[Boost][Right], kind.verdicts[Gsl][Right]);
    const char* more = kind.exist == 0 ? "—" : right > best_peer ? "yes" : right == best_peer ? "no, as many" : "no";
    std::fprintf(stderr, "| %s | %d | %s | %s | %s | %s |\n", kind.kind, kind.rows,
                 VerdictCells(kind.verdicts[TheCommand]).c_str(), VerdictCells(kind.verdicts[Boost]).c_str(),
                 VerdictCells(kind.verdicts[Gsl]).c_str(), more);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeBenchmarks(&argc, argv);
  // The compiler's and the half-line rule's trace lines go out as in the program, to standard
  // output, which is /dev/null here (the tables go to standard error).
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  CompilerTrace = WriteTrace;
  gsl_set_error_handler_off();
  ChooseTable();
  int index = 0;
  for (const HardIntegral& integral : integrals) {
    benchmark::RegisterBenchmark(BenchmarkName(index, "command").c_str(), RunCommand, &integral)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(BenchmarkName(index, "boost").c_str(), RunBoost, &integral)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(BenchmarkName(index, "gsl").c_str(), RunGsl, &integral)
        ->Unit(benchmark::kMicrosecond);
    ++index;
  }
  return RunAndPrintTable(PrintTables);
}

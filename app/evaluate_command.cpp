#include "app/evaluate_command.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "app/limit_texts.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/errors.h"

void (*CurrentCode)();

long IntegrandEvaluations;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Copies text into the formula buffer and compiles it into the page, which is sealed again
// afterwards. A text longer than the buffer holds is refused as a formula that does not compile
// is.
bool CompileField(const char* text, CodePage& page) {
  if (std::strlen(text) > LongestFieldText) return false;
  char formula[FormulaBufferSize];
  std::strcpy(formula, text);
  int position;
  const CompileStatus status = CompileExpression(formula, page.Open(), &ResultSlot, &position);
  page.Seal();
  return status == NoError;
}

void MakeCurrent(const CodePage& page) { CurrentCode = page.Entry<void()>(); }

// Makes code current and returns the value it leaves. A value beyond the double range traps at
// its store only when the next x87 instruction waits: wait here, so that the fault is this
// formula's and not raised later by whatever uses the FPU next.
double RunCode(const CodePage& page) {
  MakeCurrent(page);
  CurrentCode();
  __asm__ volatile("fwait");
  return ResultSlot;
}

// A limit field's value into *limit: the infinity its text spells, or its code's value. False
// when the text is refused: too long for the buffer, spelling the infinity of refused_sign (the
// other side's), or not compiling.
bool LimitValue(const char* text, int refused_sign, CodePage& page, double* limit) {
  if (std::strlen(text) > LongestFieldText) return false;
  const int infinity = InfinityOfLimitText(text);
  if (infinity == refused_sign) return false;
  if (infinity != 0) {
    *limit = infinity * Infinity;
    return true;
  }
  if (!CompileField(text, page)) return false;
  *limit = RunCode(page);
  return true;
}

// The integrand twice: at the abscissa the quadrature passes, and at its negation, for the half
// line towards -infinity.
struct IntegrandPair {
  Integrand plain, mirrored;
};

// The quadrature's points kept for the Plot window as it evaluates them.
long double RecordingIntegrand(double x) {
  const long double value = EvaluateIntegrand(x);
  RecordPoint(x, value);
  return value;
}

long double RecordingMirroredIntegrand(double x) { return RecordingIntegrand(-x); }

const IntegrandPair Evaluating{EvaluateIntegrand, EvaluateMirroredIntegrand};
const IntegrandPair Recording{RecordingIntegrand, RecordingMirroredIntegrand};

// The error estimate of a sum of two integrals: the larger in magnitude, negative when either
// did not converge.
double CombinedEstimate(double first, double second) {
  const double larger = __builtin_isgreater(std::fabs(second), std::fabs(first)) ? std::fabs(second)
                                                                                 : std::fabs(first);
  return __builtin_isless(first, 0.0) || __builtin_isless(second, 0.0) ? -larger : larger;
}

// The integral from lower to upper: the half-line rule from the finite end to +infinity, or to
// -infinity on the mirrored integrand from -upper, or both halves of the whole line from 0; the
// finite rule for every other pair of limits, NaNs among them.
void IntegrateInterval(const IntegrandPair& f, double lower, double upper, IntegralOutcome* outcome) {
  const bool to_minus_infinity = lower == -Infinity, to_plus_infinity = upper == Infinity;
  if (to_minus_infinity && to_plus_infinity) {
    double right, right_estimate, left, left_estimate;
    IntegrateSemiInfinite(f.plain, 0, CommandTolerance, &right, &right_estimate);
    IntegrateSemiInfinite(f.mirrored, 0, CommandTolerance, &left, &left_estimate);
    outcome->value = right + left;
    outcome->error_estimate = CombinedEstimate(right_estimate, left_estimate);
  } else if (to_plus_infinity) {
    IntegrateSemiInfinite(f.plain, lower, CommandTolerance, &outcome->value, &outcome->error_estimate);
  } else if (to_minus_infinity) {
    IntegrateSemiInfinite(f.mirrored, -upper, CommandTolerance, &outcome->value, &outcome->error_estimate);
  } else {
    outcome->value = IntegrateFinite(f.plain, lower, upper, CommandTolerance, &outcome->error_estimate);
  }
}

// The command from the lower limit's compilation to the quadrature, run under the fault guard.
// The guard skips its frames when a fault unwinds them, so they own nothing that needs a
// destructor: the texts, the page and the outcome are the caller's.
struct Integration {
  const char* texts[CommandFieldCount];
  CodePage* page;
  bool recording;
  CommandOutcome* outcome;
  const char* message;  // the refusal that ended it early, or nullptr
};

const char* Integrate(const Integration& run) {
  CommandOutcome& outcome = *run.outcome;
  if (!LimitValue(run.texts[LowerLimitField], +1, *run.page, &outcome.lower)) return FieldMessages[LowerLimitField];
  if (!LimitValue(run.texts[UpperLimitField], -1, *run.page, &outcome.upper)) return FieldMessages[UpperLimitField];
  if (!CompileField(run.texts[IntegrandField], *run.page)) return FieldMessages[IntegrandField];
  MakeCurrent(*run.page);
  IntegrandEvaluations = 0;
  if (run.recording) ClearRecord();
  IntegrateInterval(run.recording ? Recording : Evaluating, outcome.lower, outcome.upper, &outcome.integral);
  outcome.integral.evaluations = IntegrandEvaluations;
  return nullptr;
}

// Each ends with a wait, so that a fault pending from the last store is raised inside the guard.
void RunIntegration(void* context) {
  Integration& run = *static_cast<Integration*>(context);
  run.message = Integrate(run);
  __asm__ volatile("fwait");
}

struct CurveBuild {
  Curve* curve;
  double lower, upper;
};

void RunCurveBuild(void* context) {
  const CurveBuild& build = *static_cast<const CurveBuild*>(context);
  BuildCurve(EvaluateIntegrand, build.lower, build.upper, RecordedPoints(), RecordedCount(), build.curve);
  __asm__ volatile("fwait");
}

// Builds the curve of the current code for the Plot window from its samples and the points the
// quadrature recorded, under a guard of its own: the span and the samples near the ends of the
// double range may fault, which leaves the curve empty and the result as it is. x keeps the
// quadrature's last abscissa, as without the plot.
bool BuildPlotCurve(Curve* curve, double lower, double upper) {
  double& x = *FindVariable("x");
  const double last_abscissa = x;
  CurveBuild build{curve, lower, upper};
  const bool built = RunGuarded(RunCurveBuild, &build) == NoFpuFault;
  x = last_abscissa;
  if (!built) curve->count = curve->abscissa_count = 0;
  return built;
}

CommandOutcome Ended(CommandEnd end, const std::string& text, FpuFault fault) {
  return {end, text, fault, 0, 0, {0, 0, 0}, false};
}

}  // namespace

long double EvaluateIntegrand(double x) {
  ++IntegrandEvaluations;
  *FindVariable("x") = x;
  CurrentCode();
  return ResultSlot;
}

long double EvaluateMirroredIntegrand(double x) { return EvaluateIntegrand(-x); }

CommandOutcome EvaluateCommand(const char* lower_text, const char* upper_text, const char* integrand_text,
                               const CommandOptions& options) {
  CodePage page;  // outside the guard: a fault while folding leaves the writable view mapped
  *FindVariable("x") = 1.0;
  // The number check holds strings, so it runs before the guard, which could skip its frames.
  // A lower limit that spells an infinity is not a number and skips it.
  if (InfinityOfLimitText(lower_text) == 0) {
    try {
      StrToFloat(lower_text);
    } catch (const EConvertError& error) {
      return Ended(CommandError, error.what(), NoFpuFault);
    }
  }
  CommandOutcome outcome = Ended(CommandResult, "", NoFpuFault);
  Integration run{{lower_text, upper_text, integrand_text}, &page, options.curve != nullptr, &outcome, nullptr};
  if (const FpuFault fault = RunGuarded(RunIntegration, &run); fault != NoFpuFault)
    return Ended(CommandError, FpuFaultMessage(fault), fault);
  if (run.message) return Ended(CommandMessage, run.message, NoFpuFault);
  // A value that is not a finite number is no result.
  if (!std::isfinite(outcome.integral.value))
    return Ended(CommandError, FpuFaultMessage(FpuInvalidOperation), FpuInvalidOperation);
  if (options.curve) outcome.curve_built = BuildPlotCurve(options.curve, outcome.lower, outcome.upper);
  return outcome;
}

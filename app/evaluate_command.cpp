#include "app/evaluate_command.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "app/limit_texts.h"
#include "compiler/compiler.h"
#include "compiler/reading.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/errors.h"

void (*CurrentCode)();

long IntegrandEvaluations;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Whether text is longer than the formula buffer holds; *position then receives the first
// character it leaves out.
bool TooLong(const char* text, int* position) {
  if (std::strlen(text) <= LongestFieldText) return false;
  *position = static_cast<int>(LongestFieldText);
  return true;
}

// Copies text into the formula buffer and compiles it into the page; *position receives where the
// compiler stopped and *status its status. A text longer than the buffer holds is refused as a
// formula that does not compile is, at the first character it leaves out.
bool CompileField(const char* text, CodePage& page, int* position, CompileStatus* status) {
  if (TooLong(text, position)) return false;
  char formula[FormulaBufferSize];
  std::strcpy(formula, text);
  *status = CompileExpression(formula, page.Open(CodeBufferSize), &ResultSlot, position);
  return *status == NoError;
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
// when the text is refused, with *position where: too long for the buffer, spelling the infinity
// of refused_sign (the other side's), or not compiling.
bool LimitValue(const char* text, int refused_sign, CodePage& page, double* limit, int* position,
                CompileStatus* status) {
  *position = 0;
  *status = NoError;
  if (TooLong(text, position)) return false;
  const int infinity = InfinityOfLimitText(text);
  if (infinity == refused_sign) return false;
  if (infinity != 0) {
    *limit = infinity * Infinity;
    return true;
  }
  if (!CompileField(text, page, position, status)) return false;
  *limit = RunCode(page);
  return true;
}

// The quadrature's points kept for the Plot window as it evaluates them, those where the
// integrand faults included (without a value).
long double RecordingIntegrand(double x, void* variable) {
  RecordPoint(x, std::numeric_limits<long double>::quiet_NaN());
  const long double value = EvaluateIntegrand(x, variable);
  RecordValue(value);
  return value;
}

// The command's integration: its samples are too large for the stack.
IntegrationState command_integration;

// The command from the lower limit's compilation to the quadrature, run under the fault guard.
// The guard skips its frames when a fault unwinds them, so they own nothing that needs a
// destructor: the texts, the page and the outcome are the caller's.
struct Integration {
  const char* texts[CommandFieldCount];
  CodePage* page;
  bool recording;
  CommandOutcome* outcome;
  bool refused;  // a field was refused: the outcome's refused_field and position say where
  FormulaReading* integrand_reading;
};

// Whether every field was taken; the integrand's reading is recorded as it compiles.
bool TakeFields(const Integration& run) {
  CommandOutcome& outcome = *run.outcome;
  outcome.refused_field = LowerLimitField;
  if (!LimitValue(run.texts[LowerLimitField], +1, *run.page, &outcome.lower, &outcome.position, &outcome.refusal))
    return false;
  outcome.refused_field = UpperLimitField;
  if (!LimitValue(run.texts[UpperLimitField], -1, *run.page, &outcome.upper, &outcome.position, &outcome.refusal))
    return false;
  outcome.refused_field = IntegrandField;
  outcome.refusal = NoError;
  CompilerReading = StartReading(run.integrand_reading);
  return CompileField(run.texts[IntegrandField], *run.page, &outcome.position, &outcome.refusal);
}

bool Integrate(const Integration& run) {
  CommandOutcome& outcome = *run.outcome;
  if (!TakeFields(run)) return false;
  MakeCurrent(*run.page);
  IntegrandEvaluations = 0;
  if (run.recording) ClearRecord();
  IntegrateRobustly(&command_integration, {run.recording ? RecordingIntegrand : EvaluateIntegrand, FindVariable("x")},
                    outcome.lower, outcome.upper, &outcome.integral);
  // An integrand that does not read x is the same constant at every abscissa: where that is 0,
  // the zero samples prove the integral 0.
  if (outcome.integral.limitation == EveryValueZero && !FormulaReadsVariable(*run.integrand_reading, "x")) {
    outcome.integral.error_estimate = 0;
    outcome.integral.limitation = NoLimitation;
  }
  return true;
}

// Each ends with a wait, so that a fault pending from the last store is raised inside the guard.
void RunIntegration(void* context) {
  Integration& run = *static_cast<Integration*>(context);
  run.refused = !Integrate(run);
  __asm__ volatile("fwait");
}

struct CurveBuild {
  Curve* curve;
  double lower, upper;
  const IntegralOutcome* integral;
};

void RunCurveBuild(void* context) {
  const CurveBuild& build = *static_cast<const CurveBuild*>(context);
  BuildCurve(CompiledIntegrand(), build.lower, build.upper, RecordedPoints(), RecordedCount(), build.curve);
  MarkCuts(build.integral->splits, build.integral->split_count, build.curve);
  __asm__ volatile("fwait");
}

// Builds the curve of the current code for the Plot window from its samples, the points the
// quadrature recorded and the cuts it made, under a guard of its own: the span and the samples near the ends of the
// double range may fault, which leaves the curve empty and the result as it is. x keeps the
// quadrature's last abscissa, as without the plot.
bool BuildPlotCurve(Curve* curve, const CommandOutcome& outcome) {
  const double lower = outcome.lower, upper = outcome.upper;
  double& x = *FindVariable("x");
  const double last_abscissa = x;
  CurveBuild build{curve, lower, upper, &outcome.integral};
  const bool built = RunGuarded(RunCurveBuild, &build) == NoFpuFault;
  x = last_abscissa;
  if (!built) curve->count = curve->abscissa_count = 0;
  return built;
}

// An outcome with its end, its text and its fault, and nothing else yet.
CommandOutcome Fresh(CommandEnd end, const std::string& text, FpuFault fault) {
  return CommandOutcome{end, text, fault, LowerLimitField, 0, NoError, 0, 0, {}, "", false};
}

// Ends the command without a result: outcome becomes a fresh one with the end, its text and the
// fault. The command returns its one outcome in every case, which is then built in place.
void End(CommandOutcome& outcome, CommandEnd end, const std::string& text, FpuFault fault) {
  outcome = Fresh(end, text, fault);
}

}  // namespace

long double EvaluateIntegrand(double x, void* variable) {
  ++IntegrandEvaluations;
  *static_cast<double*>(variable) = x;
  CurrentCode();
  return ResultSlot;
}

Integrand CompiledIntegrand() { return {EvaluateIntegrand, FindVariable("x")}; }

CommandOutcome EvaluateCommand(const char* lower_text, const char* upper_text, const char* integrand_text,
                               const CommandOptions& options) {
  CommandOutcome outcome = Fresh(CommandResult, "", NoFpuFault);
  CodePage page;  // outside the guard: a fault while folding leaves the writable view mapped
  FormulaReading reading;  // outside the guard too: read after it
  *FindVariable("x") = 1.0;
  // The number check holds strings, so it runs before the guard, which could skip its frames.
  // A lower limit that spells an infinity is not a number and skips it.
  if (InfinityOfLimitText(lower_text) == 0) {
    try {
      StrToFloat(lower_text);
    } catch (const EConvertError& error) {
      End(outcome, CommandError, error.what(), NoFpuFault);
      return outcome;
    }
  }
  // Limits typed as numbers in the user's notation, in the formulas' notation.
  const std::string lower_formula = LimitFormulaText(lower_text), upper_formula = LimitFormulaText(upper_text);
  Integration run{{lower_formula.c_str(), upper_formula.c_str(), integrand_text}, &page, options.curve != nullptr,
                  &outcome, false, &reading};
  const FpuFault fault = RunGuarded(RunIntegration, &run);
  CompilerReading = {};  // here, after the guard: a fault while folding skips every frame inside
  if (fault != NoFpuFault) {
    End(outcome, CommandError, FpuFaultMessage(fault), fault);
    return outcome;
  }
  if (run.refused) {
    const CommandField field = outcome.refused_field;
    const int position = outcome.position;
    const CompileStatus refusal = outcome.refusal;
    End(outcome, CommandMessage, FieldMessages[field], NoFpuFault);
    outcome.refused_field = field;
    outcome.position = position;
    outcome.refusal = refusal;
    return outcome;
  }
  // An integrand that faults where the integral needs it has none: the fault ends the command.
  if (const FpuFault integrand_fault = outcome.integral.fault; integrand_fault != NoFpuFault) {
    End(outcome, CommandError, FpuFaultMessage(integrand_fault), integrand_fault);
    return outcome;
  }
  outcome.integrand_reading = FormulaAsRead(reading) ? FormulaAsRead(reading) : "";
  // A value that is not a finite number is no result.
  if (!std::isfinite(outcome.integral.value)) {
    End(outcome, CommandError, FpuFaultMessage(FpuInvalidOperation), FpuInvalidOperation);
    return outcome;
  }
  if (options.curve) outcome.curve_built = BuildPlotCurve(options.curve, outcome);
  return outcome;
}

// The Evaluate command without a window: the three field texts in, one outcome out. The main
// window, the Plot, the benchmarks, the fuzzers and a command line all run this one command; it
// needs no display.
//
// The checks, in the order the command makes them; the first that fails ends it:
//  1. the number check of the lower limit, unless its text spells an infinity: a text that is
//     not a plain number ends the command with the conversion's error;
//  2. the lower limit: a text longer than the formula buffer holds, a text that spells
//     +infinity, or one that does not compile gives LowerLimitMessage; its code then runs with
//     x = 1;
//  3. the upper limit likewise, refusing -infinity, with UpperLimitMessage;
//  4. the integrand: too long or not compiling gives IntegrandMessage;
//  5. the quadrature; a fault in any code run, or a value that is no finite number, ends the
//     command with the fault.
// A limit that spells an infinity of its own side ("inf", "-∞", app/limit_texts.h) is that
// infinity and is not compiled. A limit that is a number in the user's notation ("0,5" where the
// decimal separator is a comma) is compiled with the point in place of the separator.
#pragma once

#include <cstddef>
#include <string>

#include "app/curve_sampler.h"
#include "compiler/compiler.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"
#include "quadrature/robust.h"

// The buffer a field's text is copied into to be compiled: 199 characters and the NUL. Every
// field's text longer than that is refused with the field's message, whatever it spells.
constexpr std::size_t FormulaBufferSize = 200;
constexpr std::size_t LongestFieldText = FormulaBufferSize - 1;

// The fields of the command, in the order it checks them.
enum CommandField {
  LowerLimitField,
  UpperLimitField,
  IntegrandField,
  CommandFieldCount
};

// The message box's text for a refused field, indexed by CommandField.
constexpr const char* FieldMessages[CommandFieldCount] = {
    "Invalid lower integration limit.",
    "Invalid upper integration limit.",
    "Syntax Error!",
};

// The quadrature's tolerance.
constexpr double CommandTolerance = RobustTolerance;

// What one integration gave: the value, the signed estimate, every call of the integrand, what
// limited the accuracy and the points at which the interval was cut.
typedef RobustOutcome IntegralOutcome;

enum CommandEnd {
  CommandResult,   // the integral was computed: integral holds it
  CommandMessage,  // a field was refused: text is the message box's text
  CommandError,    // the number check or a fault ended it: text is the error's message
};

struct CommandOutcome {
  CommandEnd end;
  // The message box's text, or the error's message as the error box shows it (which adds the
  // final "." where the message has none); empty for a result.
  std::string text;
  // The fault that ended the command with CommandError; NoFpuFault for the number check.
  FpuFault fault;
  // The field a message refused, and the offset in its text where the compiler stopped (at the
  // token it refused, or at the end); meaningful for a message.
  CommandField refused_field;
  int position;
  // Why the field was refused: the compiler's status, NoError where the text was too long for
  // the formula buffer or spelled the other side's infinity; meaningful for a message.
  CompileStatus refusal;
  // The limits as the command computed them; meaningful for a result.
  double lower, upper;
  IntegralOutcome integral;
  // The integrand as the compiler read it, fully parenthesised (compiler/reading.h); for a result.
  std::string integrand_reading;
  // Whether the curve asked for was built; false when it was not asked for, when the command
  // ended without a result, or when computing the curve faulted (the curve is then empty).
  bool curve_built;
};

struct CommandOptions {
  // When set, the quadrature's points are recorded and, after a result, the curve of the
  // integrand over its span is built here for the Plot window.
  Curve* curve = nullptr;
};

// Runs the Evaluate command on the three texts. It takes the process's code page for its
// length. Afterwards x holds the quadrature's last abscissa, the x87 register stack is empty and
// the control word is the program's, however the command ended.
CommandOutcome EvaluateCommand(const char* lower_text, const char* upper_text, const char* integrand_text,
                               const CommandOptions& options = {});

// The compiled code that the command last prepared; meaningful only while a command runs.
extern void (*CurrentCode)();

// The integrand handed to the quadrature: the compiled formula with the variable at `variable`
// (x's slot, which the command binds once) set to the abscissa.
long double EvaluateIntegrand(double x, void* variable);

// EvaluateIntegrand bound to x: the current code as the quadrature takes it.
Integrand CompiledIntegrand();

// The calls of EvaluateIntegrand since the command last cleared it.
extern long IntegrandEvaluations;

// Texts for the three input fields of the main window: formulas of every shape the language has,
// and everything else a user can type or paste.
#pragma once

#include <random>
#include <string>

#include "platform/errors.h"

struct FieldTexts {
  std::string lower, upper, integrand;
};

// The families of texts, each drawn equally often.
enum TextKind {
  ValidFormula,
  MalformedFormula,
  FaultingFormula,
  DeepNesting,
  LengthAtTheLimit,
  HugeText,
  NonAsciiText,
  ControlCharacters,
  PastedText,
  KnownIntegral,
  TextKindCount
};

// Indexed by TextKind.
extern const char* const TextKindName[TextKindCount];

// What an Evaluate command must show for its texts, when the generator knows it.
struct Expectation {
  // NoResult: a message or an error box, which one depends on where the compiler stops.
  enum { Unknown, Integral, Box, NoResult } what = Unknown;
  long double integral = 0;  // the exact value, for Integral
  std::string box;           // the box's text, for Box
};

struct GeneratedCommand {
  TextKind kind;
  FieldTexts texts;
  Expectation expected;
};

// The next command of the stream that random draws.
GeneratedCommand GenerateCommand(std::mt19937& random);

// Where a floating-point fault arises during an Evaluate command.
enum FaultPlace {
  InCompiledCode,
  InRuntimeRoutine,
  InConstantFolding,
  InQuadrature,
  WhenStoringTheResult,
};

struct FaultCase {
  FaultPlace place;
  FpuFault fault;
  const char* lower;
  const char* upper;
  const char* integrand;
};

constexpr int FaultCaseCount = 22;
extern const FaultCase FaultCases[FaultCaseCount];

// The error box text of a fault: its message with the final ".".
std::string ErrorBoxText(FpuFault fault);

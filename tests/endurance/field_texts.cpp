/*
 * Draws random texts for the three input fields, together with what an Evaluate command must show
 * for them where that can be worked out. GenerateCommand picks a family and calls its builder, and
 * all draws come from the one generator passed down by reference, so their order fixes the stream
 * of commands. InSomeField places one odd text among plain ones and judges it by length and bytes,
 * while the integral, fault and length builders know the answer beforehand.
 */
#include "tests/endurance/field_texts.h"

#include <cmath>
#include <cstdio>

#include "app/evaluate_command.h"
#include "compiler/compiler.h"
#include "mathlib/mathlib.h"

const char* const TextKindName[TextKindCount] = {
    "valid formula",
    "malformed formula",
    "faulting formula",
    "deep nesting",
    "length at the limit",
    "huge text",
    "non-ASCII text",
    "control characters",
    "pasted text",
    "known integral",
};

// Over 0..1 the quadrature's first abscissa is 0.5; x is 1 while the limits are computed.
const FaultCase FaultCases[FaultCaseCount] = {
    {InCompiledCode,       FpuZeroDivide,       "0",     "1",     "1/(x-x)"},
    {InCompiledCode,       FpuInvalidOperation, "0",     "1",     "(x-x)/(x-x)"},
    {InCompiledCode,       FpuInvalidOperation, "0",     "1",     "sqrt(x-2)"},
    {InCompiledCode,       FpuOverflow,         "0",     "1",     "(x+1)*1e300*1e300*1e300*1e300*1e300*1e300*1e300*1e300*1e300"
                                                                  "*1e300*1e300*1e300*1e300*1e300*1e300*1e300*1e300"},
    {InCompiledCode,       FpuZeroDivide,       "0",     "1/(x-1)", "x"},
    {InRuntimeRoutine,     FpuZeroDivide,       "0",     "1",     "ln(x-x)"},
    {InRuntimeRoutine,     FpuZeroDivide,       "0",     "1",     "log10(x-0.5)"},
    {InRuntimeRoutine,     FpuInvalidOperation, "0",     "1",     "ln(x-2)"},
    {InRuntimeRoutine,     FpuInvalidOperation, "0",     "1",     "acosh(x-1)"},
    {InRuntimeRoutine,     FpuOverflow,         "0",     "1",     "exp(100000*x)"},
    {InConstantFolding,    FpuZeroDivide,       "0",     "1",     "x+1/0"},
    {InConstantFolding,    FpuZeroDivide,       "0",     "ln(0)", "x"},
    {InConstantFolding,    FpuInvalidOperation, "0",     "1",     "x+ln(-1)"},
    {InConstantFolding,    FpuOverflow,         "0",     "1",     "x+1e300*1e300"},
    {InConstantFolding,    FpuOverflow,         "0",     "1",     "x*fact(200)"},
    {InQuadrature,         FpuZeroDivide,       "0",     "1",     "1/int(2*x-1.9)"},
    {InQuadrature,         FpuInvalidOperation, "0",     "1",     "ln(0.9-x)"},
    {InQuadrature,         FpuOverflow,         "0",     "1",     "exp(1/(1-x))"},
    {InQuadrature,         FpuOverflow,         "-1e308", "1e308", "1"},
    {WhenStoringTheResult, FpuOverflow,         "0",     "1",     "e^(800+x)"},
    {WhenStoringTheResult, FpuOverflow,         "0",     "1",     "(200+x)!"},
    {WhenStoringTheResult, FpuOverflow,         "0",     "x*1e300*1e300", "x"},
};

std::string ErrorBoxText(FpuFault fault) { return std::string(FpuFaultMessage(fault)) + "."; }

namespace {

// Shapes the language's rules leave to the compiler to refuse, and plain mistakes.
const char* const MalformedShapes[] = {
    "",        " ",        "-",        "+-",       "2x",        "2 3",       "x y",
    "(x)(y)",  "2(3)",     "2!3",      "1,2",      "(1,2)",     "atan2(,1)", "sin(x,)",
    "sin()",   "(2+)",     "sin(x+)",  "(2*-)",    "2+3*-",     "x#",        "#",
    "sin(1,2)", "sin(x,y)", "pow(2)",  ".",        "x.",        "..5",       "2e",
    "2e+",     "1e400",    "1e-400",   "sin (x)",  "x !",       "x!!",       "()",
    ")",       "(2",       "2)",       "(x))",     "sin(x",     "pi",        "Sin(x)",
    "x(2)",    "*2",       "2**3",     "!2",       "x%2",       "foo(x)",    "q*x",
    "x_1",     "x^",       "^x",       "x^^2",     "((((((((",  "))))))))",  "hypot(x)",
};

// Pieces a pasted text brings with it.
const char* const PastedTexts[] = {
    "x^2\n",          "x^2\r\n",         "  x^2  ",        "\tx^2",         "x^2\n+1",
    "1,000.5",        "1 000",           "0.5\r\n",        "½",             "\xd9\xa1\xd9\xa2",
    "∫ x² dx",        "x²",              "2·x",            "2×x",           "√x",
    "x−1",            "\xef\xbb\xbfx",   "x\xc2\xa0+\xc2\xa0" "1", "π",      "=A1*2",
    "x^2 // square",  "\"x^2\"",         "'x'",            "<b>x</b>",      "x^2;",
};

// Formulas whose integral the generator knows, with their antiderivatives.
struct KnownFormula {
  const char* text;
  long double (*antiderivative)(long double x);
};

// The limits drawn for these lie from -4 to 4 in either order, so a new entry must be finite over
// that whole range and its antiderivative continuous there; 1/x would fail at 0.
const KnownFormula KnownFormulas[] = {
    {"1",            [](long double x) { return x; }},
    {"x",            [](long double x) { return x * x / 2; }},
    {"x^2",          [](long double x) { return x * x * x / 3; }},
    {"3*x*x-2*x+1",  [](long double x) { return x * x * x - x * x + x; }},
    {"sin(x)",       [](long double x) { return -cosl(x); }},
    {"cos(x)^2",     [](long double x) { return x / 2 + sinl(2 * x) / 4; }},
    {"exp(x)",       [](long double x) { return expl(x); }},
    {"1/(1+x^2)",    [](long double x) { return atanl(x); }},
    {"lorz(x)",      [](long double x) { return atanl(x); }},
    {"x*exp(0-x^2)", [](long double x) { return -expl(-x * x) / 2; }},
    {"sinh(x)",      [](long double x) { return coshl(x); }},
};

// Both ends are included, and low must not exceed high. The standard leaves the distribution's
// algorithm to the library, so a seed may give other texts with another standard library.
int Uniform(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

template <class T, std::size_t N>
const T& Pick(std::mt19937& random, const T (&table)[N]) {
  return table[Uniform(random, 0, static_cast<int>(N) - 1)];
}

bool Chance(std::mt19937& random, int percent) { return Uniform(random, 1, 100) <= percent; }

// A plain number as the lower-limit check accepts it, of a quarter step in -4..4.
std::string PlainNumber(std::mt19937& random, long double* value) {
  // Quarters are exact in binary and short enough for the six digits of %g, so text and value
  // agree exactly: a draw of -13 gives -3.25 in both.
  const int quarters = Uniform(random, -16, 16);
  *value = quarters / 4.0L;
  char text[32];
  std::snprintf(text, sizeof text, "%g", quarters / 4.0);
  return text;
}

std::string Literal(std::mt19937& random) {
  static const char* const Literals[] = {"2", "0.5", ".5", "1.", "2e3", "1.5E-3", "3", "10", "0", "7.25e-1"};
  return Pick(random, Literals);
}

std::string Blank(std::mt19937& random) {
  static const char* const Blanks[] = {"", "", "", " ", "\t", "  "};
  return Pick(random, Blanks);
}

// Declared ahead because the generators recurse: an expression draws operands, an operand a
// primary, and a primary may hold expressions again, one level shallower.
std::string ValidExpression(std::mt19937& random, int depth);

// A primary: literal, constant, variable, call or group.
std::string Primary(std::mt19937& random, int depth, bool* may_take_factorial) {
  *may_take_factorial = true;
  // At depth 0 only the first three cases can be drawn, and none of them recurses, which ends the
  // recursion. Above that a call has two chances in six.
  switch (Uniform(random, 0, depth > 0 ? 5 : 2)) {
    case 0: return Literal(random);
    // The bounds here and in the next case are written out, so the tables must keep at least three
    // and five entries.
    case 1: return ConstantTable[Uniform(random, 0, 2)].name;
    case 2: return VariableTable[Uniform(random, 0, 4)].name;
    case 3:
    case 4: {
      // One draw spans two tables: values below BuiltinFunctionCount index FunctionTable, and the
      // three from there on index ExternalFunctionTable at 0 to 2.
      const int function = Uniform(random, 0, BuiltinFunctionCount + 2);
      const bool extended = function >= BuiltinFunctionCount;
      std::string call = extended ? ExternalFunctionTable[function - BuiltinFunctionCount].name
                                  : FunctionTable[function];
      call += "(";
      const int arguments = extended ? 1 : FunctionArgumentCount[function];
      for (int i = 0; i < arguments; ++i) call += (i ? "," : "") + ValidExpression(random, depth - 1);
      return call + ")";
    }
    default: return "(" + ValidExpression(random, depth - 1) + ")";
  }
}

// operand: signs, a primary, an optional "!".
std::string Operand(std::mt19937& random, int depth) {
  std::string operand;
  // Four of the six draws, -3 to 0, skip the loop, so two thirds of the operands carry no sign;
  // the others get one or two, as in --x.
  for (int signs = Uniform(random, -3, 2); signs > 0; --signs) operand += Chance(random, 70) ? "-" : "+";
  bool may_take_factorial;
  operand += Primary(random, depth, &may_take_factorial);
  // Added without a blank before it, since "x !" is one of the malformed shapes.
  if (may_take_factorial && Chance(random, 8)) operand += "!";
  return operand;
}

// formula: operands joined by binary operators, blanks between the tokens.
std::string ValidExpression(std::mt19937& random, int depth) {
  static const char Operators[] = "+-*/^";
  std::string formula = Blank(random) + Operand(random, depth);
  // A draw of -1 or 0 leaves the single operand; otherwise one to three more follow, so one level
  // holds at most four. The index 0 to 4 stops before the closing NUL of Operators.
  for (int more = Uniform(random, -1, 3); more > 0; --more)
    formula += Blank(random) + Operators[Uniform(random, 0, 4)] + Blank(random) + Operand(random, depth);
  return formula + Blank(random);
}

std::string Mutated(std::mt19937& random, std::string text) {
  static const char Inserted[] = "+-*/^(),!#.e 0aX";
  for (int mutations = Uniform(random, 1, 3); mutations > 0; --mutations) {
    // The size is read again on each pass because the edits change it. An emptied text has only
    // position 0, where insertion still works while deleting and doubling are skipped.
    const std::size_t at = text.empty() ? 0 : static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(text.size()) - 1));
    switch (Uniform(random, 0, 2)) {
      case 0: if (!text.empty()) text.erase(at, 1); break;
      // sizeof counts the closing NUL, so the last usable index is the size less two: 17 bytes
      // give 0 to 15.
      case 1: text.insert(at, 1, Inserted[Uniform(random, 0, sizeof Inserted - 2)]); break;
      default: if (!text.empty()) text.insert(at, 1, text[at]); break;
    }
  }
  return text;
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// At depth 2 the shapes are ((x)), sin(sin(x)), x+(x+(x)), --x, x^x^x and atan2(x,atan2(x,x)). The
// last grows by nine characters a level, so from 23 levels on it has at least 208 and, as an
// integrand, meets the length limit instead of the nesting.
std::string Nested(std::mt19937& random) {
  const int depth = Uniform(random, 1, 120);
  switch (Uniform(random, 0, 5)) {
    case 0: return Repeated("(", depth) + "x" + Repeated(")", depth);
    case 1: return Repeated("sin(", depth) + "x" + Repeated(")", depth);
    case 2: return Repeated("x+(", depth) + "x" + Repeated(")", depth);
    case 3: return Repeated("-", depth) + "x";
    case 4: return "x" + Repeated("^x", depth);
    default: return Repeated("atan2(x,", depth) + "x" + Repeated(")", depth);
  }
}

// A text of exactly length characters with the value of formula: blanks after or before it, or
// terms "0+" before it, which fold into one constant (after it each would cost code).
std::string OfLength(std::mt19937& random, const std::string& formula, std::size_t length) {
  std::string text = formula;
  switch (Uniform(random, 0, 2)) {
    case 0: text += std::string(length, ' '); break;
    // The subtraction is unsigned, so formula must not be longer than length; the callers pass a
    // single character.
    case 1: text = std::string(length - text.size(), ' ') + text; break;
    // Each term adds two characters, so the loop can stop one short: for "x" and 198 it ends at
    // 197, and the resize below adds a blank.
    default: while (text.size() + 2 <= length) text = "0+" + text; break;
  }
  text.resize(length, ' ');
  return text;
}

// The callers keep low at 1 or more, because a NUL would end the text early in a field that takes
// C strings.
std::string RandomBytes(std::mt19937& random, std::size_t length, int low, int high) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(Uniform(random, low, high));
  return text;
}

std::string WithInserted(std::mt19937& random, std::string text, const std::string& piece) {
  text.insert(static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(text.size()))), piece);
  return text;
}

std::string NonAscii(std::mt19937& random) {
  static const char* const Sequences[] = {"π", "²", "×", "−", "√", "\xc2\xa0", "\xef\xbb\xbf", "é", "\xf0\x9f\x98\x80"};
  // About 30 texts in 100 are nothing but high bytes, 21 are x^2 with one such byte, and 49 are a
  // formula with a whole sequence. The random bytes need not form valid UTF-8.
  if (Chance(random, 30)) return RandomBytes(random, static_cast<std::size_t>(Uniform(random, 1, 40)), 128, 255);
  if (Chance(random, 30)) return WithInserted(random, "x^2", RandomBytes(random, 1, 128, 255));
  return WithInserted(random, ValidExpression(random, 1), Pick(random, Sequences));
}

// Control characters other than the white space the language skips.
bool IsHarmfulControl(char c) {
  // Without the cast, a byte of 128 or more would be negative where char is signed and would count
  // as below 32. The exempt range is 9 to 13, so 7 is harmful and 10 is not.
  return (static_cast<unsigned char>(c) < 32 && !(c >= '\t' && c <= '\r')) || c == 127;
}

// One of the control characters 1 to 31 or DEL, the skipped white space among them.
std::string WithControlCharacter(std::mt19937& random, std::string text) {
  // A draw of 32 becomes DEL, so all 32 codes are equally likely. The five white-space codes among
  // them lead to no expected refusal; the other 27 do when the text is the integrand.
  const int code = Uniform(random, 1, 32);
  return WithInserted(random, text, std::string(1, static_cast<char>(code == 32 ? 127 : code)));
}

// Malformed text of ordinary characters, such as 2x, returns false here and so gets no expectation
// from InSomeField.
bool HasByteOutsideTheLanguage(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 128 || IsHarmfulControl(c)) return true;
  return false;
}

// Puts text into one of the fields, the others hold an interval. An integrand too long for the
// formula buffer is refused before it is compiled; one with a byte outside the language is
// refused by the compiler, unless folding the constants before that byte faults first.
GeneratedCommand InSomeField(std::mt19937& random, TextKind kind, const std::string& text) {
  GeneratedCommand command{kind, {"0", "1", "x"}, {}};
  // Three draws in five go to the integrand. A text in a limit leaves the expectation Unknown.
  switch (Uniform(random, 0, 4)) {
    case 0: command.texts.lower = text; break;
    case 1: command.texts.upper = text; break;
    default:
      command.texts.integrand = text;
      // Length is tested first because a text that is too long never reaches the compiler: random
      // bytes of that length must bring the length message, not just some refusal.
      if (text.size() > LongestFieldText) {
        command.expected.what = Expectation::Box;
        command.expected.box = FieldMessages[IntegrandField];
      } else if (HasByteOutsideTheLanguage(text)) {
        command.expected.what = Expectation::NoResult;
      }
  }
  return command;
}

GeneratedCommand KnownIntegralCommand(std::mt19937& random) {
  const KnownFormula& formula = Pick(random, KnownFormulas);
  long double a, b;
  // Braces evaluate their elements from left to right, so a is drawn before b, and both are set
  // before the integral is computed.
  GeneratedCommand command{KnownIntegral, {PlainNumber(random, &a), PlainNumber(random, &b), formula.text}, {}};
  command.expected.what = Expectation::Integral;
  // Descending limits give a negative value and equal ones 0: for "x" from -2 to 0.5 this is 0.125
  // - 2 = -1.875.
  command.expected.integral = formula.antiderivative(b) - formula.antiderivative(a);
  return command;
}

GeneratedCommand FaultingCommand(std::mt19937& random) {
  const FaultCase& fault = Pick(random, FaultCases);
  GeneratedCommand command{FaultingFormula, {fault.lower, fault.upper, fault.integrand}, {}};
  command.expected.what = Expectation::Box;
  command.expected.box = ErrorBoxText(fault.fault);
  return command;
}

// "x" over 0..1, padded to one character less than the formula buffer holds, to as many, or to one
// more, in one field: the longest is refused with that field's message.
GeneratedCommand LengthCommand(std::mt19937& random) {
  constexpr int Longest = static_cast<int>(LongestFieldText);
  const std::size_t length = static_cast<std::size_t>(Uniform(random, Longest - 1, Longest + 1));
  GeneratedCommand command{LengthAtTheLimit, {"0", "1", "x"}, {}};
  // The numbers 0, 1 and 2 index both texts and FieldMessages, so the two must keep the same order
  // of fields.
  const int field = Uniform(random, 0, 2);
  std::string* texts[] = {&command.texts.lower, &command.texts.upper, &command.texts.integrand};
  // The lower limit must stay a plain number: blanks only.
  *texts[field] = field == 0 ? (Chance(random, 50) ? std::string(length - 1, ' ') + "0" : "0" + std::string(length - 1, ' '))
                             : OfLength(random, *texts[field], length);
  // Padding changes none of the values 0, 1 and x, so the integral stays 1/2 for as long as the
  // text fits.
  command.expected.what = length <= LongestFieldText ? Expectation::Integral : Expectation::Box;
  command.expected.integral = 0.5L;
  command.expected.box = length <= LongestFieldText ? "" : FieldMessages[field];
  return command;
}

std::string LongText(std::mt19937& random) {
  // Even the shortest, 201 characters, exceeds the 199 that the formula buffer holds, so as an
  // integrand each of these texts must bring the length message.
  const std::size_t length = Chance(random, 50) ? 100000 : static_cast<std::size_t>(Uniform(random, 201, 5000));
  switch (Uniform(random, 0, 3)) {
    case 0: return OfLength(random, "x", length);
    case 1: return std::string(length, '9');
    case 2: return RandomBytes(random, length, 1, 255);
    default: {
      std::string text;
      while (text.size() < length) text += ValidExpression(random, 2) + "+";
      text.resize(length);
      return text;
    }
  }
}

}  // namespace

// Starting random from the same seed yields the same commands in the same order, which lets a
// failing run be repeated.
GeneratedCommand GenerateCommand(std::mt19937& random) {
  const auto kind = static_cast<TextKind>(Uniform(random, 0, TextKindCount - 1));
  switch (kind) {
    case ValidFormula: {
      GeneratedCommand command = InSomeField(random, kind, ValidExpression(random, Uniform(random, 0, 3)));
      // This may overwrite the formula if it was put in the lower limit. The expectation stays
      // right, since InSomeField sets one only for the integrand and a plain number is accepted as
      // a limit.
      if (Chance(random, 50)) {
        long double value;
        command.texts.lower = PlainNumber(random, &value);
      }
      return command;
    }
    case MalformedFormula:
      return InSomeField(random, kind, Chance(random, 50) ? std::string(Pick(random, MalformedShapes))
                                                         : Mutated(random, ValidExpression(random, 2)));
    case FaultingFormula: return FaultingCommand(random);
    case DeepNesting: return InSomeField(random, kind, Nested(random));
    case LengthAtTheLimit: return LengthCommand(random);
    case HugeText: return InSomeField(random, kind, LongText(random));
    case NonAsciiText: return InSomeField(random, kind, NonAscii(random));
    case ControlCharacters:
      return InSomeField(random, kind, WithControlCharacter(random, Chance(random, 50) ? ValidExpression(random, 1) : "0"));
    case PastedText: return InSomeField(random, kind, Pick(random, PastedTexts));
    case KnownIntegral:
    // KnownIntegral leaves the switch for the return below; TextKindCount is never drawn.
    case TextKindCount: break;
  }
  return KnownIntegralCommand(random);
}

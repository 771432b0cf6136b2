#include "tests/compiler/reference_evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compiler/compiler.h"

const CatalogueEntry Catalogue[CatalogueSize] = {
    {"sin",       0, 1},
    {"cos",       1, 1},
    {"sqrt",      2, 1},
    {"abs",       3, 1},
    {"chs",       4, 1},
    {"int",       5, 1},
    {"exp",       6, 1},
    {"log2",      7, 1},
    {"log10",     8, 1},
    {"ln",        9, 1},
    {"sgn",      10, 1},
    {"tan",      11, 1},
    {"cot",      12, 1},
    {"sec",      13, 1},
    {"csc",      14, 1},
    {"d2r",      15, 1},
    {"r2d",      16, 1},
    {"asin",     17, 1},
    {"acos",     18, 1},
    {"atan",     19, 1},
    {"acsc",     20, 1},
    {"asec",     21, 1},
    {"acot",     22, 1},
    {"sinh",     23, 1},
    {"cosh",     24, 1},
    {"tanh",     25, 1},
    {"csch",     26, 1},
    {"sech",     27, 1},
    {"coth",     28, 1},
    {"asinh",    29, 1},
    {"acosh",    30, 1},
    {"atanh",    31, 1},
    {"powr",     32, 2},
    {"pow",      33, 2},
    {"fact",     34, 1},
    {"atan2",    35, 2},
    {"hypot",    36, 2},
    {"gamma",   256, 1},
    {"lngamma", 257, 1},
    {"lorz",    258, 1},
};

const ConstantEntry Constants[3] = {
    {"Pi",  3.141592653589793},
    {"e",   2.718281828459045},
    {"one", 1.0},
};

const char* const VariableNames[5] = {"x", "y", "z", "a", "b"};

namespace {

// Numbers of the catalogue that the evaluator treats apart.
constexpr int PowNumber = 33, FactNumber = 34, GammaNumber = 256, LnGammaNumber = 257;

long double RoundTo64(long double v) {
  volatile double stored = static_cast<double>(v);
  return stored;
}

bool Near(long double v, long double target, long double distance) {
  return std::fabs(v - target) < distance;
}

// fsin, fcos and fptan leave an operand of magnitude 2^63 or more unreduced: sin and cos give it
// back as it is, tan, cot, sec and csc the quiet NaN.
bool Unreduced(long double a) { return std::fabs(a) >= 0x1p63L; }

// Function number f of the catalogue on a (and b), with the catalogue's own formulas where they
// are sound; asinh keeps its formula, whose rounding near zero the routine shares. Arguments
// within margin of a domain edge, pole or step mark the result risky.
long double Apply(int f, long double a, long double b, long double margin, bool& risky) {
  auto Angle = [](long double y, long double x) { return std::atan2(y, x); };
  switch (f) {
    case 0: return Unreduced(a) ? a : std::sin(a);
    case 1: return Unreduced(a) ? a : std::cos(a);
    case 2: risky |= a < margin; return std::sqrt(a);
    case 3: return std::fabs(a);
    case 4: return -a;
    case 5: risky |= Near(std::fabs(a - std::trunc(a)), 0.5L, margin + 1e-6L); return std::nearbyint(a);
    case 6: return std::exp(a);
    case 7: risky |= a < margin; return std::log2(a);
    case 8: risky |= a < margin; return std::log10(a);
    case 9: risky |= a < margin; return std::log(a);
    case 10: risky |= Near(a, 0, margin); return a > 0 ? 1.0L : a < 0 ? -1.0L : 0.0L;
    case 11: return Unreduced(a) ? NAN : std::tan(a);
    case 12: risky |= Near(std::sin(a), 0, margin); return Unreduced(a) ? NAN : 1 / std::tan(a);
    case 13: return Unreduced(a) ? NAN : 1 / std::cos(a);
    case 14: risky |= Near(std::sin(a), 0, margin); return Unreduced(a) ? NAN : 1 / std::sin(a);
    case 15: return a * static_cast<long double>(0.017453292519943295);
    case 16: return a * static_cast<long double>(57.295779513082316);
    case 17: risky |= std::fabs(a) > 1 - margin; return Angle(a, std::sqrt(1 - a * a));
    case 18: risky |= std::fabs(a) > 1 - margin; return Angle(std::sqrt(1 - a * a), a);
    case 19: return Angle(a, 1);
    case 20: risky |= std::fabs(a) < 1 + margin; return Angle(1, std::sqrt(a * a - 1));
    case 21: risky |= std::fabs(a) < 1 + margin; return Angle(std::sqrt(a * a - 1), 1);
    case 22: return Angle(1, a);
    case 23: risky |= std::fabs(a) > 700; return std::sinh(a);
    case 24: risky |= std::fabs(a) > 700; return (std::exp(a) + 1 / std::exp(a)) * 0.5L;
    case 25: risky |= std::fabs(a) > 700; return std::tanh(a);
    case 26: risky |= std::fabs(a) > 700 || Near(a, 0, margin); return 1 / std::sinh(a);
    case 27: risky |= std::fabs(a) > 700; return 1 / std::cosh(a);
    case 28: risky |= std::fabs(a) > 700 || Near(a, 0, margin); return 1 / std::tanh(a);
    case 29: return std::copysign(std::log(std::fabs(a) + std::sqrt(a * a + 1)), a);  // odd, by the formula
    case 30: risky |= a < 1 + margin; return std::log(a + std::sqrt(a * a - 1));
    case 31: risky |= std::fabs(a) > 1 - margin; return std::atanh(a);
    case 32: return Apply(33, b, a, margin, risky);
    case 33: {  // a^b with the zero and negative-base rules of pow
      risky |= Near(a, 0, margin);
      if (a == 0) return b == 0 ? 1 : 0;
      // A negative base needs an integer exponent, which a computed exponent may miss by a bit.
      risky |= a < 0;
      return std::pow(a, b);
    }
    case 34: risky |= a < -1 + margin + 1e-6L; return std::tgamma(a + 1);
    case 35: risky |= Near(a, 0, margin) && b < margin; return Angle(a, b);
    case 36: return std::sqrt(a * a + b * b);
    case 256: risky |= a < margin + 1e-6L; return std::tgamma(a);
    case 257: risky |= a < margin + 1e-6L; return std::lgamma(a);
    case 258: return 1 / (a * a + 1);
  }
  std::abort();
  return 0;
}

Value Checked(long double exact, long double rounded, bool risky) {
  auto Wild = [](long double v) {
    return !std::isfinite(v) || std::fabs(v) > 1e250L || (v != 0 && std::fabs(v) < 1e-250L);
  };
  // Where the paths part this far, the compiled value may lie anywhere between or beyond them,
  // out of range included.
  bool unsettled = std::fabs(exact - rounded) > 1e-6L * (1 + std::fabs(exact));
  return {exact, RoundTo64(rounded), risky || unsettled || Wild(exact) || Wild(rounded)};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// formula := term {("+" | "-") term}      term := power {("*" | "/") power}
// power := operand ["^" power]            operand := {"+" | "-"} primary ["!"]
// primary := literal | constant | variable | function "(" formula {"," formula} ")" | "(" formula ")"
class Parser {
 public:
  explicit Parser(const char* text) : at_(text) {}

  Reference Whole() {
    Value value = Formula();
    SkipBlanks();
    return {valid_ && *at_ == '\0', value};
  }

 private:
  const char* at_;
  bool valid_ = true;

  Value Invalid() {
    valid_ = false;
    return {0, 0, true};
  }

  void SkipBlanks() {
    while (*at_ == ' ' || (*at_ >= '\t' && *at_ <= '\r')) ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (*at_ != c) return false;
    ++at_;
    return true;
  }

  Value Formula() {
    Value value = Term();
    while (valid_) {
      if (Take('+')) value = Combined(AddOperator, value, Term());
      else if (Take('-')) value = Combined(SubtractOperator, value, Term());
      else break;
    }
    return value;
  }

  Value Term() {
    Value value = Power();
    while (valid_) {
      if (Take('*')) value = Combined(MultiplyOperator, value, Power());
      else if (Take('/')) value = Combined(DivideOperator, value, Power());
      else break;
    }
    return value;
  }

  Value Power() {
    Value base = Operand();
    if (valid_ && Take('^')) return Combined(PowerOperator, base, Power());
    return base;
  }

  Value Operand() {
    if (Take('-')) return Negated(Operand());
    if (Take('+')) return Operand();
    Value value = Primary();
    if (valid_ && *at_ == '!') {
      ++at_;
      value = Factorial(value);
    }
    return value;
  }

  Value Primary() {
    SkipBlanks();
    if (IsDigit(*at_) || *at_ == '.') return Number();
    if (IsLetter(*at_)) return Name();
    if (Take('(')) {
      Value value = Formula();
      return Take(')') ? value : Invalid();
    }
    return Invalid();
  }

  Value Number() {
    const char* start = at_;
    int digits = 0;
    for (; IsDigit(*at_); ++at_) ++digits;
    if (*at_ == '.')
      for (++at_; IsDigit(*at_); ++at_) ++digits;
    if (digits == 0) return Invalid();
    if (*at_ == 'e' || *at_ == 'E') {
      ++at_;
      if (*at_ == '+' || *at_ == '-') ++at_;
      if (!IsDigit(*at_)) return Invalid();
      while (IsDigit(*at_)) ++at_;
    }
    double value;
    std::from_chars_result read = std::from_chars(start, at_, value);
    if (read.ec != std::errc() || read.ptr != at_) return Invalid();
    return Literal(value);
  }

  Value Name() {
    const char* start = at_;
    while (IsLetter(*at_) || IsDigit(*at_)) ++at_;
    std::size_t length = static_cast<std::size_t>(at_ - start);
    auto Is = [&](const char* name) { return std::strlen(name) == length && std::strncmp(name, start, length) == 0; };
    if (*at_ == '(') {
      ++at_;
      for (const CatalogueEntry& function : Catalogue)
        if (Is(function.name)) return Arguments(function.number, function.arguments);
      return Invalid();
    }
    for (const ConstantEntry& constant : Constants)
      if (Is(constant.name)) return Literal(constant.value);
    for (const char* variable : VariableNames)
      if (Is(variable)) return Literal(*FindVariable(variable));
    return Invalid();
  }

  Value Arguments(int function, int count) {
    Value first = Formula();
    Value second = {0, 0, false};
    if (count == 2) {
      if (!Take(',')) return Invalid();
      second = Formula();
    }
    if (!valid_ || !Take(')')) return Invalid();
    return Called(function, first, second);
  }
};

}  // namespace

Value Literal(double value) { return {value, value, false}; }

Value Negated(const Value& operand) { return {-operand.exact, -operand.rounded, operand.risky}; }

Value Factorial(const Value& operand) { return Called(FactNumber, operand, {0, 0, false}); }

bool IsTrigonometric(int function) {
  return function == 0 || function == 1 || (function >= 11 && function <= 14);
}

// How far the arguments may be from what the two paths computed; and how near a domain edge
// they may come beyond that before the compiled code could fall on the other side.
long double Uncertainty(const Value& first, const Value& second) {
  return 16 * std::fmax(std::fabs(first.exact - first.rounded), std::fabs(second.exact - second.rounded));
}
constexpr long double EdgeDistance = 1e-9L;

Value Combined(int code, const Value& left, const Value& right) {
  bool risky = left.risky || right.risky;
  long double uncertainty = Uncertainty(left, right);
  auto Combine = [&](long double l, long double r) -> long double {
    switch (code) {
      case AddOperator: return l + r;
      case SubtractOperator: return l - r;
      case MultiplyOperator: return l * r;
      case DivideOperator: risky |= std::fabs(r) < 1e-250L + uncertainty; return l / r;
      default: return Apply(PowNumber, l, r, EdgeDistance + uncertainty, risky);
    }
  };
  long double exact = Combine(left.exact, right.exact);
  long double rounded = Combine(left.rounded, right.rounded);
  return Checked(exact, rounded, risky);
}

Value Called(int function, const Value& first, const Value& second) {
  bool risky = first.risky || second.risky;
  long double margin = EdgeDistance + Uncertainty(first, second);
  long double argument = first.rounded;
  if (IsTrigonometric(function)) {
    // fsin, fcos and fptan reduce an argument beyond pi/4 with a pi of about 64 bits, so the
    // rounded path takes the argument off by that much: what a formula makes of the error then
    // shows in the difference between the paths. Far beyond pi that error is of the size of the
    // result; and at 2^63, where reduction stops, compiled code may fall on either side.
    long double magnitude = std::fabs(first.exact);
    risky |= magnitude > 1e18L && magnitude < 0x1p63L * (1 + EdgeDistance) + margin;
    if (std::fabs(argument) > 0.78L && !Unreduced(argument)) argument *= 1 + 1e-18L;
  }
  long double exact = Apply(function, first.exact, second.exact, margin, risky);
  long double rounded = Apply(function, argument, second.rounded, margin, risky);
  // The library's series are accurate to about 2e-10 (log-gamma) and 1e-15 (gamma, factorial),
  // well short of 64 bits. The rounded path carries that error as well, so that what a formula
  // makes of it shows in the difference between the paths.
  if (function == LnGammaNumber) rounded += 2e-10L;
  if (function == GammaNumber || function == FactNumber) rounded *= 1 + 1e-14L;
  return Checked(exact, rounded, risky);
}

Reference EvaluateFormula(const char* text) { return Parser(text).Whole(); }

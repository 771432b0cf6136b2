// Random formulas against a tree-walking evaluator: generated formulas must compile and give the
// evaluator's value; mangled ones must be refused cleanly or, when they happen to be valid, run
// cleanly. Neither may write past the 500 bytes of code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "compiler/compiler.h"
#include "mathlib/mathlib.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"
#include "tests/compiler/compiled_code.h"

namespace {

// A value as the evaluator sees it: exact is computed in long double throughout, rounded is
// rounded to 64 bits after every step. Where they differ much the formula is ill-conditioned.
// risky marks values near a fault, a discontinuity or the edge of the 64-bit range, where the
// compiled code may fault or differ and only has to stay clean.
struct Value {
  long double exact;
  long double rounded;
  bool risky;
};

// Binding strength of a generated piece, for the parentheses it needs.
enum Binding { Sum = 1, Product = 2, Power = 3, Signed = 5, Atom = 10 };

struct Piece {
  std::string text;
  Binding binding;
  bool takesFactorial;  // a literal, name, call or group without "!"
  Value value;
};

long double RoundTo64(long double v) {
  volatile double stored = static_cast<double>(v);
  return stored;
}

bool Near(long double v, long double target, long double distance) {
  return std::fabs(v - target) < distance;
}

// Function number f of the catalogue on a (and b), with the catalogue's own formulas.
long double Apply(int f, long double a, long double b, bool& risky) {
  const long double pi = 3.14159265358979323846264338327950288L;
  auto Angle = [](long double y, long double x) { return std::atan2(y, x); };
  switch (f) {
    case 0: risky |= std::fabs(a) > 1e9L; return std::sin(a);
    case 1: risky |= std::fabs(a) > 1e9L; return std::cos(a);
    case 2: risky |= a < 0; return std::sqrt(a);
    case 3: return std::fabs(a);
    case 4: return -a;
    case 5: risky |= Near(std::fabs(a - std::trunc(a)), 0.5L, 1e-6L); return std::nearbyint(a);
    case 6: return std::exp(a);
    case 7: risky |= a <= 0; return std::log2(a);
    case 8: risky |= a <= 0; return std::log10(a);
    case 9: risky |= a <= 0; return std::log(a);
    case 10: risky |= Near(a, 0, 1e-9L); return a > 0 ? 1.0L : a < 0 ? -1.0L : 0.0L;
    case 11: risky |= std::fabs(a) > 1e9L; return std::tan(a);
    case 12: risky |= std::fabs(a) > 1e9L || Near(std::sin(a), 0, 1e-9L); return 1 / std::tan(a);
    case 13: risky |= std::fabs(a) > 1e9L; return 1 / std::cos(a);
    case 14: risky |= std::fabs(a) > 1e9L || Near(std::sin(a), 0, 1e-9L); return 1 / std::sin(a);
    case 15: return a * static_cast<long double>(0.017453292519943295);
    case 16: return a * static_cast<long double>(57.295779513082316);
    case 17: risky |= std::fabs(a) > 1 - 1e-9L; return Angle(a, std::sqrt(1 - a * a));
    case 18: risky |= std::fabs(a) > 1 - 1e-9L; return Angle(std::sqrt(1 - a * a), a);
    case 19: return Angle(a, 1);
    case 20: risky |= std::fabs(a) < 1 + 1e-9L; return Angle(1, std::sqrt(a * a - 1));
    case 21: risky |= std::fabs(a) < 1 + 1e-9L; return Angle(std::sqrt(a * a - 1), 1);
    case 22: return Angle(1, a);
    case 23: risky |= std::fabs(a) > 700; return (std::exp(a) - 1 / std::exp(a)) * 0.5L;
    case 24: risky |= std::fabs(a) > 700; return (std::exp(a) + 1 / std::exp(a)) * 0.5L;
    case 25: risky |= std::fabs(a) > 700; return std::tanh(a);
    case 26: risky |= std::fabs(a) > 700 || Near(a, 0, 1e-9L); return 1 / std::sinh(a);
    case 27: risky |= std::fabs(a) > 700; return 1 / std::cosh(a);
    case 28: risky |= std::fabs(a) > 700 || Near(a, 0, 1e-9L); return 1 / std::tanh(a);
    case 29: risky |= a < -1e3L; return std::log(a + std::sqrt(a * a + 1));
    case 30: risky |= a < 1 + 1e-9L; return std::log(a + std::sqrt(a * a - 1));
    case 31: risky |= std::fabs(a) > 1 - 1e-9L; return 0.5L * std::log((1 + a) / (1 - a));
    case 32: return Apply(33, b, a, risky);
    case 33: {  // a^b with the zero and negative-base rules of pow
      risky |= Near(a, 0, 1e-9L);
      if (a == 0) return b == 0 ? 1 : 0;
      // A negative base needs an integer exponent, which a computed exponent may miss by a bit.
      risky |= a < 0;
      return std::pow(a, b);
    }
    case 34: risky |= a <= -1 + 1e-6L; return std::tgamma(a + 1);
    case 35: risky |= Near(a, 0, 1e-9L) && b <= 0; return Angle(a, b);
    case 36: return std::sqrt(a * a + b * b);
    case 256: risky |= a <= 1e-6L; return std::tgamma(a);
    case 257: risky |= a <= 1e-6L; return std::lgamma(a);
    case 258: return 1 / (a * a + 1);
  }
  ADD_FAILURE() << "no function " << f;
  (void)pi;
  return 0;
}

Value Checked(long double exact, long double rounded, bool risky) {
  auto Wild = [](long double v) {
    return !std::isfinite(v) || std::fabs(v) > 1e250L || (v != 0 && std::fabs(v) < 1e-250L);
  };
  return {exact, RoundTo64(rounded), risky || Wild(exact) || Wild(rounded)};
}

class FormulaGenerator {
 public:
  explicit FormulaGenerator(unsigned seed) : random_(seed) {}

  Piece Formula(int depth) {
    int choice = Below(depth <= 0 ? 3 : 9);
    switch (choice) {
      case 0: return Literal();
      case 1: return Constant();
      case 2: return VariablePiece();
      case 3: return Negated(Formula(depth - 1));
      case 4: return Factorial(Formula(depth - 1));
      case 5: return Group(Formula(depth - 1));
      case 6: return Call(depth - 1);
      default: return Binary(depth - 1);
    }
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;

  std::string Blank() { return Below(4) == 0 ? " " : ""; }

  Piece Literal() {
    struct Entry {
      const char* text;
      double value;
    };
    static const Entry literals[] = {
        {"0", 0},     {"1", 1},       {"2", 2},     {"3", 3},       {"7", 7},      {"10", 10},
        {"0.5", 0.5}, {".25", 0.25},  {"1.5", 1.5}, {"2.", 2},      {"2e1", 20},   {"1.5E-1", 0.15},
        {"0.1", 0.1}, {"1e-3", 1e-3}, {"4", 4},     {"0.75", 0.75}, {"25e-1", 2.5},
    };
    const Entry& e = literals[Below(sizeof literals / sizeof literals[0])];
    return {e.text, Atom, true, {e.value, e.value, false}};
  }

  Piece Constant() {
    const NamedValue& c = ConstantTable[Below(3)];
    return {c.name, Atom, true, {c.value, c.value, false}};
  }

  Piece VariablePiece() {
    const NamedValue& v = VariableTable[Below(5)];
    return {v.name, Atom, true, {v.value, v.value, false}};
  }

  static Piece Grouped(const Piece& inner) { return {"(" + inner.text + ")", Atom, true, inner.value}; }

  Piece Group(const Piece& inner) { return {"(" + Blank() + inner.text + Blank() + ")", Atom, true, inner.value}; }

  Piece Negated(Piece operand) {
    if (operand.binding < Signed) operand = Grouped(operand);
    const Value& v = operand.value;
    if (Below(3) == 0) return {"+" + operand.text, Signed, false, v};  // a unary plus changes nothing
    return {"-" + operand.text, Signed, false, {-v.exact, -v.rounded, v.risky}};
  }

  Piece Factorial(Piece operand) {
    if (!operand.takesFactorial) operand = Grouped(operand);
    bool risky = operand.value.risky;
    long double exact = Apply(34, operand.value.exact, 0, risky);
    long double rounded = Apply(34, operand.value.rounded, 0, risky);
    return {operand.text + "!", Atom, false, Checked(exact, rounded, risky)};
  }

  Piece Call(int depth) {
    int function = Below(BuiltinFunctionCount + 3);
    if (function >= BuiltinFunctionCount) function = FirstExtendedFunction + function - BuiltinFunctionCount;
    const char* name = function < FirstExtendedFunction ? FunctionTable[function]
                                                        : ExternalFunctionTable[function - FirstExtendedFunction].name;
    Piece first = Formula(depth);
    Piece second = ArgumentCount(function) == 2 ? Formula(depth) : Piece{"", Atom, false, {0, 0, false}};
    std::string text = std::string(name) + "(" + Blank() + first.text;
    if (ArgumentCount(function) == 2) text += Blank() + "," + Blank() + second.text;
    text += Blank() + ")";
    bool risky = first.value.risky || second.value.risky;
    long double exact = Apply(function, first.value.exact, second.value.exact, risky);
    long double rounded = Apply(function, first.value.rounded, second.value.rounded, risky);
    return {text, Atom, true, Checked(exact, rounded, risky)};
  }

  Piece Binary(int depth) {
    static const char operators[] = "+-*/^";
    int code = 1 + Below(5);
    Binding binding = code <= 2 ? Sum : code <= 4 ? Product : Power;
    Piece left = Formula(depth);
    Piece right = Formula(depth);
    // ^ groups from the right, the others from the left.
    if (code == PowerOperator ? left.binding <= Power : left.binding < binding) left = Grouped(left);
    if (code == PowerOperator ? right.binding < Power : right.binding <= binding) right = Grouped(right);
    bool risky = left.value.risky || right.value.risky;
    auto Combine = [&](long double l, long double r) -> long double {
      switch (code) {
        case AddOperator: return l + r;
        case SubtractOperator: return l - r;
        case MultiplyOperator: return l * r;
        case DivideOperator: risky |= std::fabs(r) < 1e-250L; return l / r;
        default: return Apply(33, l, r, risky);
      }
    };
    long double exact = Combine(left.value.exact, right.value.exact);
    long double rounded = Combine(left.value.rounded, right.value.rounded);
    std::string text = left.text + Blank() + operators[code - 1] + Blank() + right.text;
    return {text, binding, false, Checked(exact, rounded, risky)};
  }
};

// Mangles a valid formula: a character dropped, inserted, doubled or the text cut short.
std::string Mangled(std::string text, FormulaGenerator& generator) {
  static const char inserts[] = " +-*/^(),!#.e1x9Ea";
  int at = generator.Below(static_cast<int>(text.size()) + 1);
  switch (generator.Below(4)) {
    case 0: if (at < static_cast<int>(text.size())) text.erase(at, 1); break;
    case 1: text.insert(text.begin() + at, inserts[generator.Below(sizeof inserts - 1)]); break;
    case 2: if (at < static_cast<int>(text.size())) text.insert(text.begin() + at, text[at]); break;
    default: text.resize(at); break;
  }
  return text;
}

// Sends the trace lines of a compilation to /dev/null for the life of the object.
class SilencedOutput {
 public:
  SilencedOutput() : saved_(dup(1)) {
    std::fflush(stdout);
    int sink = open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    close(sink);
  }
  ~SilencedOutput() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

constexpr unsigned char Untouched = 0xA5;

class RandomFormulas : public testing::Test {
 protected:
  unsigned char* page = AllocateCodePage();
  double savedX = *FindVariable("x");

  RandomFormulas() {
    OpenCodePage(page);
    std::memset(page, Untouched, CodePageSize);
    SealCodePage(page);
  }
  ~RandomFormulas() override {
    FreeCodePage(page);
    *FindVariable("x") = savedX;
  }
  bool TailUntouched() const {
    for (std::size_t i = CodeBufferSize; i < CodePageSize; ++i)
      if (page[i] != Untouched) return false;
    return true;
  }

  // Compiles text; on success runs the code under the fault guard. Returns false when a fault
  // stopped compilation or run.
  bool CompileAndRun(const std::string& text, CompileStatus* status) {
    int position;
    try {
      SilencedOutput silence;
      *status = CompileExpression(text.c_str(), page, &ResultSlot, &position);
    } catch (const EMathError&) {
      EXPECT_EQ(page[0], 0xC3) << text;
      return false;
    }
    EXPECT_TRUE(TailUntouched()) << text;
    if (*status != NoError) {
      EXPECT_EQ(page[0], 0xC3) << text;
      EXPECT_EQ(ResultSlot, 0.0) << text;
      return true;
    }
    RunEffect effect{0, 0};
    FpuFault fault = RunCodeGuarded(page, &effect);
    EXPECT_EQ(FpuStackDepth(), 0) << text;
    EXPECT_EQ(FpuControlWord(), ProgramControlWord) << text;
    if (fault != NoFpuFault) return false;
    EXPECT_EQ(effect.stackPointerChange, 0) << text;
    EXPECT_EQ(effect.fpuDepthAfter, 0) << text;
    return true;
  }
};

TEST_F(RandomFormulas, AgreeWithTheTreeWalkingEvaluator) {
  FormulaGenerator generator(20261222);
  int compared = 0, tooComplex = 0;
  const int formulas = 12000;
  for (int i = 0; i < formulas; ++i) {
    *FindVariable("x") = (generator.Below(41) - 20) / 8.0;
    Piece piece = Quietly([&] { return generator.Formula(1 + generator.Below(5)); });
    const Value& v = piece.value;
    CompileStatus status;
    bool clean = CompileAndRun(piece.text, &status);
    if (v.risky) continue;
    ASSERT_TRUE(clean) << piece.text << " faulted; x = " << *FindVariable("x");
    if (status == FpuOverrun) {
      ++tooComplex;
      continue;
    }
    ASSERT_EQ(status, NoError) << piece.text;
    long double tolerance = 1e-7L * std::fmax(1.0L, std::fabs(v.exact)) + 16 * std::fabs(v.exact - v.rounded);
    ASSERT_LE(std::fabs(ResultSlot - v.exact), tolerance)
        << piece.text << " = " << ResultSlot << ", expected " << static_cast<double>(v.exact)
        << "; x = " << *FindVariable("x");
    ++compared;
  }
  EXPECT_GT(compared, formulas / 2);
  EXPECT_LT(tooComplex, formulas / 20);
}

TEST_F(RandomFormulas, MangledFormulasAreRefusedOrRunCleanly) {
  FormulaGenerator generator(4711);
  int refused = 0;
  const int formulas = 12000;
  for (int i = 0; i < formulas; ++i) {
    Piece piece = Quietly([&] { return generator.Formula(1 + generator.Below(5)); });
    std::string text = Mangled(piece.text, generator);
    if (generator.Below(2)) text = Mangled(text, generator);
    CompileStatus status = NoError;
    CompileAndRun(text, &status);
    if (status != NoError) {
      ++refused;
      EXPECT_LE(status, FpuOverrun) << text;
    }
  }
  EXPECT_GT(refused, formulas / 3);
}

}  // namespace

// Random formulas against a tree-walking evaluator: generated formulas must compile and give the
// evaluator's value; mangled ones must be refused cleanly or, when they happen to be valid, run
// cleanly. Neither may write past the 500 bytes of code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "mathlib/mathlib.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"
#include "tests/compiler/compiled_code.h"
#include "tests/compiler/reference_evaluator.h"
#include "tests/support/silenced_output.h"

namespace {

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The evaluator's catalogue, written from the design of the language, against the program's
// tables and lookups.
TEST(ReferenceCatalogue, HoldsTheProgramsNamesNumbersAndArgumentCounts) {
  for (int i = 0; i < CatalogueSize; ++i) {
    const CatalogueEntry& function = Catalogue[i];
    SCOPED_TRACE(function.name);
    if (i < BuiltinFunctionCount) {
      EXPECT_EQ(function.number, i);
      EXPECT_STREQ(FunctionTable[i], function.name);
      EXPECT_EQ(FindFunction(function.name), function.number);
    } else {
      EXPECT_EQ(function.number, FirstExtendedFunction + i - BuiltinFunctionCount);
      EXPECT_STREQ(ExternalFunctionTable[i - BuiltinFunctionCount].name, function.name);
      EXPECT_EQ(FindExternalFunction(function.name), function.number);
    }
    EXPECT_EQ(ArgumentCount(function.number), function.arguments);
  }
  EXPECT_STREQ(FunctionTable[BuiltinFunctionCount], "");
  EXPECT_STREQ(ExternalFunctionTable[CatalogueSize - BuiltinFunctionCount].name, "");
  for (const ConstantEntry& constant : Constants) {
    const double* value = FindConstant(constant.name);
    ASSERT_NE(value, nullptr) << constant.name;
    EXPECT_EQ(BitsOf(*value), BitsOf(constant.value)) << constant.name;
  }
  EXPECT_STREQ(ConstantTable[3].name, "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FindVariable(VariableNames[i]), &VariableTable[i].value) << VariableNames[i];
  EXPECT_STREQ(VariableTable[5].name, "");
}

// Binding strength of a generated piece, for the parentheses it needs.
enum Binding { Sum = 1, Product = 2, Power = 3, Signed = 5, Atom = 10 };

struct Piece {
  std::string text;
  Binding binding;
  bool takes_factorial;  // a literal, name, call or group without "!"
  Value value;
};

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
    return {e.text, Atom, true, ::Literal(e.value)};
  }

  Piece Constant() {
    const ConstantEntry& c = Constants[Below(3)];
    return {c.name, Atom, true, ::Literal(c.value)};
  }

  Piece VariablePiece() {
    const char* name = VariableNames[Below(5)];
    return {name, Atom, true, ::Literal(*FindVariable(name))};
  }

  static Piece Grouped(const Piece& inner) { return {"(" + inner.text + ")", Atom, true, inner.value}; }

  Piece Group(const Piece& inner) { return {"(" + Blank() + inner.text + Blank() + ")", Atom, true, inner.value}; }

  Piece Negated(Piece operand) {
    if (operand.binding < Signed) operand = Grouped(operand);
    if (Below(3) == 0) return {"+" + operand.text, Signed, false, operand.value};  // changes nothing
    return {"-" + operand.text, Signed, false, ::Negated(operand.value)};
  }

  Piece Factorial(Piece operand) {
    if (!operand.takes_factorial) operand = Grouped(operand);
    return {operand.text + "!", Atom, false, ::Factorial(operand.value)};
  }

  Piece Call(int depth) {
    const CatalogueEntry& function = Catalogue[Below(CatalogueSize)];
    Piece first = Formula(depth);
    Piece second = function.arguments == 2 ? Formula(depth) : Piece{"", Atom, false, ::Literal(0)};
    std::string text = std::string(function.name) + "(" + Blank() + first.text;
    if (function.arguments == 2) text += Blank() + "," + Blank() + second.text;
    text += Blank() + ")";
    return {text, Atom, true, Called(function.number, first.value, second.value)};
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
    std::string text = left.text + Blank() + operators[code - 1] + Blank() + right.text;
    return {text, binding, false, Combined(code, left.value, right.value)};
  }
};

// Mangles a valid formula: a character dropped, a token or a copy of a few characters inserted,
// two neighbours swapped, or the text cut short.
std::string Mangled(std::string text, FormulaGenerator& generator) {
  static const char* const tokens[] = {" ", "+", "-", "*", "/", "^", "(", ")", ",", "!", "#", ".", "e",
                                       "1", " 2", "x", " y", "sin(", "atan2(", "gamma(", "Pi", ")(", "E+"};
  int size = static_cast<int>(text.size());
  int at = generator.Below(size + 1);
  switch (generator.Below(5)) {
    case 0: if (at < size) text.erase(at, 1); break;
    case 1: text.insert(at, tokens[generator.Below(sizeof tokens / sizeof tokens[0])]); break;
    case 2: text.insert(at, text.substr(generator.Below(size + 1), 1 + generator.Below(4))); break;
    case 3: if (at + 1 < size) std::swap(text[at], text[at + 1]); break;
    default: text.resize(at); break;
  }
  return text;
}

constexpr unsigned char Untouched = 0xA5;

class RandomFormulas : public testing::Test {
 protected:
  // Compiled into a plain buffer whose bytes past the code's 500 must stay untouched, and run
  // from the code page.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(CodePageSize, Untouched);
  unsigned char* page = buffer.data();
  CodePage executable;
  double saved_x = *FindVariable("x");

  ~RandomFormulas() override { *FindVariable("x") = saved_x; }
  bool TailUntouched() const {
    for (std::size_t i = CodeBufferSize; i < CodePageSize; ++i)
      if (page[i] != Untouched) return false;
    return true;
  }

  // What compiling and running a text came to.
  struct Outcome {
    bool folding_fault;
    CompileStatus status;
    bool run_fault;
  };

  // Compiles text; on success runs the code under the fault guard. Whatever happens, the code
  // must stay within its 500 bytes, a refusal must leave code that returns at once, and a run
  // must leave the FPU and the CPU stack as it found them.
  Outcome CompileAndRun(const std::string& text) {
    Outcome outcome{false, NoError, false};
    int position;
    try {
      SilencedStandardOutput silence;
      outcome.status = CompileGuarded(text.c_str(), page, &position);
    } catch (const EMathError&) {
      EXPECT_EQ(page[0], 0xC3) << text;
      outcome.folding_fault = true;
      return outcome;
    }
    EXPECT_TRUE(TailUntouched()) << text;
    if (outcome.status != NoError) {
      EXPECT_LE(outcome.status, FpuOverrun) << text;
      EXPECT_EQ(page[0], 0xC3) << text;
      EXPECT_EQ(ResultSlot, 0.0) << text;
      return outcome;
    }
    RunEffect effect{0, 0};
    outcome.run_fault = RunCodeGuarded(LoadCode(executable, page), &effect) != NoFpuFault;
    EXPECT_EQ(FpuStackDepth(), 0) << text;
    EXPECT_EQ(FpuControlWord(), ProgramControlWord) << text;
    if (!outcome.run_fault) {
      EXPECT_EQ(effect.stack_pointer_change, 0) << text;
      EXPECT_EQ(effect.fpu_depth_after, 0) << text;
    }
    return outcome;
  }

  enum Verdict { Refused, Risky, TooComplex, Compared };

  // Holds the compiler's outcome for text against the evaluator's.
  Verdict Check(const std::string& text) {
    Reference reference = Quietly([&] { return EvaluateFormula(text.c_str()); });
    Outcome outcome = CompileAndRun(text);
    if (!reference.valid) {
      // A constant part may fault while folding before the error further on is reached.
      EXPECT_TRUE(outcome.folding_fault || outcome.status != NoError) << text << " is not a formula";
      return Refused;
    }
    if (reference.value.risky) return Risky;
    EXPECT_FALSE(outcome.folding_fault || outcome.run_fault) << text << " faulted; x = " << *FindVariable("x");
    if (outcome.status == FpuOverrun) return TooComplex;
    EXPECT_EQ(outcome.status, NoError) << text;
    const Value& v = reference.value;
    // Where the two paths agree, the compiled value has to agree with them to about 1e-13. The
    // 1e-15 is for a difference of equal values that the paths take alike and the code does not:
    // b!-one! leaves the library's error in b! (80 bits at run time) against the folded one! (64).
    long double tolerance = 1e-13L * std::fabs(v.exact) + 1e-15L + 16 * std::fabs(v.exact - v.rounded);
    EXPECT_LE(std::fabs(ResultSlot - v.exact), tolerance)
        << text << " = " << ResultSlot << ", expected " << static_cast<double>(v.exact) << "; x = " << *FindVariable("x");
    return Compared;
  }

  // Prints how many of the formulas the evaluator could not vouch for and so went unchecked.
  static void PrintSkipped(const int verdicts[4], int formulas) {
    int valid = formulas - verdicts[Refused];
    int skipped = verdicts[Risky] + verdicts[TooComplex];
    std::printf("skipped %d of %d valid formulas (%.1f %%): %d near a fault, a step or the range's edge, %d too complex\n",
                skipped, valid, 100.0 * skipped / valid, verdicts[Risky], verdicts[TooComplex]);
  }

  void SetRandomX(FormulaGenerator& generator) { *FindVariable("x") = (generator.Below(41) - 20) / 8.0; }
};

TEST_F(RandomFormulas, AgreeWithTheTreeWalkingEvaluator) {
  FormulaGenerator generator(20261222);
  int verdicts[4] = {0, 0, 0, 0};
  const int formulas = 12000;
  for (int i = 0; i < formulas && !HasFailure(); ++i) {
    SetRandomX(generator);
    Piece piece = Quietly([&] { return generator.Formula(1 + generator.Below(5)); });
    // The generator's own value, from the tree it built, and the evaluator's, from the text.
    Reference reference = Quietly([&] { return EvaluateFormula(piece.text.c_str()); });
    ASSERT_TRUE(reference.valid) << piece.text;
    ASSERT_TRUE(reference.value.exact == piece.value.exact ||
                (std::isnan(reference.value.exact) && std::isnan(piece.value.exact)))
        << piece.text;
    ++verdicts[Check(piece.text)];
  }
  PrintSkipped(verdicts, formulas);
  EXPECT_EQ(verdicts[Refused], 0);
  EXPECT_GT(verdicts[Compared], formulas / 2);
  EXPECT_LT(verdicts[TooComplex], formulas / 20);
}

TEST_F(RandomFormulas, MangledFormulasAreRefusedOrAgreeWithTheEvaluator) {
  FormulaGenerator generator(4711);
  int verdicts[4] = {0, 0, 0, 0};
  const int formulas = 12000;
  for (int i = 0; i < formulas && !HasFailure(); ++i) {
    SetRandomX(generator);
    Piece piece = Quietly([&] { return generator.Formula(1 + generator.Below(5)); });
    std::string text = Mangled(piece.text, generator);
    if (generator.Below(2)) text = Mangled(text, generator);
    ++verdicts[Check(text)];
  }
  PrintSkipped(verdicts, formulas);
  EXPECT_GT(verdicts[Refused], formulas / 3);
  EXPECT_GT(verdicts[Compared], formulas / 10);
}

// The compiler's reading of each formula that compiles, valid or mangled, compiles to the same
// code and constants.
TEST(RandomFormulaReadings, CompileToTheFormulasOwnCode) {
  FormulaGenerator generator(1225);
  int compared = 0;
  const int formulas = 6000;
  for (int i = 0; i < formulas && !testing::Test::HasFailure(); ++i) {
    Piece piece = Quietly([&] { return generator.Formula(1 + generator.Below(5)); });
    const std::string text = generator.Below(3) == 0 ? Mangled(piece.text, generator) : piece.text;
    try {
      const ReadCompilation original = CompileReading(text);
      if (original.status != NoError) continue;
      ExpectReadingCompilesAlike(text, original);
    } catch (const EMathError&) {
      continue;  // a fault while folding: no code to compare
    }
    ++compared;
  }
  EXPECT_GT(compared, formulas / 2);
}

// Inputs on which the fuzzer found the evaluator too strict: Gamma(3) computed a hair below 2;
// the argument-reduction error of fcsc magnified by a power and a second csc; Gamma(2) a hair
// below 1 raised to a huge negative power.
TEST_F(RandomFormulas, FuzzFindingsAgreeWithTheEvaluator) {
  *FindVariable("x") = 2.0;
  for (const char* text : {"sqrt((x)!-(x))!", "+csc(4+csc(82^2.^x)^20^x)", "gamma(2)^-88e88"}) Check(text);
}

}  // namespace

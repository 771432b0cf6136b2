/*
 * Checks the formula compiler from its name tables to the running code. The fixture owns one
 * executable page: a test compiles a formula into it, then compares the bytes, the counters in the
 * trace or the reported position, or runs the page and reads ResultSlot. The code holds addresses
 * of global variables and constant entries, so a page must run before another compilation changes
 * the pools. The variables are global too; formulas here count on x = 2, y = -3 and z = 0.5 unless
 * a test sets x itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "mathlib/mathlib.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"
#include "tests/compiler/compiled_code.h"
#include "tests/support/process_memory.h"

namespace {

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The volatile store forces the value out of an 80-bit register into 64 bits, so that it can be
// compared exactly with a result the compiled code stored as a double.
double Rounded(long double value) {
  volatile double stored = static_cast<double>(value);
  return stored;
}

// The separator goes between pieces only: Repeated("x", 3, "+") gives "x+x+x".
std::string Repeated(const std::string& piece, int count, const std::string& separator = "") {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? separator : "") + piece;
  return text;
}

class CompilerTest : public testing::Test {
 protected:
  unsigned char* page = AllocateCodePage();

  // Tests assign to x in the global table, so it is put back to 2 for whichever test runs next in
  // this process.
  ~CompilerTest() override {
    FreeCodePage(page);
    *Variable("x") = 2.0;
  }

  Compiled Compile(const std::string& text) { return CompileCapturing(text.c_str(), page); }

  // The second trace line of a successful compilation, as cidx, fstk and fstkmax.
  struct Counters {
    int cidx = -1, fstk = -1, fstkmax = -1;
  };
  Counters CountersOf(const Compiled& compiled) {
    // The counters stay at -1 when there is no second line, as after a refused compilation; a
    // caller can tell that from a real count of 0.
    Counters counters;
    std::size_t second = compiled.trace.find("cidx");
    if (second != std::string::npos)
      std::sscanf(compiled.trace.c_str() + second, "cidx = %d, fstk = %d, fstkmax = %d", &counters.cidx,
                  &counters.fstk, &counters.fstkmax);
    return counters;
  }

  // Code of text, which must compile.
  Bytes CodeOf(const std::string& text) {
    Compiled compiled = Compile(text);
    EXPECT_EQ(compiled.status, NoError) << text;
    // cidx is the number of bytes emitted. For "x" it is 14: the leading 90, a load and a store of
    // six bytes each, and the ret.
    int length = CountersOf(compiled).cidx;
    return length > 0 ? Bytes(page, page + length) : Bytes{};
  }

  // Runs the page and checks that the FPU stack is empty and esp unchanged afterwards.
  double Run() {
    // A value left on the FPU stack would take a register from all later code, and a changed esp
    // would mean that an argument was not removed. Each run therefore checks both before its
    // result is used.
    RunEffect effect = RunCode(page);
    EXPECT_EQ(effect.stackPointerChange, 0);
    EXPECT_EQ(effect.fpuDepthAfter, 0);
    return ResultSlot;
  }

  double ValueOf(const std::string& text) {
    EXPECT_EQ(Compile(text).status, NoError) << text;
    return Run();
  }
};

TEST(NameTables, LookupsAreCaseSensitiveAndFindTheFixedEntries) {
  EXPECT_EQ(BitsOf(*FindConstant("Pi")), 0x400921FB54442D18u);
  EXPECT_EQ(BitsOf(*FindConstant("e")), 0x4005BF0A8B145769u);
  EXPECT_EQ(*FindConstant("one"), 1.0);
  EXPECT_EQ(FindConstant("pi"), nullptr);
  EXPECT_EQ(FindConstant(""), nullptr);
  const char* variables[] = {"x", "y", "z", "a", "b"};
  // The pointers themselves are compared: the lookup has to return the table's own slot, because
  // that address is built into the code.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FindVariable(variables[i]), &VariableTable[i].value);
  EXPECT_EQ(FindVariable("X"), nullptr);
  EXPECT_EQ(FindFunction("sin"), 0);
  EXPECT_EQ(FindFunction("hypot"), 36);
  EXPECT_EQ(FindFunction("Sin"), -1);
  EXPECT_EQ(FindFunction("gamma"), -1);
  EXPECT_EQ(FindExternalFunction("gamma"), 256);
  EXPECT_EQ(FindExternalFunction("lorz"), 258);
  EXPECT_EQ(FindExternalFunction("sin"), -1);
  EXPECT_EQ(FindExternalFunction(""), -1);
}

TEST(NameTables, OperatorIndexIsThePositionInTheOperatorCharacters) {
  const char* characters = " +-*/^(#";
  for (int code = 0; code < 8; ++code) EXPECT_EQ(OperatorIndex(characters[code]), code);
  // A plain search of the character string would also match its terminator, so the null character
  // needs its own check. '!' is no entry either, although the language has it as a postfix
  // operator.
  EXPECT_EQ(OperatorIndex('\0'), -1);
  EXPECT_EQ(OperatorIndex(')'), -1);
  EXPECT_EQ(OperatorIndex('!'), -1);
  EXPECT_STREQ(CompileStatusText[NoError], "No error");
  EXPECT_STREQ(CompileStatusText[FpuOverrun], "FPU overrun, expression too complex");
}

TEST_F(CompilerTest, EmitsTheExactCodeOfEachForm) {
  double* x = Variable("x");
  double* y = Variable("y");
  // Entries are numbered in the order the literals appear in the text, not in the order the code
  // uses them: in 2-(x+1) the 2 is k[0] and the 1 is k[1], though the 1 is added first.
  const double* k = ConstantPool;
  const Bytes fchs = {0xD9, 0xE0};
  // add esp, -8 makes room for a double and fstp qword [esp] fills it. This passes a computed
  // argument; one that is already in memory is pushed as two halves instead.
  const Bytes reserve = {0x83, 0xC4, 0xF8};
  const Bytes toStack = {0xDD, 0x1C, 0x24};
  struct Case {
    const char* formula;
    Bytes code;
  };
  // Handler 33 expects the base on top of the FPU stack and handler 32 the exponent, so the
  // operand loaded last decides between them. Signs cancel across parentheses, as in -(-x), but
  // two signs in a row stay as two fchs. When one extended call is the direct argument of another,
  // the inner result overwrites the inner argument's eight bytes, so esp is adjusted only once,
  // after the outer call.
  const Case cases[] = {
      {"x", Program(Load(x))},
      {"sin(x)*2+y", Program(Load(x) + Bytes{0xD9, 0xFE} + WithAddress(0xDC, 0x0D, &k[0]) + WithAddress(0xDC, 0x05, y))},
      {"2-(x+1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[1]) + WithAddress(0xDC, 0x2D, &k[0]))},
      {"(x+1)-2", Program(Load(x) + WithAddress(0xDC, 0x05, &k[0]) + WithAddress(0xDC, 0x25, &k[1]))},
      {"2/(x+1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[1]) + WithAddress(0xDC, 0x3D, &k[0]))},
      {"(x+1)/(x-1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[0]) + Load(x) + WithAddress(0xDC, 0x25, &k[1]) + Bytes{0xDE, 0xF9})},
      {"sin(x)-cos(x)", Program(Load(x) + Bytes{0xD9, 0xFE} + Load(x) + Bytes{0xD9, 0xFF} + Bytes{0xDE, 0xE9})},
      {"sin(x)*cos(x)", Program(Load(x) + Bytes{0xD9, 0xFE} + Load(x) + Bytes{0xD9, 0xFF} + Bytes{0xDE, 0xC9})},
      {"x^y", Program(Load(y) + Load(x) + HandlerCall(33))},
      {"(x+1)^2", Program(Load(x) + WithAddress(0xDC, 0x05, &k[0]) + Load(&k[1]) + HandlerCall(32))},
      {"2^(x+1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[1]) + Load(&k[0]) + HandlerCall(33))},
      {"sin(x)^cos(x)", Program(Load(x) + Bytes{0xD9, 0xFE} + Load(x) + Bytes{0xD9, 0xFF} + HandlerCall(32))},
      {"chs(-x)", Program(Load(x))},
      {"-(-x)", Program(Load(x))},
      {"-chs(x)", Program(Load(x))},
      {"--x", Program(Load(x) + fchs + fchs)},
      {"-(--x)", Program(Load(x) + fchs)},
      {"-(-(--x))", Program(Load(x))},
      {"-(2)", Program(Load(&k[0]) + fchs)},
      {"(2)!", Program(Load(&k[0]) + HandlerCall(34))},
      {"-x!", Program(Load(x) + HandlerCall(34) + fchs)},
      {"exp(x)", Program(Load(x) + HandlerCall(6))},
      {"atan2(sin(x),cos(y))", Program(Load(x) + Bytes{0xD9, 0xFE} + WithAddress(0xDD, 0x1D, &TempPool[0]) + Load(y) + Bytes{0xD9, 0xFF} + Load(&TempPool[0]) + HandlerCall(35))},
      {"atan2(x,y)", Program(Load(y) + Load(x) + HandlerCall(35))},
      {"gamma(x)", Program(PushSlot(x) + ExtendedCall(256))},
      {"gamma(2)", Program(PushSlot(&k[0]) + ExtendedCall(256))},
      {"gamma(x+1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[0]) + reserve + toStack + ExtendedCall(256))},
      {"2*gamma(x+1)", Program(Load(x) + WithAddress(0xDC, 0x05, &k[1]) + reserve + toStack + ExtendedCall(256) + WithAddress(0xDC, 0x0D, &k[0]))},
      {"gamma(gamma(x))", Program(PushSlot(x) + WithAddress(0xFF, 0x15, &ExternalFunctionTable[0].routine) + toStack + ExtendedCall(256))},
      {"lorz(lngamma(x))", Program(PushSlot(x) + WithAddress(0xFF, 0x15, &ExternalFunctionTable[1].routine) + toStack + ExtendedCall(258))},
      {"gamma(-gamma(x))", Program(PushSlot(x) + ExtendedCall(256) + fchs + reserve + toStack + ExtendedCall(256))},
      {"gamma(chs(-gamma(x)))", Program(PushSlot(x) + WithAddress(0xFF, 0x15, &ExternalFunctionTable[0].routine) + toStack + ExtendedCall(256))},
      // Folded: one load of the constant left in the first entry.
      {"2^3^2", Program(Load(&k[0]))},
      {"2*sin(1)", Program(Load(&k[0]))},
      {"sin(1)*2", Program(Load(&k[0]))},
      {"pow(2,3)*x", Program(Load(&k[0]) + WithAddress(0xDC, 0x0D, x))},
      {"x+1+2", Program(Load(x) + WithAddress(0xDC, 0x05, &k[0]) + WithAddress(0xDC, 0x05, &k[1]))},
      {"1+2+x", Program(Load(&k[0]) + WithAddress(0xDC, 0x05, x))},
      {"2*(3)", Program(Load(&k[0]))},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(CodeOf(c.formula)), Hex(c.code)) << c.formula;
}

TEST_F(CompilerTest, CountsTheFpuDepthOfEachForm) {
  // Every sin(x) to the left of a parenthesis stays in a register until the inner sum is done, so
  // n terms need n registers: seven are accepted and eight refused.
  auto SinSum = [](int terms) {  // sin(x)+(sin(x)+( ... (sin(x)+sin(x)) ... ))
    return Repeated("sin(x)+(", terms - 1) + "sin(x)" + std::string(terms - 1, ')');
  };
  struct Case {
    std::string formula;
    int fstkmax;
  };
  // A handler call counts one register beyond its argument, hence 2 for exp(x). In the product
  // with cos(x) and sin(y), three values wait while exp(y) takes two more, which makes 5.
  const Case cases[] = {
      {"x", 1},          {"-x", 1},         {"sin(x)*2+y", 1},      {"(x+1)/(x-1)", 2},
      {"exp(x)", 2},     {"x!", 2},         {"-x!", 2},             {"atan2(x+1,y+1)", 2},
      {"(x+1)^(x+2)", 2}, {"2^(x+1)", 2},   {"x^y", 2},             {"gamma(x)", 1},
      {"hypot(x,y)", 2}, {"sin(x)+exp(x)", 3}, {"sin(x)*(cos(x)+(sin(y)-exp(y)))", 5}, {SinSum(7), 7},
  };
  for (const Case& c : cases) {
    Compiled compiled = Compile(c.formula);
    ASSERT_EQ(compiled.status, NoError) << c.formula;
    EXPECT_EQ(CountersOf(compiled).fstk, 0) << c.formula;
    EXPECT_EQ(CountersOf(compiled).fstkmax, c.fstkmax) << c.formula;
    Run();
  }
  EXPECT_EQ(Compile(SinSum(8)).status, FpuOverrun);
}

TEST_F(CompilerTest, DepthRaisedByTheClosingReductionsIsRefused) {
  // Seven pending sin(x) powers: the last ^x^y only reduces after the end of the text.
  std::string formula = Repeated("sin(x)", 7, "^") + "^x^y";
  Compiled compiled = Compile(formula);
  EXPECT_EQ(compiled.status, FpuOverrun);
  EXPECT_EQ(page[0], 0xC3);
  // One power fewer and a single x at the end is accepted, which fixes the limit from the other
  // side; running it shows that the accepted depth works.
  EXPECT_EQ(Compile(Repeated("sin(x)", 6, "^") + "^x").status, NoError);
  Run();
}

// Each function called under as many pending values as the depth limit accepts must still find
// the registers it needs: an x87 stack overflow would fault as an invalid operation.
TEST_F(CompilerTest, DeepestAcceptedCallsRunWithinTheEightRegisters) {
  for (int f = 0; f < BuiltinFunctionCount + 3; ++f) {
    // The loop counts through the built-in functions and then three external ones, whose numbers
    // start again at FirstExtendedFunction.
    int function = f < BuiltinFunctionCount ? f : FirstExtendedFunction + f - BuiltinFunctionCount;
    std::string name = f < BuiltinFunctionCount ? FunctionTable[f] : ExternalFunctionTable[f - BuiltinFunctionCount].name;
    // Most functions get z = 0.5, which also suits those defined only up to 1. These three need an
    // argument of at least 1 and get x = 2; otherwise a domain fault would look like a register
    // overflow.
    bool aboveOne = name == "acosh" || name == "acsc" || name == "asec";
    std::string call = name + (aboveOne ? "(x" : "(z") + (ArgumentCount(function) == 2 ? ",x)" : ")");
    int pending = 7;
    // Searches down from seven waiting values to the deepest nesting that still compiles. It may
    // end at 0 without a success, so the formula is compiled again below under an assertion.
    while (pending > 0 && Compile(Repeated("sin(x)+(", pending) + call + std::string(pending, ')')).status != NoError)
      --pending;
    std::string formula = Repeated("sin(x)+(", pending) + call + std::string(pending, ')');
    ASSERT_EQ(Compile(formula).status, NoError) << formula;
    RunEffect effect{0, 0};
    // The guarded run returns the fault as a value, so a failure is reported with the formula that
    // caused it.
    EXPECT_EQ(RunCodeGuarded(page, &effect), NoFpuFault) << formula;
    EXPECT_EQ(effect.fpuDepthAfter, 0) << formula;
  }
}

TEST_F(CompilerTest, WritesTheTraceLines) {
  EXPECT_EQ(Compile("x").trace, "kidx = 0, tidx = 0, nidx = 1, oidx = 0\ncidx = 14, fstk = 0, fstkmax = 1\n");
  // At the end of the text 2*x is already reduced, which leaves two operands and the waiting plus.
  // The 26 bytes are four instructions of six bytes between the leading 90 and the ret.
  EXPECT_EQ(Compile("2*x+3").trace,
            "kidx = 2, tidx = 0, nidx = 2, oidx = 1\ncidx = 26, fstk = 0, fstkmax = 1\n");
  EXPECT_EQ(Compile("sin(1)").trace, "kidx = 1, tidx = 0, nidx = 1, oidx = 0\ncidx = 14, fstk = 0, fstkmax = 1\n");
  // The first 39 characters are exactly the first line with its newline. tidx is 1 because the
  // first argument is saved in a TempPool entry while the second is computed.
  EXPECT_EQ(Compile("atan2(x+1,y+1)").trace.substr(0, 39), "kidx = 2, tidx = 1, nidx = 1, oidx = 0\n");
  // A failure inside the text writes nothing; one at its end only the first line.
  EXPECT_EQ(Compile("2**3").trace, "");
  EXPECT_EQ(Compile("(2").trace, "kidx = 1, tidx = 0, nidx = 1, oidx = 1\n");
}

struct StatusCase {
  const char* formula;
  CompileStatus status;
  // Zero-based offset into the text, set on success as well: "x + 1 " ends at 6, its length.
  int position;
};

TEST_F(CompilerTest, RefusesMalformedFormulasWhereTheyGoWrong) {
  const StatusCase cases[] = {
      {"x + 1 ", NoError, 6},      {"x", NoError, 0},          {"sin(x)!", NoError, 5},
      {"pi", UnknownVariable, 0}, {"foo", UnknownVariable, 0}, {"X", UnknownVariable, 0},
      {"sin (x)", UnknownVariable, 0}, {"2+foo", UnknownVariable, 2},
      {"Sin(x)", UnknownFunction, 0}, {"foo(x)", UnknownFunction, 0}, {"x(2)", UnknownFunction, 0},
      {"x !", InvalidOperator, 2}, {"x!!", InvalidOperator, 2}, {"2**3", InvalidOperator, 2},
      {"*2", InvalidOperator, 0},  {"!2", InvalidOperator, 0},   {"x%2", InvalidOperator, 1},
      {"x#2", InvalidOperator, 1}, {"(x)#", InvalidOperator, 3}, {"x\xC3", InvalidOperator, 1},
      {"(2", UnmatchedParenthesis, 1}, {"2)", UnmatchedParenthesis, 1},
      {"(x))", UnmatchedParenthesis, 3}, {"sin(x", UnmatchedParenthesis, 4},
      {"()", SyntaxError, 1},      {")", SyntaxError, 0},      {"-)", SyntaxError, 1},
      {"2*()+1", SyntaxError, 3},  {"2*-()", SyntaxError, 4},  {"2*()!", SyntaxError, 3},
      {"sin(()+1", SyntaxError, 5},
      // No operand at all.
      {"   ", SyntaxError, 3},     {"-", SyntaxError, 0},      {"+-+", SyntaxError, 2},
      // An operand right after an operand.
      {"2x", SyntaxError, 1},      {"2 3", SyntaxError, 2},    {"x y", SyntaxError, 2},
      {"(x)(y)", SyntaxError, 3},  {"2(3)", SyntaxError, 1},   {"2!3", SyntaxError, 2},
      {"x sin(x)", SyntaxError, 2},
      // Commas outside a call's own parentheses.
      {"1,2", SyntaxError, 1},     {"(1,2)", SyntaxError, 2},  {"sin((1,2))", SyntaxError, 6},
      // Empty arguments and binary operators or signs before "," or ")".
      {"atan2(,1)", SyntaxError, 6}, {"sin()", SyntaxError, 4}, {"(2+)", SyntaxError, 3},
      {"sin(x+)", SyntaxError, 6},  {"atan2(1,)", SyntaxError, 8}, {"(2*-)", SyntaxError, 4},
      {"atan2(x-,1)", SyntaxError, 8},
      // A binary operator or a sign at the end.
      {"2+", SyntaxError, 1},      {"x*", SyntaxError, 1},     {"2+3*", SyntaxError, 3},
      {"2+3*-", SyntaxError, 4},   {"(", SyntaxError, 0},
      // The wrong number of arguments.
      {"sin(1,2)", SyntaxError, 5}, {"sin(x,)", SyntaxError, 5}, {"sin(x,y)", SyntaxError, 5},
      {"pow(2)", SyntaxError, 5},   {"atan2(1,2,3)", SyntaxError, 9}, {"gamma(1,2)", SyntaxError, 7},
      // Literals that are not numbers.
      {".", SyntaxError, 0},       {"x+.e1", SyntaxError, 2},  {"x.", SyntaxError, 1},
      {"2e", SyntaxError, 0},      {"2e+", SyntaxError, 0},    {"1.5E-", SyntaxError, 0},
      {"1e400", SyntaxError, 0},   {"2*1e-400", SyntaxError, 2},
  };
  for (const StatusCase& c : cases) {
    Compiled compiled = Compile(c.formula);
    EXPECT_EQ(compiled.status, c.status) << c.formula;
    EXPECT_EQ(compiled.position, c.position) << c.formula;
    // The first byte tells the two outcomes apart: 90 begins every complete program, while a
    // refused one begins with a ret and returns at once if it is called.
    EXPECT_EQ(page[0], c.status == NoError ? 0x90 : 0xC3) << c.formula;
  }
}

TEST_F(CompilerTest, EmptyTextIsRefusedWithoutTouchingThePosition) {
  int position = -7;
  testing::internal::CaptureStdout();
  // Called directly, with no trace hook set, so the trace line goes to standard output, where the
  // test captures it.
  EXPECT_EQ(CompileExpression("", page, &ResultSlot, &position), SyntaxError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "kidx = 0, tidx = 0, nidx = 0, oidx = 0\n");
  EXPECT_EQ(position, -7);
}

TEST_F(CompilerTest, FormulasOfTheLanguageGiveTheirValues) {
  *Variable("x") = 2.0;
  struct Case {
    const char* formula;
    double value;
  };
  // Several values pin down precedence. A sign binds tighter than a power, so -2^2 is 4, but
  // looser than a factorial, so -3! is -(3!). Powers group from the right: 2^3^2 is 2^9 = 512. int
  // rounds halves to even: int(2.5)+int(3.5) is 2+4 = 6, where truncation would give 5.
  const Case cases[] = {
      {"x^2", 4.0},  {"Pi", 3.141592653589793}, {"e", 2.718281828459045}, {"one", 1.0},
      {"2^3^2", 512}, {"2-3-4", -5},  {"2/3/4", Rounded(2.0L / 3 / 4)}, {"-2^2", 4},
      {"-x^2", 4},   {"--x", 2},      {"-+-2", 2},    {"2^-x", 0.25},  {"2e3", 2000},
      {".5", 0.5},   {"1.", 1},       {"1.5E-3", 0.0015}, {"y", -3},   {"z", 0.5},
      {"a", 0},      {"b", 0},        {"-3!", -Rounded(ConstFactorial(3))},
      {"x!", Rounded(EvalHandler1(34, 2.0))}, {"(x)!", Rounded(EvalHandler1(34, 2.0))},
      {"sin(2)!", Rounded(ConstFactorial(Rounded(EvalHandler1(0, 2.0))))},
      {"-sin(2)!", -Rounded(ConstFactorial(Rounded(EvalHandler1(0, 2.0))))},
      {"x*y-z/x", -6.25}, {"(x+y)*(x-y)", -5}, {"x - -y", -1},   {"hypot(3,4)", 5},
      {"atan2(1,0)*2", 3.141592653589793}, {"pow(-2,3)", -8}, {"int(2.5)+int(3.5)", 6},
      {"int(-2.5)", -2}, {"sgn(y)", -1}, {"lorz(x)", 0.2}, {"gamma(x+2)", Rounded(Gamma(4.0))},
      {"abs(y)", 3}, {"sqrt(x*8)", 4}, {"2^(x+1)", 8}, {"x^y", 0.125},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(c.formula), c.value) << c.formula;
  // Powers through the logarithm are exact only to the last bits.
  const Case powers[] = {
      {"powr(2,3)", 9}, {"(x+1)^2", 9}, {"-sin(x)^2", std::sin(2.0) * std::sin(2.0)}, {"x^0.5", std::sqrt(2.0)},
  };
  // The tolerance is relative to the expected value, so it allows about the same number of wrong
  // last bits at 9 as at 1.4.
  for (const Case& c : powers) EXPECT_NEAR(ValueOf(c.formula), c.value, 4e-15 * std::fabs(c.value)) << c.formula;
}

TEST_F(CompilerTest, CompiledCodeReadsTheVariableEachTimeItRuns) {
  ASSERT_EQ(Compile("x*x+1").status, NoError);
  *Variable("x") = 3.0;
  EXPECT_EQ(Run(), 10.0);
  *Variable("x") = -0.5;
  EXPECT_EQ(Run(), 1.25);
}

TEST_F(CompilerTest, CompilationsShareThePools) {
  unsigned char* other = AllocateCodePage();
  ASSERT_EQ(Compile("x+1").status, NoError);
  ASSERT_EQ(CompileCapturing("x+5", other).status, NoError);
  EXPECT_EQ(Run(), 7.0);  // the first buffer now adds the 5 in entry 0
  FreeCodePage(other);
}

TEST_F(CompilerTest, FailedCompilationLeavesCodeThatReturnsAtOnceAndAZeroResult) {
  ASSERT_EQ(Compile("x+2").status, NoError);
  Run();
  ASSERT_EQ(Compile("x+(2").status, UnmatchedParenthesis);
  // Compared as bits, because -0 would pass a comparison with 0.0.
  EXPECT_EQ(BitsOf(ResultSlot), 0u);
  ResultSlot = 42.0;
  Run();
  EXPECT_EQ(ResultSlot, 42.0);  // only the ret ran
  EXPECT_EQ(PermissionsOf(page), "r-xp");
}

TEST_F(CompilerTest, FoldedStepsAreRoundedTo64Bits) {
  // Near 1, doubles are about 2e-16 apart, so the folded 1+1e-17 rounds back to 1 and the
  // difference is exactly 0.
  ASSERT_EQ(ValueOf("1+1e-17-1"), 0.0);
  *Variable("x") = 1.0;
  EXPECT_GT(ValueOf("x+1e-17-x"), 0.0);  // run-time intermediates keep 80 bits
  // Each folded root is rounded to 64 bits, and the product lands one unit in the last place above
  // 2. With x = 1 the same product is computed at run time in 80 bits and rounds to exactly 2.
  EXPECT_EQ(BitsOf(ValueOf("sqrt(2)*sqrt(2)")), 0x4000000000000001u);
  EXPECT_EQ(BitsOf(ValueOf("sqrt(x+1)*sqrt(x+1)")), BitsOf(2.0));
  EXPECT_EQ(ValueOf("2^0.5"), Rounded(EvalHandler2(33, 0.5, 2.0)));
  EXPECT_EQ(ValueOf("sin(Pi)"), Rounded(EvalHandler1(0, 3.141592653589793)));
  // The double nearest to pi falls short of it by about 1.22e-16, and the sine there is that
  // difference.
  EXPECT_NEAR(ValueOf("sin(Pi)"), 1.22e-16, 0.01e-16);
  EXPECT_EQ(ValueOf("-sin(1)!"), -Rounded(ConstFactorial(Rounded(EvalHandler1(0, 1.0)))));
  EXPECT_EQ(ValueOf("d2r(180)"), 3.141592653589793);
  EXPECT_TRUE(std::isnan(ValueOf("pow(-8,1/3)")));  // the quiet NaN, no fault
}

TEST_F(CompilerTest, FaultWhileFoldingLeavesAsMathErrorWithTheCodeUnrun) {
  struct Case {
    const char* formula;
    FpuFault fault;
  };
  // The products reach 1e600, which an 80-bit register can hold; the overflow comes from rounding
  // the folded step to 64 bits. A constant part faults even when a variable stands before it, as
  // in x+ln(0).
  const Case cases[] = {
      {"1/0", FpuZeroDivide},          {"x+ln(0)", FpuZeroDivide},   {"sqrt(-1)", FpuInvalidOperation},
      {"ln(-1)*x", FpuInvalidOperation}, {"1e300*1e300", FpuOverflow}, {"171!", FpuOverflow},
      {"2+(1e300*1e300)", FpuOverflow},
  };
  for (const Case& c : cases) {
    ResultSlot = 1.0;
    try {
      Compile(c.formula);
      ADD_FAILURE() << c.formula << " compiled";
    } catch (const EMathError& error) {
      EXPECT_EQ(error.fault(), c.fault) << c.formula;
    }
    EXPECT_EQ(page[0], 0xC3) << c.formula;
    EXPECT_EQ(PermissionsOf(page), "r-xp") << c.formula;
    EXPECT_EQ(FpuStackDepth(), 0);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(ResultSlot, 0.0);
  }
  // A normal compilation straight after the exceptions shows that no state of the compiler or the
  // FPU was left behind.
  EXPECT_EQ(ValueOf("x+1"), 3.0);
}

// The code's final fstp overflows; the trap waits for the caller's next waiting x87 instruction,
// which RunCode provides with fwait.
TEST_F(CompilerTest, ValueBeyondTheDoubleRangeTrapsAtTheFinalStore) {
  ASSERT_EQ(Compile("x*1e300*1e300").status, NoError);
  RunEffect effect{0, 0};
  EXPECT_EQ(RunCodeGuarded(page, &effect), FpuOverflow);
  EXPECT_EQ(FpuStackDepth(), 0);
  EXPECT_EQ(ValueOf("x*1e300/1e300"), 2.0);  // 80-bit intermediates have the range
}

TEST_F(CompilerTest, ThePageIsSealedAfterEveryCompilation) {
  EXPECT_EQ(Compile("x*2").status, NoError);
  EXPECT_EQ(PermissionsOf(page), "r-xp");
  EXPECT_EQ(Compile("x*").status, SyntaxError);
  EXPECT_EQ(PermissionsOf(page), "r-xp");
}

TEST_F(CompilerTest, LiteralsReadAPointWhateverTheLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma locale installed";
  double value = ValueOf("0.5+1.25e1");
  Compiled comma = Compile("0,5");
  // Both formulas are compiled while the comma locale is active, and "C" is restored before the
  // checks, so that a failing check does not leave the locale to later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(value, 13.0);
  EXPECT_EQ(comma.status, SyntaxError);
}

TEST_F(CompilerTest, StorageLimitsAreRefusedAtTheirBoundary) {
  auto Sum = [](int terms) { return Repeated("x", terms, "+"); };
  Compiled largest = Compile(Sum(82));
  ASSERT_EQ(largest.status, NoError);
  // 82 loads or additions and the final store take six bytes each, 498 in all; the leading 90 and
  // the ret make 500. One more term would need 506 and is refused.
  EXPECT_EQ(CountersOf(largest).cidx, 500);
  EXPECT_EQ(Run(), 164.0);
  EXPECT_EQ(Compile(Sum(83)).status, FpuOverrun);
  EXPECT_EQ(page[0], 0xC3);

  struct Case {
    std::string formula;
    CompileStatus status;
  };
  // Parentheses and signs are accepted 79 deep and refused at 80. Each "x+(" leaves both a plus
  // and a parenthesis waiting, so 39 levels pass and 40 do not. Equal literals that fold to one
  // value still count: 100 pass, 101 fail. Sixty sines would need 606 bytes. Overlong names are
  // refused as unknown, not as too complex.
  const Case cases[] = {
      {std::string(79, '(') + "x" + std::string(79, ')'), NoError},
      {std::string(80, '(') + "x" + std::string(80, ')'), FpuOverrun},
      {std::string(79, '-') + "x", NoError},
      {std::string(80, '-') + "x", FpuOverrun},
      {Repeated("x+(", 39) + "x" + std::string(39, ')'), NoError},
      {Repeated("x+(", 40) + "x" + std::string(40, ')'), FpuOverrun},
      {Repeated("hypot(1,", 39) + "1" + std::string(39, ')'), NoError},
      {Repeated("hypot(1,", 41) + "1" + std::string(41, ')'), FpuOverrun},
      {Repeated("1", 100, "+"), NoError},
      {Repeated("1", 101, "+"), FpuOverrun},
      {Repeated("sin(x)", 60, "*"), FpuOverrun},
      {std::string(79, 'q'), UnknownVariable},
      {std::string(80, 'q'), UnknownVariable},
      {"x*" + std::string(300, 'q') + "(1)", UnknownFunction},
  };
  for (const Case& c : cases) {
    Compiled compiled = Compile(c.formula);
    EXPECT_EQ(compiled.status, c.status) << c.formula;
    // Formulas accepted right at a limit are run as well, so that code damaged by a nearly full
    // table would show in the stack checks.
    if (compiled.status == NoError) Run();
  }
}

}  // namespace

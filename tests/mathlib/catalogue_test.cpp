/*
 * Pins the generated function tables to a hand-written copy and runs the inline instructions
 * against the handlers. The expected rows are indexed by function number, so position carries
 * meaning: a row moved up or down fails like a wrong value. The first three tests only read tables
 * and constants, while the last builds small routines in a code page and executes them.
 */
#include "mathlib/mathlib.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The catalogue as it stands in the design, one row per function number: the numbers, argument
// counts and reserves are part of the compiled code and of its depth accounting.
struct CatalogueRow {
  const char* name;
  int arguments;
  // x87 registers needed beyond the operands. For exp, with one argument and a reserve of 1, 8 - 1
  // - 1 = 6 values may be pending below.
  int reserve;
};

// A row left out at the end would be zero-filled, and its null name then fails the string
// comparison.
const CatalogueRow catalogue[BuiltinFunctionCount] = {
    {"sin",   1, 0}, {"cos",   1, 0}, {"sqrt",  1, 0}, {"abs",   1, 0}, {"chs",   1, 0},
    {"int",   1, 0}, {"exp",   1, 1}, {"log2",  1, 1}, {"log10", 1, 1}, {"ln",    1, 1},
    {"sgn",   1, 0}, {"tan",   1, 1}, {"cot",   1, 1}, {"sec",   1, 0}, {"csc",   1, 0},
    {"d2r",   1, 0}, {"r2d",   1, 0}, {"asin",  1, 1}, {"acos",  1, 1}, {"atan",  1, 1},
    {"acsc",  1, 1}, {"asec",  1, 1}, {"acot",  1, 1}, {"sinh",  1, 1}, {"cosh",  1, 1},
    {"tanh",  1, 1}, {"csch",  1, 1}, {"sech",  1, 1}, {"coth",  1, 1}, {"asinh", 1, 1},
    {"acosh", 1, 1}, {"atanh", 1, 1}, {"powr",  2, -1}, {"pow",  2, -1}, {"fact",  1, 1},
    {"atan2", 2, 0}, {"hypot", 2, -2},
};

TEST(Catalogue, GeneratedTablesHoldEachFunctionUnderItsNumber) {
  std::set<std::string> names;
  // A routine entered under two numbers makes insert return false, which exposes a slip that the
  // null check alone would let through.
  std::set<HandlerRoutine> routines;
  for (int number = 0; number < BuiltinFunctionCount; ++number) {
    const CatalogueRow& row = catalogue[number];
    EXPECT_STREQ(FunctionTable[number], row.name) << "number " << number;
    EXPECT_EQ(FunctionArgumentCount[number], row.arguments) << row.name;
    EXPECT_EQ(ArgumentCount(number), row.arguments) << row.name;
    EXPECT_EQ(FpuReserveTable[number], row.reserve) << row.name;
    EXPECT_NE(HandlerTable[number], nullptr) << row.name;
    EXPECT_TRUE(names.insert(FunctionTable[number]).second) << FunctionTable[number] << " twice";
    EXPECT_TRUE(routines.insert(HandlerTable[number]).second) << row.name << " shares a routine";
  }
  EXPECT_STREQ(FunctionTable[BuiltinFunctionCount], "");
  // Literal numbers are needed here because the array and the loop above take their size from the
  // same constant and would follow a change to it.
  EXPECT_EQ(BuiltinFunctionCount, 37);
  EXPECT_EQ(InlineFunctionCount, 6);
  EXPECT_EQ(ChsFunction, 4);
  EXPECT_EQ(PowrFunction, 32);
  EXPECT_EQ(PowFunction, 33);
  EXPECT_EQ(FactFunction, 34);
  EXPECT_EQ(HypotFunction, 36);
  for (int number = FirstExtendedFunction; number < FirstExtendedFunction + ExtendedFunctionCount; ++number)
    EXPECT_EQ(ArgumentCount(number), 1);
}

TEST(Catalogue, ExtendedFunctionsAreGammaLnGammaAndLorzThenAnEmptyName) {
  EXPECT_STREQ(ExternalFunctionTable[0].name, "gamma");
  EXPECT_EQ(ExternalFunctionTable[0].routine, &Gamma);
  EXPECT_STREQ(ExternalFunctionTable[1].name, "lngamma");
  EXPECT_EQ(ExternalFunctionTable[1].routine, &LnGamma);
  EXPECT_STREQ(ExternalFunctionTable[2].name, "lorz");
  EXPECT_EQ(ExternalFunctionTable[2].routine, &Lorz);
  EXPECT_STREQ(ExternalFunctionTable[3].name, "");
  // No name may be in both tables, or a name in a formula could mean two functions.
  for (int i = 0; i < 3; ++i)
    for (int number = 0; number < BuiltinFunctionCount; ++number)
      EXPECT_STRNE(ExternalFunctionTable[i].name, FunctionTable[number]);
}

TEST(Catalogue, InlineOpcodesAreTheX87InstructionsOfTheirFunctions) {
  const unsigned char expected[InlineFunctionCount][2] = {
      {0xD9, 0xFE}, {0xD9, 0xFF}, {0xD9, 0xFA}, {0xD9, 0xE1}, {0xD9, 0xE0}, {0xD9, 0xFC}};
  EXPECT_EQ(std::memcmp(InlineOpcodeTable, expected, sizeof expected), 0);
}

// Constant folding runs the handlers 0 to 5; compiled code runs the inline instruction instead.
TEST(Catalogue, HandlersOfInlineFunctionsGiveWhatTheInlineInstructionGives) {
  CodePage page;
  for (int number = 0; number < InlineFunctionCount; ++number) {
    unsigned char* code = page.Open();
    // In a 32-bit cdecl call the return address is at esp, so the double argument starts at esp+4.
    // The result goes back in st0.
    const unsigned char load_argument[] = {0xDD, 0x44, 0x24, 0x04};  // fld qword [esp+4]
    std::memcpy(code, load_argument, 4);
    std::memcpy(code + 4, InlineOpcodeTable[number], 2);
    code[6] = 0xC3;
    auto inline_form = page.Entry<long double(double)>();
    // From 2^63 on fsin and fcos leave the operand as it is.
    for (double x : {0.5, 2.5, 3.5, 7.25, 1e10, -2.5, -0.75, -0.0, 9223372036854775808.0, -1e19, 1e300}) {
      // The square root of a negative number raises an invalid operation, and these calls run
      // without the fault guard. -0.0 < 0 is false, so negative zero is still tried.
      if (number == 2 && x < 0) continue;
      long double by_handler = EvalHandler1(number, x);
      long double inline_result = inline_form(x);
      // Ten bytes hold the 80-bit value and the rest is padding. Comparing bits also tells -0.0
      // from 0.0.
      EXPECT_EQ(std::memcmp(&by_handler, &inline_result, 10), 0) << FunctionTable[number] << "(" << x << ")";
    }
  }
  EXPECT_EQ(FpuStackDepth(), 0);
}

}  // namespace

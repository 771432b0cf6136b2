#include "mathlib/mathlib.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The function numbers are part of the compiled code, so the order is fixed.
const char* const catalogue_order[BuiltinFunctionCount] = {
    "sin",  "cos",  "sqrt", "abs",  "chs",  "int",  "exp",   "log2",  "log10", "ln",
    "sgn",  "tan",  "cot",  "sec",  "csc",  "d2r",  "r2d",   "asin",  "acos",  "atan",
    "acsc", "asec", "acot", "sinh", "cosh", "tanh", "csch",  "sech",  "coth",  "asinh",
    "acosh", "atanh", "powr", "pow", "fact", "atan2", "hypot"};

TEST(Catalogue, NamesStandInFunctionNumberOrderAndEndWithAnEmptyName) {
  std::set<std::string> seen;
  for (int number = 0; number < BuiltinFunctionCount; ++number) {
    EXPECT_STREQ(FunctionTable[number], catalogue_order[number]) << "number " << number;
    EXPECT_TRUE(seen.insert(FunctionTable[number]).second) << FunctionTable[number] << " twice";
  }
  EXPECT_STREQ(FunctionTable[BuiltinFunctionCount], "");
  EXPECT_STREQ(FunctionTable[PowrFunction], "powr");
  EXPECT_STREQ(FunctionTable[PowFunction], "pow");
  EXPECT_STREQ(FunctionTable[FactFunction], "fact");
}

TEST(Catalogue, OnlyPowrPowAtan2AndHypotTakeTwoArguments) {
  for (int number = 0; number < BuiltinFunctionCount; ++number) {
    bool binary = number == 32 || number == 33 || number == 35 || number == 36;
    EXPECT_EQ(FunctionArgumentCount[number], binary ? 2 : 1) << FunctionTable[number];
    EXPECT_NE(HandlerTable[number], nullptr) << FunctionTable[number];
  }
}

TEST(Catalogue, ExtendedFunctionsAreGammaLnGammaAndLorzThenAnEmptyName) {
  EXPECT_STREQ(ExternalFunctionTable[0].name, "gamma");
  EXPECT_EQ(ExternalFunctionTable[0].routine, &Gamma);
  EXPECT_STREQ(ExternalFunctionTable[1].name, "lngamma");
  EXPECT_EQ(ExternalFunctionTable[1].routine, &LnGamma);
  EXPECT_STREQ(ExternalFunctionTable[2].name, "lorz");
  EXPECT_EQ(ExternalFunctionTable[2].routine, &Lorz);
  EXPECT_STREQ(ExternalFunctionTable[3].name, "");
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
    const unsigned char load_argument[] = {0xDD, 0x44, 0x24, 0x04};  // fld qword [esp+4]
    std::memcpy(code, load_argument, 4);
    std::memcpy(code + 4, InlineOpcodeTable[number], 2);
    code[6] = 0xC3;
    auto inline_form = reinterpret_cast<long double (*)(double)>(page.Seal());
    for (double x : {0.5, 2.5, 3.5, 7.25, 1e10, -2.5, -0.75, -0.0}) {
      if (number == 2 && x < 0) continue;
      long double by_handler = EvalHandler1(number, x);
      long double inline_result = inline_form(x);
      EXPECT_EQ(std::memcmp(&by_handler, &inline_result, 10), 0) << FunctionTable[number] << "(" << x << ")";
    }
  }
  EXPECT_EQ(FpuStackDepth(), 0);
}

}  // namespace

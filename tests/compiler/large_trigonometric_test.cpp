// sin and cos of operands of magnitude 2^63 and more, which fsin and fcos do not reduce: a call
// with a constant argument is folded through the library's routine, one with a variable runs the
// inline instruction, and the two must give the same value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "tests/compiler/compiled_code.h"
#include "tests/support/run_code.h"

namespace {

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class LargeTrigonometricArguments : public testing::Test {
 protected:
  std::vector<unsigned char> code = std::vector<unsigned char>(CodeBufferSize);
  CodePage page;
  double saved_x = *Variable("x");

  ~LargeTrigonometricArguments() override { *Variable("x") = saved_x; }

  // Compiles text, which must give exactly expected, and runs it.
  double Run(const std::string& text, const Bytes& expected) {
    EXPECT_EQ(CompileCapturing(text.c_str(), code.data()).status, NoError) << text;
    EXPECT_EQ(Hex(code.data(), expected.size()), Hex(expected)) << text;
    RunEffect effect = RunCode(LoadCode(page, code.data()));
    EXPECT_EQ(effect.stack_pointer_change, 0) << text;
    EXPECT_EQ(effect.fpu_depth_after, 0) << text;
    return ResultSlot;
  }
};

// Both leave the operand as it is.
TEST_F(LargeTrigonometricArguments, FoldedAndCompiledSinAndCosGiveTheOperand) {
  const struct {
    const char* name;
    Bytes instruction;
  } functions[] = {{"sin", {0xD9, 0xFE}}, {"cos", {0xD9, 0xFF}}};
  const struct {
    const char* text;
    double value;
  } arguments[] = {{"9223372036854775808", 9223372036854775808.0}, {"-9223372036854775808", -9223372036854775808.0},
                   {"1e19", 1e19}, {"-1e19", -1e19}, {"1e300", 1e300}, {"-1e300", -1e300}};
  for (const auto& function : functions) {
    for (const auto& argument : arguments) {
      std::string folded_text = std::string(function.name) + "(" + argument.text + ")";
      double folded = Run(folded_text, Program(Load(&ConstantPool[0])));
      *Variable("x") = argument.value;
      std::string compiled_text = std::string(function.name) + "(x)";
      double compiled = Run(compiled_text, Program(Load(Variable("x")) + function.instruction));
      EXPECT_EQ(BitsOf(folded), BitsOf(compiled)) << folded_text << " = " << folded << ", " << compiled_text
                                                  << " = " << compiled << " at x = " << argument.value;
      EXPECT_EQ(BitsOf(folded), BitsOf(argument.value)) << folded_text;
    }
  }
}

}  // namespace

// libFuzzer target: any text through CompileExpression, and the code of every accepted text run.
// A refusal must leave code that returns at once and a zero result; a run must leave the FPU
// stack empty and the CPU stack as it was; nothing may write past the 500 bytes of code. The
// test's own evaluator decides which texts are formulas, and what a well-conditioned one gives.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"
#include "tests/compiler/reference_evaluator.h"
#include "tests/support/run_code.h"

namespace {

constexpr std::size_t MaxText = 2000;
constexpr unsigned char Untouched = 0xA5;

// Compiled into a plain buffer whose bytes past the code's 500 must stay untouched; run from the
// code page.
unsigned char page[CodePageSize];
char text[MaxText + 1];

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "violated: %s\ntext: %s\n", what, text);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The trace lines of millions of compilations are of no interest.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  std::memset(page, Untouched, CodePageSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxText) return 0;
  std::memcpy(text, data, size);
  text[size] = '\0';
  Reference reference = Quietly([] { return EvaluateFormula(text); });
  int position = -1;
  CompileStatus status;
  try {
    status = CompileGuarded(text, page, &position);
  } catch (const EMathError&) {
    Require(page[0] == 0xC3, "byte 0 is C3 after a fault while folding");
    Require(!reference.valid || reference.value.risky, "no fault while folding a sound formula");
    return 0;
  }
  for (std::size_t i = CodeBufferSize; i < CodePageSize; ++i)
    Require(page[i] == Untouched, "nothing written past the 500 bytes");
  Require(position <= static_cast<int>(std::strlen(text)), "position within the text");
  if (status != NoError) {
    Require(status <= FpuOverrun, "status in 1..6");
    Require(page[0] == 0xC3, "byte 0 is C3 after a refusal");
    Require(ResultSlot == 0.0, "result zeroed");
    Require(!reference.valid || status == FpuOverrun, "a formula refused only as too complex");
    return 0;
  }
  Require(reference.valid, "only formulas compile");
  Require(page[0] == 0x90, "byte 0 is 90 after success");
  RunEffect effect{0, 0};
  CodePage executable;
  FpuFault fault = RunCodeGuarded(LoadCode(executable, page), &effect);
  Require(FpuStackDepth() == 0, "FPU stack empty after the run");
  Require(FpuControlWord() == ProgramControlWord, "control word kept");
  if (reference.value.risky) return 0;
  Require(fault == NoFpuFault, "no fault running a sound formula");
  Require(effect.stack_pointer_change == 0, "esp unchanged by the run");
  const Value& v = reference.value;
  long double tolerance = 1e-7L * std::fmax(1.0L, std::fabs(v.exact)) + 16 * std::fabs(v.exact - v.rounded);
  Require(std::fabs(ResultSlot - v.exact) <= tolerance, "the evaluator's value");
  return 0;
}

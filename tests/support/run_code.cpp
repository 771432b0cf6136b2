#include "tests/support/run_code.h"

#include <cstdint>
#include <cstring>

#include "platform/fpu.h"

CompileStatus CompileGuarded(const char* text, unsigned char* code, int* position) {
  CompileStatus status = NoError;
  Guarded([&] { status = CompileExpression(text, code, &ResultSlot, position); });
  return status;
}

const unsigned char* LoadCode(CodePage& page, const unsigned char* code) {
  std::memcpy(page.Open(), code, CodeBufferSize);
  return page.Bytes();
}

RunEffect RunCode(const unsigned char* code) {
  std::uintptr_t before, after;
  // The stack pointer is put back from before at once: code that moved it is reported, and this
  // frame, which the compiler addresses through the stack pointer, stays whole.
  __asm__ volatile(
      "movl %%esp, %0\n\t"
      "call *%2\n\t"
      "fwait\n\t"
      "movl %%esp, %1\n\t"
      "movl %0, %%esp"
      : "=&r"(before), "=&r"(after)
      : "r"(code)
      : "eax", "ecx", "edx", "memory", "cc");
  return {static_cast<int>(after - before), FpuStackDepth()};
}

FpuFault RunCodeGuarded(const unsigned char* code, RunEffect* effect) {
  struct Run {
    const unsigned char* code;
    RunEffect* effect;
  } run{code, effect};
  return RunGuarded([](void* context) {
    auto* r = static_cast<Run*>(context);
    *r->effect = RunCode(r->code);
  }, &run);
}

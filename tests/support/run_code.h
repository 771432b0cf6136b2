// Compiling and calling compiled code the way the program does, and seeing what the call did to
// the machine.
#pragma once

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/errors.h"

// CompileExpression under the fault guard, as the Evaluate command runs it: a fault while folding
// constants is thrown as EMathError.
CompileStatus CompileGuarded(const char* text, unsigned char* code, int* position);

// Copies the CodeBufferSize bytes of code compiled into a plain buffer onto page; returns their
// entry there. Compiled code runs at any address: it has no relative jumps or calls.
const unsigned char* LoadCode(CodePage& page, const unsigned char* code);

// What a run left behind.
struct RunEffect {
  int stack_pointer_change;
  int fpu_depth_after;
};

// Calls code, then waits for a pending x87 fault: the code's last store may overflow, and its
// trap arrives only at the next waiting x87 instruction.
RunEffect RunCode(const unsigned char* code);

// RunCode under the fault guard: a fault it raises is returned, the FPU reset.
FpuFault RunCodeGuarded(const unsigned char* code, RunEffect* effect);

// Calling compiled code the way the program does, and seeing what the call did to the machine.
#pragma once

#include "platform/errors.h"

// What a run left behind.
struct RunEffect {
  int stackPointerChange;
  int fpuDepthAfter;
};

// Calls code, then waits for a pending x87 fault: the code's last store may overflow, and its
// trap arrives only at the next waiting x87 instruction.
RunEffect RunCode(const unsigned char* code);

// RunCode under the fault guard: a fault it raises is returned, the FPU reset.
FpuFault RunCodeGuarded(const unsigned char* code, RunEffect* effect);

// The x87 environment of the program and the guard that turns its traps into errors.
//
// The control word is in force before main runs. An unmasked exception arrives as SIGFPE at the
// next waiting x87 instruction; inside RunGuarded it unwinds (siglongjmp) to the guard, which
// resets the FPU and reports the fault. Frames between the guard and the fault are skipped
// without running destructors, so they must not own anything that needs one.
#pragma once

#include "platform/errors.h"

// Round to nearest, 64-bit significand; invalid, zero-divide and overflow unmasked.
constexpr unsigned short ProgramControlWord = 0x1332;

// Bit 6 of the control word is reserved and reads back as 1.
constexpr unsigned short ControlWordReservedBit = 0x0040;

// Empty register stack, no pending flags, the program's control word.
void ResetFpu();

// The control word as fnstcw reads it, reserved bit cleared.
unsigned short FpuControlWord();

// The number of occupied x87 registers (0 to 8).
int FpuStackDepth();

// Runs body(context); a trapped x87 exception inside it returns its kind, the FPU reset.
// Guards nest: a trap goes to the innermost one.
FpuFault RunGuarded(void (*body)(void* context), void* context);

// Runs body(); a trapped x87 exception inside it is thrown as EMathError.
template <class Body>
void Guarded(Body&& body) {
  FpuFault fault = RunGuarded([](void* context) { (*static_cast<Body*>(context))(); }, &body);
  if (fault != NoFpuFault) throw EMathError(fault);
}

// Runs f() with every x87 exception masked and no flag left pending afterwards, for library
// calls that must give IEEE's quiet results (exp beyond range returning +inf, say).
template <class F>
auto Quietly(F&& f) -> decltype(f()) {
  unsigned short saved, quiet;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  quiet = saved | 0x003F;
  __asm__ volatile("fldcw %0" : : "m"(quiet));
  auto value = f();
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(saved));
  return value;
}

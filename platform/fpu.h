// The x87 environment of the program and the guard that turns its traps into fault kinds.
//
// The program's start-up (platform/start_up.cpp, linked into every program) loads the control
// word before main runs. An unmasked exception arrives as SIGFPE at the next waiting x87
// instruction; inside RunGuarded it unwinds (siglongjmp) to the guard, which resets the FPU and
// reports the fault. The jump skips every frame between the guard and the fault without running
// destructors or catch blocks, so the code that may run under a guard is code whose frames own
// nothing that needs a destructor: compiled formulas, the run-time routines, the compiler driver
// over its fixed tables, the quadrature and its integrand adapter, and plain C library calls.
// Work that holds strings or containers (the number check, formatting, message boxes) runs
// before or after the guarded call, never inside it. The guard's state belongs to the thread
// that entered it. A fault outside any guard aborts debug builds with its kind; release builds
// drop it and go on.
#pragma once

#include <type_traits>

// Round to nearest, 64-bit significand; invalid, zero-divide and overflow unmasked.
constexpr unsigned short ProgramControlWord = 0x1332;

// Bit 6 of the control word is reserved and reads back as 1.
constexpr unsigned short ControlWordReservedBit = 0x0040;

// The kinds of x87 exception that are unmasked under the program's control word.
enum FpuFault {
  NoFpuFault,
  FpuZeroDivide,
  FpuInvalidOperation,
  FpuOverflow,
};

// Text of a fault as the error box shows it, before the final ".".
const char* FpuFaultMessage(FpuFault fault);

// Empty register stack, no pending flags, the program's control word.
void ResetFpu();

// The control word as fnstcw reads it, reserved bit cleared.
unsigned short FpuControlWord();

// The number of occupied x87 registers (0 to 8).
int FpuStackDepth();

// Routes SIGFPE to the guards; part of the start-up.
void InstallFpuFaultHandler();

// Runs body(context); a trapped x87 exception inside it returns its kind, the FPU reset.
// Guards nest: a trap goes to the innermost one of the trapping thread.
FpuFault RunGuarded(void (*body)(void* context), void* context);

// Runs f() with every x87 exception masked and no flag left pending afterwards, for library
// calls that must give IEEE's quiet results (exp beyond range returning +inf, say). The caller's
// control word is back however f ends, by return or by exception.
//
// The optimiser keeps all of f's work between the two control-word loads: f is reached through
// a pointer that the first asm statement may have changed, so nothing of it can be done before
// that statement, and its result goes to memory in an asm statement of its own before the
// control word is restored, so nothing of it can be left until after.
template <class F>
auto Quietly(F&& f) -> decltype(f()) {
  struct Restore {
    unsigned short saved;
    ~Restore() { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(saved) : "memory"); }
  } restore;
  __asm__ volatile("fnstcw %0" : "=m"(restore.saved) : : "memory");
  const unsigned short quiet = restore.saved | 0x003F;
  auto* body = &f;
  __asm__ volatile("fldcw %1" : "+r"(body) : "m"(quiet) : "memory");
  if constexpr (std::is_void_v<decltype(f())>) {
    (*body)();  // its work is what it leaves in memory, which the restore's clobber keeps before it
  } else {
    decltype(f()) result = (*body)();
    __asm__ volatile("" : "+m"(result) : : "memory");
    return result;
  }
}

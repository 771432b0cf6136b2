#include "platform/fpu.h"

#include <cassert>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

namespace {

struct GuardFrame {
  sigjmp_buf resume;
  GuardFrame* outer;
  volatile FpuFault fault;
};

// A fault is delivered to the thread that raised it, so each thread has its own chain.
thread_local GuardFrame* volatile innermost_guard = nullptr;

FpuFault FaultOfSignal(int code) {
  switch (code) {
    case FPE_FLTDIV: return FpuZeroDivide;
    case FPE_FLTINV: return FpuInvalidOperation;
    case FPE_FLTOVF: return FpuOverflow;
    default: return NoFpuFault;
  }
}

void LoadControlWord(unsigned short word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// In debug builds a fault that no guard takes is a fault of the program: say which and stop.
[[maybe_unused]] void AbortUnguarded(FpuFault fault) {
  static const char prefix[] = "Floating-point fault outside any guard: ";
  const char* kind = FpuFaultMessage(fault);
  ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  ignored = write(STDERR_FILENO, kind, std::strlen(kind));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  std::abort();
}

void OnFloatingPointSignal(int, siginfo_t* info, void* context) {
  FpuFault fault = FaultOfSignal(info->si_code);
  if (fault == NoFpuFault) {
    // Integer division: a fault of the program itself, not of a formula.
    signal(SIGFPE, SIG_DFL);
    return;
  }
  if (GuardFrame* guard = innermost_guard) {
    guard->fault = fault;
    siglongjmp(guard->resume, 1);
  }
#ifndef NDEBUG
  AbortUnguarded(fault);
#endif
  // Outside any guard nothing can report the fault: drop the pending flags from the saved
  // state, so that the waiting instruction goes on instead of trapping again.
  auto* user = static_cast<ucontext_t*>(context);
  if (user->uc_mcontext.fpregs) user->uc_mcontext.fpregs->sw &= ~0x80FFul;
}

}  // namespace

const char* FpuFaultMessage(FpuFault fault) {
  switch (fault) {
    case FpuZeroDivide: return "Floating point division by zero";
    case FpuInvalidOperation: return "Invalid floating point operation";
    case FpuOverflow: return "Floating point overflow";
    case NoFpuFault: break;
  }
  return "";
}

void InstallFpuFaultHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFloatingPointSignal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void ResetFpu() {
  __asm__ volatile("fninit");
  LoadControlWord(ProgramControlWord);
}

unsigned short FpuControlWord() {
  unsigned short word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word & ~ControlWordReservedBit;
}

int FpuStackDepth() {
  // fnstenv reloads nothing but masks every exception: put the control word back afterwards.
  unsigned int environment[7];
  __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
  unsigned int tags = environment[2] & 0xFFFF;
  int depth = 0;
  for (int reg = 0; reg < 8; ++reg)
    if (((tags >> (2 * reg)) & 3) != 3) ++depth;
  return depth;
}

FpuFault RunGuarded(void (*body)(void*), void* context) {
  // The start-up's control word is what makes a formula's fault a trap at all.
  assert(FpuControlWord() == ProgramControlWord && "the process start-up did not run");
  GuardFrame frame;
  frame.outer = innermost_guard;
  frame.fault = NoFpuFault;
  struct Unlink {
    GuardFrame* frame;
    ~Unlink() { innermost_guard = frame->outer; }
  } unlink{&frame};
  // The handler runs with SIGFPE unblocked (SA_NODEFER) and changes no other signal, so the jump
  // back need not restore the signal mask: that saves a system call per guard.
  if (sigsetjmp(frame.resume, 0) != 0) {
    ResetFpu();
    return frame.fault;
  }
  innermost_guard = &frame;
  body(context);
  return NoFpuFault;
}

// Calls the library's routines the way compiled code does, and checks the calling convention:
// values pending on the x87 stack below the operands, registers a routine must keep, the CPU
// stack and the control word.
#pragma once

#include "mathlib/mathlib.h"
#include "platform/fpu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int MaxPending = 7;

// Register values the harness sets before the call: ebx, esi, edi, ebp, edx.
constexpr unsigned KeptRegisterMarkers[5] = {0xB0B0B0B0, 0x51515151, 0xD1D1D1D1, 0xBDBDBDBD,
                                             0xDDDDDDDD};
constexpr const char* KeptRegisterNames[5] = {"ebx", "esi", "edi", "ebp", "edx"};

// What call_harness.S reads and writes; its offsets are checked below.
struct RoutineCall {
  int number;                  // handler number (unused for an extended call)
  int operand_count;
  int pending_count;
  ExtendedRoutine routine;     // an extended function, or null for a handler
  double operands[2];          // first argument (st0), second argument (st1)
  long double pending[MaxPending];  // loaded below the operands, pending[0] deepest
  long double result;
  long double pending_after[MaxPending];
  unsigned registers_after[5];      // ebx, esi, edi, ebp, edx
  int stack_change;                 // esp after the call minus esp before it
  unsigned stack_before;
  unsigned short control_word_after;
};

static_assert(sizeof(long double) == 12, "the harness steps through 12-byte long doubles");
static_assert(offsetof(RoutineCall, operands) == 16);
static_assert(offsetof(RoutineCall, pending) == 32);
static_assert(offsetof(RoutineCall, result) == 116);
static_assert(offsetof(RoutineCall, pending_after) == 128);
static_assert(offsetof(RoutineCall, registers_after) == 212);
static_assert(offsetof(RoutineCall, stack_before) == 236);
static_assert(offsetof(RoutineCall, control_word_after) == 240);

extern "C" void CallLikeCompiledCode(RoutineCall* call);

inline RoutineCall HandlerCall(int number, double first, double second = 0.0) {
  RoutineCall call{};
  call.number = number;
  call.operand_count = FunctionArgumentCount[number];
  call.operands[0] = first;
  call.operands[1] = second;
  return call;
}

inline RoutineCall ExtendedCall(ExtendedRoutine routine, double x) {
  RoutineCall call{};
  call.routine = routine;
  call.operand_count = 1;
  call.operands[0] = x;
  return call;
}

// Puts count distinct values below the operands, most of them not representable as doubles.
inline void AddPendingValues(RoutineCall& call, int count) {
  call.pending_count = count;
  for (int i = 0; i < count; ++i) call.pending[i] = (i % 2 ? -1.0L : 1.0L) * (i + 1) / 3.0L;
}

// Runs the call under the fault guard; a trapped exception comes back as its kind.
inline FpuFault RunCall(RoutineCall& call) {
  return RunGuarded([](void* c) { CallLikeCompiledCode(static_cast<RoutineCall*>(c)); }, &call);
}

// The result as compiled code stores it: rounded to a 64-bit real.
inline double Stored(long double value) {
  volatile double stored = value;
  return stored;
}

inline bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

inline std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Checks what every routine promises its caller, after a call that did not fault. Handlers keep
// edx as well; extended functions, being cdecl, need not.
inline void ExpectConventionKept(const RoutineCall& call) {
  int kept_registers = call.routine ? 4 : 5;
  for (int r = 0; r < kept_registers; ++r)
    EXPECT_EQ(call.registers_after[r], KeptRegisterMarkers[r]) << KeptRegisterNames[r] << " changed";
  EXPECT_EQ(call.stack_change, 0) << "esp changed";
  EXPECT_EQ(call.control_word_after & ~ControlWordReservedBit, ProgramControlWord);
  int depth = FpuStackDepth();
  EXPECT_EQ(depth, 0) << "more than one result left";
  if (depth != 0) ResetFpu();
  for (int i = 0; i < call.pending_count; ++i)
    EXPECT_TRUE(SameBits(call.pending_after[i], call.pending[i])) << "pending value " << i << " changed";
}

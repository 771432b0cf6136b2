// The state of one compilation: what the driver has read and not yet reduced, and what has been
// emitted. It lives on CompileExpression's stack, and every reading and emitting function takes
// it first. What compiled code addresses (the pools, the variables, the result) stays at fixed
// addresses of the process (compiler/compiler.h).
#pragma once

#include <type_traits>

#include "compiler/compiler.h"

// Entries of each of the operand stack, the operator stack and the commas per nesting level.
constexpr int StackSize = 80;

// What an operand stands for.
enum OperandKind : unsigned char {
  ConstantOperand,  // its value is in slot, a ConstantPool entry of this compilation: it folds
  SlotOperand,      // its value is in slot, a variable or a TempPool entry, read when the code runs
  FpuOperand,       // its value is on the FPU stack; the topmost of these operands is st(0)
  CallOperand,      // a call of function in progress, directly below its first argument
};

struct Operand {
  OperandKind kind;
  double* slot;  // constant and slot operands
  int function;  // call operands
};

inline Operand ConstantAt(double* entry) { return {ConstantOperand, entry, -1}; }
inline Operand SlotAt(double* slot) { return {SlotOperand, slot, -1}; }
inline Operand CallOf(int function) { return {CallOperand, nullptr, function}; }
constexpr Operand OnFpu = {FpuOperand, nullptr, -1};

// Constant and slot operands are read from their slot.
inline bool InSlot(const Operand& operand) {
  return operand.kind == ConstantOperand || operand.kind == SlotOperand;
}

// What the peephole rules need to know of an instruction. The bytes alone cannot tell, since an
// address may end in D9 E0.
enum InstructionKind : unsigned char {
  PlainInstruction,
  NegationInstruction,      // D9 E0
  StackReleaseInstruction,  // 83 C4 n after an extended call
};

struct Instruction {
  int start;  // index of its first byte in the CodeBuffer
  InstructionKind kind;
};

struct CompileState {
  // The text being read.
  const char* text;
  const char* cursor;                      // the next character to read
  int* position;                           // receives the offset of each token before it is read
  double* result;                          // where the code stores its value

  // The parse: operands and operators read and not yet reduced, and the open groups and calls.
  Operand OperandStack[StackSize];
  int nidx;                                // entries on the OperandStack
  unsigned char OperatorStack[StackSize];  // operator codes; entry 0 is the BottomMarker
  int oidx;                                // index of the top entry of the OperatorStack
  int ArgCommas[StackSize];                // per nesting level, the commas read at that level
  int pidx;                                // nesting level: the groups and calls open
  bool afterOperand;                       // the last token ended an operand: + and - are binary
  int kidx;                                // ConstantPool entries in use
  int tidx;                                // TempPool entries in use

  // The code: its bytes, its instructions for the peephole rules, the FPU depth it reaches.
  unsigned char* CodeBuffer;
  int cidx;                                    // index of the next free byte of the CodeBuffer
  Instruction InstructionLog[CodeBufferSize];  // every instruction in the CodeBuffer, in order
  int instruction_count;                       // entries of the InstructionLog
  int fstk;                                    // values the code so far leaves on the FPU stack
  int fstkmax;                                 // its highest depth, called routines' included
};

// A fault while folding a constant unwinds to the caller's fault guard without running
// destructors (platform/fpu.h).
static_assert(std::is_trivially_destructible_v<CompileState>, "the state of a compilation owns nothing");

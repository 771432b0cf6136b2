// The code generator behind the driver: instruction templates, reductions, calls, the peephole
// rules, the FPU depth counters, and the folding of constant operands.
#pragma once

#include <cstdint>

#include "compiler/compiler.h"

// An operand stack entry: the address of the 64-bit slot that holds the operand, OnFpu when the
// value is on the FPU stack, or the function number of a call in progress.
using OperandEntry = std::intptr_t;
constexpr OperandEntry OnFpu = -1;

// Storage limits are refused with status 6: the formula is too complex for the compiler.
constexpr CompileStatus TooComplex = FpuOverrun;

// The FPU stack depth at the end of the code emitted so far, and the highest depth it reaches
// (registers used inside called routines included).
extern int fstk;
extern int fstkmax;
// Index of the next free byte of the code buffer.
extern int cidx;

inline OperandEntry EntryOf(const double* slot) { return reinterpret_cast<OperandEntry>(slot); }
inline double* SlotOf(OperandEntry entry) { return reinterpret_cast<double*>(entry); }

// True when entry is one of the first kidx entries of the ConstantPool.
bool IsConstant(OperandEntry entry, int kidx);

// Makes code the buffer being written: byte 0 C3, cidx 1, both depth counters 0.
void StartCode(unsigned char* code);

// Each Emit... refuses with TooComplex, writing nothing, when the code would pass 500 bytes.

// Reduces binary operator code (precedence 3 marks ^) on *left and right: folds two constants
// into *left's pool entry, otherwise emits the reduction and sets *left to OnFpu.
CompileStatus EmitOperator(int code, int precedence, OperandEntry* left, OperandEntry right, int kidx);

// Emits the call of function on the count entries at arguments, first argument lowest.
CompileStatus EmitCall(int function, const OperandEntry* arguments, int count);

// Loads *entry if it is a slot (it becomes OnFpu), then calls the factorial routine.
CompileStatus EmitFactorial(OperandEntry* entry);

// Loads *entry if it is a slot, then negates it: the negation cancels one just emitted.
CompileStatus EmitGroupNegation(OperandEntry* entry);

// fld qword [slot]
CompileStatus EmitLoad(const double* slot);
// fchs, with no peephole.
CompileStatus EmitNegation();

// Stores st(0) into temp, which replaces *entry.
CompileStatus EmitSpill(OperandEntry* entry, double* temp);

// Loads entry if it is a slot, stores st(0) into result, returns; then byte 0 becomes 90.
CompileStatus EmitEnd(OperandEntry entry, double* result);

// Folding: each result is rounded to 64 bits into its pool entry, and a fault it raises is
// raised there, not at some later instruction.

// *slot = Gamma(*slot + 1).
void FoldFactorial(double* slot);
// *first = function(*first) or function(*first, *second) (second may be null).
void FoldCall(int function, double* first, const double* second);

// The code generator behind the driver: instruction templates, reductions, calls, the peephole
// rules, the FPU depth counters, and the folding of constant operands.
#pragma once

#include "compiler/compile_state.h"
#include "compiler/compiler.h"

// Storage limits are refused with status 6: the formula is too complex for the compiler.
constexpr CompileStatus TooComplex = FpuOverrun;

// Makes code the CodeBuffer being written: byte 0 C3, cidx 1, both depth counters 0.
void StartCode(CompileState& state, unsigned char* code);

// Each Emit... refuses with TooComplex, writing nothing, when the code would pass 500 bytes.

// Reduces binary operator code (precedence 3 marks ^) on *left and right: folds two constants
// into *left's pool entry, otherwise emits the reduction and makes *left OnFpu.
CompileStatus EmitOperator(CompileState& state, int code, int precedence, Operand* left, Operand right);

// Emits the call of function on the count operands at arguments, first argument lowest.
CompileStatus EmitCall(CompileState& state, int function, const Operand* arguments, int count);

// Loads *operand if it is in a slot (it becomes OnFpu), then calls the factorial routine.
CompileStatus EmitFactorial(CompileState& state, Operand* operand);

// Loads *operand if it is in a slot, then negates it: the negation cancels one just emitted.
CompileStatus EmitGroupNegation(CompileState& state, Operand* operand);

// fld qword [slot]
CompileStatus EmitLoad(CompileState& state, const double* slot);
// fchs, with no peephole.
CompileStatus EmitNegation(CompileState& state);

// Stores st(0) into temp, which then holds *operand.
CompileStatus EmitSpill(CompileState& state, Operand* operand, double* temp);

// Loads operand if it is in a slot, stores st(0) into the result, returns; then byte 0 becomes 90.
CompileStatus EmitEnd(CompileState& state, Operand operand);

// Folding: each result is rounded to 64 bits into its pool entry, and a fault it raises is
// raised there, not at some later instruction.

// *slot = Gamma(*slot + 1).
void FoldFactorial(double* slot);
// *first = function(*first) or function(*first, *second) (second may be null).
void FoldCall(int function, double* first, const double* second);

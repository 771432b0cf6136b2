#include "compiler/emitter.h"

#include <cstdint>

#include "mathlib/mathlib.h"

static_assert(sizeof(void*) == 4, "compiled code names its data by 32-bit absolute addresses");

namespace {

using Opcode = unsigned char[2];

// The three operator forms, indexed by operator code 1 to 4 (+ - * /) less one.
//                                      +             -             *             /
const Opcode MemoryForm[4]         = {{0xDC, 0x05}, {0xDC, 0x25}, {0xDC, 0x0D}, {0xDC, 0x35}};
const Opcode ReversedMemoryForm[4] = {{0xDC, 0x05}, {0xDC, 0x2D}, {0xDC, 0x0D}, {0xDC, 0x3D}};
const Opcode PoppingForm[4]        = {{0xDE, 0xC1}, {0xDE, 0xE9}, {0xDE, 0xC9}, {0xDE, 0xF9}};

const Opcode LoadOpcode     = {0xDD, 0x05};  // fld qword [address]
const Opcode StoreOpcode    = {0xDD, 0x1D};  // fstp qword [address]
const Opcode PushHalfOpcode = {0xFF, 0x35};  // push dword [address]
const Opcode NegationOpcode = {0xD9, 0xE0};  // fchs

bool Fits(const CompileState& state, int length) { return state.cidx + length <= CodeBufferSize; }

// The peephole rules look at the last instruction logged, and after a removal at the one before.
void BeginInstruction(CompileState& state, InstructionKind kind) {
  state.InstructionLog[state.instruction_count++] = {state.cidx, kind};
}

const Instruction* LastInstruction(const CompileState& state) {
  return state.instruction_count > 0 ? &state.InstructionLog[state.instruction_count - 1] : nullptr;
}

bool LastInstructionIs(const CompileState& state, InstructionKind kind) {
  const Instruction* last = LastInstruction(state);
  return last && last->kind == kind;
}

void RemoveLastInstruction(CompileState& state) {
  state.cidx = state.InstructionLog[--state.instruction_count].start;
}

void Put(CompileState& state, unsigned char byte) { state.CodeBuffer[state.cidx++] = byte; }

void PutInt32(CompileState& state, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) Put(state, static_cast<unsigned char>(value >> shift));
}

void PutAddress(CompileState& state, const void* address) {
  PutInt32(state, reinterpret_cast<std::uintptr_t>(address));
}

void RaiseDepth(CompileState& state, int values) {
  state.fstk += values;
  if (state.fstk > state.fstkmax) state.fstkmax = state.fstk;
}

// A two-byte instruction without operand.
CompileStatus EmitOpcode(CompileState& state, const Opcode& opcode, InstructionKind kind, int depth_change) {
  if (!Fits(state, 2)) return TooComplex;
  BeginInstruction(state, kind);
  Put(state, opcode[0]);
  Put(state, opcode[1]);
  RaiseDepth(state, depth_change);
  return NoError;
}

// A two-byte opcode followed by an absolute address.
CompileStatus EmitWithAddress(CompileState& state, const Opcode& opcode, const void* address, int depth_change) {
  if (!Fits(state, 6)) return TooComplex;
  BeginInstruction(state, PlainInstruction);
  Put(state, opcode[0]);
  Put(state, opcode[1]);
  PutAddress(state, address);
  RaiseDepth(state, depth_change);
  return NoError;
}

CompileStatus EmitStore(CompileState& state, const double* slot) {
  return EmitWithAddress(state, StoreOpcode, slot, -1);
}

CompileStatus EmitPushHalf(CompileState& state, const void* address) {
  return EmitWithAddress(state, PushHalfOpcode, address, 0);
}

CompileStatus EmitLoadIfInSlot(CompileState& state, Operand* operand) {
  if (!InSlot(*operand)) return NoError;
  CompileStatus status = EmitLoad(state, operand->slot);
  *operand = OnFpu;
  return status;
}

// mov eax, f; call [HandlerTable + eax*4]; the routine's own registers count towards fstkmax.
CompileStatus EmitHandlerCall(CompileState& state, int function) {
  if (!Fits(state, 12)) return TooComplex;
  BeginInstruction(state, PlainInstruction);
  Put(state, 0xB8);
  PutInt32(state, static_cast<std::uint32_t>(function));
  BeginInstruction(state, PlainInstruction);
  Put(state, 0xFF);
  Put(state, 0x14);
  Put(state, 0x85);
  PutAddress(state, HandlerTable);
  int reserve = FpuReserveTable[function];
  if (reserve > 0 && state.fstk + reserve > state.fstkmax) state.fstkmax = state.fstk + reserve;
  if (FunctionArgumentCount[function] == 2) state.fstk -= 1;
  return NoError;
}

// Removes a negation emitted last, so that two negations in a row cancel.
bool CancelNegation(CompileState& state) {
  if (!LastInstructionIs(state, NegationInstruction)) return false;
  RemoveLastInstruction(state);
  return true;
}

// add esp, -8; merged into the stack release of an extended call emitted just before it.
CompileStatus EmitStackReserve(CompileState& state) {
  if (LastInstructionIs(state, StackReleaseInstruction)) {
    unsigned char& release = state.CodeBuffer[LastInstruction(state)->start + 2];
    release = static_cast<unsigned char>(release + 0xF8);
    if (release == 0) RemoveLastInstruction(state);
    return NoError;
  }
  if (!Fits(state, 3)) return TooComplex;
  BeginInstruction(state, PlainInstruction);
  Put(state, 0x83);
  Put(state, 0xC4);
  Put(state, 0xF8);
  return NoError;
}

// fstp qword [esp]
CompileStatus EmitStoreToStack(CompileState& state) {
  if (!Fits(state, 3)) return TooComplex;
  BeginInstruction(state, PlainInstruction);
  Put(state, 0xDD);
  Put(state, 0x1C);
  Put(state, 0x24);
  RaiseDepth(state, -1);
  return NoError;
}

// call [routine field]; add esp, 8*count. The result arrives in st(0).
CompileStatus EmitExtendedCall(CompileState& state, int function, int count) {
  if (!Fits(state, 9)) return TooComplex;
  BeginInstruction(state, PlainInstruction);
  Put(state, 0xFF);
  Put(state, 0x15);
  PutAddress(state, &ExternalFunctionTable[function - FirstExtendedFunction].routine);
  BeginInstruction(state, StackReleaseInstruction);
  Put(state, 0x83);
  Put(state, 0xC4);
  Put(state, static_cast<unsigned char>(8 * count));
  RaiseDepth(state, 1);
  return NoError;
}

CompileStatus EmitInlineCall(CompileState& state, int function, Operand argument) {
  if (CompileStatus status = EmitLoadIfInSlot(state, &argument)) return status;
  if (function == ChsFunction && CancelNegation(state)) return NoError;
  InstructionKind kind = function == ChsFunction ? NegationInstruction : PlainInstruction;
  return EmitOpcode(state, InlineOpcodeTable[function], kind, 0);
}

// The last argument may be on the FPU stack; the others are in slots, loaded so that the first
// argument ends in st(0).
CompileStatus EmitHandlerFunctionCall(CompileState& state, int function, const Operand* arguments, int count) {
  Operand last = arguments[count - 1];
  if (CompileStatus status = EmitLoadIfInSlot(state, &last)) return status;
  for (int i = count - 2; i >= 0; --i)
    if (CompileStatus status = EmitLoad(state, arguments[i].slot)) return status;
  return EmitHandlerCall(state, function);
}

// The arguments go onto the CPU stack as 64-bit reals, the first at the lowest address.
CompileStatus EmitExtendedFunctionCall(CompileState& state, int function, const Operand* arguments, int count) {
  int pushed = count;
  if (arguments[count - 1].kind == FpuOperand) {
    if (CompileStatus status = EmitStackReserve(state)) return status;
    if (CompileStatus status = EmitStoreToStack(state)) return status;
    pushed = count - 1;
  }
  for (int i = pushed - 1; i >= 0; --i) {
    const double* slot = arguments[i].slot;
    if (CompileStatus status = EmitPushHalf(state, reinterpret_cast<const char*>(slot) + 4)) return status;
    if (CompileStatus status = EmitPushHalf(state, slot)) return status;
  }
  return EmitExtendedCall(state, function, count);
}

// fstp qword [slot], then fwait so that a fault of the store or of the computation before it is
// raised before the compiler goes on.
void StoreRounded(double* slot, long double value) {
  __asm__ volatile("fstpl %0\n\tfwait" : "=m"(*slot) : "t"(value) : "st");
}

// long double arithmetic under the program's control word is fld and fadd/fsub/fmul/fdiv from
// memory: the same 64-bit-significand result as the run-time code would compute. A power is the
// call pow(left, right).
void FoldOperator(int code, double* left, const double* right) {
  long double value = *left;
  switch (code) {
    case AddOperator:      value += *right; break;
    case SubtractOperator: value -= *right; break;
    case MultiplyOperator: value *= *right; break;
    case DivideOperator:   value /= *right; break;
    case PowerOperator:    FoldCall(PowFunction, left, right); return;
  }
  StoreRounded(left, value);
}

}  // namespace

void StartCode(CompileState& state, unsigned char* code) {
  state.CodeBuffer = code;
  state.CodeBuffer[0] = 0xC3;
  state.cidx = 1;
  state.instruction_count = 0;
  state.fstk = 0;
  state.fstkmax = 0;
}

CompileStatus EmitLoad(CompileState& state, const double* slot) {
  return EmitWithAddress(state, LoadOpcode, slot, +1);
}

CompileStatus EmitNegation(CompileState& state) {
  return EmitOpcode(state, NegationOpcode, NegationInstruction, 0);
}

CompileStatus EmitOperator(CompileState& state, int code, int precedence, Operand* left, Operand right) {
  Operand left_operand = *left;
  if (left_operand.kind == ConstantOperand && right.kind == ConstantOperand) {
    FoldOperator(code, left_operand.slot, right.slot);
    return NoError;
  }
  *left = OnFpu;
  bool power = precedence == PowerPrecedence;
  const int form = code - AddOperator;
  bool left_on_fpu = left_operand.kind == FpuOperand;
  bool right_on_fpu = right.kind == FpuOperand;
  if (left_on_fpu && right_on_fpu) {
    if (power) return EmitHandlerCall(state, PowrFunction);
    return EmitOpcode(state, PoppingForm[form], PlainInstruction, -1);
  }
  if (left_on_fpu) {
    if (!power) return EmitWithAddress(state, MemoryForm[form], right.slot, 0);
    if (CompileStatus status = EmitLoad(state, right.slot)) return status;
    return EmitHandlerCall(state, PowrFunction);
  }
  if (right_on_fpu) {
    if (!power) return EmitWithAddress(state, ReversedMemoryForm[form], left_operand.slot, 0);
    if (CompileStatus status = EmitLoad(state, left_operand.slot)) return status;
    return EmitHandlerCall(state, PowFunction);
  }
  if (power) {
    if (CompileStatus status = EmitLoad(state, right.slot)) return status;
    if (CompileStatus status = EmitLoad(state, left_operand.slot)) return status;
    return EmitHandlerCall(state, PowFunction);
  }
  if (CompileStatus status = EmitLoad(state, left_operand.slot)) return status;
  return EmitWithAddress(state, MemoryForm[form], right.slot, 0);
}

CompileStatus EmitCall(CompileState& state, int function, const Operand* arguments, int count) {
  if (function < InlineFunctionCount) return EmitInlineCall(state, function, arguments[0]);
  if (function < FirstExtendedFunction) return EmitHandlerFunctionCall(state, function, arguments, count);
  return EmitExtendedFunctionCall(state, function, arguments, count);
}

CompileStatus EmitFactorial(CompileState& state, Operand* operand) {
  if (CompileStatus status = EmitLoadIfInSlot(state, operand)) return status;
  return EmitHandlerCall(state, FactFunction);
}

CompileStatus EmitGroupNegation(CompileState& state, Operand* operand) {
  if (CompileStatus status = EmitLoadIfInSlot(state, operand)) return status;
  if (CancelNegation(state)) return NoError;
  return EmitNegation(state);
}

CompileStatus EmitSpill(CompileState& state, Operand* operand, double* temp) {
  if (CompileStatus status = EmitStore(state, temp)) return status;
  *operand = SlotAt(temp);
  return NoError;
}

CompileStatus EmitEnd(CompileState& state, Operand operand) {
  if (CompileStatus status = EmitLoadIfInSlot(state, &operand)) return status;
  if (!Fits(state, 7)) return TooComplex;
  EmitStore(state, state.result);
  BeginInstruction(state, PlainInstruction);
  Put(state, 0xC3);
  state.CodeBuffer[0] = 0x90;
  return NoError;
}

void FoldFactorial(double* slot) { StoreRounded(slot, ConstFactorial(*slot)); }

// The first argument goes into st(0), as at run time.
void FoldCall(int function, double* first, const double* second) {
  StoreRounded(first, second ? EvalHandler2(function, *second, *first) : EvalHandler1(function, *first));
}

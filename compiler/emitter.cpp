#include "compiler/emitter.h"

#include "mathlib/mathlib.h"

static_assert(sizeof(void*) == 4, "compiled code names its data by 32-bit absolute addresses");

int fstk;
int fstkmax;
int cidx;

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

// What the peephole rules need to know of an instruction.
enum InstructionKind {
  PlainInstruction,
  NegationInstruction,     // D9 E0
  StackReleaseInstruction, // 83 C4 n after an extended call
};

unsigned char* CodeBuffer;

// Every instruction in the buffer, in order: the rules look at the last one, and after a removal
// at the one before it. The bytes alone cannot tell, since an address may end in D9 E0.
int instruction_start[CodeBufferSize];
InstructionKind instruction_kind[CodeBufferSize];
int instruction_count;

bool Fits(int length) { return cidx + length <= CodeBufferSize; }

void BeginInstruction(InstructionKind kind) {
  instruction_start[instruction_count] = cidx;
  instruction_kind[instruction_count] = kind;
  ++instruction_count;
}

bool LastInstructionIs(InstructionKind kind) {
  return instruction_count > 0 && instruction_kind[instruction_count - 1] == kind;
}

void RemoveLastInstruction() { cidx = instruction_start[--instruction_count]; }

void Put(unsigned char byte) { CodeBuffer[cidx++] = byte; }

void PutInt32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) Put(static_cast<unsigned char>(value >> shift));
}

void PutAddress(const void* address) { PutInt32(reinterpret_cast<std::uintptr_t>(address)); }

void RaiseDepth(int values) {
  fstk += values;
  if (fstk > fstkmax) fstkmax = fstk;
}

// A two-byte instruction without operand.
CompileStatus EmitOpcode(const Opcode& opcode, InstructionKind kind, int depth_change) {
  if (!Fits(2)) return TooComplex;
  BeginInstruction(kind);
  Put(opcode[0]);
  Put(opcode[1]);
  RaiseDepth(depth_change);
  return NoError;
}

// A two-byte opcode followed by an absolute address.
CompileStatus EmitWithAddress(const Opcode& opcode, const void* address, int depth_change) {
  if (!Fits(6)) return TooComplex;
  BeginInstruction(PlainInstruction);
  Put(opcode[0]);
  Put(opcode[1]);
  PutAddress(address);
  RaiseDepth(depth_change);
  return NoError;
}

CompileStatus EmitStore(const double* slot) { return EmitWithAddress(StoreOpcode, slot, -1); }

CompileStatus EmitPushHalf(const void* address) { return EmitWithAddress(PushHalfOpcode, address, 0); }

CompileStatus EmitLoadIfSlot(OperandEntry* entry) {
  if (*entry == OnFpu) return NoError;
  CompileStatus status = EmitLoad(SlotOf(*entry));
  *entry = OnFpu;
  return status;
}

// mov eax, f; call [HandlerTable + eax*4]; the routine's own registers count towards fstkmax.
CompileStatus EmitHandlerCall(int function) {
  if (!Fits(12)) return TooComplex;
  BeginInstruction(PlainInstruction);
  Put(0xB8);
  PutInt32(static_cast<std::uint32_t>(function));
  BeginInstruction(PlainInstruction);
  Put(0xFF);
  Put(0x14);
  Put(0x85);
  PutAddress(HandlerTable);
  int reserve = FpuReserveTable[function];
  if (reserve > 0 && fstk + reserve > fstkmax) fstkmax = fstk + reserve;
  if (FunctionArgumentCount[function] == 2) fstk -= 1;
  return NoError;
}

// Removes a negation emitted last, so that two negations in a row cancel.
bool CancelNegation() {
  if (!LastInstructionIs(NegationInstruction)) return false;
  RemoveLastInstruction();
  return true;
}

// add esp, -8; merged into the stack release of an extended call emitted just before it.
CompileStatus EmitStackReserve() {
  if (LastInstructionIs(StackReleaseInstruction)) {
    unsigned char& release = CodeBuffer[instruction_start[instruction_count - 1] + 2];
    release = static_cast<unsigned char>(release + 0xF8);
    if (release == 0) RemoveLastInstruction();
    return NoError;
  }
  if (!Fits(3)) return TooComplex;
  BeginInstruction(PlainInstruction);
  Put(0x83);
  Put(0xC4);
  Put(0xF8);
  return NoError;
}

// fstp qword [esp]
CompileStatus EmitStoreToStack() {
  if (!Fits(3)) return TooComplex;
  BeginInstruction(PlainInstruction);
  Put(0xDD);
  Put(0x1C);
  Put(0x24);
  RaiseDepth(-1);
  return NoError;
}

// call [routine field]; add esp, 8*count. The result arrives in st(0).
CompileStatus EmitExtendedCall(int function, int count) {
  if (!Fits(9)) return TooComplex;
  BeginInstruction(PlainInstruction);
  Put(0xFF);
  Put(0x15);
  PutAddress(&ExternalFunctionTable[function - FirstExtendedFunction].routine);
  BeginInstruction(StackReleaseInstruction);
  Put(0x83);
  Put(0xC4);
  Put(static_cast<unsigned char>(8 * count));
  RaiseDepth(1);
  return NoError;
}

CompileStatus EmitInlineCall(int function, OperandEntry* argument) {
  if (CompileStatus status = EmitLoadIfSlot(argument)) return status;
  if (function == ChsFunction && CancelNegation()) return NoError;
  InstructionKind kind = function == ChsFunction ? NegationInstruction : PlainInstruction;
  return EmitOpcode(InlineOpcodeTable[function], kind, 0);
}

// The last argument may be on the FPU stack; the others are slots, loaded so that the first
// argument ends in st(0).
CompileStatus EmitHandlerFunctionCall(int function, const OperandEntry* arguments, int count) {
  OperandEntry last = arguments[count - 1];
  if (CompileStatus status = EmitLoadIfSlot(&last)) return status;
  for (int i = count - 2; i >= 0; --i)
    if (CompileStatus status = EmitLoad(SlotOf(arguments[i]))) return status;
  return EmitHandlerCall(function);
}

// The arguments go onto the CPU stack as 64-bit reals, the first at the lowest address.
CompileStatus EmitExtendedFunctionCall(int function, const OperandEntry* arguments, int count) {
  int pushed = count;
  if (arguments[count - 1] == OnFpu) {
    if (CompileStatus status = EmitStackReserve()) return status;
    if (CompileStatus status = EmitStoreToStack()) return status;
    pushed = count - 1;
  }
  for (int i = pushed - 1; i >= 0; --i) {
    const double* slot = SlotOf(arguments[i]);
    if (CompileStatus status = EmitPushHalf(reinterpret_cast<const char*>(slot) + 4)) return status;
    if (CompileStatus status = EmitPushHalf(slot)) return status;
  }
  return EmitExtendedCall(function, count);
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

bool IsConstant(OperandEntry entry, int kidx) {
  auto address = static_cast<std::uintptr_t>(entry);
  return address >= reinterpret_cast<std::uintptr_t>(&ConstantPool[0]) &&
         address < reinterpret_cast<std::uintptr_t>(&ConstantPool[kidx]);
}

void StartCode(unsigned char* code) {
  CodeBuffer = code;
  CodeBuffer[0] = 0xC3;
  cidx = 1;
  fstk = 0;
  fstkmax = 0;
  instruction_count = 0;
}

CompileStatus EmitLoad(const double* slot) { return EmitWithAddress(LoadOpcode, slot, +1); }

CompileStatus EmitNegation() { return EmitOpcode(NegationOpcode, NegationInstruction, 0); }

CompileStatus EmitOperator(int code, int precedence, OperandEntry* left, OperandEntry right, int kidx) {
  OperandEntry left_entry = *left;
  if (IsConstant(left_entry, kidx) && IsConstant(right, kidx)) {
    FoldOperator(code, SlotOf(left_entry), SlotOf(right));
    return NoError;
  }
  *left = OnFpu;
  bool power = precedence == PowerPrecedence;
  const int form = code - AddOperator;
  if (left_entry == OnFpu && right == OnFpu)
    return power ? EmitHandlerCall(PowrFunction) : EmitOpcode(PoppingForm[form], PlainInstruction, -1);
  if (left_entry == OnFpu) {
    if (!power) return EmitWithAddress(MemoryForm[form], SlotOf(right), 0);
    if (CompileStatus status = EmitLoad(SlotOf(right))) return status;
    return EmitHandlerCall(PowrFunction);
  }
  if (right == OnFpu) {
    if (!power) return EmitWithAddress(ReversedMemoryForm[form], SlotOf(left_entry), 0);
    if (CompileStatus status = EmitLoad(SlotOf(left_entry))) return status;
    return EmitHandlerCall(PowFunction);
  }
  if (power) {
    if (CompileStatus status = EmitLoad(SlotOf(right))) return status;
    if (CompileStatus status = EmitLoad(SlotOf(left_entry))) return status;
    return EmitHandlerCall(PowFunction);
  }
  if (CompileStatus status = EmitLoad(SlotOf(left_entry))) return status;
  return EmitWithAddress(MemoryForm[form], SlotOf(right), 0);
}

CompileStatus EmitCall(int function, const OperandEntry* arguments, int count) {
  if (function < InlineFunctionCount) {
    OperandEntry argument = arguments[0];
    return EmitInlineCall(function, &argument);
  }
  if (function < FirstExtendedFunction) return EmitHandlerFunctionCall(function, arguments, count);
  return EmitExtendedFunctionCall(function, arguments, count);
}

CompileStatus EmitFactorial(OperandEntry* entry) {
  if (CompileStatus status = EmitLoadIfSlot(entry)) return status;
  return EmitHandlerCall(FactFunction);
}

CompileStatus EmitGroupNegation(OperandEntry* entry) {
  if (CompileStatus status = EmitLoadIfSlot(entry)) return status;
  if (CancelNegation()) return NoError;
  return EmitNegation();
}

CompileStatus EmitSpill(OperandEntry* entry, double* temp) {
  if (CompileStatus status = EmitStore(temp)) return status;
  *entry = EntryOf(temp);
  return NoError;
}

CompileStatus EmitEnd(OperandEntry entry, double* result) {
  if (CompileStatus status = EmitLoadIfSlot(&entry)) return status;
  if (!Fits(7)) return TooComplex;
  EmitStore(result);
  BeginInstruction(PlainInstruction);
  Put(0xC3);
  CodeBuffer[0] = 0x90;
  return NoError;
}

void FoldFactorial(double* slot) { StoreRounded(slot, ConstFactorial(*slot)); }

// The first argument goes into st(0), as at run time.
void FoldCall(int function, double* first, const double* second) {
  StoreRounded(first, second ? EvalHandler2(function, *second, *first) : EvalHandler1(function, *first));
}
